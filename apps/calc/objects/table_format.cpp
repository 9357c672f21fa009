// Format as Table over the selection (widened to merged ranges, a single row grown to its block
// of filled cells): the table in the sheet engine, header and band fills, and the AutoFilter.
#include "table_format.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "cell_grid.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr TableStyle kStyles[] = {
    {1, "Blue", "Azul", 0xFF4472C4, 0xFFD9E1F2},
    {2, "Green", "Verde", 0xFF137E43, 0xFFEAF4EE},
    {3, "Orange", "Naranja", 0xFFED7D31, 0xFFFCE4D6},
    {4, "Light Gray", "Gris claro", 0xFFA5A5A5, 0xFFEDEDED},
    {5, "Medium Gray", "Gris medio", 0xFF7F7F7F, 0xFFD9D9D9},
    {6, "Dark Gray", "Gris oscuro", 0xFF3F3F3F, 0xFFC9C9C9},
};

// Styles of the header and the data rows: bold white centred text on the header fill, the band
// fill on every second data row. An entry that ends up as what the cell would inherit is dropped.
void paint_table(CellGrid& g, const CellRect& r, const TableStyle& style) {
    auto store = [&](int32_t col, int32_t row, const CellStyle& s) {
        const uint64_t key = cell_key(col, row);
        if (s == g.inherited_style(col, row)) g.cell_styles.erase(key);
        else g.cell_styles[key] = s;
    };
    for (int32_t col = r.first_col; col <= r.last_col; ++col) {
        CellStyle s = g.cell_style(col, r.first_row);
        s.bold = true;
        s.font_color = 0xFFFFFFFF;
        s.fill_color = style.header_fill;
        s.h_align = 2;
        store(col, r.first_row, s);
    }
    for (int32_t row = r.first_row + 1; row <= r.last_row; ++row) {
        const bool banded = (row - r.first_row - 1) % 2 == 1;
        for (int32_t col = r.first_col; col <= r.last_col; ++col) {
            CellStyle s = g.cell_style(col, row);
            s.fill_color = banded ? style.band_fill : 0;
            store(col, row, s);
        }
    }
}

int64_t area(const CellRect& r) {
    return static_cast<int64_t>(r.last_col - r.first_col + 1) * static_cast<int64_t>(r.last_row - r.first_row + 1);
}

}  // namespace

const TableStyle* table_styles(int32_t* count) {
    if (count != nullptr) *count = static_cast<int32_t>(std::size(kStyles));
    return kStyles;
}

std::string table_column_name(const std::string& header, int32_t position, bool spanish) {
    if (header.empty()) return (spanish ? "Columna" : "Column") + std::to_string(position);
    std::string name = header;
    std::replace(name.begin(), name.end(), ',', ' ');
    return name;
}

std::string table_name(int32_t first_col, int32_t header_row) { return "Tabla_" + a1_reference(first_col, header_row); }

bool CellGrid::row_has_data(int32_t row, int32_t first_col, int32_t last_col) const {
    if (sheet == nullptr || row < 0 || row > kMaxRow) return false;
    int32_t col = -1, at = -1;
    while (kstv_sheet_next_cell(sheet, first_col, row, last_col, row, &col, &at) == 1)
        if (!cell_input(col, at).empty()) return true;
    return false;
}

bool CellGrid::column_has_data(int32_t col, int32_t first_row, int32_t last_row) const {
    if (sheet == nullptr || col < 0 || col > kMaxCol) return false;
    int32_t at = -1, row = -1;
    while (kstv_sheet_next_cell(sheet, col, first_row, col, last_row, &at, &row) == 1)
        if (!cell_input(at, row).empty()) return true;
    return false;
}

CellRect CellGrid::table_region(CellRect r) const {
    if (sheet == nullptr) return r;
    // Grown one line at a time in any order: every line taken in only widens the spans the others
    // are checked over, so the block reached is the same, and each line costs only the cells it
    // holds.
    int32_t used_col = -1, used_row = -1;
    kstv_sheet_used_bounds(sheet, &used_col, &used_row, nullptr);
    for (bool grew = true; grew;) {
        grew = false;
        for (; r.first_row > 0 && row_has_data(r.first_row - 1, r.first_col, r.last_col); grew = true) --r.first_row;
        for (; r.last_row < used_row && row_has_data(r.last_row + 1, r.first_col, r.last_col); grew = true) ++r.last_row;
        for (; r.first_col > 0 && column_has_data(r.first_col - 1, r.first_row, r.last_row); grew = true) --r.first_col;
        for (; r.last_col < used_col && column_has_data(r.last_col + 1, r.first_row, r.last_row); grew = true) ++r.last_col;
    }
    return r;
}

void CellGrid::insert_table() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    CellRect r = selection_rect();  // widened to the merged ranges it touches

    if (r.first_row >= r.last_row) r = table_region(r);
    if (r.first_row >= r.last_row) {
        set_status(ui_text(spanish, "table_select_header_plus"));
        request_repaint();
        return;
    }
    // A block too large to style cell by cell (a whole-sheet selection) keeps to the used range.
    if (area(r) > kMaxFormattedCells) {
        const CellRect used = used_rect();
        r.last_col = std::max(r.first_col, std::min(r.last_col, used.last_col));
        r.last_row = std::max(r.first_row + 1, std::min(r.last_row, used.last_row));
        if (area(r) > kMaxFormattedCells) {
            set_status(ui_text(spanish, "selection_too_large_select"));
            request_repaint();
            return;
        }
    }

    int32_t count = 0;
    const TableStyle* styles = table_styles(&count);
    std::vector<kstv_ui_menu_item> items;
    for (int32_t i = 0; i < count; ++i) items.push_back({spanish_text(styles[i].english, styles[i].spanish), styles[i].id, 0});
    const int32_t id = show_command_menu(items.data(), count);
    const TableStyle* style = nullptr;
    for (int32_t i = 0; i < count; ++i)
        if (styles[i].id == id) style = &styles[i];
    if (style == nullptr) return;

    std::string names;
    for (int32_t col = r.first_col; col <= r.last_col; ++col) {
        if (col > r.first_col) names += ",";
        names += table_column_name(cell_input(col, r.first_row), col - r.first_col + 1, spanish);
    }
    record_undo();
    kstv_sheet_define_table(sheet, table_name(r.first_col, r.first_row).c_str(), r.first_col, r.first_row,
                            r.first_row + 1, r.last_row, names.c_str());
    paint_table(*this, r, *style);
    autofilter_range = FilterRange{r.first_col, r.last_col, r.first_row, r.last_row};
    autofilter_criteria.clear();
    filter_active = false;  // the old table's filtered rows show again
    filtered_rows.clear();
    autofilter_on = true;
    request_repaint();
}

}  // namespace kestova::calc
