#include "cell_looks.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string_view>
#include <unordered_map>

#include "kstv_platform/utf8.hpp"
#include "kstv_ui.h"

namespace kestova::writer::tables {

namespace {

constexpr int32_t kMaxDepth = 64;

bool named(pugi::xml_node n, std::string_view name) { return name == n.name(); }

// Wrappers whose runs are the paragraph's own text.
bool read_through(pugi::xml_node n) {
    for (const char* name : {"w:hyperlink", "w:ins", "w:moveTo", "w:smartTag", "w:customXml", "w:fldSimple", "w:dir",
                             "w:bdo", "w:sdt", "w:sdtContent"})
        if (named(n, name)) return true;
    return false;
}

void read_runs(pugi::xml_node node, CellLook& look, const docx_structure::StyleLooks& styles, int32_t depth) {
    if (depth > kMaxDepth) return;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (read_through(n)) {
            read_runs(named(n, "w:sdt") ? n.child("w:sdtContent") : n, look, styles, depth + 1);
            continue;
        }
        if (!named(n, "w:r")) continue;
        const size_t start = look.text.size();
        for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
            if (named(c, "w:t")) look.text += c.text().get();
            else if (named(c, "w:tab")) look.text += '\t';
            else if (named(c, "w:br") || named(c, "w:cr")) look.text += '\n';
        }
        if (look.text.size() == start) continue;
        const pugi::xml_node rpr = n.child("w:rPr");
        const docx_structure::StyleLook own = docx_structure::run_look_of(rpr);
        const docx_structure::StyleLook style = styles.character(rpr.child("w:rStyle").attribute("w:val").value());
        const auto on = [](int32_t a, int32_t b) { return (a >= 0 ? a : b) == 1; };
        CellRun run{start, look.text.size(), 0, own.color != 0 ? own.color : style.color};
        if (on(own.bold, style.bold)) run.style |= KSTV_TEXT_BOLD;
        if (on(own.italic, style.italic)) run.style |= KSTV_TEXT_ITALIC;
        if (on(own.underline, style.underline)) run.style |= KSTV_TEXT_UNDERLINE;
        if (run.style != 0 || run.color != 0) look.runs.push_back(run);
    }
}

CellSide side_of(pugi::xml_node side) {
    CellSide out;
    const std::string_view value = side.attribute("w:val").value();
    if (!side || value.empty() || value == "none" || value == "nil") return out;
    out.drawn = true;
    out.twice = value == "double";
    const std::string_view color = side.attribute("w:color").value();
    out.color = 0xff000000u;
    if (color.size() == 6) {
        uint32_t rgb = 0;
        bool ok = true;
        for (const char ch : color) {
            const int digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                              : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
            ok = ok && digit >= 0;
            rgb = (rgb << 4) | static_cast<uint32_t>(digit < 0 ? 0 : digit);
        }
        if (ok) out.color |= rgb;
    }
    // Eighths of a point, from a quarter point to six points.
    out.points = std::clamp(static_cast<float>(side.attribute("w:sz").as_int(4)) / 8.0f, 0.25f, 6.0f);
    return out;
}

// The first drawn side of a w:tblBorders, inside lines first; `given` is set when the element
// says anything.
CellSide table_borders_line(pugi::xml_node borders, bool* given) {
    *given = static_cast<bool>(borders);
    for (const char* name : {"w:insideH", "w:insideV", "w:top", "w:left", "w:start", "w:bottom", "w:right", "w:end"}) {
        const CellSide side = side_of(borders.child(name));
        if (side.drawn) return side;
    }
    return {};
}

}  // namespace

