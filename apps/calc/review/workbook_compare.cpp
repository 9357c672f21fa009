/*
 * Compares the active sheet with the first sheet of a chosen workbook and, in merge mode, writes
 * the other workbook's texts into it. The import delivers cells through a callback into a
 * CompareCopy, keyed by cell. The comparison then merges two sequences in row order, the sheet's
 * own cells and those only the copy holds, and records each difference. Writes are gathered during
 * that walk and applied after it, so the sheet does not change while it is being walked. Both
 * sides pass through the same number formatting, which keeps mere differences of notation from
 * counting.
 */
#include "workbook_compare.hpp"

#include <algorithm>
#include <charconv>

#include "cell_grid.hpp"
#include "kstv_platform/c_number.hpp"
#include "kstv_runtime.h"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The import takes a callback for each part of a workbook; the comparison needs only the cells, so
// these discard the rest.
void ignore_sheet(int32_t, const char*, void*) {}
void ignore_cols(int32_t, const kstv_xlsx_col*, int32_t, double, void*) {}
void ignore_merges(int32_t, const kstv_xlsx_merge*, int32_t, void*) {}
void ignore_rows(int32_t, const kstv_xlsx_row*, int32_t, double, void*) {}
void ignore_page_setup(int32_t, const kstv_xlsx_pagesetup*, void*) {}

// The input text of a cell, in one engine call when it fits a small buffer.
std::string compared_input(kstv_sheet* sheet, int32_t col, int32_t row) {
    char buf[256];
    size_t len = sizeof buf;
    // A failed read gives an empty text, which compares like an absent cell.
    if (kstv_sheet_cell_input(sheet, col, row, buf, &len, nullptr) != KSTV_OK) return {};
    // A length that reaches the buffer size may mean a cut text, so the cell is then read again
    // through read_api_string.
    if (len < sizeof buf) return std::string(buf, len);
    return read_api_string(&kstv_sheet_cell_input, sheet, col, row);
}

// Row first, then column: the visiting order of the comparison.
uint64_t row_order(uint64_t key) { return (static_cast<uint64_t>(key_row(key)) << 32) | static_cast<uint32_t>(key_col(key)); }

}  // namespace

std::string compare_number_text(double value) {
    char text[64];
    // Ten significant digits hide differences beyond them: 0.1 + 0.2 and 0.3 both become "0.3",
    // and 1.00000000001 becomes "1".
    const auto done = std::to_chars(text, text + sizeof text, value, std::chars_format::general, 10);
    return done.ec == std::errc() ? std::string(text, done.ptr) : std::string();
}

void compare_collect_cell(const kstv_xlsx_cell_ms* cell, void* user) {
    auto* copy = static_cast<CompareCopy*>(user);
    if (cell == nullptr || copy == nullptr || cell->sheet != 0) return;
    if (cell->row < 0 || cell->col < 0 || cell->row > kMaxRow || cell->col > kMaxCol) return;
    std::string text;
    // A formula wins over its stored result, so two cells with the same formula agree even if
    // their results differ.
    if (cell->formula != nullptr && cell->formula[0] != '\0') text = cell->formula;
    else if (cell->type == 1) text = compare_number_text(cell->number);
    else if (cell->text != nullptr) text = cell->text;
    if (text.empty()) return;
    copy->cells[cell_key(cell->col, cell->row)] = std::move(text);
    copy->max_row = std::max(copy->max_row, cell->row);
    copy->max_col = std::max(copy->max_col, cell->col);
}

bool collect_compare_copy(const std::string& path, CompareCopy& copy, std::string* error) {
    copy = CompareCopy{};
    kstv_error err{};
    int32_t sheet_count = 0;
    const kstv_result r =
        kstv_fmt_import_xlsx_styled_v8(path.c_str(), ignore_sheet, compare_collect_cell, ignore_cols, ignore_merges,
                                       ignore_rows, ignore_page_setup, &copy, &sheet_count, &err);
    if (r == KSTV_OK) return true;
    if (error != nullptr) *error = err.message;
    // Cells delivered before the failure are dropped, so the caller never compares with half a
    // sheet.
    copy = CompareCopy{};
    return false;
}

std::string comparable_text(const std::string& text) {
    if (text.empty() || text[0] == '=' || text[0] == '\'') return text;
    const kstv::platform::CNumber number = kstv::platform::read_c_number(text);
    // The number must use up the whole text: "12 kg" stops after two of its five characters and
    // stays text.
    if (number.length != text.size()) return text;
    return compare_number_text(number.value);
}

