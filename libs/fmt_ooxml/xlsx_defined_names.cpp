/*
 * Reads the workbook's defined names into records and writes records back as elements for the
 * workbook part. Both ways strip a leading "=" and pass the definition through a prefix
 * conversion, so records hold the readable form and the file its own. The scope travels as a sheet
 * index, with -1 for the workbook.
 */
#include "xlsx_defined_names.hpp"

#include <algorithm>
#include <set>
#include <utility>

#include "lenient_number.hpp"
#include "part_writer.hpp"
#include "xlsx_formula_prefixes.hpp"
#include "xlsx_write_text.hpp"

namespace kestova::ooxml {

namespace {

bool name_attribute_true(const char* v) { return std::string_view(v) == "1" || std::string_view(v) == "true"; }

// Folds ASCII letters only ('A' is 65 and 'a' is 97); other bytes, such as those of UTF-8 letters,
// stay as they are.
std::string fold_name_case(const std::string& s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
    return out;
}

}  // namespace

std::vector<WorkbookName> read_defined_names(Package& package, std::size_t sheet_count) {
    std::vector<WorkbookName> names;
    XmlPart workbook;
    package.read_xml("xl/workbook.xml", workbook);
    if (!workbook.ok()) return names;
    for (pugi::xml_node d = workbook.doc.child("workbook").child("definedNames").child("definedName"); d;
         d = d.next_sibling("definedName")) {
        // Checked before a name is read, so the note is made only when there is an element beyond
        // the limit.
        if (names.size() >= kMaxDefinedNames) {
            package.report().skipped("defined names beyond " + std::to_string(kMaxDefinedNames));
            break;
        }
        WorkbookName n;
        n.name = d.attribute("name").value();
        n.definition = d.child_value();
        if (n.name.empty() || n.definition.empty()) continue;
        if (!n.definition.empty() && n.definition[0] == '=') n.definition.erase(0, 1);
        std::string readable;
        // The definition changes only when the conversion reports success; otherwise the file's
        // text is kept.
        if (formula_from_file(n.definition, readable)) n.definition = std::move(readable);
        const pugi::xml_attribute local = d.attribute("localSheetId");
        if (local) {
            const int64_t index = lenient_int64(local.value());
            // With three sheets, index 2 is taken and 3 leaves the name with the workbook.
            if (index >= 0 && static_cast<uint64_t>(index) < sheet_count) n.sheet = static_cast<int32_t>(index);
        }
        n.hidden = name_attribute_true(d.attribute("hidden").value());
        names.push_back(std::move(n));
    }
    return names;
}

std::string defined_name_elements(const std::vector<WorkbookName>& names, int32_t sheet_count,
                                  const std::vector<int32_t>& print_area_sheets,
                                  const std::vector<int32_t>& filter_sheets) {
    std::string x;
    // The key pairs scope and folded name, so a workbook name and a sheet name may be alike, while
    // "Rate" and "RATE" in one scope clash.
    std::set<std::pair<int32_t, std::string>> written;
    auto listed = [](const std::vector<int32_t>& sheets, int32_t sheet) {
        // A workbook-wide name has sheet -1 and is therefore not replaced by a sheet's record.
        return sheet >= 0 && std::find(sheets.begin(), sheets.end(), sheet) != sheets.end();
    };
    for (const WorkbookName& n : names) {
        if (n.name.empty() || n.definition.empty() || n.sheet < -1 || n.sheet >= sheet_count) continue;
        const std::string key = fold_name_case(n.name);
        // The sheet's print area and filter records are written instead.
        if (key == "_xlnm.print_area" && listed(print_area_sheets, n.sheet)) continue;
        if (key == "_xlnm._filterdatabase" && listed(filter_sheets, n.sheet)) continue;
        if (!written.emplace(n.sheet, key).second) continue;  // readers refuse a name given twice
        std::string_view definition = n.definition;
        if (definition[0] == '=') definition.remove_prefix(1);
        // The definition may become a view of this string, so it must live until the element has
        // been written.
        std::string stored;
        if (formula_to_file(definition, stored)) definition = stored;
        x += "<definedName name=\"";
        append_xml_escaped(x, n.name);
        x += '"';
        if (n.sheet >= 0) {
            x += " localSheetId=\"";
            append_int(x, n.sheet);
            x += '"';
        }
        if (n.hidden) x += " hidden=\"1\"";
        x += '>';
        append_xml_escaped(x, definition);
        x += "</definedName>";
    }
    return x;
}

}  // namespace kestova::ooxml
