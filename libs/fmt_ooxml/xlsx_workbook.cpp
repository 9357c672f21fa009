/*
 * Reads the workbook part for three answers: the list of sheets with their parts, the first
 * sheet's part alone, and the sheets' print areas. Sheets name their parts through relationship
 * ids, so the workbook's relationships are joined in, with a part name made from the sheet's
 * position where that fails. Each function reads the workbook part for itself and falls back to a
 * default when it is not readable. Print areas are returned by position in the given list, so that
 * list should be the one list_sheets made, in its order.
 */
#include "xlsx_workbook.hpp"

#include <unordered_map>

#include "lenient_number.hpp"
#include "xlsx_cell_ref.hpp"

namespace kestova::ooxml {

namespace {

const char* const kWorkbookPart = "xl/workbook.xml";
const char* const kWorkbookRels = "xl/_rels/workbook.xml.rels";

// Targets starting with "/" count from the package root, others from the workbook's folder:
// "/xl/worksheets/sheet2.xml" and "worksheets/sheet2.xml" give the same part. Callers check for an
// empty target first.
std::string sheet_part_of_target(const std::string& target) {
    return target[0] == '/' ? target.substr(1) : "xl/" + target;
}

// Relationship targets by id; the first of several with one id wins.
std::unordered_map<std::string, std::string> targets_by_id(Package& package) {
    std::unordered_map<std::string, std::string> targets;
    for (XlsxRelationship& rel : read_relationships(package, kWorkbookRels)) targets.emplace(rel.id, rel.target);
    return targets;
}

std::vector<XlsxSheetEntry> default_sheets() { return {{"Sheet1", "xl/worksheets/sheet1.xml"}}; }

}  // namespace

std::vector<XlsxSheetEntry> list_sheets(Package& package) {
    XmlPart workbook;
    package.read_xml(kWorkbookPart, workbook);
    // Only a malformed part is noted here; any other failure takes the default without a note from
    // this function.
    if (workbook.status == PartStatus::malformed) package.report().skipped("xl/workbook.xml not well-formed");
    if (!workbook.ok()) return default_sheets();
    const auto targets = targets_by_id(package);
    std::vector<XlsxSheetEntry> sheets;
    // Counts elements from 1 and also supplies missing names and parts: a third sheet without
    // either becomes "Sheet3" in "xl/worksheets/sheet3.xml".
    std::size_t n = 0;
    for (pugi::xml_node sheet = workbook.doc.child("workbook").child("sheets").child("sheet"); sheet;
         sheet = sheet.next_sibling("sheet")) {
        // Sheet kMaxSheets + 1 leaves one note and ends the list, however many follow.
        if (++n > kMaxSheets) {
            package.report().skipped("sheets beyond " + std::to_string(kMaxSheets));
            break;
        }
        XlsxSheetEntry entry;
        entry.name = sheet.attribute("name").value();
        if (entry.name.empty()) entry.name = "Sheet" + std::to_string(n);
        const std::string_view state = sheet.attribute("state").value();
        // An absent or unknown state counts as visible.
        entry.state = state == "hidden" ? 1 : state == "veryHidden" ? 2 : 0;
        const auto found = targets.find(sheet.attribute("r:id").value());
        if (found != targets.end() && !found->second.empty())
            entry.part = sheet_part_of_target(found->second);
        else
            entry.part = "xl/worksheets/sheet" + std::to_string(n) + ".xml";
        sheets.push_back(std::move(entry));
    }
    // A workbook that reads but lists no sheet also gets the default, so callers may rely on a
    // first entry.
    return sheets.empty() ? default_sheets() : sheets;
}

std::string first_sheet_part(Package& package) {
    std::string part = "xl/worksheets/sheet1.xml";
    XmlPart workbook;
    package.read_xml(kWorkbookPart, workbook);
    if (!workbook.ok()) return part;
    // pugixml's empty nodes chain, so a missing element anywhere on this path ends as an empty id.
    const std::string id = workbook.doc.child("workbook").child("sheets").child("sheet").attribute("r:id").value();
    if (id.empty()) return part;
    for (const XlsxRelationship& rel : read_relationships(package, kWorkbookRels)) {
        if (rel.id != id) continue;
        if (!rel.target.empty()) part = sheet_part_of_target(rel.target);
        // Stops at the first match even if its target is empty, in step with targets_by_id, where
        // the first of equal ids wins.
        break;
    }
    return part;
}

namespace {

// "'My Sheet'!$A$1:$D$20" into the sheet name and the first area's cells; false when it does not read.
bool split_print_area(const std::string& text, std::string& sheet, XlsxPrintArea& area) {
    // Ends up as the index of the "!" after the name. The quoted branch appends to `sheet`, so the
    // caller must pass it empty.
    std::size_t after_name = 0;
    if (text[0] == '\'') {
        // Inside the quotes an apostrophe of the name is written twice ('O''Neil').
        std::size_t at = 1;
        // For 'O''Neil'!$A$1 the pair at 2 and 3 adds one apostrophe, the quote at 8 ends the
        // name, and after_name becomes 9. A name whose quote never closes does not read.
        for (;; ++at) {
            if (at >= text.size()) return false;
            if (text[at] != '\'') {
                sheet += text[at];
            } else if (at + 1 < text.size() && text[at + 1] == '\'') {
                sheet += '\'';
                ++at;
            } else {
                break;
            }
        }
        after_name = at + 1;
    } else {
        after_name = text.find('!');
        if (after_name == std::string::npos) return false;
        sheet = text.substr(0, after_name);
    }
    if (after_name >= text.size() || text[after_name] != '!') return false;
    std::string ref = text.substr(after_name + 1);
    // Further areas are cut off: "$A$1:$D$20,Sheet1!$F$1" leaves "$A$1:$D$20", and the loop below
    // makes it "A1:D20".
    ref = ref.substr(0, ref.find(','));
    std::string plain;
    for (char c : ref)
        if (c != '$') plain += c;
    CellRef first, last;
    const std::size_t colon = plain.find(':');
    if (colon != std::string::npos) {
        if (!parse_cell_ref(std::string_view(plain).substr(0, colon), first) ||
            !parse_cell_ref(std::string_view(plain).substr(colon + 1), last))
            return false;
    } else {
        // A single cell is an area of its own, with both corners equal.
        if (!parse_cell_ref(plain, first)) return false;
        last = first;
    }
    // Columns come before rows here, following the field order of XlsxPrintArea.
    area = {first.col, first.row, last.col, last.row};
    return true;
}

}  // namespace

std::vector<XlsxPrintArea> read_print_areas(Package& package, const std::vector<XlsxSheetEntry>& sheets) {
    std::vector<XlsxPrintArea> areas(sheets.size());
    XmlPart workbook;
    package.read_xml(kWorkbookPart, workbook);
    if (!workbook.ok()) return areas;
    // The first sheet of each name, so many defined names cost no search over every sheet.
    std::unordered_map<std::string_view, int64_t> index_of_name;
    // The keys are views of the names in `sheets`, which must not change while the map is in use.
    for (std::size_t i = 0; i < sheets.size(); ++i) index_of_name.emplace(sheets[i].name, static_cast<int64_t>(i));
    for (pugi::xml_node defined = workbook.doc.child("workbook").child("definedNames").child("definedName"); defined;
         defined = defined.next_sibling("definedName")) {
        if (std::string_view(defined.attribute("name").value()) != "_xlnm.Print_Area") continue;
        const std::string text = defined.child_value();
        if (text.empty()) continue;
        std::string sheet_name;
        XlsxPrintArea area;
        if (!split_print_area(text, sheet_name, area)) continue;
        // localSheetId, a zero-based position, takes precedence over the name in the text. If it
        // is absent or out of range, such as 7 among three sheets, the name decides; if that is
        // unknown too, the area is ignored.
        int64_t index = -1;
        const pugi::xml_attribute local = defined.attribute("localSheetId");
        if (local) index = lenient_int64(local.value());
        if (index < 0 || index >= static_cast<int64_t>(sheets.size())) {
            const auto found = index_of_name.find(sheet_name);
            index = found == index_of_name.end() ? -1 : found->second;
        }
        if (index < 0) continue;
        // Of several areas for one sheet, the last that reads stays.
        areas[static_cast<std::size_t>(index)] = area;
    }
    return areas;
}

}  // namespace kestova::ooxml
