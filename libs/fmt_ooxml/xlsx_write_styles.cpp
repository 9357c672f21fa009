/*
 * Turns cell styles into numbered fonts, fills, borders and cell formats, then prints those lists
 * as the styles part. intern_cell_style answers a repeat of the previous cell from a one-entry
 * cache; otherwise intern_new_cell_style normalises the fields, interns font, fill and border, and
 * interns the combination of their ids. Normalising comes first so that styles with the same look
 * meet in one entry. An id follows from an entry's place in its list, so build_xlsx_styles_xml
 * writes the lists in stored order and must run after the last interning.
 */
#include "xlsx_write_styles.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "part_writer.hpp"
#include "xlsx_number_formats.hpp"
#include "xlsx_write_text.hpp"

namespace kestova::ooxml {

namespace {

constexpr std::string_view kMainNamespace = "http://schemas.openxmlformats.org/spreadsheetml/2006/main";

// The shifted seed makes the result depend on the order of the values, so a border with left 1 and
// right 0 hashes differently from one with left 0 and right 1, barring chance collisions.
std::size_t mix(std::size_t seed, uint64_t value) {
    return seed ^ (std::hash<uint64_t>{}(value) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2));
}

// Any non-zero value becomes 1, so that a bold of 1 and a bold of -1 do not make two fonts.
int32_t flag(int32_t value) { return value != 0 ? 1 : 0; }

}  // namespace

int32_t theme_slot(int32_t theme) { return theme >= 1 && theme <= 12 ? theme : 0; }
// NaN fails the range comparisons and becomes 0. It must not get into an entry: NaN is unequal to
// itself, so the entry would not be found again and each such cell would add another.
double tint_of(double tint) { return tint >= -1 && tint <= 1 && tint != 0 ? tint : 0; }

namespace {

// The id is taken from the list's size before the push, so it is the new entry's position plus
// `offset`. List and map have to change together, or later ids would point at the wrong entry. The
// offset leaves room for entries that are written but not held in the list, as with fills.
template <class Entry, class Map>
int32_t find_or_add(std::vector<Entry>& list, Map& ids, const Entry& entry, int32_t offset = 0) {
    const auto [it, added] = ids.try_emplace(entry, static_cast<int32_t>(list.size()) + offset);
    if (added) list.push_back(entry);
    return it->second;
}

}  // namespace

std::size_t FontEntryHash::operator()(const FontEntry& f) const noexcept {
    std::size_t h = std::hash<std::string>{}(f.name);
    h = mix(h, std::hash<double>{}(f.size));
    // Underline runs up to 4 and shares bits with strike: underline 2 and strike 1 both give 8.
    // That costs at most a hash collision, because the map compares whole entries before it
    // accepts a match.
    h = mix(h, static_cast<uint64_t>(f.bold | f.italic << 1 | f.underline << 2 | f.strike << 3));
    h = mix(h, f.color);
    h = mix(h, static_cast<uint32_t>(f.color_theme));
    h = mix(h, std::hash<double>{}(f.color_tint));
    return mix(h, static_cast<uint32_t>(f.script));
}

std::size_t FillEntryHash::operator()(const FillEntry& f) const noexcept {
    std::size_t h = mix(0, static_cast<uint32_t>(f.pattern));
    h = mix(h, f.color);
    h = mix(h, f.background);
    // Both slots have been through theme_slot and lie in 0 to 12, so they pack into one 64-bit
    // value without overlapping.
    h = mix(h, static_cast<uint32_t>(f.color_theme) | static_cast<uint64_t>(f.background_theme) << 32);
    h = mix(h, std::hash<double>{}(f.color_tint));
    return mix(h, std::hash<double>{}(f.background_tint));
}

std::size_t BorderEntryHash::operator()(const BorderEntry& b) const noexcept {
    std::size_t h = mix(0, static_cast<uint32_t>(b.left));
    h = mix(h, static_cast<uint32_t>(b.right));
    h = mix(h, static_cast<uint32_t>(b.top));
    h = mix(h, static_cast<uint32_t>(b.bottom));
    for (const uint32_t c : {b.left_color, b.right_color, b.top_color, b.bottom_color}) h = mix(h, c);
    for (const int32_t t : {b.left_theme, b.right_theme, b.top_theme, b.bottom_theme}) h = mix(h, static_cast<uint32_t>(t));
    for (const double t : {b.left_tint, b.right_tint, b.top_tint, b.bottom_tint}) h = mix(h, std::hash<double>{}(t));
    return h;
}

