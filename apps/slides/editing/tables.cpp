// Table cells: reading one by row and column, editing its text in a prompt after a click, and the
// six style presets. The prompt starts with the whole cell text and tells Cancel from an accepted
// answer, so Cancel leaves the cell and the history alone and a long text is never cut.
#include <algorithm>

#include "main_window.hpp"
#include "text_prompt.hpp"

namespace kestova::slides {

namespace {

constexpr size_t kCellAnswerCapacity = 4096;

struct TableStylePreset {
    uint32_t header, odd, even, border;
};

constexpr TableStylePreset kTableStylePresets[] = {
    {0x00000000, 0x00000000, 0x00000000, 0xFF808080}, {0xFFD9E1F2, 0xFFFFFFFF, 0xFFF2F2F2, 0xFF9DB3D5},
    {0xFF4F81BD, 0xFFFFFFFF, 0xFFDCE6F1, 0xFF4F81BD}, {0xFF1F3864, 0xFFD6DCE4, 0xFFB4C0D3, 0xFF1F3864},
    {0xFF2E75B6, 0xFFDEEBF7, 0xFFBDD7EE, 0xFF2E75B6}, {0xFF548235, 0xFFE2EFDA, 0xFFC6E0B4, 0xFF548235},
};

}  // namespace

std::string* cell_text(Table& table, int32_t row, int32_t col) {
    if (row < 0 || col < 0 || row >= table.rows || col >= table.cols) return nullptr;
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(table.cols) + static_cast<size_t>(col);
    return index < table.cells.size() ? &table.cells[index].text : nullptr;
}

const std::string* cell_text(const Table& table, int32_t row, int32_t col) {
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
    s = current();
    if (s == nullptr || static_cast<size_t>(t) >= s->tables.size()) return;
    if (std::string* cell = cell_text(s->tables[static_cast<size_t>(t)], row, col); cell != nullptr) *cell = entered;
    request_repaint();
}

void MainWindow::apply_table_style(Table& table, int32_t preset) {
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
            cell.has_fill = fill >= 0x01000000u;
            cell.bold = i == 0;
        }
    }
}

}  // namespace kestova::slides
