/*
 * Turns the shared-string part into a vector whose positions are the indices that cells refer to
 * by number. Each entry's text comes from rich_text, which also serves inline strings.
 */
#include "xlsx_shared_strings.hpp"

#include <spdlog/spdlog.h>

namespace kestova::ooxml {

std::string rich_text(pugi::xml_node element) {
    std::string text;
    for (pugi::xml_node t = element.child("t"); t; t = t.next_sibling("t")) text += t.child_value();
    // Runs split one text by formatting: runs holding "Ab" and "c" give "Abc".
    for (pugi::xml_node r = element.child("r"); r; r = r.next_sibling("r"))
        for (pugi::xml_node t = r.child("t"); t; t = t.next_sibling("t")) text += t.child_value();
    return text;
}

std::vector<std::string> read_shared_strings(Package& package) {
    std::vector<std::string> table;
    XmlPart part;
    package.read_xml("xl/sharedStrings.xml", part);
    if (part.status == PartStatus::malformed) package.report().skipped("xl/sharedStrings.xml not well-formed");
    if (!part.ok()) return table;
    for (pugi::xml_node si = part.doc.child("sst").child("si"); si; si = si.next_sibling("si")) {
        if (table.size() >= kMaxSharedStrings) {
            spdlog::warn("kstv_ooxml: sharedStrings.xml exceeds {} entries, truncating", kMaxSharedStrings);
            package.report().skipped("shared strings beyond " + std::to_string(kMaxSharedStrings));
            break;
        }
        // An empty entry is stored too; leaving it out would shift the indices of those after it.
        table.push_back(rich_text(si));
    }
    return table;
}

}  // namespace kestova::ooxml