std::size_t CellFormatEntryHash::operator()(const CellFormatEntry& f) const noexcept {
    std::size_t h = 0;
    for (const int32_t v : {f.num_fmt, f.font, f.fill, f.border, f.h_align, f.v_align, f.wrap, f.indent, f.rotation})
        h = mix(h, static_cast<uint32_t>(v));
    return h;
}

// Puts the default entries at position 0 and into the maps as well, so that an undecorated cell
// finds id 0 instead of adding a second copy. Fills need no such entry: a format's fill 0 is the
// reserved empty fill.
StyleRegistry::StyleRegistry() {
    fonts_.emplace_back();
    borders_.emplace_back();
    formats_.emplace_back();
    font_ids_.emplace(fonts_[0], 0);
    border_ids_.emplace(borders_[0], 0);
    format_ids_.emplace(formats_[0], 0);
}

int32_t StyleRegistry::intern_font(const kstv_xlsx_style& s) {
    const bool no_name = s.font_name == nullptr || s.font_name[0] == '\0';
    // A style without font attributes must get 0 here and not through the map. Once
    // set_default_font has replaced font 0, an all-default entry would no longer be found and
    // would be added as a separate Calibri 11 font. The size test is written as !(size > 0) so
    // that NaN counts as unset.
    if (no_name && !(s.font_size > 0) && s.bold == 0 && s.italic == 0 && s.underline == 0 && s.strike == 0 &&
        s.font_color == 0 && s.script == 0 && theme_slot(s.font_theme) == 0)
        return 0;
    FontEntry entry;
    if (!no_name) entry.name = s.font_name;
    entry.size = s.font_size > 0 && std::isfinite(s.font_size) ? s.font_size : 0;  // NaN counts as 0 too
    entry.bold = flag(s.bold);
    entry.italic = flag(s.italic);
    // An unknown kind falls back to the single underline, so 9 or -3 becomes 1. This keeps the
    // value within the table that append_font indexes.
    entry.underline = s.underline >= 0 && s.underline <= 4 ? s.underline : 1;
    entry.strike = flag(s.strike);
    entry.color = s.font_color;
    entry.script = s.script;
    entry.color_theme = theme_slot(s.font_theme);
    // A tint is written just with a theme colour, so without one it is dropped; kept, it would
    // split fonts that print the same.
    entry.color_tint = entry.color_theme != 0 ? tint_of(s.font_tint) : 0;
    return find_or_add(fonts_, font_ids_, entry);
}

namespace {

// Null and "" count as the same name. It also compares number-format codes in intern_cell_style.
// The pointer test spares the strcmp when neighbouring cells share one string.
bool same_font_name(const char* a, const char* b) {
    const bool a_empty = a == nullptr || a[0] == '\0', b_empty = b == nullptr || b[0] == '\0';
    if (a_empty || b_empty) return a_empty == b_empty;
    return a == b || std::strcmp(a, b) == 0;
}

// Field by field: the records may carry uninitialised padding.
bool same_style(const kstv_xlsx_style& a, const kstv_xlsx_style& b) {
    // A field that interning reads has to be compared here too, or a cell differing just in that
    // field would get its neighbour's format. A NaN size or tint compares unequal to itself, which
    // merely sends the cell through the full lookup to the same id.
    return a.font_size == b.font_size && a.bold == b.bold && a.italic == b.italic && a.font_color == b.font_color &&
           a.fill_color == b.fill_color && a.h_align == b.h_align && a.border_all == b.border_all &&
           a.underline == b.underline && a.strike == b.strike && a.v_align == b.v_align && a.wrap == b.wrap &&
           a.indent == b.indent && a.border_left == b.border_left && a.border_right == b.border_right &&
           a.border_top == b.border_top && a.border_bottom == b.border_bottom && a.script == b.script &&
           a.rotation == b.rotation && a.border_left_color == b.border_left_color &&
           a.border_right_color == b.border_right_color && a.border_top_color == b.border_top_color &&
           a.border_bottom_color == b.border_bottom_color && same_font_name(a.font_name, b.font_name) &&
           a.fill_pattern == b.fill_pattern && a.pattern_color == b.pattern_color &&
           a.pattern_background == b.pattern_background && a.font_theme == b.font_theme &&
           a.font_tint == b.font_tint && a.fill_theme == b.fill_theme && a.fill_tint == b.fill_tint &&
           a.background_theme == b.background_theme && a.background_tint == b.background_tint &&
           a.h_align_file == b.h_align_file && a.v_align_file == b.v_align_file && a.shrink == b.shrink &&
           a.stacked == b.stacked && a.border_left_theme == b.border_left_theme &&
           a.border_right_theme == b.border_right_theme && a.border_top_theme == b.border_top_theme &&
           a.border_bottom_theme == b.border_bottom_theme && a.border_left_tint == b.border_left_tint &&
           a.border_right_tint == b.border_right_tint && a.border_top_tint == b.border_top_tint &&
           a.border_bottom_tint == b.border_bottom_tint;
}

}  // namespace

