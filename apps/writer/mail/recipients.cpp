// The recipient list's commands: choosing and loading the CSV file, showing the list, including
// and excluding records, finding a record, and matching the name, address and greeting columns.
#include <optional>
#include <string>
#include <vector>

#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "file_dialogs.hpp"
#include "kstv_io.h"
#include "mail_texts.hpp"
#include "merge_source.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// The form's starting selection and the header lookup in the closing message both take their index
// through here, so a stored column is treated alike in both places.
int32_t preset_column(int32_t column, int32_t count) { return merge_column_or_zero(column, count); }

}  // namespace

// Through kstv_io_read_file, which takes regular files only and so never blocks on a FIFO or a
// device.
std::optional<RecipientBytes> read_recipient_file(const std::string& path) {
    // The file is read in two calls: the first passes no buffer and only learns the size, the
    // second fills a buffer of exactly that size.
    size_t size = 0;
    const kstv_result probe = kstv_io_read_file(path.c_str(), nullptr, &size, nullptr);
    // KSTV_ERR_FAILURE has to pass here because the size query itself can end with it. A real
    // failure that leaves size at its initial 0 is then turned away by the next test.
    if (probe != KSTV_OK && probe != KSTV_ERR_FAILURE) return {};  // a NULL buffer answers with the size
    // An empty file and one above kMaxRecipientFileBytes are refused before any memory is
    // allocated for them.
    if (size == 0 || size > kMaxRecipientFileBytes) return {};
    RecipientBytes bytes(size);
    // got goes in as the buffer's capacity and comes back as the number of bytes read. If the file
    // shrank or otherwise read short between the two calls the numbers differ, and nothing is
    // returned rather than a partly filled buffer.
    size_t got = size;
    if (kstv_io_read_file(path.c_str(), reinterpret_cast<uint8_t*>(bytes.data.get()), &got, nullptr) != KSTV_OK ||
        got != size)
        return {};
    return bytes;
}

// The && stops an unreadable file before the parser runs, so merge_source is not touched by a
// failed read. The bytes are moved into the free function and must not be used here afterwards.
bool TextEditor::merge_load_csv(const std::string& path) {
    std::optional<RecipientBytes> bytes = read_recipient_file(path);
    return bytes && writer::merge_load_csv(std::move(*bytes), path, merge_source);
}

std::string TextEditor::merge_field_value(int32_t record, int32_t column) const {
    return merge_cell(merge_source, record, column);
}

// The writer:: qualifier is needed: inside the class the plain name finds this member, which hides
// the free function.
int32_t TextEditor::merge_next_included(int32_t index) const { return writer::merge_next_included(merge_source, index); }

std::string TextEditor::merge_record_label(int32_t record) const {
    return writer::merge_record_label(merge_source, record);
}

void TextEditor::mail_load_recipients(const std::string& path) {
    const char* title = tr("select_recipients");
    if (!merge_load_csv(path)) {
        say(*this, title, tr("could_not_read_csv"));
        return;
    }
    say(*this, title,
        std::to_string(merge_source.record_count()) + tr("recipients_loaded_tail") +
            std::to_string(merge_source.header_count()) + tr("columns_tail") + path);
}

// Two quiet ways out are kept apart: a dialog that fails is logged, while an empty path without an
// error simply ends the command. The current list stays as it is in both cases.
void TextEditor::mail_select_recipients() {
    if (window == nullptr) return;
    // Label and pattern alternate, so these four strings are the 2 filters passed to choose_path.
    const char* filters[] = {tr("csv_file_csv"), "*.csv", tr("all_files"), "*.*"};
    kstv_error err{};
    const std::string path = choose_path(window, false, tr("select_recipients_csv"),
                                         nullptr, filters, 2, "csv", false, err);
    if (err.code != KSTV_OK) {
        app::default_log().error("mail_select_recipients: open dialog failed: {}", err.message);
        return;
    }
    if (!path.empty()) mail_load_recipients(path);
}

void TextEditor::mail_show_data_source() {
    if (window == nullptr) return;
    // Without a list this turns into the select command and returns with it; the data source is
    // not shown afterwards.
    if (!merge_source.loaded()) return mail_select_recipients();
    std::string columns;
    for (const std::string& header : merge_source.headers) columns += (columns.empty() ? "" : ", ") + header;
    say(*this, tr("data_source"), tr("source_lead") + merge_source.path + "\n" + tr("columns") +
            std::to_string(merge_source.header_count()) + "): " + columns + "\n" + tr("recipients_lead") +
            std::to_string(merge_source.record_count()) + " (" + std::to_string(merge_included_count(merge_source)) +
            tr("included_tail_2"));
}