TableLook table_look_of(const std::string& tbl_pr_xml, const std::string& styles_xml) {
    TableLook out;
    pugi::xml_document props;
    if (tbl_pr_xml.empty() || !props.load_buffer(tbl_pr_xml.data(), tbl_pr_xml.size(), pugi::parse_default, pugi::encoding_utf8))
        return out;
    const pugi::xml_node tbl_pr = props.child("w:tblPr");
    bool lines_given = false;
    out.line = table_borders_line(tbl_pr.child("w:tblBorders"), &lines_given);
    const pugi::xml_node look = tbl_pr.child("w:tblLook");
    const std::string_view first_row = look.attribute("w:firstRow").value();
    const bool header = first_row == "1" || first_row == "true" ||
                        (first_row.empty() && (std::strtoul(look.attribute("w:val").value(), nullptr, 16) & 0x20u) != 0);
    std::string id = tbl_pr.child("w:tblStyle").attribute("w:val").value();
    if (id.empty() || styles_xml.empty()) return out;
    thread_local size_t key = 0;
    thread_local pugi::xml_document styles;
    const size_t hash = std::hash<std::string_view>{}(styles_xml) ^ styles_xml.size();
    if (key != hash) {
        styles.reset();
        if (!styles.load_buffer(styles_xml.data(), styles_xml.size(), pugi::parse_default, pugi::encoding_utf8)) styles.reset();
        key = hash;
    }
    bool row_given = !header;
    // A chain of basedOn links may loop; it is followed a bounded number of steps.
    for (int step = 0; step < 32 && !id.empty() && !(lines_given && row_given); ++step) {
        pugi::xml_node style;
        for (pugi::xml_node s = styles.child("w:styles").child("w:style"); s && !style; s = s.next_sibling("w:style"))
            if (id == s.attribute("w:styleId").value() && std::string_view(s.attribute("w:type").value()) == "table")
                style = s;
        if (!style) break;
        if (!lines_given) out.line = table_borders_line(style.child("w:tblPr").child("w:tblBorders"), &lines_given);
        for (pugi::xml_node part = style.child("w:tblStylePr"); part && !row_given; part = part.next_sibling("w:tblStylePr")) {
            if (std::string_view(part.attribute("w:type").value()) != "firstRow") continue;
            row_given = true;
            const docx_structure::StyleLook run = docx_structure::run_look_of(part.child("w:rPr"));
            out.header_bold = run.bold == 1;
            out.header_color = run.color;
            const std::string_view fill = part.child("w:tcPr").child("w:shd").attribute("w:fill").value();
            if (fill.size() == 6 && fill != "auto") {
                char* end = nullptr;
                const std::string hex(fill);
                const unsigned long rgb = std::strtoul(hex.c_str(), &end, 16);
                if (end != nullptr && *end == '\0') out.header_fill = 0xff000000u | static_cast<uint32_t>(rgb);
            }
        }
        id = style.child("w:basedOn").attribute("w:val").value();
    }
    return out;
}

std::vector<CellRun> runs_over(const CellLook& look, std::string_view text) {
    const std::string_view read = look.text;
    if (read == text || look.runs.empty()) return look.runs;
    const kstv::platform::SharedEnds ends = kstv::platform::utf8_shared_ends(text, read);
    const size_t head = ends.head, tail = ends.tail;
    const size_t middle_from = head, middle_to = text.size() - tail, read_tail = read.size() - tail;
    const size_t source = head > 0 ? head - 1 : 0;  // whose look the new bytes take
    std::vector<CellRun> out;
    for (const CellRun& run : look.runs) {
        if (run.start < head) out.push_back({run.start, std::min(run.end, head), run.style, run.color});
        if (middle_to > middle_from && run.start <= source && source < run.end)
            out.push_back({middle_from, middle_to, run.style, run.color});
        if (run.end > read_tail) {
            const size_t from = std::max(run.start, read_tail);
            out.push_back({from - read_tail + middle_to, run.end - read_tail + middle_to, run.style, run.color});
        }
    }
    std::sort(out.begin(), out.end(), [](const CellRun& a, const CellRun& b) { return a.start < b.start; });
    return out;
}

CellLook cell_look_of(const std::string& tc_xml, const docx_structure::StyleLooks& styles) {
    CellLook look;
    pugi::xml_document doc;
    if (tc_xml.empty() || !doc.load_buffer(tc_xml.data(), tc_xml.size(), pugi::parse_default, pugi::encoding_utf8))
        return look;
    const pugi::xml_node tc = doc.child("w:tc");
    bool first = true;
    for (pugi::xml_node p = tc.child("w:p"); p; p = p.next_sibling("w:p")) {
        if (!first) look.text += '\n';
        first = false;
        read_runs(p, look, styles, 0);
    }
    const pugi::xml_node borders = tc.child("w:tcPr").child("w:tcBorders");
    const char* const names[4][2] = {{"w:top", "w:top"}, {"w:left", "w:start"}, {"w:bottom", "w:bottom"},
                                     {"w:right", "w:end"}};
    for (size_t i = 0; i < 4; ++i) {
        pugi::xml_node side = borders.child(names[i][0]);
        if (!side) side = borders.child(names[i][1]);
        look.sides[i] = side_of(side);
    }
    return look;
}

namespace {

// Looks by the cell's XML itself (a hash alone could hand one cell another's look), for one
// styles part; cleared when the styles change or the cache grows past its bounds.
struct LookCache {
    static constexpr size_t kMaxBytes = 64u << 20;
    std::unordered_map<std::string, CellLook> looks;
    size_t bytes = 0;
    std::string styles;
};
LookCache& look_cache() {
    thread_local LookCache cache;
    return cache;
}

}  // namespace

void start_cell_looks(const std::string& styles_xml) {
    LookCache& cache = look_cache();
    if (styles_xml != cache.styles || cache.bytes > LookCache::kMaxBytes || cache.looks.size() > 65536) {
        cache.looks.clear();
        cache.bytes = 0;
        cache.styles = styles_xml;
    }
}

const CellLook& cached_cell_look(const std::string& tc_xml, const std::string& styles_xml) {
    LookCache& cache = look_cache();
    const auto found = cache.looks.find(tc_xml);
    if (found != cache.looks.end()) return found->second;
    cache.bytes += tc_xml.size();
    return cache.looks.emplace(tc_xml, cell_look_of(tc_xml, docx_structure::cached_style_looks(styles_xml)))
        .first->second;
}

}  // namespace kestova::writer::tables
