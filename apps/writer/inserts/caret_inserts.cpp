// Short pieces put at the caret: special characters, the time, the page count, mail-merge
// tokens, a paragraph break, hyperlinks and media links.
#include <cstdio>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "file_dialogs.hpp"
#include "insert_steps.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// One entry of a pick list. The name serves only as a label in the dialog; the code point is what
// reaches the text.
struct Character {
    uint32_t code_point;
    const char* name;  // the same in both languages
};

// The position in the table is the number the list dialog answers, so entries can be added or
// moved without touching other code.
constexpr Character kSymbols[] = {
    {0x00A9, "copyright"}, {0x00AE, "registrado"}, {0x2122, "marca"},    {0x20AC, "euro"},
    {0x00A3, "libra"},     {0x00A5, "yen"},        {0x00B0, "grado"},    {0x00B1, "mas-menos"},
    {0x00D7, "por"},       {0x00F7, "entre"},      {0x2022, "vineta"},   {0x2013, "guion corto"},
    {0x2014, "raya"},      {0x2026, "puntos susp."}, {0x2192, "flecha"}, {0x2713, "visto"},
};

constexpr Character kIcons[] = {
    {0x2605, "estrella"}, {0x2764, "corazon"}, {0x2714, "visto"}, {0x2716, "cruz"},    {0x2691, "bandera"},
    {0x260E, "telefono"}, {0x2709, "sobre"},   {0x231A, "reloj"}, {0x2600, "sol"},     {0x2601, "nube"},
    {0x266A, "nota"},     {0x2638, "rueda"},   {0x2696, "balanza"}, {0x2708, "avion"},
};

// The selection replaced by `text`, as one undo step.
void replace_with(TextEditor& e, const std::string& text) {
    e.begin_edit_group();
    // The selection must go before insert_at_caret reads the caret, so that the text lands where
    // the selection was.
    inserts::replace_selection(e);
    inserts::insert_at_caret(e, text);
    e.end_edit_group();
    e.repaint();
}

// N comes from the table itself, so the item count and the range check follow its size.
template <size_t N>
void choose_character(TextEditor& e, const char* title, const Character (&list)[N]) {
    std::vector<std::string> labels;
    for (const Character& c : list) labels.push_back(text_bytes::utf8_of(c.code_point) + "  " + c.name);
    // These pointers reach into the strings of `labels`, so that list is filled completely first
    // and must not change while the dialog is open.
    std::vector<const char*> items;
    for (const std::string& label : labels) items.push_back(label.c_str());
    const int32_t chosen = kstv_ui_list_dialog(e.window, title, items.data(), static_cast<int32_t>(N), 0, nullptr);
    // A result outside the table, such as a negative one, inserts nothing.
    if (chosen < 0 || chosen >= static_cast<int32_t>(N)) return;
    e.on_char(list[chosen].code_point);  // exactly as typed
}

// The label inserted in place of the selection, selected and linked to `target`.
void insert_linked_label(TextEditor& e, const std::string& label, const std::string& target) {
    e.begin_edit_group();
    inserts::replace_selection(e);
    int32_t p = 0, o = 0;
    // Read after the deletion and before the insertion, this is the start of the label.
    e.caret(&p, &o);
    inserts::insert_at_caret(e, label);
    e.end_edit_group();
    // apply_sel_link works on the selection, so the label just inserted is selected by its byte
    // length: "[Audio: a.mp3]" put in at offset 10 is selected from 10 to 24.
    inserts::select_in_paragraph(e, p, o, o + static_cast<int32_t>(label.size()));
    e.apply_sel_link(target);
    e.clear_selection();
}

}  // namespace

void TextEditor::insert_nbsp() {
    // The UTF-8 form of U+00A0: one character, but two bytes in the paragraph's offsets.
    if (doc != nullptr) replace_with(*this, "\xC2\xA0");
}

void TextEditor::insert_soft_hyphen() {
    // The UTF-8 form of U+00AD, also two bytes.
    if (doc != nullptr) replace_with(*this, "\xC2\xAD");
}

void TextEditor::insert_time_field() {
    // The time goes in as plain text, so it stays as it was at the moment of insertion.
    if (doc != nullptr) replace_with(*this, inserts::format_time(inserts::local_now(*this)));
}

void TextEditor::insert_page_count() {
    if (doc == nullptr || window == nullptr) return;
    // Each page has an entry in page_tops; while that list is empty the document counts as one
    // page.
    const int32_t pages = page_tops.empty() ? 1 : static_cast<int32_t>(page_tops.size());
    // Besides inserting the count, the command turns on the header and footer and the page number.
    setup.header_footer = true;
    setup.page_number_field = true;
    mark_model_changed();
    char text[48];
    std::snprintf(text, sizeof text, "%d %s", pages, pages == 1 ? tr("page_lower") : tr("pages"));
    // The selection stays; the text goes in at the caret.
    begin_edit_group();
    inserts::insert_at_caret(*this, text);
    end_edit_group();
    repaint();
}

void TextEditor::insert_merge_greeting() {
    // The bytes around the name are the UTF-8 forms of the guillemets U+00AB and U+00BB, the same
    // pair insert_merge_field puts around a column name.
    if (doc != nullptr) replace_with(*this, "\xC2\xAB" "GreetingLine" "\xC2\xBB");
}