void StyleRegistry::set_default_font(const char* name, double size) {
    FontEntry entry;
    // Calibri and size 11 are stored as the empty name and 0, so that asking for the usual default
    // leaves font 0 equal to FontEntry{} and has_styles does not report a change.
    if (name != nullptr && name[0] != '\0' && std::strcmp(name, "Calibri") != 0) entry.name = name;
    entry.size = size > 0 && std::isfinite(size) && size != 11 ? size : 0;
    // The old key goes before the entry is overwritten, as the lookup needs its old value. Left in
    // the map, it would still lead to id 0, which now prints another font.
    font_ids_.erase(fonts_[0]);
    fonts_[0] = entry;
    // Assigning also redirects a font that was interned earlier under another id. Its list entry
    // stays in place, so cell formats that already use the old id remain valid.
    font_ids_[fonts_[0]] = 0;
}

int32_t StyleRegistry::intern_cell_style(int32_t num_fmt, const kstv_xlsx_style& s, const char* code) {
    // With "" turned into null, format_id has to test for null alone.
    if (code != nullptr && code[0] == '\0') code = nullptr;
    if (has_last_ && num_fmt == last_num_fmt_ && same_font_name(code, last_code_) && same_style(s, last_style_))
        return last_id_;
    // The key fields below change after interning has returned. If it throws, for example when out
    // of memory, the previous key stays paired with its own id.
    last_id_ = intern_new_cell_style(num_fmt, s, code);
    last_num_fmt_ = num_fmt;
    // The code is kept as a pointer, not copied, so its text must stay readable and unchanged
    // until the next call has compared it. The same holds for the font name inside last_style_.
    last_code_ = code;
    last_style_ = s;
    has_last_ = true;
    return last_id_;
}

int32_t StyleRegistry::format_id(int32_t num_fmt, const char* code) {
    if (code == nullptr) return number_format_id(num_fmt);
    // A result of 0 or more is used as the id directly, so the code gets no numFmt element of its
    // own.
    const int32_t builtin = builtin_format_id(code);
    if (builtin >= 0) return builtin;
    // The first new code gets 166, the next distinct one 167, and a repeated code gets its earlier
    // id back. The size is read before the entry is appended, which keeps the ids free of gaps.
    const auto [it, added] =
        custom_format_ids_.try_emplace(code, kFirstCustomFormatId + static_cast<int32_t>(custom_formats_.size()));
    if (added) custom_formats_.emplace_back(it->second, code);
    return it->second;
}

