/*
 * Turns the hyperlink elements of a sheet into link records on import and gives outgoing links
 * their relationship ids on export. On import the range is parsed first, then the address is
 * looked up by id among the sheet's relationships, and the callback runs for a link that has an
 * address or a location. On export link_valid decides which links may take a relationship.
 */
#include "xlsx_hyperlinks.hpp"

#include <unordered_map>

#include "part_writer.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_write_text.hpp"
#include "xml_namespaces.hpp"

namespace kestova::ooxml {

namespace {

bool given(const char* text) { return text != nullptr && text[0] != '\0'; }

}  // namespace

bool link_valid(const kstv_xlsx_link& l) {
    return l.first_row >= 0 && l.first_col >= 0 && l.last_row >= l.first_row && l.last_col >= l.first_col &&
           l.last_row <= kMaxRow && l.last_col <= kMaxCol && (given(l.target) || given(l.location));
}

void read_hyperlinks(pugi::xml_node hyperlinks, int32_t sheet_index, const std::string& sheet_name,
                     const std::vector<XlsxRelationship>& sheet_rels, ImportReport& report, kstv_xlsx_link_fn on_link,
                     void* user) {
    std::unordered_map<std::string_view, const XlsxRelationship*> by_id;
    // The map borrows from sheet_rels, and emplace keeps the first relationship when an id
    // repeats.
    for (const XlsxRelationship& rel : sheet_rels) by_id.emplace(rel.id, &rel);
    for (pugi::xml_node h : elements(hyperlinks, kNsSpreadsheet, "hyperlink")) {
        const std::string_view ref = h.attribute("ref").value();
        CellRef first, last;
        if (!parse_range_ref(ref, first, last)) {
            report.skipped("link at '" + std::string(ref) + "' of sheet '" + sheet_name + "'");
            continue;
        }
        std::string target;
        if (const pugi::xml_attribute id = attribute_ns(h, kNsRelationships, "id")) {
            const auto rel = by_id.find(id.value());
            if (rel != by_id.end()) target = rel->second->target;
        }
        const std::string location = h.attribute("location").value();
        if (target.empty() && location.empty()) continue;
        // The record points into target and location, which are locals of this pass, so a callback
        // must copy what it keeps.
        const kstv_xlsx_link link{sheet_index, first.row, first.col, last.row, last.col, target.c_str(),
                                  location.c_str(), h.attribute("tooltip").value()};
        on_link(&link, user);
    }
}

void add_link_relationships(const XlsxSheetSettings& settings, SheetAttachments& out) {
    // An invalid link or one with a location only gets an empty id, which keeps link_ids in step
    // with settings.links.
    out.link_ids.clear();
    for (const kstv_xlsx_link* l : settings.links)
        out.link_ids.push_back(link_valid(*l) && given(l->target) ? out.relate(kHyperlinkRelType, l->target, true) : "");
}

}  // namespace kestova::ooxml
