// Get Data ("data.getdata"): a delimited file becomes a data query, shaped step by step in a
// list-driven editor with a live preview, and loads into the active sheet at the active cell.
// The window keeps the source path and the query's steps as text for a later refresh.
#include <cstdio>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "data_messages.hpp"
#include "kstv_query.h"
#include "query_editor.hpp"
#include "query_source.hpp"
#include "source_dialog.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The preview formats at most 20 rows of 8 columns on each turn of the editor loop, however large
// the query is.
constexpr int32_t kPreviewColumns = 8, kPreviewRows = 20;
constexpr size_t kPreviewCellBytes = 14;
constexpr const char* kColumnBar = " \xE2\x94\x82 ";  // " │ "

// The values are positions in the list that editor_items builds, because get_data compares the
// chosen index with them directly. A new action needs its enumerator and its push_back at the same
// place in both.
enum EditorItem : int32_t { kItemSource = 0, kItemAddStep, kItemAppliedSteps, kItemEditText, kItemLoad };

// A path without a slash is returned whole, so "data/sales.csv" gives "sales.csv" and "sales.csv"
// stays as it is.
std::string query_file_name(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The editor's list: the source line, the four actions, the preview title, header and rows.
std::vector<std::string> editor_items(const CellGrid& g, kstv_query* q, const std::string& file_name) {
    const int32_t rows = kstv_query_rows(q), cols = kstv_query_cols(q);
    std::vector<std::string> items;
    // The first five entries follow the order of EditorItem. Everything pushed after them is
    // display only, and get_data has no branch for those indexes.
    items.push_back(std::string(ui_text_c(g.spanish, "source")) + file_name + "  (" + std::to_string(rows) +
                    ui_text_c(g.spanish, "rows_times") + std::to_string(cols) +
                    ui_text_c(g.spanish, "columns_paren"));
    items.push_back(ui_text_c(g.spanish, "add_step"));
    items.push_back(std::string(ui_text_c(g.spanish, "applied_steps")) +
                    std::to_string(kstv_query_step_count(q)) + ")…");
    items.push_back(ui_text_c(g.spanish, "edit_as_text"));
    items.push_back(std::string(ui_text_c(g.spanish, "load_at")) + a1_reference(g.cursor_col, g.cursor_row));
    items.push_back(ui_text_c(g.spanish, "preview_first_20_rows"));
    const int32_t shown_cols = std::min(cols, kPreviewColumns);
    std::string header;
    for (int32_t c = 0; c < shown_cols; ++c) {
        if (c > 0) header += kColumnBar;
        header += preview_text(kstv_query_header(q, c), kPreviewCellBytes);
    }
    // One more cell with an ellipsis tells the user that columns were left out: a query of 10
    // columns shows 8 and then the mark.
    if (cols > kPreviewColumns) header += std::string(kColumnBar) + "\xE2\x80\xA6";
    items.push_back(header);
    for (int32_t r = 0; r < std::min(rows, kPreviewRows); ++r) {
        std::string line;
        for (int32_t c = 0; c < shown_cols; ++c) {
            if (c > 0) line += kColumnBar;
            // A cell in the error state shows a fixed mark in place of its display text.
            line += kstv_query_cell_state(q, r, c) == KSTV_QUERY_CELL_ERROR
                        ? std::string("#ERR")
                        : preview_text(kstv_query_cell_display(q, r, c), kPreviewCellBytes);
        }
        items.push_back(line);
    }
    return items;
}

// The list's return value is ignored, so choosing a line changes nothing. Steps are numbered from
// 1 here, while the engine counts them from 0.
void show_applied_steps(CellGrid& g, kstv_query* q, const char* title) {
    const int32_t count = kstv_query_step_count(q);
    if (count <= 0) {
        show_data_message(g.window, title, ui_text_c(g.spanish, "no_steps_applied_yet"));
        return;
    }
    std::vector<std::string> lines;
    for (int32_t i = 0; i < count; ++i) {
        const char* label = kstv_query_step_label(q, i);
        lines.push_back(std::to_string(i + 1) + ". " + (label != nullptr ? label : ""));
    }
    show_data_list(g.window, ui_text_c(g.spanish, "applied_steps_read_only"),
                   lines);
}

// The query's steps as text in the text editor; an edit the engine refuses puts the previous steps back.
void edit_as_text(CellGrid& g, QueryEditor& editor, kstv_query* q) {
    // The text editor call is made only when the UI library reports ABI version 8 or later; with
    // an older one the user gets a message.
    if (kstv_ui_abi_version() <= 7) {
        show_data_message(g.window, editor.title(), ui_text_c(g.spanish, "edit_as_text_needs"));
        return;
    }
    const char* serialized = kstv_query_steps_serialize(q);
    // The steps are copied into a string of their own because they are needed twice after this: as
    // the initial text of the editor and for the rollback once the engine has refused an edit.
    const std::string previous = serialized != nullptr ? serialized : "";
    const char* title = ui_text_c(g.spanish, "edit_query_as_text");
    // The first call shows the editor and tells the edited length; the second fetches the text.
    size_t length = 0;
    // A result other than 1 or a length of zero ends here, before the query has been touched.
    if (kstv_ui_edit_text(g.window, title, previous.c_str(), nullptr, &length) != 1 || length == 0) return;
    std::vector<char> edited(length, '\0');
    size_t capacity = edited.size();
    if (kstv_ui_edit_text(g.window, title, previous.c_str(), edited.data(), &capacity) != 1) return;
    // The last byte is forced to a terminator because the buffer is read as a C string from here
    // on. The length is at least 1 at this point, so back() exists.
    edited.back() = '\0';
    // An emptied text counts as no edit, so the steps stay applied.
    if (edited[0] == '\0') return;
    if (kstv_query_apply_spec(q, edited.data()) == 1) {
        editor.show_step_notice();
        return;
    }
    // The error is shown before the rollback, since show_step_error asks the query for its last
    // reason and the next apply could replace it.
    editor.show_step_error();
    kstv_query_apply_spec(q, previous.c_str());
}

}  // namespace

