// The Home tab's font commands: the family and size menus, the two Font forms, the
// character-style menu, double underline and the clipboard list. The attribute toggles and the
// case commands are the range setters and case_commands.cpp.
#include <algorithm>
#include <cstdio>

#include "editor_dialogs.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// The menu id is the index plus 1, and the count 7 is repeated in the loop and the range test of
// show_font_family.
constexpr const char* kFamilies[] = {"Calibri", "Arial", "Times New Roman", "Courier New", "Georgia", "Verdana", "Cambria"};
constexpr int32_t kSizes[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};

// Whole points only: 11.6 is shown as 12. Both forms apply the size field on OK, so the rounded
// number is what gets written back.
std::string size_text(float points) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", static_cast<double>(points));
    return text;
}

// A size form text: a number within 6 to 96, else nothing.
bool form_size(const std::string& text, float* points) {
    // Out of range is refused here, not clamped as in set_font_size: a typed 4 leaves the size as
    // it was instead of making it 6. On failure points is not written.
    double value = 0;
    if (!parse_number(text, &value) || value < 6 || value > 96) return false;
    *points = static_cast<float>(value);
    return true;
}

}  // namespace

// The size belongs to the paragraph format, so selecting one word changes the size of its whole
// paragraph. Values are clamped, 200 becoming 96.
void TextEditor::set_font_size(float points) {
    const float size = std::clamp(points, 6.0f, 96.0f);
    for_each_selected_para([size](ParaFmt& f) { f.font_size = size; });
}


void TextEditor::show_font_family() {
    if (doc == nullptr || window == nullptr) return;
    sync_char_fmts();
    std::string current = reference_char_fmt().font_family;
    // With a selection an unset family stays empty and ticks the default entry; at a bare caret
    // the editor's default family is ticked instead.
    if (current.empty() && !has_selection()) current = default_font_family;
    // The id 1000 keeps this entry apart from the family ids 1 to 7.
    std::vector<MenuEntry> menu = {{tr("default_parens"), 1000, current.empty()}};
    for (int32_t i = 0; i < 7; ++i) menu.push_back({kFamilies[i], i + 1, current == kFamilies[i]});
    const int32_t choice = popup_menu(*this, menu, 110, 64);
    if (choice == 1000) apply_sel_font_family("");
    else if (choice >= 1 && choice <= 7) apply_sel_font_family(kFamilies[choice - 1]);
}

void TextEditor::show_font_size() {
    if (doc == nullptr || window == nullptr) return;
    // Adding a half before the cut rounds to the nearest whole size: 11.6 ticks 12 and 11.4 ticks
    // 11. A size that is not in the list, such as 13, ticks nothing.
    const auto current = static_cast<int32_t>(caret_font_size() + 0.5f);
    std::vector<MenuEntry> menu;
    // The size itself is the id, so the choice needs no lookup.
    for (const int32_t size : kSizes) menu.push_back({std::to_string(size), size, size == current});
    const int32_t choice = popup_menu(*this, menu, 190, 64);
    if (choice > 0) set_font_size(static_cast<float>(choice));
}

// The shorter form, whose boxes start from the flags of the caret's paragraph, where
// show_character_dialog starts from a character's.
void TextEditor::show_font_dialog() {
    if (doc == nullptr || window == nullptr) return;
    sync_para_fmts();
    const bool has_fmts = !para_fmts.empty();
    const uint32_t flags = has_fmts ? caret_para_fmt().flags : 0;
    // The lengths 64 and 16 are repeated in the field records below and have to agree with them,
    // because the form is given these buffers directly.
    FormText family(64, default_font_family.empty() ? "Calibri" : default_font_family);
    FormText size(16, size_text(caret_font_size()));
    kstv_ui_form_field fields[5] = {};
    fields[0] = {0, tr("family"), family.buffer.data(), 64, 0, nullptr, 0};
    fields[1] = {0, tr("size"), size.buffer.data(), 16, 0, nullptr, 0};
    fields[2] = {1, tr("bold"), nullptr, 0, (flags & records::kBold) != 0, nullptr, 0};
    fields[3] = {1, tr("italic"), nullptr, 0, (flags & records::kItalic) != 0, nullptr, 0};
    fields[4] = {1, tr("underline"), nullptr, 0, (flags & records::kUnderline) != 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("font"), fields, 5) != 1) return;
    if (!family.value().empty()) apply_sel_font_family(family.value());
    float points = 0;
    if (form_size(size.value(), &points)) set_font_size(points);
    const uint32_t now = caret_para_fmt().flags;
    // In the order of fields 2 to 4, so that box i and mask i belong to the same attribute.
    constexpr uint32_t kBits[3] = {records::kBold, records::kItalic, records::kUnderline};
    for (int32_t i = 0; i < 3; ++i)
        if ((fields[2 + i].checked != 0) != ((now & kBits[i]) != 0)) apply_sel_toggle(kBits[i]);
    repaint();
}