void TextEditor::insert_merge_field() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("insert_merge_field");
    std::string name;
    // Columns are offered only when there are records too; otherwise the field name is typed in.
    if (merge_columns.empty() || merge_records.empty()) {
        name = prompt_text(*this, title, tr("field_name_label"), tr("name"), 256).text;
    } else {
        std::vector<const char*> items;
        for (const std::string& column : merge_columns) items.push_back(column.c_str());
        const int32_t chosen =
            kstv_ui_list_dialog(window, title, items.data(), static_cast<int32_t>(items.size()), 0, nullptr);
        if (chosen >= 0 && chosen < static_cast<int32_t>(merge_columns.size()))
            name = merge_columns[static_cast<size_t>(chosen)];
    }
    // A list closed without a choice also leaves the name empty, so nothing is inserted and the
    // selection stays.
    if (name.empty()) return;
    replace_with(*this, "\xC2\xAB" + name + "\xC2\xBB");
}

void TextEditor::insert_symbol() {
    if (window != nullptr) choose_character(*this, tr("insert_symbol"), kSymbols);
}

void TextEditor::insert_icon() {
    if (window != nullptr) choose_character(*this, tr("insert_icon"), kIcons);
}

// Starts a new paragraph in place of the selection and puts the caret at its start.
void TextEditor::insert_line_break() {
    if (doc == nullptr) return;
    const int32_t p = inserts::split_at_caret(*this);
    set_caret(p + 1, 0);
    clear_selection();
    repaint();
}

// Links the selection to the address, or inserts the address as its own text when nothing is
// selected. Both ways meet at apply_sel_link with a selection in place.
void TextEditor::insert_hyperlink() {
    if (doc == nullptr || window == nullptr) return;
    std::string prefill;
    if (has_selection()) {
        const std::string selected = selection_text();
        // rfind from position 0 can match only at the start, so a selection is offered as the
        // address only if it begins with one of these, in lower case.
        for (const char* scheme : {"http://", "https://", "www."})
            if (selected.rfind(scheme, 0) == 0) prefill = selected;
    }
    const std::string address = prompt_text(*this, tr("insert_hyperlink"), tr("address_url_label"), prefill, 1024)
                                    .text;
    if (address.empty()) return;
    if (!has_selection()) {
        // The address itself becomes the linked text.
        int32_t p = 0, o = 0;
        caret(&p, &o);
        // The group holds only the insertion; the link is applied after it has closed.
        begin_edit_group();
        inserts::insert_at_caret(*this, address);
        end_edit_group();
        inserts::select_in_paragraph(*this, p, o, o + static_cast<int32_t>(address.size()));
    }
    apply_sel_link(address);
    clear_selection();
    app::default_log().info("insert_hyperlink: '{}'", address);
    repaint();
}

void TextEditor::insert_media() {
    if (doc == nullptr || window == nullptr) return;
    // Labels and patterns alternate; the 2 passed to open_dialog counts the pairs, not the
    // strings.
    const char* const filters[] = {
        tr("media_image_video"),
        "*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff;*.mp4;*.avi;*.mov;*.wmv;*.mkv;*.mp3;*.wav;*.wma;*.m4a;*.ogg",
        tr("all_files"), "*.*"};
    const std::string file =
        open_dialog(window, tr("insert_media"), filters, 2, nullptr, "insert_media");
    if (file.empty()) return;
    // Pictures go to insert_image and get no link; other files become a bracketed label linked to
    // the file.
    if (inserts::is_picture_extension(inserts::extension_of(file))) {
        insert_image(file);
        return;
    }
    const std::string target = inserts::file_link(file);
    insert_linked_label(*this, tr("media_lead") + inserts::file_name_of(file) + "]", target);
    app::default_log().info("insert_media: '{}' -> {}", file, target);
    repaint();
}

void TextEditor::insert_avmedia() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("insert_audio_video");
    const char* const filters[] = {
        tr("audio_and_video"),
        "*.mp4;*.avi;*.mov;*.wmv;*.mkv;*.webm;*.m4v;*.mp3;*.wav;*.wma;*.m4a;*.ogg;*.flac;*.aac",
        tr("all_files"), "*.*"};
    const std::string file = open_dialog(window, title, filters, 2, nullptr, "insert_avmedia");
    if (file.empty()) return;
    const std::string extension = inserts::extension_of(file);
    // Unlike insert_media, this command does not insert a picture: it shows a message and leaves
    // the document as it was.
    if (inserts::is_picture_extension(extension)) {
        kstv_ui_message_box(window, title, tr("file_image_use"));
        return;
    }
    bool audio = false;
    // The extension is already in lower case, so "talk.MP3" counts as audio. One that is not
    // listed, or a missing one, gives the video label.
    for (const char* known : {"mp3", "wav", "wma", "m4a", "ogg", "flac", "aac"}) audio = audio || extension == known;
    const std::string target = inserts::file_link(file);
    insert_linked_label(*this, std::string(audio ? "[Audio: " : "[Video: ") + inserts::file_name_of(file) + "]", target);
    app::default_log().info("insert_avmedia: '{}' audio={} -> {}", file, audio, target);
    repaint();
}

}  // namespace kestova::writer