// Runs the whole import: pick a file, read it, parse it into a query, then loop in the editor
// until the user loads or cancels. The sheet's cells are written only in the load branch. The
// query is created here and must be destroyed on each path that leaves after its creation.
void CellGrid::get_data() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    if (blocked_by_protection()) return;
    const std::string path = pick_source_file(*this, ui_text_c(spanish, "get_data_csv_tsv"), false);
    if (path.empty()) return;
    // No query exists yet, so this editor holds a null one and serves only to supply the title for
    // the read error.
    QueryEditor probe(window, nullptr, spanish);
    std::string text;
    if (!read_source_file(path, kQuerySourceLimit, text)) {
        show_data_message(window, probe.title(), ui_text_c(spanish, "could_not_read_file"));
        return;
    }
    kstv_query* q = kstv_query_create();
    if (q == nullptr) return;
    QueryEditor editor(window, q, spanish);
    if (kstv_query_load_delimited(q, text.c_str(), 0, 1) != 1) {
        // The message has to come before the destroy, because its reason is read from the query.
        editor.show_step_error();
        kstv_query_destroy(q);
        return;
    }
    // Swapping with a temporary releases the buffer at once; clear() could keep the capacity for
    // as long as the editor stays open.
    std::string().swap(text);  // the query keeps its own copy as the remembered source
    const std::string file_name = query_file_name(path);
    for (;;) {
        // The list is rebuilt on each turn, so the size, step count and preview show the effect of
        // the step just applied. A choice without a branch, such as the source line or a preview
        // row, simply shows the list again.
        const int32_t choice = show_data_list(window, editor.title(), editor_items(*this, q, file_name));
        if (choice < 0) break;
        if (choice == kItemAddStep) {
            editor.add_query_step();
        } else if (choice == kItemAppliedSteps) {
            show_applied_steps(*this, q, editor.title());
        } else if (choice == kItemEditText) {
            edit_as_text(*this, editor, q);
        } else if (choice == kItemLoad) {
            // Checked before the undo step is recorded, so a query without columns returns to the
            // editor with the sheet and the undo history as they were.
            if (kstv_query_cols(q) <= 0) {
                show_data_message(window, editor.title(), ui_text_c(spanish, "query_produces_no_columns"));
                continue;
            }
            commit_edit();
            record_undo();
            write_query_result(q, cursor_col, cursor_row);
            // Path and steps are remembered together after the write. Cancelling the editor never
            // gets here and leaves the earlier pair in place.
            query_source = path;
            const char* spec = kstv_query_steps_serialize(q);
            query_spec = spec != nullptr ? spec : "";
            char message[160];
            std::snprintf(message, sizeof message, ui_text_c(spanish, "query_loaded"),
                          static_cast<int>(kstv_query_rows(q)), static_cast<int>(kstv_query_cols(q)));
            set_status(message);
            request_repaint();
            break;
        }
    }
    kstv_query_destroy(q);
}

