// Inserts that change the paragraph structure: a blank page, a column break, an equation line, a
// cover, an envelope block, a decorative fontwork line and the footer text. Text changes are one
// undo step each; page breaks and alignments go straight onto the paragraph records.
#include "app_shell/default_log.hpp"
#include "docx_structure.hpp"
#include "editor_dialogs.hpp"
#include "insert_steps.hpp"
#include "merge_records.hpp"
#include "para_ops.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// Paragraph numbers beyond the document are ignored, as para_fmt answers null for them. The flag
// is written straight into the record, so callers mark the model as changed themselves.
void set_page_break(TextEditor& e, int32_t p) {
    if (TextEditor::ParaFmt* f = inserts::para_fmt(e, p)) f->page_break_before = true;
}

struct FontworkStyle {
    const char* name;  // its text key
    uint32_t color;
};

// The list dialog's answer indexes this table; insert_fontwork_info counts on exactly four entries
// for its names array, its loop and its range check.
constexpr FontworkStyle kFontwork[] = {
    {"big_blue", 0xFF0078D7},
    {"bold_red", 0xFFD13438},
    {"gray_shadow", 0xFF6E6E6E},
    {"classic_black", 0xFF000000},
};

}  // namespace

void TextEditor::insert_blank_page() {
    if (doc == nullptr) return;
    // With the caret in paragraph 4, paragraph 5 is the empty one and 6 holds the text after the
    // caret.
    const int32_t p = inserts::open_empty_paragraph(*this);
    // Both breaks are needed: the first puts the empty paragraph on a page of its own, the second
    // moves the following text off that page.
    set_page_break(*this, p + 1);
    set_page_break(*this, p + 2);
    mark_model_changed();
    set_caret(p + 2, 0);
    clear_selection();
    app::default_log().info("insert_blank_page after para {}", p);
    repaint();
}

void TextEditor::insert_column_break() {
    if (doc == nullptr) return;
    // Unlike insert_blank_page, this replaces a selection, as split_at_caret does so before
    // splitting.
    const int32_t p = inserts::split_at_caret(*this);
    set_page_break(*this, p + 1);  // a column break starts a new page
    mark_model_changed();
    set_caret(p + 1, 0);
    clear_selection();
    app::default_log().info("insert_column_break after para {}", p);
    repaint();
}

void TextEditor::insert_equation() {
    if (doc == nullptr) return;
    const std::string text = tr("equation_m_c");
    const int32_t p = inserts::split_at_caret(*this, text);
    if (ParaFmt* f = inserts::para_fmt(*this, p + 1)) f->align = 1;
    mark_model_changed();
    // The caret ends behind the equation but before any text that the split carried down into the
    // same paragraph. The offset is the byte length of the text.
    set_caret(p + 1, static_cast<int32_t>(text.size()));
    clear_selection();
    app::default_log().info("insert_equation after para {}", p);
    repaint();
}

void TextEditor::insert_cover() {
    if (doc == nullptr) return;
    const std::string title = tr("document_title");
    const std::string subtitle = tr("subtitle");
    // Each split is made right after the inserted text, which pushes the former first paragraph
    // down: to 1 after the title, where the subtitle goes in ahead of its text, and to 2 after the
    // second split. The order of the four calls matters, since each relies on the paragraph
    // numbers left by the one before.
    begin_edit_group();
    set_caret(0, 0);
    do_insert(0, 0, title.data(), static_cast<int32_t>(title.size()));
    do_split(0, static_cast<int32_t>(title.size()));
    do_insert(1, 0, subtitle.data(), static_cast<int32_t>(subtitle.size()));
    do_split(1, static_cast<int32_t>(subtitle.size()));
    end_edit_group();
    clear_selection();
    // The style and alignment setters take no paragraph number, so the caret is put into the
    // paragraph first. The selection is cleared beforehand so that an earlier one is not formatted
    // as well.
    const auto style_and_centre = [&](int32_t p, int32_t length, int32_t style) {
        set_caret(p, length);
        set_para_style(style);
        set_align(1);
    };
    style_and_centre(0, static_cast<int32_t>(title.size()), 1);
    style_and_centre(1, static_cast<int32_t>(subtitle.size()), 2);
    set_caret(0, static_cast<int32_t>(title.size()));
    clear_selection();
    app::default_log().info("insert_cover: prepended title + subtitle");
    repaint();
}

void TextEditor::insert_envelope() {
    if (doc == nullptr) return;
    std::string delivery, sender;
    // Without a window the dialog is skipped and the placeholder texts below are used. Fields left
    // empty in the dialog get the same placeholders.
    if (window != nullptr) {
        FormText to(512), from(512);
        kstv_ui_form_field fields[2] = {};
        fields[0] = {0, tr("delivery_address_name"),
                     to.buffer.data(), 512, 0, nullptr, 0};
        fields[1] = {0, tr("return_address_name"), from.buffer.data(), 512,
                     0, nullptr, 0};
        if (kstv_ui_form_dialog(window, tr("envelope"), fields, 2) != 1) return;
        delivery = to.value();
        sender = from.value();
    }
    if (delivery.empty()) delivery = tr("name_address");
    if (sender.empty()) sender = tr("sender_address_city");
    // Only the delivery address is cut into lines; the blanks after its commas stay.
    const std::string block = sender + "\n\n\n" + std::string(8, ' ') + commas_to_lines(delivery) + "\n";
    begin_edit_group();
    inserts::insert_block_at_start(*this, block);
    end_edit_group();
    repaint();
}

void TextEditor::insert_fontwork_info() {
    if (doc == nullptr || window == nullptr) return;
    const std::string text =
        prompt_text(*this, "Fontwork", tr("decorative_text_label"), tr("title"), 256).text;
    // Both questions come before the first edit, so leaving either one keeps the document as it
    // was.
    if (text.empty()) return;
    const char* names[4];
    for (int i = 0; i < 4; ++i) names[i] = tr(kFontwork[i].name);
    const int32_t chosen = kstv_ui_list_dialog(window, tr("fontwork_style"), names, 4, 0, nullptr);
    if (chosen < 0 || chosen > 3) return;
    int32_t p = 0, o = 0;
    caret(&p, &o);
    begin_edit_group();
    // Splits at the end of the caret's paragraph and not at the caret, so no existing text is cut
    // and the new line goes below it.
    do_split(p, paragraph_length(p));
    do_insert(p + 1, 0, text.data(), static_cast<int32_t>(text.size()));
    end_edit_group();
    clear_selection();
    // With no selection and the caret in the new paragraph, the paragraph formatting reaches that
    // one alone. The text is selected only afterwards, because colour and bold work on the
    // selected characters.
    set_caret(p + 1, 0);
    for_each_selected_para(para_ops::fontwork_info());
    inserts::select_in_paragraph(*this, p + 1, 0, static_cast<int32_t>(text.size()));
    apply_sel_color(kFontwork[chosen].color);
    apply_sel_toggle(records::kBold);
    clear_selection();
    repaint();
}

void TextEditor::insert_footer() {
    if (window == nullptr) return;
    const std::string shown = docx_structure::fields_for_editing(setup.footer_text);
    const std::string text =
        prompt_text(*this, tr("footer"), tr("footer_text_label"), shown, 1024).text;
    if (text.empty()) return;  // the footer cannot be cleared here
    // An unchanged text is not converted back, so the stored footer stays exactly as it was. The
    // footer is still switched on below, which lets the user show an existing one by just
    // confirming.
    if (text != shown) setup.footer_text = docx_structure::fields_from_editing(text);
    setup.header_footer = true;
    mark_model_changed();
    repaint();
}

}  // namespace kestova::writer