// The longer form starts from one character's own format, with its character style not resolved,
// and after OK applies the differences to the whole target range through the range setters.
void TextEditor::show_character_dialog() {
    if (doc == nullptr || window == nullptr) return;
    sync_char_fmts();
    // Kept as a copy, because the setters below rewrite the rows while the boxes still have to be
    // compared with the state the form opened with.
    const CharFmt ref = reference_char_fmt();
    std::string initial_family = ref.font_family;
    // The first family that is set wins: the character's own, then the editor's default, then
    // Calibri.
    if (initial_family.empty()) initial_family = default_font_family;
    if (initial_family.empty()) initial_family = "Calibri";
    FormText family(64, initial_family);
    FormText size(16, size_text(caret_font_size()));
    struct Box {
        const char* label;  // its text key
        uint32_t mask;
    };
    // Row i fills field 2 + i, which puts these in fields 2 to 9, before the two baseline boxes at
    // 10 and 11. A new row moves those two and changes the array size and both loop limits.
    static constexpr Box kBoxes[] = {
        {"bold", records::kBold},
        {"italic", records::kItalic},
        {"underline", records::kUnderline},
        {"double_underline", records::kDoubleUnderline},
        {"strikethrough", records::kStrike},
        {"overline", records::kOverline},
        {"shadow", records::kShadow},
        {"small_caps", records::kSmallCaps},
    };
    kstv_ui_form_field fields[12] = {};
    fields[0] = {0, tr("family"), family.buffer.data(), 64, 0, nullptr, 0};
    fields[1] = {0, tr("size"), size.buffer.data(), 16, 0, nullptr, 0};
    for (int32_t i = 0; i < 8; ++i)
        fields[2 + i] = {1, tr(kBoxes[i].label), nullptr, 0, (ref.flags & kBoxes[i].mask) != 0,
                         nullptr, 0};
    fields[10] = {1, tr("superscript"), nullptr, 0, ref.baseline > 0, nullptr, 0};
    fields[11] = {1, tr("subscript"), nullptr, 0, ref.baseline < 0, nullptr, 0};
    if (kstv_ui_form_dialog(window, tr("font"), fields, 12) != 1) return;
    if (!family.value().empty()) apply_sel_font_family(family.value());
    float points = 0;
    if (form_size(size.value(), &points)) set_font_size(points);
    // A toggle is not told which state is wanted, so it is called only for boxes that changed;
    // calling it for an untouched one would flip an attribute that the whole range shares.
    for (int32_t i = 0; i < 8; ++i)
        if ((fields[2 + i].checked != 0) != ((ref.flags & kBoxes[i].mask) != 0)) apply_sel_toggle(kBoxes[i].mask);
    const bool super = fields[10].checked != 0, sub = fields[11].checked != 0;
    const int8_t e = ref.baseline;
    // A newly ticked box wins over the one that was already ticked: from superscript, ticking
    // subscript as well skips the first test and gives -1. With neither set before and both
    // ticked, superscript is taken. The last two branches clear: asking for a baseline that the
    // whole range already has makes apply_sel_baseline write 0.
    if (super && e <= 0) apply_sel_baseline(1);
    else if (sub && e >= 0) apply_sel_baseline(-1);
    else if (!super && e > 0) apply_sel_baseline(1);
    else if (!sub && e < 0) apply_sel_baseline(-1);
    repaint();
}

void TextEditor::show_char_style_menu() {
    if (window == nullptr) return;
    sync_char_fmts();
    // The reference counts from 1, so style 3 ticks the entry with id 4, and choosing that entry
    // gives 3 again.
    const int32_t style = reference_char_fmt().style;
    std::vector<MenuEntry> menu = {{tr("no_style"), 1, style == 0}};
    for (size_t i = 0; i < char_styles.size(); ++i)
        menu.push_back({char_styles[i].name, static_cast<int32_t>(i) + 2, style == static_cast<int32_t>(i) + 1});
    menu.push_back({"", 0, false, true});
    menu.push_back({tr("new_style_more"), 1000});
    const int32_t choice = popup_menu(*this, menu, 640, 64);
    // Tested first, since 1000 would also pass as a style choice below.
    if (choice == 1000) new_char_style();
    else if (choice > 0) apply_sel_char_style(choice - 1);
}

void TextEditor::show_clipboard_dialog() {
    if (window == nullptr) return;
    const char* items[4] = {tr("paste"), tr("copy"), tr("cut"), tr("format_painter")};
    // The cases are positions in items, so the two have to be reordered together.
    switch (kstv_ui_list_dialog(window, tr("clipboard"), items, 4, 0, nullptr)) {
    case 0: clipboard_paste(); break;
    case 1: clipboard_copy(); break;
    case 2: clipboard_cut(); break;
    case 3: format_painter(); break;
    default: break;
    }
}

}  // namespace kestova::writer