// Writes the header at row r and the data below it, with c and r as the top left corner. When the
// same corner of the same sheet held the previous result, the part that the new block no longer
// covers is cleared.
void CellGrid::write_query_result(kstv_query* q, int32_t c, int32_t r) {
    if (q == nullptr || sheet == nullptr || c < 0 || r < 0 || c > kMaxCol || r > kMaxRow) return;
    const int32_t width = std::min(kstv_query_cols(q), kMaxCol + 1 - c);
    // One row is kept for the header. With r five rows above kMaxRow, at most 5 data rows fit, and
    // the last of them lands on kMaxRow itself. On the last row only the header is written.
    const int32_t height = std::min(kstv_query_rows(q), kMaxRow - r);
    if (width < 1) return;
    kstv_error err{};
    // A text that begins with "=" or an apostrophe gets one more apostrophe, so it stays text.
    const auto put = [&](int32_t col, int32_t row, const char* text) {
        if (text == nullptr) text = "";
        // A value "=A1" is stored through the input "'=A1" and "'x" through "''x".
        if (text[0] == '=' || text[0] == '\'') {
            kstv_sheet_set_cell(sheet, col, row, (std::string("'") + text).c_str(), &err);
        } else {
            kstv_sheet_set_cell(sheet, col, row, text, &err);
        }
    };
    // Each begin needs its end, so no return may be added between here and kstv_sheet_end_bulk.
    kstv_sheet_begin_bulk(sheet);
    for (int32_t i = 0; i < width; ++i) put(c + i, r, kstv_query_header(q, i));
    for (int32_t j = 0; j < height; ++j)
        for (int32_t i = 0; i < width; ++i) put(c + i, r + 1 + j, kstv_query_cell_display(q, j, i));
    const uint64_t uid = active_sheet >= 0 && active_sheet < static_cast<int32_t>(sheets.size())
                             ? sheets[static_cast<size_t>(active_sheet)]->uid
                             : 0;
    // The uid is compared along with the pointer because an address can be used again by another
    // sheet after the first is gone.
    if (query_sheet == sheet && query_sheet_uid == uid && query_col == c && query_row == r) {
        // What the earlier block covered beyond this one is cleared: its stored cells only.
        const int32_t old_rows = std::min(query_rows, kMaxRow + 1 - r), old_cols = std::min(query_cols, kMaxCol + 1 - c);
        // The cells are gathered first and cleared afterwards, so the search never runs over a
        // range that is changing under it.
        std::vector<std::pair<int32_t, int32_t>> stale;
        const auto collect = [&](const CellRect& rect) {
            if (rect.empty()) return;
            int32_t col = -1, row = -1;
            while (kstv_sheet_next_cell(sheet, rect.first_col, rect.first_row, rect.last_col, rect.last_row, &col, &row) == 1)
                stale.emplace_back(col, row);
        };
        // First the rows below the new block over the full old width, then the columns to its
        // right in the rows both blocks share. An old block of 10 rows by 5 columns replaced by 6
        // by 3, headers included, clears rows 6 to 9 of all five columns, then columns 3 and 4 of
        // rows 0 to 5, counted from the corner.
        collect(CellRect{c, r + height + 1, c + old_cols - 1, r + old_rows - 1});
        collect(CellRect{c + width, r, c + old_cols - 1, r + std::min(old_rows, height + 1) - 1});
        for (const auto& [col, row] : stale) kstv_sheet_set_cell(sheet, col, row, "", &err);
    }
    kstv_sheet_end_bulk(sheet);
    query_col = c;
    query_row = r;
    // The remembered height includes the header row, and old_rows above relies on that.
    query_rows = height + 1;
    query_cols = width;
    query_sheet = sheet;
    query_sheet_uid = uid;
}

}  // namespace kestova::calc