int32_t StyleRegistry::intern_new_cell_style(int32_t num_fmt, const kstv_xlsx_style& s, const char* code) {
    CellFormatEntry format;
    format.num_fmt = format_id(num_fmt, code);
    format.font = intern_font(s);
    FillEntry fill;
    // A non-zero solid colour wins over a pattern. Pattern 1 without a colour matches neither
    // branch and leaves the cell unfilled, as does a fill theme on its own.
    if (s.fill_color != 0) {
        fill.pattern = 1;
        fill.color = s.fill_color;
    } else if (s.fill_pattern >= 2 && s.fill_pattern <= 18) {
        fill.pattern = s.fill_pattern;
        fill.color = s.pattern_color;
        fill.background = s.pattern_background;
    }
    if (fill.pattern != 0) {
        fill.color_theme = theme_slot(s.fill_theme);
        fill.color_tint = fill.color_theme != 0 ? tint_of(s.fill_tint) : 0;
        // The background theme is read for patterns alone, since append_fill writes a fixed
        // background for solid fills and a differing value would split equal ones.
        if (fill.pattern >= 2) {
            fill.background_theme = theme_slot(s.background_theme);
            fill.background_tint = fill.background_theme != 0 ? tint_of(s.background_tint) : 0;
        }
        // The offset skips the two reserved fills that build_xlsx_styles_xml writes first, so the
        // first fill held here has id 2.
        format.fill = find_or_add(fills_, fill_ids_, fill, 2);
    }
    BorderEntry border;
    border.left = s.border_left;
    border.right = s.border_right;
    border.top = s.border_top;
    border.bottom = s.border_bottom;
    // border_all counts just when no side has a style of its own: with border_left 2 and
    // border_all 1 the cell gets a medium left side and nothing else. The test has to run before
    // the colours are filled in, while the entry holds side styles alone.
    if (border == BorderEntry{} && s.border_all != 0) border.left = border.right = border.top = border.bottom = 1;
    // A colour is kept only on a side that is drawn.
    const auto side = [](int32_t code, uint32_t color, int32_t theme, double tint, uint32_t& out_color,
                         int32_t& out_theme, double& out_tint) {
        // Leaving the outputs at zero lets cells that differ in the colour of an undrawn side
        // share one border.
        if (code == 0) return;
        out_color = color;
        out_theme = theme_slot(theme);
        out_tint = out_theme != 0 ? tint_of(tint) : 0;
    };
    side(border.left, s.border_left_color, s.border_left_theme, s.border_left_tint, border.left_color, border.left_theme,
         border.left_tint);
    side(border.right, s.border_right_color, s.border_right_theme, s.border_right_tint, border.right_color,
         border.right_theme, border.right_tint);
    side(border.top, s.border_top_color, s.border_top_theme, s.border_top_tint, border.top_color, border.top_theme,
         border.top_tint);
    side(border.bottom, s.border_bottom_color, s.border_bottom_theme, s.border_bottom_tint, border.bottom_color,
         border.bottom_theme, border.bottom_tint);
    format.border = find_or_add(borders_, border_ids_, border);
    // The file's own alignments stand where the coarse ones agree with them.
    format.h_align = s.h_align;
    // Code 5 (fill) goes with left, 6 (centerContinuous) and 7 (distributed) with center. So file
    // code 6 with h_align 2 is written as centerContinuous, but with h_align 3 the coarse value
    // stands and the cell is right-aligned.
    if (s.h_align_file >= 5 && s.h_align_file <= 7 && s.h_align == (s.h_align_file == 5 ? 1 : 2))
        format.h_align = s.h_align_file;
    format.v_align = s.v_align;
    // Justify (4) and distributed (5) are kept just while the coarse alignment is still center
    // (2).
    if ((s.v_align_file == 4 || s.v_align_file == 5) && s.v_align == 2) format.v_align = s.v_align_file;
    // Shrink to fit takes precedence when both are set, as the entry has one field for the two.
    format.wrap = s.shrink != 0 ? 2 : flag(s.wrap);
    format.indent = std::max(s.indent, 0);
    // 255 lies outside the clamped range of -90 to 90, so it cannot be confused with an angle.
    format.rotation = s.stacked != 0 ? 255 : std::clamp(s.rotation, -90, 90);
    return find_or_add(formats_, format_ids_, format);
}

int32_t number_format_id(int32_t kind) {
    switch (kind) {
        case 1: return 2;
        // 164 here and 165 below must match the two numFmt elements that build_xlsx_styles_xml
        // declares.
        case 2: return 164;
        case 3: return 10;
        case 4: return 165;
        case 5: return 14;
        case 6: return 16;
        default: return 0;
    }
}

const char* border_style_name(int32_t code) {
    switch (code) {
        case 0: return "";
        case 2: return "medium";
        case 3: return "thick";
        case 4: return "double";
        case 5: return "dashed";
        case 6: return "dotted";
        default: return "thin";
    }
}

