// A grid over a fresh sheet for the data tools' tests: cells filled and read by A1 names, and a
// selection by two corners.
#pragma once

#include <string>
#include <vector>

#include "calc_support.hpp"

namespace kestova::calc::test {

class DataGrid : public GridTest {
protected:
    void SetUp() override {
        GridTest::SetUp();
        grid.spanish = false;
    }
    // Fills cells down from `top` (row by row, each row's texts to the right).
    void rows(const char* top, const std::vector<std::vector<std::string>>& table) {
        int32_t c = 0, r = 0;
        ref(top, &c, &r);
        for (size_t i = 0; i < table.size(); ++i)
            for (size_t j = 0; j < table[i].size(); ++j)
                kstv_sheet_set_cell(grid.sheet, c + static_cast<int32_t>(j), r + static_cast<int32_t>(i), table[i][j].c_str(),
                                    nullptr);
    }
    std::string in(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_input(c, r);
    }
    // The inputs of a column from `top` down, `count` cells.
    std::vector<std::string> down(const char* top, int32_t count) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(top, &c, &r);
        std::vector<std::string> out;
        for (int32_t i = 0; i < count; ++i) out.push_back(grid.cell_input(c, r + i));
        return out;
    }
    void select(const char* from, const char* to) {
        int32_t c = 0, r = 0;
        ref(from, &c, &r);
        grid.set_active_cell(c, r);
        ref(to, &c, &r);
        grid.extend_selection_to(c, r);
    }
    // Empties every used cell.
    void clear_sheet() {
        const CellRect used = grid.used_rect();
        for (int32_t r = 0; r <= used.last_row; ++r)
            for (int32_t c = 0; c <= used.last_col; ++c) kstv_sheet_set_cell(grid.sheet, c, r, "", nullptr);
    }
    bool hidden(int32_t one_based_row) const { return grid.is_row_hidden(one_based_row - 1); }
};

}  // namespace kestova::calc::test
