// Chart frames: reading a chart part into categories and series (and keeping every part it relies
// on, so a chart we cannot draw goes back out as it came in), and writing a chart part of our own.
#include "pptx_chart.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <vector>

#include "part_writer.hpp"
#include "pptx_common.hpp"
#include "pptx_geometry.hpp"
#include "pptx_walk.hpp"

namespace kestova::ooxml::pptx {

namespace {

// Serves both directions: read_chart accepts only a frame whose graphicData carries this uri, and
// the writers use it as the namespace of the c: prefix.
constexpr const char* kChartUri = "http://schemas.openxmlformats.org/drawingml/2006/chart";
// Bounds the declared count and each point's index in cache_points, so a huge idx cannot force a
// huge allocation.
constexpr int kMaxCategories = 4096;
constexpr int kMaxSeries = 64;
// Parts kept with one chart: the chart, its relationships and what they name.
constexpr std::size_t kMaxKeptParts = 16;

// The points of a cache or literal (c:strCache, c:numCache, c:strLit, c:numLit) as texts by index.
std::vector<std::string> cache_points(pugi::xml_node cache) {
    std::vector<std::string> out;
    if (!cache) return out;
    const int64_t declared = parse_int64(cache.child("c:ptCount").attribute("val").value());
    // The declared count sizes the list first, so gaps stay in place: a count of 3 with points 0
    // and 2 gives an empty text at 1. A point beyond the count still grows the list, up to
    // kMaxCategories.
    out.resize(static_cast<std::size_t>(std::clamp<int64_t>(declared, 0, kMaxCategories)));
    for (pugi::xml_node pt = cache.child("c:pt"); pt; pt = pt.next_sibling("c:pt")) {
        const int64_t idx = parse_int64(pt.attribute("idx").value());
        if (idx < 0 || idx >= kMaxCategories) continue;
        if (static_cast<std::size_t>(idx) >= out.size()) out.resize(static_cast<std::size_t>(idx) + 1);
        out[static_cast<std::size_t>(idx)] = pt.child("c:v").text().get();
    }
    return out;
}

// The cache under a data source (c:cat, c:val, c:tx): references, literals and multi-level lists.
pugi::xml_node source_cache(pugi::xml_node source) {
    // The first path that matches wins. Of a multi-level list only the first c:lvl is taken, which
    // leaves one label for each category.
    for (const char* path : {"c:strRef/c:strCache", "c:numRef/c:numCache", "c:strLit", "c:numLit",
                             "c:multiLvlStrRef/c:multiLvlStrCache/c:lvl"})
        if (const pugi::xml_node node = source.first_element_by_path(path)) return node;
    return {};
}

// A name typed straight into c:v, the form append_series writes, goes before a referenced cell, of
// which the first cached point is used. An empty result means the series has no name.
std::string series_name(pugi::xml_node ser) {
    const pugi::xml_node tx = ser.child("c:tx");
    if (const pugi::xml_node v = tx.child("c:v")) return v.text().get();
    const std::vector<std::string> points = cache_points(source_cache(tx));
    return points.empty() ? std::string() : points.front();
}

std::string chart_title(pugi::xml_node chart) {
    const pugi::xml_node title = chart.child("c:title");
    if (!title) return {};
    const pugi::xml_node tx = title.child("c:tx");
    // Rich text is a title typed into the chart; without it the title may come from a cell, read
    // from its cache as series_name does.
    if (const pugi::xml_node rich = tx.child("c:rich")) return body_text(rich);
    const std::vector<std::string> points = cache_points(source_cache(tx));
    return points.empty() ? std::string() : points.front();
}

// Returns 0 for no legend, 1 right, 2 bottom, 3 top, 4 left. The codes index the positions table
// in write_chart_part, so both have to change together. A missing or other position, such as tr,
// counts as right.
int32_t legend_code(pugi::xml_node chart) {
    const pugi::xml_node legend = chart.child("c:legend");
    if (!legend) return 0;
    const char* pos = legend.child("c:legendPos").attribute("val").value();
    if (std::strcmp(pos, "b") == 0) return 2;
    if (std::strcmp(pos, "t") == 0) return 3;
    if (std::strcmp(pos, "l") == 0) return 4;
    return 1;
}

// The plot's one chart type as a kind, or -1 for anything else (other types, combinations).
int32_t chart_kind(pugi::xml_node plot_area, pugi::xml_node& type_node) {
    int found = 0;
    int32_t kind = -1;
    for (pugi::xml_node child = plot_area.first_child(); child; child = child.next_sibling()) {
        const std::string name = child.name();
        // Keeps only names of the form c:...Chart, which passes over the layout and the axes that
        // share the plot area.
        if (name.size() < 7 || name.compare(name.size() - 5, 5, "Chart") != 0 || name.rfind("c:", 0) != 0) continue;
        ++found;
        type_node = child;
        // The 3-D types fold onto their flat kinds: 0 columns, 1 horizontal bars, 2 lines, 3 pie.
        // A barDir other than bar, or none, means columns.
        if (name == "c:barChart" || name == "c:bar3DChart")
            kind = std::strcmp(child.child("c:barDir").attribute("val").value(), "bar") == 0 ? 1 : 0;
        else if (name == "c:lineChart" || name == "c:line3DChart")
            kind = 2;
        else if (name == "c:pieChart" || name == "c:pie3DChart")
            kind = 3;
        else
            kind = -1;
    }
    // Two chart elements make a combination even when both are of one type, so the answer is -1;
    // type_node then holds the last one found and is of use only when the kind is 0 or above.
    return found == 1 ? kind : -1;
}

// Owns the texts and numbers of a chart next to the pointer arrays handed to the callback.
// category_ptrs and series point into the other members, so those must not change once the
// pointers are taken.
struct ChartData {
    std::string title;
    std::vector<std::string> categories;
    std::vector<const char*> category_ptrs;
    std::vector<std::string> names;
    std::vector<std::vector<double>> values;
    std::vector<kstv_pptx_chart_series> series;
};

void read_series(pugi::xml_node type_node, ChartData& data) {
    for (pugi::xml_node ser = type_node.child("c:ser"); ser && data.values.size() < kMaxSeries;
         ser = ser.next_sibling("c:ser")) {
        // One category list serves the whole chart: the first series that has any supplies it, and
        // the lists of later series are not read.
        if (data.categories.empty()) data.categories = cache_points(source_cache(ser.child("c:cat")));
        std::vector<double> values;
        for (const std::string& v : cache_points(source_cache(ser.child("c:val")))) values.push_back(parse_double(v.c_str()));
        data.names.push_back(series_name(ser));
        data.values.push_back(std::move(values));
    }
    // Pointers are taken only after the loop above has ended, since a growing vector moves its
    // strings and short ones carry their characters with them. Empty names and value lists go out
    // as null, the latter with a count of 0.
    for (const std::string& name : data.categories) data.category_ptrs.push_back(name.c_str());
    for (std::size_t i = 0; i < data.values.size(); ++i)
        data.series.push_back({data.names[i].empty() ? nullptr : data.names[i].c_str(),
                               data.values[i].empty() ? nullptr : data.values[i].data(),
                               static_cast<int32_t>(data.values[i].size())});
}

// The chart part, its relationships and the internal parts they name, as stored.
struct KeptParts {
    std::vector<PartBytes> bytes;
    std::vector<std::string> names, types;
    std::vector<kstv_pptx_stored_part> records;