namespace {

// A colour element: the theme colour with its tint when one is named, else the RGB colour.
void append_color(std::string& x, const char* element, uint32_t rgb, int32_t theme, double tint) {
    x += '<';
    x += element;
    if (theme != 0) {
        x += " theme=\"";
        // The stored slot is the index plus one, so that 0 can mean no theme; slot 1 is written as
        // theme="0".
        append_int(x, theme - 1);
        x += '"';
        if (tint != 0) {
            x += " tint=\"";
            append_number_text(x, tint);
            x += '"';
        }
    } else {
        x += " rgb=\"FF" + rgb_hex(rgb) + "\"";
    }
    x += "/>";
}

// Indexed by pattern code, so the order must not change. The 19 names match the 0 to 18 check in
// append_fill and the upper limit of 18 in intern_new_cell_style.
constexpr const char* kPatternNames[] = {"none",           "solid",         "mediumGray",     "darkGray",
                                         "lightGray",      "darkHorizontal", "darkVertical",  "darkDown",
                                         "darkUp",         "darkGrid",      "darkTrellis",    "lightHorizontal",
                                         "lightVertical",  "lightDown",     "lightUp",        "lightGrid",
                                         "lightTrellis",   "gray125",       "gray0625"};

void append_fill(std::string& x, const FillEntry& f) {
    x += "<fill><patternFill patternType=\"";
    x += kPatternNames[f.pattern >= 0 && f.pattern <= 18 ? f.pattern : 0];
    x += "\">";
    if (f.pattern == 1) {
        append_color(x, "fgColor", f.color, f.color_theme, f.color_tint);
        x += "<bgColor indexed=\"64\"/>";
    } else {
        // A zero colour without a theme is left out, which makes the pattern's colour automatic.
        if (f.color != 0 || f.color_theme != 0) append_color(x, "fgColor", f.color, f.color_theme, f.color_tint);
        if (f.background != 0 || f.background_theme != 0)
            append_color(x, "bgColor", f.background, f.background_theme, f.background_tint);
    }
    x += "</patternFill></fill>";
}

void append_font(std::string& x, const FontEntry& f) {
    x += "<font>";
    if (f.bold) x += "<b/>";
    if (f.italic) x += "<i/>";
    static const char* const kUnderline[] = {"", "<u/>", "<u val=\"double\"/>", "<u val=\"singleAccounting\"/>",
                                             "<u val=\"doubleAccounting\"/>"};
    if (f.underline > 0 && f.underline <= 4) x += kUnderline[f.underline];
    if (f.strike) x += "<strike/>";
    if (f.script == 1) x += "<vertAlign val=\"superscript\"/>";
    if (f.script == 2) x += "<vertAlign val=\"subscript\"/>";
    if (f.color != 0 || f.color_theme != 0) append_color(x, "color", f.color, f.color_theme, f.color_tint);
    x += "<sz val=\"";
    // Size 0 and an empty name print as 11 and Calibri, the counterpart of how set_default_font
    // stores them.
    if (f.size > 0)
        append_number_text(x, f.size);
    else
        x += "11";
    x += "\"/><name val=\"";
    if (f.name.empty())
        x += "Calibri";
    else
        append_xml_escaped(x, f.name);
    x += "\"/></font>";
}

void append_side(std::string& x, const char* side, int32_t code, uint32_t color, int32_t theme, double tint) {
    x += '<';
    x += side;
    if (code == 0) {
        x += "/>";
        return;
    }
    x += " style=\"";
    x += border_style_name(code);
    x += "\">";
    if (color != 0 || theme != 0) append_color(x, "color", color, theme, tint);
    else x += "<color auto=\"1\"/>";
    x += "</";
    x += side;
    x += '>';
}

void append_attribute(std::string& x, const char* name, int64_t value) {
    x += ' ';
    x += name;
    x += "=\"";
    append_int(x, value);
    x += '"';
}

void append_cell_format(std::string& x, const CellFormatEntry& f) {
    const int32_t format_id = f.num_fmt;
    x += "<xf";
    append_attribute(x, "numFmtId", format_id);
    append_attribute(x, "fontId", f.font);
    append_attribute(x, "fillId", f.fill);
    append_attribute(x, "borderId", f.border);
    x += " xfId=\"0\"";
    // Id 0 gets no apply flag, because it is what the base format named by xfId 0 already uses.
    if (format_id != 0) x += " applyNumberFormat=\"1\"";
    if (f.font != 0) x += " applyFont=\"1\"";
    if (f.fill != 0) x += " applyFill=\"1\"";
    if (f.border != 0) x += " applyBorder=\"1\"";
    static constexpr const char* kHorizontal[] = {nullptr, "left", "center", "right", "justify", "fill",
                                                  "centerContinuous", "distributed"};
    static constexpr const char* kVertical[] = {nullptr, "top", "center", "bottom", "justify", "distributed"};
    // Codes outside the tables are dropped here, which also guards the array lookups below.
    const bool horizontal = f.h_align >= 1 && f.h_align <= 7, vertical = f.v_align >= 1 && f.v_align <= 5;
    if (!horizontal && !vertical && f.wrap == 0 && f.indent == 0 && f.rotation == 0) {
        x += "/>";
        return;
    }
    x += " applyAlignment=\"1\"><alignment";
    if (horizontal) x += std::string(" horizontal=\"") + kHorizontal[f.h_align] + "\"";
    if (vertical) x += std::string(" vertical=\"") + kVertical[f.v_align] + "\"";
    if (f.wrap == 1) x += " wrapText=\"1\"";
    if (f.wrap == 2) x += " shrinkToFit=\"1\"";
    if (f.indent > 0) append_attribute(x, "indent", f.indent);
    // The file format counts downward angles from 91 to 180: -45 is written as 90 + 45 = 135 and
    // -90 as 180, while 45 stays 45 and 255 passes through for stacked letters.
    if (f.rotation != 0)
        append_attribute(x, "textRotation", f.rotation == 255 ? 255 : f.rotation < 0 ? 90 - f.rotation : f.rotation);
    x += "/></xf>";
}

}  // namespace

