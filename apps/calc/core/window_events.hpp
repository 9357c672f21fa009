// The sheet-tab menu of a right click in the tab strip, as data the context-menu callback shows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kestova::calc {

class CellGrid;

struct TabMenuItem {
    std::string label;
    int32_t id;  // 1 insert, 2 rename, 3 delete, 4 tab colour, 5 move or copy, 6 duplicate
    bool enabled;
};

// The six items for a right click at (x, y), and the sheet they act on (-1: none, as on the
// new-sheet button); empty when the point is outside the tab strip the last paint laid out.
std::vector<TabMenuItem> sheet_tab_menu(const CellGrid& grid, float x, float y, int32_t* target);

}  // namespace kestova::calc
