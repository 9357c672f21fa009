/*
 * Builds the workbook-level XML parts as strings and settles the names the sheets are written
 * under. The parts refer to each other by numbers that each builder counts out for itself: sheet n
 * is sheet<n>.xml in the content types and in the workbook relationships, and build_workbook_xml
 * gives it the relationship id rId<n>. A change to the numbering in one builder therefore has to
 * be made in the others. The names from resolve_sheet_names go into build_workbook_xml, which
 * escapes them but does not check them again.
 */
#include "xlsx_write_workbook.hpp"

#include <map>
#include <unordered_set>

#include "part_writer.hpp"
#include "xlsx_write_text.hpp"

namespace kestova::ooxml {

namespace {

constexpr std::size_t kMaxSheetName = 31;  // UTF-16 units, as spreadsheet programs count
constexpr std::string_view kRelsNamespace = "http://schemas.openxmlformats.org/package/2006/relationships";
// append_relationship adds the last segment, such as "styles"; an extra part brings its whole type
// and does without this prefix.
constexpr std::string_view kRelTypes = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";

// Byte length of the UTF-8 character at the start of valid UTF-8 text.
std::size_t char_length(unsigned char lead) {
    // The lead byte alone tells the length: 0xC3 gives 2, 0xE2 gives 3, 0xF0 gives 4. A
    // continuation byte would wrongly count as 2, so callers must stand at the start of a
    // character.
    if (lead < 0x80) return 1;
    if (lead < 0xE0) return 2;
    if (lead < 0xF0) return 3;
    return 4;
}

// The longest prefix of valid UTF-8 `text` that holds at most `units` UTF-16 units.
std::string utf16_prefix(const std::string& text, std::size_t units) {
    std::size_t at = 0, used = 0;
    while (at < text.size()) {
        const std::size_t length = char_length(static_cast<unsigned char>(text[at]));
        // Four-byte characters lie above U+FFFF and take a surrogate pair in UTF-16. With 2 units
        // left, "a" followed by such a character gives just "a", because 1 + 2 is over the limit.
        const std::size_t cost = length == 4 ? 2 : 1;
        if (used + cost > units) break;
        used += cost;
        at += length;
    }
    return text.substr(0, at);
}

// Case folding for the duplicate test: ASCII and the Latin-1 letters.
std::string folded(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 'A' && c <= 'Z') {
            out += static_cast<char>(c + 32);
        } else if (c == 0xC3 && i + 1 < text.size()) {
            auto next = static_cast<unsigned char>(text[++i]);
            // After 0xC3, the bytes 0x80 to 0x9E are U+00C0 to U+00DE, whose small letters lie
            // 0x20 higher: C3 89 becomes C3 A9. 0x97 is the multiplication sign, which would turn
            // into the division sign, so it stays.
            if (next >= 0x80 && next <= 0x9E && next != 0x97) next = static_cast<unsigned char>(next + 0x20);
            out += static_cast<char>(c);
            out += static_cast<char>(next);
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// Gives one sheet's name without regard to the others; resolve_sheet_names then makes it unique.
std::string clean_sheet_name(const char* given, int32_t index) {
    std::string name = given ? xml_clean_text(given) : std::string();
    for (char& c : name)
        if (c == ':' || c == '\\' || c == '/' || c == '?' || c == '*' || c == '[' || c == ']') c = '_';
    // The cut comes before the apostrophe checks because it can leave an apostrophe at the end
    // that stood inside the name before. The replacements put one byte for one byte, so the limit
    // still holds after them.
    name = utf16_prefix(name, kMaxSheetName);
    if (!name.empty() && name.front() == '\'') name.front() = '_';
    if (!name.empty() && name.back() == '\'') name.back() = '_';
    if (name.empty()) name = "Sheet" + std::to_string(int64_t{index} + 1);
    return name;
}

}  // namespace

std::vector<std::string> resolve_sheet_names(const char* const* names, int32_t sheet_count) {
    std::vector<std::string> out;
    std::unordered_set<std::string> taken;  // folded
    out.reserve(static_cast<std::size_t>(sheet_count));
    for (int32_t i = 0; i < sheet_count; ++i) {
        const std::string base = clean_sheet_name(names ? names[i] : nullptr, i);
        std::string name = base;
        // Each try starts again from the base, so suffixes never pile up. "Data", "data", "DATA"
        // become "Data", "data (2)", "DATA (3)": the third finds both "data" and "data (2)" taken
        // in folded form.
        for (int64_t n = 2; taken.count(folded(name)) != 0; ++n) {
            const std::string suffix = " (" + std::to_string(n) + ")";
            // The suffix is plain ASCII, so its byte size is also its UTF-16 length: " (2)" leaves
            // 27 units for the base.
            std::string cut = utf16_prefix(base, kMaxSheetName - suffix.size());
            if (!cut.empty() && cut.back() == '\'') cut.back() = '_';
            name = cut + suffix;
        }
        // Only the final name is recorded, in the folded form the loop looks up; this must happen
        // before the next sheet is named.
        taken.insert(folded(name));
        out.push_back(std::move(name));
    }
    return out;
}

// The overrides name parts by absolute path, so the leading slash is added here and the names in
// `overrides` come without it. Parts with no override of their own fall under the two defaults by
// extension. `styles` and `strings` should be the same here as in build_workbook_rels, or a part
// is declared in one place and missing in the other.
std::string build_xlsx_content_types(int32_t sheet_count, bool styles, bool strings, const ContentOverrides& overrides) {
    std::string x(kXmlDeclaration);
    x += "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
         "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
         "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "<Override PartName=\"/xl/workbook.xml\" "
         "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml\"/>";
    for (int32_t n = 1; n <= sheet_count; ++n) {
        x += "<Override PartName=\"/xl/worksheets/sheet";
        append_int(x, n);
        x += ".xml\" ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml\"/>";
    }
    if (styles)
        x += "<Override PartName=\"/xl/styles.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.styles+xml\"/>";
    if (strings)
        x += "<Override PartName=\"/xl/sharedStrings.xml\" "
             "ContentType=\"application/vnd.openxmlformats-officedocument.spreadsheetml.sharedStrings+xml\"/>";
    for (const auto& [name, type] : overrides) {
        x += "<Override PartName=\"/";
        append_xml_escaped(x, name);
        x += "\" ContentType=\"";
        append_xml_escaped(x, type);
        x += "\"/>";
    }
    x += "</Types>";
    return x;
}

std::string build_package_rels_xlsx() {
    std::string x(kXmlDeclaration);
    x += "<Relationships xmlns=\"";
    x += kRelsNamespace;
    x += "\"><Relationship Id=\"rId1\" Type=\"";
    x += kRelTypes;
    x += "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>";
    return x;
}

namespace {

// `type` and `target` go in unescaped, so they must hold no XML special characters; the callers
// here pass fixed words and numbered file names.
void append_relationship(std::string& x, int64_t id, std::string_view type, const std::string& target) {
    x += "<Relationship Id=\"rId";
    append_int(x, id);
    x += "\" Type=\"";
    x += kRelTypes;
    x += type;
    x += "\" Target=\"";
    x += target;
    x += "\"/>";
}

}  // namespace

std::string build_workbook_rels(int32_t sheet_count, bool styles, bool strings, const WorkbookExtraParts& extra) {
    std::string x(kXmlDeclaration);
    x += "<Relationships xmlns=\"";
    x += kRelsNamespace;
    x += "\">";
    // One counter runs through all the relationships. With 3 sheets, styles and no shared strings,
    // the styles get rId4 and the first extra part rId5. The sheets must stay first, because
    // build_workbook_xml derives their ids from their position.
    int64_t id = 1;
    for (int32_t n = 1; n <= sheet_count; ++n, ++id)
        append_relationship(x, id, "worksheet", "worksheets/sheet" + std::to_string(n) + ".xml");
    if (styles) append_relationship(x, id++, "styles", "styles.xml");
    if (strings) append_relationship(x, id++, "sharedStrings", "sharedStrings.xml");
    for (const WorkbookExtraPart& part : extra) {
        x += "<Relationship Id=\"rId";
        append_int(x, id++);
        x += "\" Type=\"";
        // The target is relative to the xl folder: "xl/metadata.xml" is written as "metadata.xml",
        // while a part outside that folder gets a leading slash and so an absolute path.
        x += part.relationship;
        x += "\" Target=\"";
        // Parts of the workbook's own folder are named from it.
        x += part.name.rfind("xl/", 0) == 0 ? part.name.substr(3) : "/" + part.name;
        x += "\"/>";
    }
    x += "</Relationships>";
    return x;
}

std::string build_workbook_xml(const std::vector<std::string>& sheet_names,
                               const std::vector<kstv_xlsx_range_ms>& print_areas, bool recalculate,
                               const std::string& more_names, std::vector<int32_t> states) {
    // `states` is a copy, so it can be brought to one entry per sheet: missing entries become 0
    // and surplus ones are dropped.
    states.resize(sheet_names.size(), 0);
    std::size_t first_visible = 0;
    while (first_visible < states.size() && states[first_visible] != 0) ++first_visible;
    // With no visible sheet, the first one is made visible and first_visible goes back to 0. With
    // no sheets at all there is nothing to change.
    if (first_visible == states.size() && !states.empty()) states[first_visible = 0] = 0;
    std::string x(kXmlDeclaration);
    x += "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
         "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">";
    // Readers open the first tab when no view is given, so the element is needed only when that
    // tab is hidden.
    if (first_visible > 0) {
        x += "<bookViews><workbookView activeTab=\"";
        append_int(x, static_cast<int64_t>(first_visible));
        x += "\"/></bookViews>";
    }
    x += "<sheets>";
    for (std::size_t i = 0; i < sheet_names.size(); ++i) {
        x += "<sheet name=\"";
        append_xml_escaped(x, sheet_names[i]);
        x += "\" sheetId=\"";
        append_int(x, static_cast<int64_t>(i) + 1);
        x += '"';
        if (states[i] == 1) x += " state=\"hidden\"";
        if (states[i] == 2) x += " state=\"veryHidden\"";
        x += " r:id=\"rId";
        append_int(x, static_cast<int64_t>(i) + 1);
        x += "\"/>";
    }
    x += "</sheets>";
    // One defined name per sheet (the last valid area wins): readers refuse a name given twice.
    std::map<int32_t, kstv_xlsx_range_ms> areas;
    // The map is keyed by sheet, so a later area replaces an earlier one and the names come out in
    // sheet order. An area for an unknown sheet or with its corners reversed is passed over and
    // does not replace a valid one.
    for (const kstv_xlsx_range_ms& a : print_areas)
        if (a.sheet >= 0 && static_cast<std::size_t>(a.sheet) < sheet_names.size() && a.first_row >= 0 &&
            a.first_col >= 0 && a.last_row >= a.first_row && a.last_col >= a.first_col)
            areas[a.sheet] = a;
    std::string defined;
    for (const auto& [sheet, a] : areas) {
        const std::string text =
            sheet_range_text(sheet_names[static_cast<std::size_t>(sheet)], a.first_row, a.first_col, a.last_row, a.last_col);
        defined += "<definedName name=\"_xlnm.Print_Area\" localSheetId=\"";
        // localSheetId is the zero-based position of the sheet, unlike sheetId above, which starts
        // at 1.
        append_int(defined, sheet);
        defined += "\">";
        // sheet_range_text has doubled the apostrophes for the formula syntax; the XML escaping is
        // a separate step on top, needed for a name with "&" in it.
        append_xml_escaped(defined, text);
        defined += "</definedName>";
    }
    defined += more_names;
    // The wrapper is left out when there are no names, and it stands before calcPr because the
    // schema fixes that order.
    if (!defined.empty()) x += "<definedNames>" + defined + "</definedNames>";
    if (recalculate) x += "<calcPr fullCalcOnLoad=\"1\"/>";
    x += "</workbook>";
    return x;
}

}  // namespace kestova::ooxml
