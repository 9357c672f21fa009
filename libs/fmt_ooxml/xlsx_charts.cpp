/*
 * Reduces a chart part to a kind, a title, a legend flag and one block of cells, and builds a
 * chart part from the same data. Reading succeeds in full only when the plot area holds a single
 * chart element and its series are neighbouring columns of the given sheet; otherwise the kind is
 * -1 or the range is left unset. Writing makes one series per column of the block, with the first
 * column as categories when it is flagged as labels. The kind numbers are shared by both
 * directions.
 */
#include "xlsx_charts.hpp"

#include <algorithm>
#include <string_view>

#include "part_writer.hpp"
#include "xlsx_cell_ref.hpp"
#include "xlsx_write_text.hpp"
#include "xml_namespaces.hpp"

namespace kestova::ooxml {

namespace {

// The plot area's chart elements and the kinds they are (bars by their direction).
struct KindName {
    std::string_view element;
    // The same number picks the element name in build_chart_xml. 3 is missing from the table
    // because horizontal bars are also a barChart; read_chart sets it from barDir.
    int32_t kind;
};
constexpr KindName kKinds[] = {
    {"barChart", 0},      {"bar3DChart", 0},   {"lineChart", 1},     {"line3DChart", 1}, {"pieChart", 2},
    {"pie3DChart", 2},    {"areaChart", 4},    {"area3DChart", 4},   {"scatterChart", 5}, {"doughnutChart", 6},
    {"bubbleChart", 7},   {"radarChart", 8},
};
// Chart elements of kinds the record has no number for.
constexpr std::string_view kOtherKinds[] = {"stockChart", "surfaceChart", "surface3DChart", "ofPieChart"};

// A reference such as 'My Sheet'!$B$2:$B$6 split into its sheet and its range.
bool split_chart_reference(std::string_view ref, std::string& sheet, CellRef& first, CellRef& last) {
    // The last '!' is the separator, since a quoted sheet name may hold one itself.
    const std::size_t bang = ref.rfind('!');
    if (bang == std::string_view::npos) return false;
    std::string_view name = ref.substr(0, bang);
    sheet.clear();
    if (name.size() >= 2 && name.front() == '\'' && name.back() == '\'') {
        name = name.substr(1, name.size() - 2);
        for (std::size_t i = 0; i < name.size(); ++i) {
            sheet += name[i];
            // A quote inside a quoted name is written twice, so the second is skipped:
            // 'It''s'!$A$1 gives the sheet It's.
            if (name[i] == '\'' && i + 1 < name.size() && name[i + 1] == '\'') ++i;
        }
    } else {
        sheet.assign(name);
    }
    // parse_range_ref takes no dollar signs, so they are removed first: $B$2:$B$6 becomes B2:B6,
    // rows 1 to 5 of column 1.
    std::string cells;
    for (const char c : ref.substr(bang + 1))
        if (c != '$') cells += c;
    return parse_range_ref(cells, first, last);
}

// The formula of a series' values or categories, whichever kind of reference holds it.
std::string_view series_formula(pugi::xml_node data) {
    for (const char* kind : {"numRef", "strRef", "multiLvlStrRef"})
        if (pugi::xml_node ref = child_element(data, kNsChart, kind)) return child_element(ref, kNsChart, "f").child_value();
    return {};
}

// Joins the runs of a paragraph directly and puts a line break between paragraphs. Empty
// paragraphs before the first text add no break, as `out` is still empty then.
std::string chart_rich_text(pugi::xml_node rich) {
    std::string out;
    for (pugi::xml_node p : elements(rich, kNsDrawingMain, "p")) {
        if (!out.empty()) out += '\n';
        for (pugi::xml_node r : elements(p, kNsDrawingMain, "r")) out += child_element(r, kNsDrawingMain, "t").child_value();
    }
    return out;
}

std::string chart_title_text(pugi::xml_node title) {
    const pugi::xml_node tx = child_element(title, kNsChart, "tx");
    if (pugi::xml_node rich = child_element(tx, kNsChart, "rich")) return chart_rich_text(rich);
    // A title from a cell: its cached text.
    const pugi::xml_node cache = descend(tx, kNsChart, {"strRef", "strCache", "pt", "v"});
    return cache.child_value();
}

// The block of cells the series read: values in neighbouring columns over the same rows, the
// categories in the column before them.
void read_range(pugi::xml_node chart_element, bool xy, const std::string& sheet_name, ChartRead& out) {
    const char* values = xy ? "yVal" : "val";
    const char* categories = xy ? "xVal" : "cat";
    int32_t first_row = -1, last_row = -1, first_col = -1, last_col = -1, label_col = -1;
    bool any = false;
    for (pugi::xml_node ser : elements(chart_element, kNsChart, "ser")) {
        std::string sheet;
        CellRef a, b;
        // A series must take its values from a single column of the sheet named by the caller.
        if (!split_chart_reference(series_formula(child_element(ser, kNsChart, values)), sheet, a, b) || sheet != sheet_name ||
            a.col != b.col)
            return;
        if (!any) {
            first_row = a.row;
            last_row = b.row;
            first_col = last_col = a.col;
        } else if (a.row != first_row || b.row != last_row || a.col != last_col + 1) {
            return;
        } else {
            last_col = a.col;
        }
        CellRef ca, cb;
        std::string cat_sheet;
        if (split_chart_reference(series_formula(child_element(ser, kNsChart, categories)), cat_sheet, ca, cb) &&
            cat_sheet == sheet_name && ca.col == cb.col && ca.row == first_row && cb.row == last_row) {
            // The first series decides the label column. A later one naming another column sets
            // -1, which gives up the labels but not the range; a later one without usable
            // categories changes nothing.
            if (!any) label_col = ca.col;
            else if (label_col != ca.col) label_col = -1;
        } else if (!any) {
            label_col = -2;  // no categories: points by number
        }
        any = true;
    }
    if (!any) return;
    // Labels count only when they stand directly left of the values. Values in B and C with
    // categories in A give columns 0 to 2 with the flag set; categories elsewhere are dropped and
    // the block starts at the values.
    const bool labels = label_col >= 0 && label_col == first_col - 1;
    out.first_row = first_row;
    out.last_row = last_row;
    out.first_col = labels ? label_col : first_col;
    out.last_col = last_col;
    out.first_col_labels = labels ? 1 : 0;
}

}  // namespace

// Title and legend are read before the kind is judged, so they are filled in even when the kind
// ends up as -1.
ChartRead read_chart(const pugi::xml_document& root, const std::string& sheet_name) {
    ChartRead out;
    const pugi::xml_node chart = descend(root, kNsChart, {"chartSpace", "chart"});
    if (pugi::xml_node title = child_element(chart, kNsChart, "title")) out.title = chart_title_text(title);
    out.show_legend = child_element(chart, kNsChart, "legend") ? 1 : 0;
    const pugi::xml_node plot = child_element(chart, kNsChart, "plotArea");
    pugi::xml_node found;
    int32_t kinds = 0;
    for (pugi::xml_node e = plot.first_child(); e; e = e.next_sibling()) {
        if (e.type() != pugi::node_element || namespace_of(e) != kNsChart) continue;
        const std::string_view name = local_name(e.name());
        for (const KindName& k : kKinds)
            if (k.element == name) {
                // Counts elements, not distinct kinds, so two barChart elements in one plot area
                // are a combination too.
                ++kinds;
                found = e;
                out.kind = k.kind;
                if (k.kind == 0 &&
                    std::string_view(child_element(e, kNsChart, "barDir").attribute("val").value()) == "bar")
                    out.kind = 3;
            }
        // Adding 2 makes a single chart of these kinds fail the test for exactly one below.
        for (const std::string_view other : kOtherKinds)
            if (other == name) kinds += 2;
    }
    // A combination of kinds, or a kind the record cannot hold, is kept only as its part.
    if (kinds != 1) {
        out.kind = -1;
        return out;
    }
    // Scatter and bubble series keep their data in xVal and yVal instead of cat and val.
    read_range(found, out.kind == 5 || out.kind == 7, sheet_name, out);
    return out;
}

namespace {

// Quotes the name whether it needs it or not and doubles the quotes inside, which
// split_chart_reference undoes.
std::string quoted_sheet(const std::string& sheet) {
    std::string out = "'";
    for (const char c : sheet) {
        out += c;
        if (c == '\'') out += '\'';
    }
    return out + "'!";
}

std::string column_ref(const std::string& sheet, int32_t col, int32_t first_row, int32_t last_row) {
    return quoted_sheet(sheet) + absolute_range_text(first_row, col, last_row, col);
}

// Writes only the formula, with no cached values beside it. The formula is escaped because it
// contains the sheet's name.
void append_ref(std::string& x, const char* element, const char* kind, const std::string& formula) {
    x += "<c:";
    x += element;
    x += "><c:";
    x += kind;
    x += "><c:f>";
    append_xml_escaped(x, formula);
    x += "</c:f></c:";
    x += kind;
    x += "></c:";
    x += element;
    x += '>';
}

// A null or empty title writes autoTitleDeleted as 1, which tells the reader not to make up a
// title of its own.
void append_title(std::string& x, const char* title) {
    if (title == nullptr || title[0] == '\0') {
        x += "<c:autoTitleDeleted val=\"1\"/>";
        return;
    }
    x += "<c:title><c:tx><c:rich><a:bodyPr/><a:p><a:r><a:t>";
    append_xml_escaped(x, title);
    x += "</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title><c:autoTitleDeleted val=\"0\"/>";
}

// The axes of charts with categories, or two value axes for scatter and bubble charts.
void append_axes(std::string& x, bool xy) {
    x += xy ? "<c:valAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
              "<c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:valAx>"
            : "<c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
              "<c:axPos val=\"b\"/><c:crossAx val=\"2\"/></c:catAx>";
    x += "<c:valAx><c:axId val=\"2\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling><c:delete val=\"0\"/>"
         "<c:axPos val=\"l\"/><c:majorGridlines/><c:crossAx val=\"1\"/></c:valAx>";
}

}  // namespace

std::string build_chart_xml(const kstv_xlsx_chart& chart, const std::string& sheet_name) {
    // The clamp keeps the index into kElements in range. A kind of -1, as read_chart gives for a
    // chart it cannot hold, becomes 0 and is written as a column chart.
    const int32_t kind = std::clamp(chart.kind, 0, 8);
    const int32_t first_row = std::min(chart.first_row, chart.last_row), last_row = std::max(chart.first_row, chart.last_row);
    const int32_t c0 = std::min(chart.first_col, chart.last_col), c1 = std::max(chart.first_col, chart.last_col);
    // A block one column wide is all values even when labels are asked for, since taking its only
    // column as categories would leave no series.
    const bool labels = chart.first_col_labels != 0 && c0 < c1;
    const bool xy = kind == 5 || kind == 7;
    static constexpr const char* kElements[] = {"barChart", "lineChart",    "pieChart",    "barChart",  "areaChart",
                                                "scatterChart", "doughnutChart", "bubbleChart", "radarChart"};
    std::string x(kXmlDeclaration);
    x += "<c:chartSpace xmlns:c=\"";
    x += kNsChart;
    x += "\" xmlns:a=\"";
    x += kNsDrawingMain;
    x += "\" xmlns:r=\"";
    x += kNsRelationships;
    x += "\"><c:chart>";
    append_title(x, chart.title);
    x += "<c:plotArea><c:layout/><c:";
    x += kElements[kind];
    x += '>';
    // The schema fixes the order of the children: direction, grouping or style, then varyColors,
    // then the series, with hole size and axis ids after them.
    if (kind == 0 || kind == 3) x += kind == 0 ? "<c:barDir val=\"col\"/>" : "<c:barDir val=\"bar\"/>";
    if (kind == 0 || kind == 3) x += "<c:grouping val=\"clustered\"/>";
    if (kind == 1 || kind == 4) x += "<c:grouping val=\"standard\"/>";
    if (kind == 5) x += "<c:scatterStyle val=\"lineMarker\"/>";
    if (kind == 8) x += "<c:radarStyle val=\"marker\"/>";
    x += kind == 2 || kind == 6 ? "<c:varyColors val=\"1\"/>" : "<c:varyColors val=\"0\"/>";
    int32_t index = 0;
    // Columns 0 to 2 with labels give series for columns 1 and 2, numbered 0 and 1; without labels
    // there are three, numbered from 0.
    for (int32_t col = labels ? c0 + 1 : c0; col <= c1; ++col, ++index) {
        x += "<c:ser><c:idx val=\"";
        append_int(x, index);
        x += "\"/><c:order val=\"";
        append_int(x, index);
        x += "\"/>";
        // The scatter style allows joining lines, so the line is switched off here and the points
        // stand alone.
        if (kind == 5) x += "<c:spPr><a:ln w=\"19050\"><a:noFill/></a:ln></c:spPr>";
        if (labels) append_ref(x, xy ? "xVal" : "cat", "strRef", column_ref(sheet_name, c0, first_row, last_row));
        append_ref(x, xy ? "yVal" : "val", "numRef", column_ref(sheet_name, col, first_row, last_row));
        // The block has no column of its own for sizes, so each bubble takes its size from the
        // cells of its y value.
        if (kind == 7) append_ref(x, "bubbleSize", "numRef", column_ref(sheet_name, col, first_row, last_row));
        x += "</c:ser>";
    }
    if (kind == 6) x += "<c:holeSize val=\"50\"/>";
    // Pie and doughnut charts have no axes. This test and the one before append_axes must agree,
    // or ids would name axes that are not there.
    if (kind != 2 && kind != 6) x += "<c:axId val=\"1\"/><c:axId val=\"2\"/>";
    x += "</c:";
    x += kElements[kind];
    x += '>';
    if (kind != 2 && kind != 6) append_axes(x, xy);
    x += "</c:plotArea>";
    if (chart.show_legend != 0) x += "<c:legend><c:legendPos val=\"r\"/><c:overlay val=\"0\"/></c:legend>";
    x += "<c:plotVisOnly val=\"1\"/></c:chart></c:chartSpace>";
    return x;
}

}  // namespace kestova::ooxml