std::string build_xlsx_styles_xml(const StyleRegistry& registry, const std::string& differential_formats) {
    std::string x(kXmlDeclaration);
    x += "<styleSheet xmlns=\"";
    x += kMainNamespace;
    x += "\"><numFmts";
    // The 2 stands for formats 164 and 165, which are declared whether or not a cell uses them.
    append_attribute(x, "count", 2 + static_cast<int64_t>(registry.custom_formats().size()));
    x += "><numFmt numFmtId=\"164\" formatCode=\"&quot;$&quot;#,##0.00\"/>"
         "<numFmt numFmtId=\"165\" formatCode=\"#,##0.00\"/>";
    for (const auto& [id, code] : registry.custom_formats()) {
        x += "<numFmt";
        append_attribute(x, "numFmtId", id);
        x += " formatCode=\"";
        append_xml_escaped(x, code);
        x += "\"/>";
    }
    x += "</numFmts>";
    x += "<fonts";
    append_attribute(x, "count", static_cast<int64_t>(registry.fonts().size()));
    x += '>';
    for (const FontEntry& f : registry.fonts()) append_font(x, f);
    x += "</fonts><fills";
    // The two reserved fills are written below but not held in the registry, so they are added to
    // the count. Their place ahead of the list is what makes the fill ids start at 2.
    append_attribute(x, "count", static_cast<int64_t>(registry.fills().size()) + 2);
    x += "><fill><patternFill patternType=\"none\"/></fill><fill><patternFill patternType=\"gray125\"/></fill>";
    for (const FillEntry& f : registry.fills()) append_fill(x, f);
    x += "</fills><borders";
    append_attribute(x, "count", static_cast<int64_t>(registry.borders().size()));
    x += '>';
    for (const BorderEntry& b : registry.borders()) {
        if (b == BorderEntry{}) {
            x += "<border/>";
            continue;
        }
        x += "<border>";
        append_side(x, "left", b.left, b.left_color, b.left_theme, b.left_tint);
        append_side(x, "right", b.right, b.right_color, b.right_theme, b.right_tint);
        append_side(x, "top", b.top, b.top_color, b.top_theme, b.top_tint);
        append_side(x, "bottom", b.bottom, b.bottom_color, b.bottom_theme, b.bottom_tint);
        x += "<diagonal/></border>";
    }
    x += "</borders><cellStyleXfs count=\"1\"><xf numFmtId=\"0\" fontId=\"0\" fillId=\"0\" borderId=\"0\"/></cellStyleXfs>"
         "<cellXfs";
    append_attribute(x, "count", static_cast<int64_t>(registry.formats().size()));
    x += '>';
    for (const CellFormatEntry& f : registry.formats()) append_cell_format(x, f);
    x += "</cellXfs><cellStyles count=\"1\"><cellStyle name=\"Normal\" xfId=\"0\" builtinId=\"0\"/></cellStyles>";
    // The schema fixes the order of these child elements, so the differential formats have to
    // follow cellStyles.
    x += differential_formats;
    x += "</styleSheet>";
    return x;
}

}  // namespace kestova::ooxml