void TextEditor::mail_edit_recipient_list() {
    if (window == nullptr) return;
    if (!merge_source.loaded()) return say(*this, tr("edit_recipient_list"), mail_text_no_recipients(*this));
    // Each pass rebuilds the rows, so the dialog reopens with the new mark after a toggle. Every
    // toggle takes effect at once, and closing the dialog ends the loop without undoing earlier
    // ones.
    for (;;) {
        std::vector<std::string> rows;
        rows.reserve(merge_source.records.size());
        // Row r is record r with nothing filtered out, which is why the chosen row can index
        // included directly.
        for (int32_t r = 0; r < merge_source.record_count(); ++r)
            rows.push_back((merge_source.included[static_cast<size_t>(r)] ? "[x] " : "[ ] ") + merge_record_label(r));
        const int32_t chosen = list_dialog(*this, tr("edit_recipient_list_enter"),
                                           rows);
        if (chosen < 0 || chosen >= merge_source.record_count()) return;
        const auto index = static_cast<size_t>(chosen);
        merge_source.included[index] = !merge_source.included[index];
    }
}

void TextEditor::mail_exclude_current() {
    if (window == nullptr) return;
    const char* title = tr("exclude_entry");
    if (!merge_source.loaded()) return say(*this, title, tr("no_recipients_loaded"));
    // current goes through the same index helper as the columns, here with the record count as the
    // limit, before it is used as an index.
    const int32_t r = merge_column_or_zero(merge_source.current, merge_source.record_count());
    merge_source.included[static_cast<size_t>(r)] = false;
    say(*this, title, tr("excluded_lead") + merge_record_label(r));
}

void TextEditor::mail_find_recipient() {
    if (window == nullptr) return;
    const char* title = tr("find_recipient");
    if (!merge_source.loaded()) return say(*this, title, mail_text_no_recipients(*this));
    // Query and cells are both lowered before comparing, so case does not matter. An empty query
    // would be found in every cell, hence the return that follows.
    const std::string query = text_bytes::to_lower_copy(prompt_text(*this, title, tr("search_text_label"), "", 128).text);
    if (query.empty()) return;
    // matches and rows grow together: entry i of matches is the record behind row i. With matches
    // {4, 9}, choosing row 1 makes record 9 current. Excluded records are searched as well.
    std::vector<int32_t> matches;
    std::vector<std::string> rows;
    for (int32_t r = 0; r < merge_source.record_count(); ++r)
        for (const std::string_view cell : merge_source.records[static_cast<size_t>(r)])
            if (text_bytes::to_lower_copy(std::string(cell)).find(query) != std::string::npos) {
                matches.push_back(r);
                rows.push_back(merge_record_label(r));
                // One matching cell is enough; going on would list the same record again for each
                // further match.
                break;
            }
    if (matches.empty()) return say(*this, title, tr("no_matches_sentence"));
    const int32_t chosen = list_dialog(*this, tr("matches"), rows);
    if (chosen < 0 || chosen >= static_cast<int32_t>(matches.size())) return;
    merge_source.current = matches[static_cast<size_t>(chosen)];
    say(*this, title, tr("current_record_lead") + merge_record_label(merge_source.current));
}

void TextEditor::mail_match_fields() {
    if (window == nullptr) return;
    const char* title = tr("match_fields");
    if (!merge_source.loaded()) return say(*this, title, mail_text_no_source(*this));
    std::string choices;
    // The form takes its choices as one string joined by semicolons, and the position in it is the
    // column number: in "Name;Street;City" selection 2 is column 2.
    for (const std::string& header : merge_source.headers) choices += (choices.empty() ? "" : ";") + header;
    const int32_t count = merge_source.header_count();
    // Pointers to the three settings let one loop preset the form and another write the answers
    // back, in the same order as labels.
    int32_t* columns[3] = {&merge_source.name_column, &merge_source.address_column, &merge_source.greeting_column};
    const char* labels[3] = {tr("name"), tr("address"), tr("greeting")};
    kstv_ui_form_field fields[3] = {};
    for (int i = 0; i < 3; ++i) {
        fields[i].kind = 2;  // a choice field
        fields[i].label = labels[i];
        // The three fields share this buffer, so choices must stay alive and unchanged until the
        // dialog has returned.
        fields[i].choices = choices.c_str();
        fields[i].selected = preset_column(*columns[i], count);
    }
    // Any answer but 1 leaves all three columns as they were.
    if (kstv_ui_form_dialog(window, title, fields, 3) != 1) return;
    for (int i = 0; i < 3; ++i) *columns[i] = fields[i].selected;
    const auto header = [&](int32_t column) { return merge_source.headers[static_cast<size_t>(preset_column(column, count))]; };
    say(*this, title, tr("fields_matched_lead") + std::string(tr("name_tail")) +
            header(merge_source.name_column) + tr("address_tail") +
            header(merge_source.address_column) + tr("greeting_tail") +
            header(merge_source.greeting_column));
}

}  // namespace kestova::writer
