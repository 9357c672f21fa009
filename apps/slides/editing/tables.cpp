// Table cells: reading one by row and column, editing its text in a prompt after a click, and the
// six style presets. The prompt starts with the whole cell text and tells Cancel from an accepted
// answer, so Cancel leaves the cell and the history alone and a long text is never cut.
#include <algorithm>

#include "main_window.hpp"
#include "text_prompt.hpp"

namespace kestova::slides {

namespace {

// The starting size of the answer buffer, not a limit on the text: prompt_whole_text makes it
// larger for a longer cell.
constexpr size_t kCellAnswerCapacity = 4096;

// Fill colours by row, where row 0 is the header and the rest alternate by index, and one border
// colour for all cells.
struct TableStylePreset {
    uint32_t header, odd, even, border;
};

constexpr TableStylePreset kTableStylePresets[] = {
    {0x00000000, 0x00000000, 0x00000000, 0xFF808080}, {0xFFD9E1F2, 0xFFFFFFFF, 0xFFF2F2F2, 0xFF9DB3D5},
    {0xFF4F81BD, 0xFFFFFFFF, 0xFFDCE6F1, 0xFF4F81BD}, {0xFF1F3864, 0xFFD6DCE4, 0xFFB4C0D3, 0xFF1F3864},
    {0xFF2E75B6, 0xFFDEEBF7, 0xFFBDD7EE, 0xFF2E75B6}, {0xFF548235, 0xFFE2EFDA, 0xFFC6E0B4, 0xFF548235},
};

}  // namespace

namespace {

// The starts of `count` parts along one side, from the shares when they fit, and 1.
std::vector<float> part_starts(const std::vector<float>& shares, int32_t count) {
    // An empty result is the sign of an unusable count; part_at answers 0 for it.
    if (count < 1 || count > Table::kMaxCells) return {};
    std::vector<float> out(static_cast<size_t>(count) + 1);
    // Shares count only when there is one per part and each is positive and below 1e30, a test NaN
    // fails too. Otherwise the parts are equal. This also keeps `total` above zero for the
    // division.
    const bool own = shares.size() == static_cast<size_t>(count) &&
                     std::all_of(shares.begin(), shares.end(), [](float v) { return v > 0 && v < 1e30f; });
    double total = 0;
    for (int32_t i = 0; own && i < count; ++i) total += shares[static_cast<size_t>(i)];
    double before = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Shares {1, 3} give 0, 0.25 and the closing 1; four parts without usable shares start at
        // 0, 0.25, 0.5 and 0.75.
        out[static_cast<size_t>(i)] = own ? static_cast<float>(before / total) : static_cast<float>(i) / static_cast<float>(count);
        if (own) before += shares[static_cast<size_t>(i)];
    }
    out.back() = 1;
    return out;
}

// Finds the part that holds the fraction; one exactly on a boundary belongs to the part that
// starts there.
int32_t part_at(const std::vector<float>& starts, float fraction) {
    if (starts.size() < 2) return 0;
    // Leaving the first and last entries out of the search keeps the result between 0 and the last
    // part. With starts {0, 0.25, 1}, 0.25 gives part 1, -0.5 gives part 0 and 1.7 gives part 1.
    const auto after = std::upper_bound(starts.begin() + 1, starts.end() - 1, fraction);
    return static_cast<int32_t>(after - starts.begin()) - 1;
}

}  // namespace

std::vector<float> Table::column_starts() const { return part_starts(column_widths, cols); }
std::vector<float> Table::row_starts() const { return part_starts(row_heights, rows); }
int32_t Table::column_at(float fraction) const { return part_at(column_starts(), fraction); }
int32_t Table::row_at(float fraction) const { return part_at(row_starts(), fraction); }

std::string* cell_text(Table& table, int32_t row, int32_t col) {
    if (row < 0 || col < 0 || row >= table.rows || col >= table.cols) return nullptr;
    // Cells lie row by row: in a table of 4 columns, row 2, column 1 is index 9. The vector may be
    // shorter than rows times columns, so the index is checked as well.
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(table.cols) + static_cast<size_t>(col);
    return index < table.cells.size() ? &table.cells[index].text : nullptr;
}

const std::string* cell_text(const Table& table, int32_t row, int32_t col) {
    // Dropping const is harmless here: the other overload only works out an address, and the
    // result is const again.
    return cell_text(const_cast<Table&>(table), row, col);
}

void MainWindow::edit_table_cell(int32_t t, int32_t row, int32_t col) {
    if (window == nullptr) return;
    Slide* s = current();
    if (s == nullptr || t < 0 || static_cast<size_t>(t) >= s->tables.size()) return;
    const std::string* text = cell_text(s->tables[static_cast<size_t>(t)], row, col);
    const std::string initial = text != nullptr ? *text : std::string();
    std::string entered;
    if (!prompt_whole_text(window, tr("cell_text"), tr("content"), initial,
                           kCellAnswerCapacity, entered))
        return;
    push_undo();
    // Slide, table and cell are all looked up anew after the prompt and the history step, and
    // nothing is written if one of them is gone.
    s = current();
    if (s == nullptr || static_cast<size_t>(t) >= s->tables.size()) return;
    if (std::string* cell = cell_text(s->tables[static_cast<size_t>(t)], row, col); cell != nullptr) *cell = entered;
    request_repaint();
}

void MainWindow::apply_table_style(Table& table, int32_t preset) {
    // Keeps the index inside the six presets: -1 becomes 0 and 9 becomes 5.
    preset = std::clamp(preset, 0, 5);
    table.style = preset;
    const TableStylePreset& p = kTableStylePresets[preset];
    for (int32_t i = 0; i < table.rows; ++i) {
        for (int32_t j = 0; j < table.cols; ++j) {
            const size_t index = static_cast<size_t>(i) * static_cast<size_t>(std::max(table.cols, 0)) + static_cast<size_t>(j);
            if (index >= table.cells.size()) continue;
            TableCell& cell = table.cells[index];
            cell.border_color = p.border;
            const uint32_t fill = i == 0 ? p.header : (i % 2 == 1 ? p.odd : p.even);
            cell.fill_color = fill;
            // A colour with a zero top byte means no fill, which among the presets is the case
            // only for number 0.
            cell.has_fill = fill >= 0x01000000u;
            // Written for every cell, so bold set earlier on a body row is removed.
            cell.bold = i == 0;
        }
    }
}

}  // namespace kestova::slides
