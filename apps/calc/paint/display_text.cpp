// Cell display text: the grid's number-format kinds and custom codes over the engine's values,
// the per-cell lookups with their defaults, and the inference of a column's format kind.
#include <algorithm>

#include "cell_grid.hpp"
#include "file_support.hpp"
#include "number_format.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

// Decides what text a cell shows and which format kind a column suggests. cell_display_text tries
// the custom code, then the format kind, then the engine's own text; the first two apply to
// numeric cells alone. Kind, decimals and custom code share one lookup order: the cell's own
// entry, then inherited_format if there are format layers, then a default. infer_column_format
// works the other way round and reads a kind out of the engine's texts. cell_is_numeric passes
// sheet on unchecked, so cell_display_text tests it for null first.
bool CellGrid::cell_is_numeric(int32_t col, int32_t row) const {
    const int32_t kind = kstv_sheet_cell_kind(sheet, col, row);
    return kind == 1 || kind == 3;
}

std::string CellGrid::cell_input(int32_t col, int32_t row) const {
    if (sheet == nullptr) return {};
    return read_api_string(&kstv_sheet_cell_input, sheet, col, row);
}

std::string CellGrid::cell_engine_display(int32_t col, int32_t row) const {
    if (sheet == nullptr) return {};
    return read_api_string(&kstv_sheet_cell_display, sheet, col, row);
}

int32_t CellGrid::cell_format_kind(int32_t col, int32_t row) const {
    const auto it = number_formats.find(cell_key(col, row));
    // A stored entry wins even when it is 0, so a cell can be set to General against an inherited
    // kind.
    if (it != number_formats.end()) return it->second;
    return format_layers.empty() ? 0 : inherited_format(col, row).kind;
}

int32_t CellGrid::cell_decimals(int32_t col, int32_t row) const {
    const auto it = decimals.find(cell_key(col, row));
    if (it != decimals.end()) return it->second;
    return format_layers.empty() ? 2 : inherited_format(col, row).decimals;
}

std::string CellGrid::cell_custom_format(int32_t col, int32_t row) const {
    const auto it = custom_formats.find(cell_key(col, row));
    if (it != custom_formats.end()) return it->second;
    return format_layers.empty() ? std::string() : inherited_format(col, row).custom;
}

std::string CellGrid::cell_display_text(int32_t col, int32_t row) const {
    if (sheet == nullptr) return {};
    const bool numeric = cell_is_numeric(col, row);
    if (numeric) {
        const std::string code = cell_custom_format(col, row);
        // "@" keeps a number as the engine shows it.
        if (code == "@") return cell_engine_display(col, row);
        // A custom code takes precedence over the format kind and the decimals, which are not
        // looked up in this case.
        if (!code.empty()) return format_custom(kstv_sheet_cell_number(sheet, col, row), code);
        const int32_t kind = cell_format_kind(col, row);
        if (kind != 0) {
            const double value = kstv_sheet_cell_number(sheet, col, row);
            // For the two date kinds the engine's own number format for the cell is tried first;
            // format_number is the fallback when there is none or it cannot be applied.
            if (kind == kFormatDate || kind == kFormatDayMonth) {
                const std::string own = read_api_string(&kstv_sheet_cell_num_fmt, sheet, col, row);
                if (!own.empty()) {
                    char buf[256];
                    size_t len = sizeof buf;
                    // len goes in as the buffer size and comes back as the text length; a result
                    // that does not fit in the buffer is dropped in favour of format_number.
                    if (kstv_format_date(value, own.c_str(), buf, &len) == 0 && len < sizeof buf)
                        return std::string(buf, len);
                }
            }
            return format_number(value, kind, cell_decimals(col, row));
        }
    }
    return cell_engine_display(col, row);
}

int32_t CellGrid::infer_column_format(int32_t col, int32_t first_row, int32_t last_row) const {
    if (sheet == nullptr || last_row < first_row) return 0;
    // Rows past the used range hold nothing to count.
    last_row = std::min(last_row, used_rect().last_row);
    int64_t text_cells = 0, numeric_cells = 0;
    // Indexed by format kind, with General at 0.
    int64_t votes[7] = {0, 0, 0, 0, 0, 0, 0};
    walk_used_cells(sheet, CellRect{col, first_row < 0 ? 0 : first_row, col, last_row}, [&](int32_t, int32_t row) {
        const int32_t kind = kstv_sheet_cell_kind(sheet, col, row);
        if (kind == 2) {
            ++text_cells;
            return;
        }
        if (kind != 1 && kind != 3) return;
        ++numeric_cells;
        const std::string text = cell_engine_display(col, row);
        const double value = kstv_sheet_cell_number(sheet, col, row);
        bool letter = false;
        for (char c : text) letter = letter || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        // The first match wins, so the order matters: "$1,200" votes for currency, not thousands.
        // A '-' suggests a date just when there is a letter too, so "5-Jan" does and "-5" goes on
        // to the size test.
        if (!text.empty() && text.back() == '%') ++votes[kFormatPercent];
        else if (text.find('$') != std::string::npos || text.find("\xE2\x82\xAC") != std::string::npos)
            ++votes[kFormatCurrency];
        else if (text.find('/') != std::string::npos || (text.find('-') != std::string::npos && letter))
            ++votes[kFormatDate];
        else if (value >= 1000 || value <= -1000) ++votes[kFormatThousands];
        else ++votes[kFormatGeneral];
    });
    // A column with more texts than numbers, or with no numbers, stays General.
    if (numeric_cells == 0 || text_cells > numeric_cells) return 0;
    int32_t winner = 0;
    // The strict comparison gives a tie to the lower kind, and so to General when it is among the
    // tied.
    for (int32_t kind = 1; kind < 7; ++kind)
        if (votes[kind] > votes[winner]) winner = kind;
    if (winner == kFormatGeneral) return 0;
    // The winner needs at least half of the numeric cells: of 10, 5 votes are enough and 4 are
    // not.
    return 2 * votes[winner] >= numeric_cells ? winner : 0;
}

}  // namespace kestova::calc