CompareOutcome compare_sheet_with_copy(kstv_sheet* sheet, const CompareCopy& copy, bool with_writes) {
    CompareOutcome out;
    // The copy's cells that the sheet does not hold, in row order; the others come with the sheet's
    // own walk (a cell met on both sides is visited once).
    std::vector<uint64_t> other;
    for (const auto& [key, text] : copy.cells)
        if (sheet == nullptr || kstv_sheet_cell_kind(sheet, key_col(key), key_row(key)) == 0) other.push_back(key);
    // The map has no order of its own, and the merge below works only on sorted keys.
    std::sort(other.begin(), other.end(), [](uint64_t a, uint64_t b) { return row_order(a) < row_order(b); });

    static const std::string kEmpty;
    auto visit = [&](int32_t col, int32_t row, bool on_sheet) {
        const uint64_t key = cell_key(col, row);
        const auto found = copy.cells.find(key);
        // Bound to a named empty string, so both branches are references and no text is copied.
        const std::string& theirs = found == copy.cells.end() ? kEmpty : found->second;
        const std::string ours = on_sheet ? compared_input(sheet, col, row) : std::string();
        // Equal texts have equal comparable forms; only differing ones are converted.
        if (ours == theirs || comparable_text(ours) == comparable_text(theirs)) return;
        if (out.differences++ == 0) {
            out.first_col = col;
            out.first_row = row;
        }
        // An empty text here means that the copy lacks the cell; a merge passes it on to the sheet
        // as it is.
        if (with_writes) out.writes.emplace_back(key, theirs);
    };
    // Both sides in row order, merged: a cell present on both is visited once.
    size_t next = 0;
    int32_t col = -1, row = -1;
    bool more = sheet != nullptr && kstv_sheet_next_cell(sheet, 0, 0, kMaxCol, kMaxRow, &col, &row) == 1;
    while (more || next < other.size()) {
        // A side that has run out gets the largest value, so the other side is always taken. With
        // sheet cells in rows 0 and 2 and a copy-only cell in row 1, the visits go 0, 1, 2.
        const uint64_t mine = more ? row_order(cell_key(col, row)) : UINT64_MAX;
        const uint64_t theirs = next < other.size() ? row_order(other[next]) : UINT64_MAX;
        if (theirs < mine) {
            visit(key_col(other[next]), key_row(other[next]), false);
            ++next;
            continue;
        }
        // The same cell on both sides is stepped over in the copy's list, otherwise it would be
        // counted twice.
        if (theirs == mine) ++next;
        visit(col, row, true);
        more = kstv_sheet_next_cell(sheet, 0, 0, kMaxCol, kMaxRow, &col, &row) == 1;
    }
    return out;
}

// Mode 1 merges; with another value the sheet's cells are only compared and stay as they are.
void CellGrid::compare_workbooks(int32_t mode) {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    const std::string path = prompt_open_xlsx();
    if (path.empty()) return;
    CompareCopy copy;
    std::string error;
    if (!collect_compare_copy(path, copy, &error)) {
        kstv_log_warn("calc", ("compare: " + path + ": " + error).c_str());
        set_status(ui_text(spanish, "could_not_open_file"));
        request_repaint();
        return;
    }
    const bool merge = mode == 1;
    CompareOutcome outcome = compare_sheet_with_copy(sheet, copy, merge);
    int64_t count = outcome.differences;
    if (merge && !outcome.writes.empty()) {
        // Recorded once before the first write, and only when there is something to write.
        record_undo();
        // For a merge the count restarts and covers only accepted writes; a refused cell is logged
        // and the loop goes on.
        count = 0;
        for (const auto& [key, text] : outcome.writes) {
            kstv_error err{};
            if (kstv_sheet_set_cell(sheet, key_col(key), key_row(key), text.c_str(), &err) == KSTV_OK) {
                ++count;
                continue;
            }
            kstv_log_warn("calc", ("merge: " + a1_reference(key_col(key), key_row(key)) + " refused: " + err.message).c_str());
        }
    }
    if (outcome.differences > 0) {
        set_active_cell(outcome.first_col, outcome.first_row);
        char message[128];
        if (merge)
            std::snprintf(message, sizeof message, ui_text_c(spanish, "merge_updated"),
                          static_cast<long long>(count));
        else
            std::snprintf(message, sizeof message, ui_text_c(spanish, "compare_differences"),
                          static_cast<long long>(count));
        set_status(message);
    } else {
        set_status(ui_text(spanish, "no_differences"));
    }
    request_repaint();
}

}  // namespace kestova::calc