    void add(Package& package, const std::string& name, const ContentTypes* types_in) {
        // A part that is already held, is over the limit or cannot be read is skipped without an
        // error. Names, types and bytes are pushed together, so one index means the same part in
        // all three.
        if (bytes.size() >= kMaxKeptParts || std::find(names.begin(), names.end(), name) != names.end()) return;
        PartBytes part = package.read_part(name);
        // The record's size field is an int32_t, so a larger part could not be described.
        if (!part.ok() || part.size > 0x7FFFFFFFu) return;
        names.push_back(name);
        types.push_back(types_in != nullptr ? types_in->of(name) : std::string());
        bytes.push_back(std::move(part));
    }
    // Call once, after the last add: the records point into names, types and bytes, and a later
    // add could move the strings they refer to.
    void finish() {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            records.push_back({names[i].c_str(), types[i].c_str(), reinterpret_cast<const uint8_t*>(bytes[i].data.get()),
                               static_cast<int32_t>(bytes[i].size)});
    }
};

// Relationships sit in a _rels folder beside their part: ppt/charts/chart1.xml gives
// ppt/charts/_rels/chart1.xml.rels. A name without a slash gets _rels/ at the root.
std::string rels_name_of(const std::string& part) {
    const std::size_t slash = part.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part.substr(0, slash + 1);
    return folder + "_rels/" + part.substr(slash == std::string::npos ? 0 : slash + 1) + ".rels";
}

// A null text becomes an empty one, since a std::string cannot be built from a null pointer.
std::string xml_text(const char* text) { return xml_escape(text != nullptr ? text : ""); }

// %g with enough digits to read back the same double.
std::string number_text(double v) {
    // Infinity and NaN would be printed as words, which are not numbers a chart reader can be
    // expected to take.
    if (!std::isfinite(v)) return "0";
    return fmt::format("{}", v);
}

// Writes the labels as a literal list inside the chart, so no workbook has to be stored with it. A
// null array or label gives an empty text but keeps its index.
void append_strings(std::string& out, const char* element, const kstv_pptx_chart& chart) {
    out += std::string("<c:") + element + "><c:ptCount val=\"" + num(chart.category_count) + "\"/>";
    for (int32_t k = 0; k < chart.category_count; ++k)
        out += "<c:pt idx=\"" + num(k) + "\"><c:v>" + xml_text(chart.categories ? chart.categories[k] : nullptr) +
               "</c:v></c:pt>";
    out += std::string("</c:") + element + ">";
}

void append_series(std::string& out, const kstv_pptx_chart& chart, int32_t kind) {
    for (int32_t i = 0; i < chart.series_count; ++i) {
        const kstv_pptx_chart_series& s = chart.series[i];
        out += "<c:ser><c:idx val=\"" + num(i) + "\"/><c:order val=\"" + num(i) + "\"/>";
        if (s.name != nullptr && *s.name) out += "<c:tx><c:v>" + xml_text(s.name) + "</c:v></c:tx>";
        // The order of the children is fixed by the schema: name, then the bar or line setting,
        // then categories, values and, for lines, smooth. Moving one of them can make the part
        // invalid.
        if (kind == 0 || kind == 1) out += "<c:invertIfNegative val=\"0\"/>";
        if (kind == 2) out += "<c:marker><c:symbol val=\"none\"/></c:marker>";
        if (chart.category_count > 0) {
            out += "<c:cat>";
            // The format has no shared category list, so the same labels are repeated under every
            // series.
            append_strings(out, "strLit", chart);
            out += "</c:cat>";
        }
        out += "<c:val><c:numLit><c:ptCount val=\"" + num(s.count) + "\"/>";
        for (int32_t k = 0; k < s.count && s.values != nullptr; ++k)
            out += "<c:pt idx=\"" + num(k) + "\"><c:v>" + number_text(s.values[k]) + "</c:v></c:pt>";
        out += "</c:numLit></c:val>";
        if (kind == 2) out += "<c:smooth val=\"0\"/>";
        out += "</c:ser>";
    }
}

}  // namespace

std::string ContentTypes::of(const std::string& part_name) const {
    // Overrides are keyed by the part name with a leading slash, and part names here have none. An
    // override for the exact part goes before the default for its extension; with neither, the
    // type is empty.
    const auto found = overrides.find("/" + part_name);
    if (found != overrides.end()) return found->second;
    const auto by_ext = defaults.find(path_extension(part_name));
    return by_ext != defaults.end() ? by_ext->second : std::string();
}

ContentTypes read_content_types(Package& package) {
    ContentTypes out;
    XmlPart part;
    package.read_xml("[Content_Types].xml", part);
    // An unreadable list leaves both maps empty, so of() answers with an empty type instead of
    // failing.
    if (!part.ok()) return out;
    const pugi::xml_node types = part.doc.child("Types");
    for (pugi::xml_node o = types.child("Override"); o; o = o.next_sibling("Override"))
        out.overrides.emplace(o.attribute("PartName").value(), o.attribute("ContentType").value());
    for (pugi::xml_node d = types.child("Default"); d; d = d.next_sibling("Default")) {
        std::string ext = d.attribute("Extension").value();
        // Extensions are stored in lower case so that XML and xml share one entry; emplace keeps
        // the first of two equal entries.
        for (char& ch : ext) ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
        out.defaults.emplace(ext, d.attribute("ContentType").value());
    }
    return out;
}

// Hands one chart frame to the rich.chart callback. The stored parts are gathered first and the
// chart is parsed afterwards, so a chart that cannot be parsed or is of another type is still
// reported, with kind -1 and its parts.
void read_chart(pugi::xml_node frame, const Transform& t, const SlideContext& c) {
    const kstv_pptx_rich_import& rich = c.slots->rich;
    if (rich.chart == nullptr) return;
    const pugi::xml_node data = frame.first_element_by_path("a:graphic/a:graphicData");
    if (std::strcmp(data.attribute("uri").value(), kChartUri) != 0) return;
    const char* id = data.child("c:chart").attribute("r:id").value();
    const auto rel = c.rels->find(id);
    if (!*id || rel == c.rels->end() || rel->second.external) return;
    const std::string& part_name = rel->second.target;

    KeptParts kept;
    kept.add(*c.package, part_name, c.content_types);
    // The chart part has to be the first one added: an empty list here means it could not be read,
    // and bytes.front() below is taken to be the chart.
    if (kept.bytes.empty()) return;
    // Added before the related parts so that the limit cannot crowd it out. Relationships are
    // followed one level only, and external targets are left out as they have no part in the
    // package.
    kept.add(*c.package, rels_name_of(part_name), nullptr);
    for (const auto& [rid, related] : read_part_relationships(*c.package, part_name))
        if (!related.external) kept.add(*c.package, related.target, c.content_types);
    kept.finish();

    XmlPart xml;
    PartBytes copy;
    copy.status = kept.bytes.front().status;
    copy.size = kept.bytes.front().size;
    // parse_xml takes over the buffer it is given, while the kept records still point at the
    // stored bytes, so it gets a copy. The extra byte is zeroed by make_unique and terminates the
    // text.
    copy.data = std::make_unique<char[]>(copy.size + 1);
    std::memcpy(copy.data.get(), kept.bytes.front().data.get(), copy.size);
    Package::parse_xml(std::move(copy), xml);
    const pugi::xml_node chart_node = xml.ok() ? xml.doc.child("c:chartSpace").child("c:chart") : pugi::xml_node();

    kstv_pptx_chart chart{};
    chart.slide = c.slide;
    Rect rect;
    // Without a readable transform the position and size stay 0 from the initialiser.
    if (read_xfrm_node(frame.child("p:xfrm"), t, c.width, c.height, rect)) {
        chart.x = rect.x;
        chart.y = rect.y;
        chart.cx = rect.cx;
        chart.cy = rect.cy;
    }
    ChartData values;
    pugi::xml_node type_node;
    chart.kind = chart_node ? chart_kind(chart_node.child("c:plotArea"), type_node) : -1;
    if (chart.kind >= 0) {
        read_series(type_node, values);
        values.title = chart_title(chart_node);
        chart.title = values.title.empty() ? nullptr : values.title.c_str();
        chart.legend = legend_code(chart_node);
        const std::string grouping = type_node.child("c:grouping").attribute("val").value();
        // Pie charts have no grouping and keep 0, the same value that clustered and standard give.
        if (chart.kind <= 2) chart.grouping = grouping == "stacked" ? 1 : grouping == "percentStacked" ? 2 : 0;
        chart.categories = values.category_ptrs.empty() ? nullptr : values.category_ptrs.data();
        chart.category_count = static_cast<int32_t>(values.category_ptrs.size());
        chart.series = values.series.empty() ? nullptr : values.series.data();
        chart.series_count = static_cast<int32_t>(values.series.size());
    }
    chart.parts = kept.records.data();
    chart.part_count = static_cast<int32_t>(kept.records.size());
    // The chart struct points into kept and values, both local to this call, so the callback must
    // copy what it wants to keep.
    rich.chart(&chart, rich.user);
}

namespace {

// Reverses the grouping codes of read_chart. The name for code 0 differs by type, so the caller
// passes it: clustered for bars, standard for lines.
const char* grouping_name(int32_t grouping, const char* side_by_side) {
    return grouping == 1 ? "stacked" : grouping == 2 ? "percentStacked" : side_by_side;
}

}  // namespace

// Tells whether write_chart_part can express the chart. Ask this first: that function has no
// branch for other kinds and would write them as columns.
bool writes_own_chart(const kstv_pptx_chart& chart) { return chart.kind >= 0 && chart.kind <= 3; }

std::string write_chart_part(const kstv_pptx_chart& chart) {
    std::string out;
    // A size estimate only, which the text may exceed: 10 categories and 3 series reserve 2048 +
    // 10 * 64 * 3 = 3968 bytes. The std::max calls keep a negative count from turning into a huge
    // unsigned size.
    out.reserve(2048 + static_cast<std::size_t>(std::max(chart.category_count, 0)) * 64 *
                           static_cast<std::size_t>(std::max(chart.series_count, 1)));
    out += kXmlDeclaration;
    out += std::string("<c:chartSpace xmlns:c=\"") + kChartUri + "\" xmlns:a=\"" + kNsDrawing + "\" xmlns:r=\"" + kNsRel +
           "\"><c:chart>";
    const bool titled = chart.title != nullptr && *chart.title;
    if (titled)
        out += "<c:title><c:tx><c:rich><a:bodyPr/><a:lstStyle/><a:p><a:r><a:t>" + xml_text(chart.title) +
               "</a:t></a:r></a:p></c:rich></c:tx><c:overlay val=\"0\"/></c:title>";
    // Without a title this is set to 1, as PowerPoint may otherwise show the name of a single
    // series as the title.
    out += std::string("<c:autoTitleDeleted val=\"") + (titled ? "0" : "1") + "\"/><c:plotArea><c:layout/>";
    const int32_t kind = chart.kind;
    if (kind == 3) {
        out += "<c:pieChart><c:varyColors val=\"1\"/>";
        append_series(out, chart, kind);
        out += "<c:firstSliceAng val=\"0\"/></c:pieChart>";
    } else {
        if (kind == 2) {
            out += std::string("<c:lineChart><c:grouping val=\"") + grouping_name(chart.grouping, "standard") +
                   "\"/><c:varyColors val=\"0\"/>";
            append_series(out, chart, kind);
            // The ids 1 and 2 tie the plot to the category and value axes written below, and each
            // axis names the other in crossAx; all of them must agree. A pie has no axes, so its
            // branch writes none.
            out += "<c:marker val=\"1\"/><c:axId val=\"1\"/><c:axId val=\"2\"/></c:lineChart>";
        } else {
            out += std::string("<c:barChart><c:barDir val=\"") + (kind == 1 ? "bar" : "col") +
                   "\"/><c:grouping val=\"" + grouping_name(chart.grouping, "clustered") + "\"/><c:varyColors val=\"0\"/>";
            append_series(out, chart, kind);
            // Stacked bars lie on one another.
            out += std::string("<c:gapWidth val=\"150\"/>") +
                   (chart.grouping == 1 || chart.grouping == 2 ? "<c:overlap val=\"100\"/>" : "") +
                   "<c:axId val=\"1\"/><c:axId val=\"2\"/></c:barChart>";
        }
        // Horizontal bars swap the axes: categories run up the left side and values along the
        // bottom.
        const char* cat_pos = kind == 1 ? "l" : "b";
        const char* val_pos = kind == 1 ? "b" : "l";
        out += std::string("<c:catAx><c:axId val=\"1\"/><c:scaling><c:orientation val=\"minMax\"/></c:scaling>"
                           "<c:delete val=\"0\"/><c:axPos val=\"") +
               cat_pos + "\"/><c:crossAx val=\"2\"/></c:catAx><c:valAx><c:axId val=\"2\"/><c:scaling><c:orientation "
                         "val=\"minMax\"/></c:scaling><c:delete val=\"0\"/><c:axPos val=\"" +
               val_pos + "\"/><c:crossAx val=\"1\"/></c:valAx>";
    }
    out += "</c:plotArea>";
    // Indexed by the legend code, so 2 gives b. Slot 0 only pads the table, because code 0 writes
    // no legend at all.
    static const char* const positions[] = {"r", "r", "b", "t", "l"};
    if (chart.legend >= 1 && chart.legend <= 4)
        out += std::string("<c:legend><c:legendPos val=\"") + positions[chart.legend] +
               "\"/><c:overlay val=\"0\"/></c:legend>";
    out += "<c:plotVisOnly val=\"1\"/></c:chart></c:chartSpace>";
    return out;
}

// Builds the slide's side of a chart, with rel_id naming the relationship to the chart part. Only
// the c prefix is declared here; p, a and r must be declared by the slide that encloses the frame.
std::string write_chart_frame(int id, const std::string& rel_id, int64_t x, int64_t y,
                              int64_t cx, int64_t cy) {
    return "<p:graphicFrame><p:nvGraphicFramePr><p:cNvPr id=\"" + num(id) + "\" name=\"Chart " + num(id) +
           "\"/><p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x=\"" + num(x) + "\" y=\"" + num(y) +
           "\"/><a:ext cx=\"" + num(cx) + "\" cy=\"" + num(cy) + "\"/></p:xfrm><a:graphic><a:graphicData uri=\"" +
           kChartUri + "\"><c:chart xmlns:c=\"" + kChartUri + "\" r:id=\"" + rel_id +
           "\"/></a:graphicData></a:graphic></p:graphicFrame>";
}

}  // namespace kestova::ooxml::pptx
