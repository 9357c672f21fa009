/*
 * Reads the tables of a worksheet out of an xlsx package and builds table parts for writing. Both
 * readers go through walk_table_parts, which follows the sheet's relationships and hands over each
 * part's root; read_table then fills a WorkbookTable and accepts it only when valid_table does.
 * One reader keeps whole tables, the other just a filter that has conditions. For writing,
 * add_table_attachments applies the same valid_table check, numbers the tables and queues a
 * relationship and a part from build_table_part for each. table_parts_element turns relationship
 * ids, such as those collected in table_ids, into the sheet's element.
 */
#include "xlsx_table_parts.hpp"

#include <algorithm>

#include "lenient_number.hpp"
#include "part_writer.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_write_text.hpp"
#include "xml_namespaces.hpp"

namespace kestova::ooxml {

namespace {

constexpr std::string_view kTableRelType = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/table";
constexpr std::string_view kTableContentType = "application/vnd.openxmlformats-officedocument.spreadsheetml.table+xml";
// Columns of a table as a file may list them: never more than the grid has.
constexpr std::size_t kMaxTableColumns = static_cast<std::size_t>(kMaxCol) + 1;

// An absent attribute gives the fallback, also when the node itself is null, since pugixml lets a
// null node be asked. A present value other than "1" or "true" counts as false, whatever the
// fallback.
bool table_style_flag(const pugi::xml_node& n, const char* attr, bool fallback) {
    const pugi::xml_attribute a = n.attribute(attr);
    if (!a) return fallback;
    const std::string_view v = a.value();
    return v == "1" || v == "true";
}

// The size test comes first because substr throws once the subtraction wraps for a tail longer
// than the text.
bool relation_type_ends(std::string_view s, std::string_view tail) {
    return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}

// "A1:C5" (a single cell is a range of one) into the table's corners.
bool read_table_ref(std::string_view ref, WorkbookTable& t) {
    const std::size_t colon = ref.find(':');
    CellRef a, b;
    if (!parse_cell_ref(ref.substr(0, colon), a)) return false;
    // Without a colon the second corner stays equal to the first, so "B2" becomes B2:B2.
    b = a;
    if (colon != std::string_view::npos && !parse_cell_ref(ref.substr(colon + 1), b)) return false;
    // Corners may come in any order: "C5:A1" gives the same table as "A1:C5".
    t.first_col = std::min(a.col, b.col);
    t.last_col = std::max(a.col, b.col);
    t.first_row = std::min(a.row, b.row);
    t.last_row = std::max(a.row, b.row);
    return true;
}

// Fills `t` from the table element and returns false when the range, the column count or the final
// valid_table check fails. `t` may then be half filled, so callers drop it.
bool read_table(const pugi::xml_node& root, int32_t sheet, WorkbookTable& t) {
    t.sheet = sheet;
    t.name = root.attribute("displayName").value();
    if (t.name.empty()) t.name = root.attribute("name").value();
    if (!read_table_ref(root.attribute("ref").value(), t)) return false;
    const pugi::xml_attribute headers = root.attribute("headerRowCount");
    // A missing headerRowCount means one header row, the format's default; build_table_part relies
    // on the same default when it leaves the attribute out.
    t.header_rows = headers ? static_cast<int32_t>(lenient_int64(headers.value())) : 1;
    t.totals_rows = static_cast<int32_t>(lenient_int64(root.attribute("totalsRowCount").value()));
    t.autofilter = static_cast<bool>(root.child("autoFilter"));
    for (pugi::xml_node c = root.child("tableColumns").child("tableColumn"); c; c = c.next_sibling("tableColumn")) {
        // Tested before the push, so a file listing endless columns is turned down without the
        // vector growing past the grid's width.
        if (t.columns.size() >= kMaxTableColumns) return false;
        t.columns.push_back({c.attribute("name").value(), c.attribute("totalsRowFunction").value(),
                             c.attribute("totalsRowLabel").value()});
    }
    const pugi::xml_node style = root.child("tableStyleInfo");
    t.style = style.attribute("name").value();
    t.show_first_column = table_style_flag(style, "showFirstColumn", false);
    t.show_last_column = table_style_flag(style, "showLastColumn", false);
    // Row stripes are the one flag that is on when the attribute, or the whole tableStyleInfo
    // element, is absent.
    t.show_row_stripes = table_style_flag(style, "showRowStripes", true);
    t.show_column_stripes = table_style_flag(style, "showColumnStripes", false);
    return valid_table(t);
}

void append_table_attr(std::string& x, const char* name, std::string_view value) {
    x += ' ';
    x += name;
    x += "=\"";
    append_xml_escaped(x, value);
    x += '"';
}

}  // namespace

// The rule shared by reading and writing: a name, an ordered range inside the grid, at most one
// header and one totals row, and one column entry per grid column.
bool valid_table(const WorkbookTable& t) {
    if (t.name.empty() || t.first_col < 0 || t.first_row < 0 || t.last_col > kMaxCol || t.last_row > kMaxRow ||
        t.first_col > t.last_col || t.first_row > t.last_row)
        return false;
    if ((t.header_rows != 0 && t.header_rows != 1) || (t.totals_rows != 0 && t.totals_rows != 1)) return false;
    // Header and totals rows must both fit: A1:C1 with both has 1 row for 2 and fails, while A1:C2
    // passes with no data rows.
    if (int64_t{t.last_row} - t.first_row + 1 < t.header_rows + t.totals_rows) return false;
    // The order check above makes this count at least 1, so the cast cannot wrap. A1:C5 needs
    // exactly 3 columns.
    return t.columns.size() == static_cast<std::size_t>(int64_t{t.last_col} - t.first_col + 1);
}

namespace {

// Calls `read(part name, table element)` for each table part the sheet relates to (its
// relationships `rels`), in relationship order, for at most kMaxTablesPerSheet parts that read;
// `failed(part name, status)` for a part that does not read. The element is the part's <table>
// in the spreadsheet namespace, else its first <table> by name. True when parts were left at the
// bound.
template <class Read, class Failed>
bool walk_table_parts(Package& package, const std::string& sheet_part, const std::vector<XlsxRelationship>& rels,
                      const Read& read, const Failed& failed) {
    std::size_t walked = 0;
    for (const XlsxRelationship& rel : rels) {
        // Matching only the end of the type accepts it under any namespace prefix; the slash keeps
        // out longer names that merely end in the word.
        if (!relation_type_ends(rel.type, "/table")) continue;
        const std::string part = resolve_part_target(sheet_part, rel.target);
        XmlPart xml;
        package.read_xml(part, xml);
        if (!xml.ok()) {
            failed(part, xml.status);
            continue;
        }
        // The count is compared before it grows, so the bound's number of parts reach `read` and
        // the next one that parses ends the walk. Parts that fail to parse do not use up the
        // bound, but parts that `read` itself rejects do.
        if (walked++ == kMaxTablesPerSheet) return true;
        pugi::xml_node root = child_element(xml.doc, kNsSpreadsheet, "table");
        // The root may still be null here; read_table then finds no name and rejects it.
        if (!root) root = xml.doc.child("table");
        read(part, root);
    }
    return false;
}

}  // namespace

std::vector<WorkbookTable> read_sheet_tables(Package& package, const std::string& sheet_part, int32_t sheet) {
    std::vector<WorkbookTable> tables;
    const bool full = walk_table_parts(
        package, sheet_part, read_relationships(package, relationships_part_name(sheet_part)),
        [&](const std::string& part, pugi::xml_node root) {
            WorkbookTable t;
            if (!read_table(root, sheet, t)) {
                package.report().skipped("table " + part + " (range or columns do not read)");
                return;
            }
            tables.push_back(std::move(t));
        },
        [&](const std::string& part, PartStatus status) {
            // A refused part gets no note here; other failures are noted with their status.
            if (status != PartStatus::refused) package.report().skipped("table " + part + " " + status_text(status));
        });
    if (full)
        package.report().skipped("tables of sheet " + std::to_string(sheet + 1) + " beyond " +
                                 std::to_string(kMaxTablesPerSheet));
    return tables;
}

SheetTableFilter read_sheet_table_filter(Package& package, const std::string& sheet_part,
                                         const std::vector<XlsxRelationship>& rels) {
    SheetTableFilter out;
    // Parts that do not read are the names pass's to tell.
    walk_table_parts(
        package, sheet_part, rels,
        [&](const std::string&, pugi::xml_node root) {
            WorkbookTable t;
            // The sheet index 0 is a placeholder, as this table is dropped after its range is
            // used. Without a header row its filter is passed over.
            if (!read_table(root, 0, t) || t.header_rows != 1) return;
            AutoFilterRead filter = read_autofilter(child_element(root, kNsSpreadsheet, "autoFilter"));
            // Limits the filter to the header and data rows: A1:C5 with a totals row leaves A1:C4.
            if (filter.present()) filter.confine_to(t.first_row, t.first_col, t.last_row - t.totals_rows, t.last_col);
            // Collected before the conditions test, so a loss is reported even for a filter that
            // ends up with no conditions.
            out.left_out = out.left_out || filter.left_out();
            if (!filter.has_conditions()) return;
            if (out.filter.present()) out.left_out = true;  // the sheet holds one filter
            else out.filter = std::move(filter);
        },
        [](const std::string&, PartStatus) {});
    return out;
}

std::string table_part_name(int32_t number) { return "xl/tables/table" + std::to_string(number) + ".xml"; }

// Expects a table that passed valid_table. `number` becomes the table's id and has to differ
// between the workbook's tables.
std::string build_table_part(const WorkbookTable& t, int32_t number) {
    std::string x(kXmlDeclaration);
    x += "<table xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" id=\"";
    append_int(x, number);
    x += '"';
    append_table_attr(x, "name", t.name);
    append_table_attr(x, "displayName", t.name);
    append_table_attr(x, "ref", range_text(t.first_row, t.first_col, t.last_row, t.last_col));
    // Row counts are written only where they differ from the format's defaults, 1 for headers and
    // 0 for totals.
    if (t.header_rows == 0) x += " headerRowCount=\"0\"";
    if (t.totals_rows == 1) x += " totalsRowCount=\"1\"";
    x += '>';
    // The filter buttons sit on the header row and cover the data, not the totals row; a table
    // given a filter has its buttons.
    if ((t.autofilter || t.filter != nullptr) && t.header_rows == 1) {
        kstv_xlsx_autofilter filter{};
        // Works on a copy, so the caller's filter keeps its own range while the written one takes
        // the table's.
        if (t.filter != nullptr) filter = *t.filter;
        filter.first_row = t.first_row;
        filter.first_col = t.first_col;
        filter.last_row = t.last_row - t.totals_rows;
        filter.last_col = t.last_col;
        append_autofilter(x, filter);
    }
    x += "<tableColumns count=\"";
    append_int(x, static_cast<int64_t>(t.columns.size()));
    x += "\">";
    for (std::size_t i = 0; i < t.columns.size(); ++i) {
        const WorkbookTableColumn& c = t.columns[i];
        x += "<tableColumn id=\"";
        // Column ids start at 1 and follow the column order.
        append_int(x, static_cast<int64_t>(i) + 1);
        x += '"';
        append_table_attr(x, "name", c.name);
        if (!c.totals_label.empty()) append_table_attr(x, "totalsRowLabel", c.totals_label);
        if (!c.totals_function.empty()) append_table_attr(x, "totalsRowFunction", c.totals_function);
        x += "/>";
    }
    x += "</tableColumns>";
    // Without a style name the element is left out, and the four flags are not written either.
    if (!t.style.empty()) {
        x += "<tableStyleInfo";
        append_table_attr(x, "name", t.style);
        x += t.show_first_column ? " showFirstColumn=\"1\"" : " showFirstColumn=\"0\"";
        x += t.show_last_column ? " showLastColumn=\"1\"" : " showLastColumn=\"0\"";
        x += t.show_row_stripes ? " showRowStripes=\"1\"" : " showRowStripes=\"0\"";
        x += t.show_column_stripes ? " showColumnStripes=\"1\"" : " showColumnStripes=\"0\"";
        x += "/>";
    }
    x += "</table>";
    return x;
}

void add_table_attachments(const std::vector<WorkbookTable>& tables, std::vector<SheetAttachments>& sheets) {
    const auto sheet_count = static_cast<int32_t>(sheets.size());
    // One count runs across all sheets, giving each table its own part name and id. It grows only
    // after the checks, so if the second of three tables is invalid, the others become table1 and
    // table2.
    int32_t number = 0;
    for (const WorkbookTable& t : tables) {
        if (t.sheet < 0 || t.sheet >= sheet_count || !valid_table(t)) continue;
        SheetAttachments& a = sheets[static_cast<std::size_t>(t.sheet)];
        ++number;
        // The target is relative to the sheet's part and must carry the same number as the part
        // name queued next.
        a.table_ids.push_back(a.relate(std::string(kTableRelType), "../tables/table" + std::to_string(number) + ".xml"));
        a.parts.push_back({table_part_name(number), std::string(kTableContentType), build_table_part(t, number)});
    }
}

std::string table_parts_element(const std::vector<std::string>& ids) {
    // No ids gives no element at all, rather than one with a count of 0.
    if (ids.empty()) return {};
    std::string x = "<tableParts count=\"";
    append_int(x, static_cast<int64_t>(ids.size()));
    x += "\">";
    // The r: prefix must be declared by the sheet element this text is placed in. Ids go in
    // unescaped.
    for (const std::string& id : ids) x += "<tablePart r:id=\"" + id + "\"/>";
    x += "</tableParts>";
    return x;
}

}  // namespace kestova::ooxml
