/*
 * Reads a sheet's tab colour and writes the properties element that carries it, with the filter
 * and fit-to-page marks beside it. An absent colour and an unreadable one both read as 0, so
 * `given` tells them apart.
 */
#include "xlsx_sheet_properties.hpp"

#include "xlsx_write_text.hpp"
#include "xml_namespaces.hpp"

namespace kestova::ooxml {

TabColorRead read_tab_color(pugi::xml_node sheet_properties, const ThemeColors& theme) {
    TabColorRead out;
    const pugi::xml_node tab = child_element(sheet_properties, kNsSpreadsheet, "tabColor");
    if (!tab) return out;
    out.given = true;
    out.color = parse_color(tab, theme);
    return out;
}

void append_sheet_properties(std::string& x, uint32_t tab_color, bool filtered, bool fit_to_page) {
    if (tab_color == 0 && !filtered && !fit_to_page) return;
    x += filtered ? "<sheetPr filterMode=\"1\"" : "<sheetPr";
    // The filter mark is an attribute, so when it is the only one set the element needs no
    // children.
    if (tab_color == 0 && !fit_to_page) {
        x += "/>";
        return;
    }
    x += '>';
    // The format's colours are ARGB; a tab is always opaque.
    if (tab_color != 0) x += "<tabColor rgb=\"FF" + rgb_hex(tab_color) + "\"/>";
    if (fit_to_page) x += "<pageSetUpPr fitToPage=\"1\"/>";
    x += "</sheetPr>";
}

}  // namespace kestova::ooxml
