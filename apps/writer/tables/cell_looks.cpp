/*
 * Turns the WordprocessingML kept for a table into what a painter needs. A cell's w:tc becomes
 * text, styled byte ranges and four sides; a table's w:tblPr, joined with its table style, becomes
 * a TableLook that is asked cell by cell. The pugixml nodes are read through small helpers that
 * give a default for a missing element, so absent markup needs no special path. For painting,
 * start_cell_looks comes first and cached_cell_look then serves the cells from a per-thread cache.
 * When a cell's text has been edited since it was read, runs_over fits the old ranges to the new
 * text.
 */
#include "cell_looks.hpp"

#include <pugixml.hpp>

#include <algorithm>
#include <cstdlib>
#include <string_view>
#include <unordered_map>

#include "kstv_platform/utf8.hpp"
#include "kstv_ui.h"

namespace kestova::writer::tables {

namespace {

// Bounds the recursion of read_runs, so deeply nested wrappers cannot exhaust the stack; content
// nested deeper is left out of the text.
constexpr int32_t kMaxDepth = 64;

bool named(pugi::xml_node n, std::string_view name) { return name == n.name(); }

// Wrappers whose runs are the paragraph's own text.
bool read_through(pugi::xml_node n) {
    // Wrappers not named here, such as w:del and w:moveFrom, are skipped with all they hold, so
    // deleted or moved-away text does not reach the cell's text.
    for (const char* name : {"w:hyperlink", "w:ins", "w:moveTo", "w:smartTag", "w:customXml", "w:fldSimple", "w:dir",
                             "w:bdo", "w:sdt", "w:sdtContent"})
        if (named(n, name)) return true;
    return false;
}

// Appends the text of the runs under `node` to look.text and records their looks as byte ranges of
// that whole text. Since it only appends, calls for successive paragraphs leave look.runs in order
// and without overlaps, which runs_over relies on.
void read_runs(pugi::xml_node node, CellLook& look, const docx_structure::StyleLooks& styles, int32_t depth) {
    if (depth > kMaxDepth) return;
    for (pugi::xml_node n = node.first_child(); n; n = n.next_sibling()) {
        if (read_through(n)) {
            // A w:sdt keeps its content one level down, beside its properties; going straight to
            // w:sdtContent leaves the properties unread. Without that child the node is null and
            // the loop in the call ends at once.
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
        // A run that added no text, such as one holding only a drawing, would make an empty range.
        if (look.text.size() == start) continue;
        const pugi::xml_node rpr = n.child("w:rPr");
        const docx_structure::StyleLook own = docx_structure::run_look_of(rpr);
        const docx_structure::StyleLook style = styles.character(rpr.child("w:rStyle").attribute("w:val").value());
        // A negative value means "not said", so the run's own 0 still beats the style's 1: own 0
        // with style 1 is off, own -1 with style 1 is on.
        const auto on = [](int32_t a, int32_t b) { return (a >= 0 ? a : b) == 1; };
        CellRun run{start, look.text.size(), 0, own.color != 0 ? own.color : style.color};
        if (on(own.bold, style.bold)) run.style |= KSTV_TEXT_BOLD;
        if (on(own.italic, style.italic)) run.style |= KSTV_TEXT_ITALIC;
        if (on(own.underline, style.underline)) run.style |= KSTV_TEXT_UNDERLINE;
        // Plain runs are not stored, so the ranges may have gaps; bytes in a gap take the cell's
        // ordinary look.
        if (run.style != 0 || run.color != 0) look.runs.push_back(run);
    }
}

// A missing side, one without w:val, and "none" or "nil" all come back not drawn. Any other value
// is drawn as a single line, except "double".
CellSide side_of(pugi::xml_node side) {
    CellSide out;
    const std::string_view value = side.attribute("w:val").value();
    if (!side || value.empty() || value == "none" || value == "nil") return out;
    out.drawn = true;
    out.twice = value == "double";
    // Opaque black stands when w:color gives no hex colour, as with "auto".
    out.color = 0xff000000u;
    if (uint32_t rgb = 0; docx_structure::rgb_of_hex(side.attribute("w:color").value(), rgb)) out.color |= rgb;
    // Eighths of a point, from a quarter point to six points.
    out.points = std::clamp(static_cast<float>(side.attribute("w:sz").as_int(4)) / 8.0f, 0.25f, 6.0f);
    return out;
}

// The first drawn side of a w:tblBorders, inside lines first; `given` is set when the element
// says anything.
CellSide table_borders_line(pugi::xml_node borders, bool* given) {
    *given = static_cast<bool>(borders);
    // Both the left/right and the start/end names are looked up, since a file may use either pair.
    for (const char* name : {"w:insideH", "w:insideV", "w:top", "w:left", "w:start", "w:bottom", "w:right", "w:end"}) {
        const CellSide side = side_of(borders.child(name));
        if (side.drawn) return side;
    }
    return {};
}

// A w:shd's fill as ARGB; 0 for none, "auto" or a value that is not six hex digits.
uint32_t shading_fill(pugi::xml_node shd) {
    uint32_t rgb = 0;
    return docx_structure::rgb_of_hex(shd.attribute("w:fill").value(), rgb) ? 0xff000000u | rgb : 0;
}

// Reads one switch of a w:tblLook: the attribute of that name when present, else its bit in the
// hexadecimal w:val. With w:val "04A0" the bits 0x20 and 0x80 are set, so first row and first
// column are on. With no w:tblLook every flag is false, including w:noHBand, which leaves the
// bands on.
bool look_flag(pugi::xml_node look, const char* name, uint32_t bit) {
    const std::string_view value = look.attribute(name).value();
    if (!value.empty()) return value == "1" || value == "true" || value == "on";
    return (std::strtoul(look.attribute("w:val").value(), nullptr, 16) & bit) != 0;
}

}  // namespace

// Starts from the row's fill and the whole table's colour, then lays the parts that are on over
// them. A part's 0 means it has nothing to say and leaves the value below it in place.
TableLook::CellStyleLook TableLook::cell(int32_t r, int32_t c, int32_t rows, int32_t cols) const {
    CellStyleLook out{row_fill(r), whole_color, false};
    // The header row returns early, so its corner cells do not pick up column looks.
    if (r == 0 && first_row.on) {
        out.bold = first_row.bold;
        if (first_row.color != 0) out.color = first_row.color;
        return out;
    }
    // A single row is not treated as the last one, nor a single column as the last column.
    const TablePart* row = rows > 1 && r == rows - 1 && last_row.on ? &last_row : nullptr;
    const TablePart* col = c == 0 && first_col.on ? &first_col : cols > 1 && c == cols - 1 && last_col.on ? &last_col : nullptr;
    // The column goes first so that the row overwrites it where both give a fill or colour; bold
    // adds up instead, from either part.
    for (const TablePart* part : {col, row}) {
        if (part == nullptr) continue;
        if (part->fill != 0) out.fill = part->fill;
        if (part->color != 0) out.color = part->color;
        out.bold = out.bold || part->bold;
    }
    return out;
}

uint32_t TableLook::row_fill(int32_t r) const {
    if (r == 0 && first_row.on) return first_row.fill != 0 ? first_row.fill : whole_fill;
    // Bands are counted from below the header. With a header and band_rows 2, rows 1 and 2 fall in
    // band 0, rows 3 and 4 in band 1, and row 5 in band 0 again.
    const int32_t band = ((r - (first_row.on ? 1 : 0)) / std::max(band_rows, 1)) % 2;
    // A negative row can leave a remainder of -1, which must not be used as an index.
    const uint32_t fill = r >= 0 ? band_fills[band] : 0;
    return fill != 0 ? fill : whole_fill;
}

// Reads the table's own properties first, then walks its style and the basedOn chain, filling only
// what is still open. The *_given flags record that something was said, which a value of 0 could
// not tell from silence.
TableLook table_look_of(const std::string& tbl_pr_xml, const std::string& styles_xml) {
    TableLook out;
    pugi::xml_document props;
    if (tbl_pr_xml.empty() || !props.load_buffer(tbl_pr_xml.data(), tbl_pr_xml.size(), pugi::parse_default, pugi::encoding_utf8))
        return out;
    const pugi::xml_node tbl_pr = props.child("w:tblPr");
    bool lines_given = false;
    out.line = table_borders_line(tbl_pr.child("w:tblBorders"), &lines_given);
    const pugi::xml_node look = tbl_pr.child("w:tblLook");
    const bool bands = !look_flag(look, "w:noHBand", 0x200u);
    out.first_row.on = look_flag(look, "w:firstRow", 0x20u);
    out.last_row.on = look_flag(look, "w:lastRow", 0x40u);
    out.first_col.on = look_flag(look, "w:firstColumn", 0x80u);
    out.last_col.on = look_flag(look, "w:lastColumn", 0x100u);
    const auto band_size = [](pugi::xml_node props, int32_t& rows) {
        const pugi::xml_attribute size = props.child("w:tblStyleRowBandSize").attribute("w:val");
        if (!size) return false;
        // At least 1, because row_fill divides by it.
        rows = std::clamp(size.as_int(1), 1, 64);
        return true;
    };
    bool size_given = band_size(tbl_pr, out.band_rows);
    std::string id = tbl_pr.child("w:tblStyle").attribute("w:val").value();
    // Without a style to look up, the table's own lines and band size are still returned; the
    // parts may be on but carry no look.
    if (id.empty() || styles_xml.empty()) return out;
    // The styles part parsed once per thread while it stays the same text (compared whole: a hash
    // alone could hand one document another's styles).
    thread_local std::string key;
    thread_local pugi::xml_document styles;
    // The key is stored even when the parse fails, so broken styles text is not parsed again on
    // each call; the emptied document then yields no style.
    if (key != styles_xml) {
        styles.reset();
        if (!styles.load_buffer(styles_xml.data(), styles_xml.size(), pugi::parse_default, pugi::encoding_utf8)) styles.reset();
        key = styles_xml;
    }
    // What a style nearer the table gives wins over what the styles it is based on give.
    bool whole_given = false, color_given = false;
    // What the look turns off starts as given, both here and in the conditionals below: its fills
    // stay 0, and the walk does not go on searching for it.
    bool band_given[2] = {!bands, !bands};
    struct Conditional {
        const char* type;
        TablePart* part;
        bool given;
    } conditionals[] = {{"firstRow", &out.first_row, !out.first_row.on},
                        {"lastRow", &out.last_row, !out.last_row.on},
                        {"firstCol", &out.first_col, !out.first_col.on},
                        {"lastCol", &out.last_col, !out.last_col.on}};
    // A chain of basedOn links may loop; it is followed a bounded number of steps.
    for (int step = 0; step < 32 && !id.empty(); ++step) {
        pugi::xml_node style;
        // The type is checked along with the id, so a paragraph or character style of the same id
        // is not taken for a table style.
        for (pugi::xml_node s = styles.child("w:styles").child("w:style"); s && !style; s = s.next_sibling("w:style"))
            if (id == s.attribute("w:styleId").value() && std::string_view(s.attribute("w:type").value()) == "table")
                style = s;
        if (!style) break;
        if (!lines_given) out.line = table_borders_line(style.child("w:tblPr").child("w:tblBorders"), &lines_given);
        if (!size_given) size_given = band_size(style.child("w:tblPr"), out.band_rows);
        // The presence of w:shd decides, not its colour: an "auto" fill in a nearer style gives 0
        // and still hides a base style's shading.
        if (const pugi::xml_node shd = style.child("w:tcPr").child("w:shd"); shd && !whole_given) {
            whole_given = true;
            out.whole_fill = shading_fill(shd);
        }
        if (!color_given) {
            const docx_structure::StyleLook run = docx_structure::run_look_of(style.child("w:rPr"));
            color_given = run.color != 0;
            out.whole_color = run.color;
        }
        for (pugi::xml_node part = style.child("w:tblStylePr"); part; part = part.next_sibling("w:tblStylePr")) {
            const std::string_view type = part.attribute("w:type").value();
            const pugi::xml_node shd = part.child("w:tcPr").child("w:shd");
            if (const auto found = std::find_if(std::begin(conditionals), std::end(conditionals),
                                                [&](const Conditional& k) { return type == k.type; });
                found != std::end(conditionals)) {
                // The nearest style that has the part supplies its bold, colour and fill together;
                // the same part further down the chain is ignored.
                if (found->given) continue;
                found->given = true;
                const docx_structure::StyleLook run = docx_structure::run_look_of(part.child("w:rPr"));
                found->part->bold = run.bold == 1;
                found->part->color = run.color;
                found->part->fill = shading_fill(shd);
            } else if ((type == "band1Horz" || type == "band2Horz") && shd) {
                const size_t k = type == "band1Horz" ? 0 : 1;
                if (band_given[k]) continue;
                band_given[k] = true;
                out.band_fills[k] = shading_fill(shd);
            }
        }
        const bool parts_given = std::all_of(std::begin(conditionals), std::end(conditionals),
                                             [](const Conditional& k) { return k.given; });
        // Nothing is left for the base styles to add.
        if (lines_given && whole_given && color_given && size_given && band_given[0] && band_given[1] &&
            parts_given)
            break;
        id = style.child("w:basedOn").attribute("w:val").value();
    }
    return out;
}

// Cuts each run into up to three pieces: the part in the shared head, the changed middle if it
// covers `source`, and the part in the shared tail, shifted by the change in length. For "abcd"
// edited to "abXYd" the head is 2 and the tail 1, so the new bytes are 2 to 4 and a run over "d"
// moves from 3..4 to 4..5.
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
        // Runs do not overlap, so at most one covers `source`; if none does, the new bytes stay
        // plain.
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

// Reads the cell's direct w:p children into one text and then its four sides. Paragraphs of a
// nested table are not direct children and are left out.
CellLook cell_look_of(const std::string& tc_xml, const docx_structure::StyleLooks& styles) {
    CellLook look;
    pugi::xml_document doc;
    if (tc_xml.empty() || !doc.load_buffer(tc_xml.data(), tc_xml.size(), pugi::parse_default, pugi::encoding_utf8))
        return look;
    const pugi::xml_node tc = doc.child("w:tc");
    bool first = true;
    for (pugi::xml_node p = tc.child("w:p"); p; p = p.next_sibling("w:p")) {
        // Decided by `first`, not by empty text, so an empty first paragraph keeps its line: ""
        // and "a" give "\na".
        if (!first) look.text += '\n';
        first = false;
        read_runs(p, look, styles, 0);
    }
    const pugi::xml_node borders = tc.child("w:tcPr").child("w:tcBorders");
    // In the order of CellLook::sides; the second name is tried only when the first is absent.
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
    // Compared with the size of the XML keys alone; the looks themselves are not counted.
    static constexpr size_t kMaxBytes = 64u << 20;
    // References to the elements survive a rehash, so a look handed out stays valid while more
    // cells are added.
    std::unordered_map<std::string, CellLook> looks;
    size_t bytes = 0;
    std::string styles;
};
LookCache& look_cache() {
    thread_local LookCache cache;
    return cache;
}

}  // namespace

// The only place that empties the cache. The bounds are tested here and not while adding, since
// clearing in the middle of a paint would leave the references already handed out dangling.
void start_cell_looks(const std::string& styles_xml) {
    LookCache& cache = look_cache();
    if (styles_xml != cache.styles || cache.bytes > LookCache::kMaxBytes || cache.looks.size() > 65536) {
        cache.looks.clear();
        cache.bytes = 0;
        cache.styles = styles_xml;
    }
}

// The key is the cell's XML alone, so `styles_xml` must be the text given to the last
// start_cell_looks on this thread; otherwise a look made with other character styles may be
// returned.
const CellLook& cached_cell_look(const std::string& tc_xml, const std::string& styles_xml) {
    LookCache& cache = look_cache();
    const auto found = cache.looks.find(tc_xml);
    if (found != cache.looks.end()) return found->second;
    cache.bytes += tc_xml.size();
    return cache.looks.emplace(tc_xml, cell_look_of(tc_xml, docx_structure::cached_style_looks(styles_xml)))
        .first->second;
}

}  // namespace kestova::writer::tables
