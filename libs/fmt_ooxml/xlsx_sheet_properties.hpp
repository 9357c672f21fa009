// A worksheet's <sheetPr>: the tab colour read from it, and the element written back.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>

#include "xlsx_styles.hpp"

namespace kestova::ooxml {

// What a <sheetPr> element gives the tab: none, a colour, or a colour element that does not read.
struct TabColorRead {
    bool given = false;  // a <tabColor> element is there
    uint32_t color = 0;  // 0xFFRRGGBB; 0 when it does not read
};
TabColorRead read_tab_color(pugi::xml_node sheet_properties, const ThemeColors& theme);

// <sheetPr> with the tab colour (0 none), when `filtered` the mark of a sheet whose rows a filter
// hides, and when `fit_to_page` the mark of a sheet printed fitted to pages; nothing when there is
// none of them.
void append_sheet_properties(std::string& x, uint32_t tab_color, bool filtered, bool fit_to_page = false);

}  // namespace kestova::ooxml
