/*
 * Reads a workbook's theme colours and style tables and flattens each cell format into one ready
 * record. read_styles sets the order: the theme first, because fonts, fills and borders take
 * colours from it, then the tables, and last resolve, which follows each format's ids into them. A
 * colour of 0 means none; a real one has its top byte set, so black is 0xFF000000. Resolved
 * records point into strings owned by the tables, so those must neither change nor go away while
 * the records are in use. Ids without an entry leave their part of the record at its defaults.
 */
#include "xlsx_styles.hpp"

#include <cmath>
#include <iterator>
#include <cstring>

#include "lenient_number.hpp"
#include "xlsx_number_formats.hpp"

namespace kestova::ooxml {

namespace {

// The default indexed palette of SpreadsheetML (overrides inside the style part are not read).
constexpr uint32_t kIndexedPalette[64] = {
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  //
    0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF,  //
    0x800000, 0x008000, 0x000080, 0x808000, 0x800080, 0x008080, 0xC0C0C0, 0x808080,  //
    0x9999FF, 0x993366, 0xFFFFCC, 0xCCFFFF, 0x660066, 0xFF8080, 0x0066CC, 0xCCCCFF,  //
    0x000080, 0xFF00FF, 0xFFFF00, 0x00FFFF, 0x800080, 0x800000, 0x008080, 0x0000FF,  //
    0x00CCFF, 0xCCFFFF, 0xCCFFCC, 0xFFFF99, 0x99CCFF, 0xFF99CC, 0xCC99FF, 0xFFCC99,  //
    0x3366FF, 0x33CCCC, 0x99CC00, 0xFFCC00, 0xFF9900, 0xFF6600, 0x666699, 0x969696,  //
    0x003366, 0x339966, 0x003300, 0x333300, 0x993300, 0x993366, 0x333399, 0x333333,
};

// parse_color adds this to each colour it returns; the palette and the theme table are stored
// without it.
constexpr uint32_t kOpaque = 0xFF000000u;

// Scheme elements as the theme part names them, with their theme index and default.
struct SchemeSlot {
    // The name is matched with its "a:" prefix as plain text, so a theme part that uses another
    // prefix keeps the defaults.
    const char* element;
    int index;
    uint32_t fallback;
};
// Light comes before dark: lt1 is index 0 and dk1 is 1, because the theme attribute of a colour
// counts that way, although the theme part itself lists dk1 first.
constexpr SchemeSlot kSchemeSlots[12] = {
    {"a:lt1", 0, 0xFFFFFF},      {"a:dk1", 1, 0x000000},      {"a:lt2", 2, 0xE7E6E6},
    {"a:dk2", 3, 0x44546A},      {"a:accent1", 4, 0x4472C4},  {"a:accent2", 5, 0xED7D31},
    {"a:accent3", 6, 0xA5A5A5},  {"a:accent4", 7, 0xFFC000},  {"a:accent5", 8, 0x5B9BD5},
    {"a:accent6", 9, 0x70AD47},  {"a:hlink", 10, 0x0563C1},   {"a:folHlink", 11, 0x954F72},
};

struct NamedCode {
    const char* name;
    int32_t code;
};

// Several names share a code: the dashed forms are all 5, and dotted and hair are both 6, so
// dashed and mediumDashed cannot be told apart afterwards.
constexpr NamedCode kBorderStyles[] = {
    {"thin", 1},        {"medium", 2},           {"thick", 3},         {"double", 4},
    {"dashed", 5},      {"mediumDashed", 5},     {"dashDot", 5},       {"dashDotDot", 5},
    {"slantDashDot", 5}, {"mediumDashDot", 5},   {"mediumDashDotDot", 5}, {"dotted", 6},
    {"hair", 6},
};

constexpr NamedCode kHorizontal[] = {
    {"left", 1}, {"center", 2}, {"centerContinuous", 2}, {"distributed", 2}, {"right", 3}, {"justify", 4}, {"fill", 1},
};

constexpr NamedCode kVertical[] = {{"top", 1}, {"center", 2}, {"justify", 2}, {"distributed", 2}, {"bottom", 3}};

// The alignments the codes above hold coarsely, kept by their own codes.
constexpr NamedCode kHorizontalFile[] = {{"fill", 5}, {"centerContinuous", 6}, {"distributed", 7}};
// Only values that the coarse tables fold into another are listed, so 0 means there is nothing to
// add. A vertical "distributed" gives 2 from kVertical and 5 from here.
constexpr NamedCode kVerticalFile[] = {{"justify", 4}, {"distributed", 5}};

// Pattern types other than none and solid, by their codes 2 to 18.
constexpr const char* kPatterns[] = {"mediumGray",      "darkGray",      "lightGray",       "darkHorizontal",
                                     "darkVertical",    "darkDown",      "darkUp",          "darkGrid",
                                     "darkTrellis",     "lightHorizontal", "lightVertical", "lightDown",
                                     "lightUp",         "lightGrid",     "lightTrellis",    "gray125",
                                     "gray0625"};

int32_t pattern_code(std::string_view type) {
    // The code is the position plus 2, so the order of kPatterns is the numbering: mediumGray at 0
    // gives 2 and gray0625 at 16 gives 18.
    for (std::size_t i = 0; i < std::size(kPatterns); ++i)
        if (type == kPatterns[i]) return static_cast<int32_t>(i) + 2;
    // No pattern: none, solid, a missing type and an unknown name all end here.
    return 0;
}

template <std::size_t N>
int32_t code_of(const NamedCode (&table)[N], std::string_view value, int32_t otherwise) {
    for (const NamedCode& entry : table)
        if (value == entry.name) return entry.code;
    // The caller chooses what an unlisted name means: 0 for alignments, thin for borders.
    return otherwise;
}

int32_t border_code(std::string_view style) {
    if (style.empty() || style == "none") return 0;
    // An unknown style still names a drawn line, so it becomes thin (1) and does not vanish.
    return code_of(kBorderStyles, style, 1);
}

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Six hex digits, or eight whose first two (alpha) are skipped; false for anything else.
bool read_rgb(std::string_view text, uint32_t& rgb) {
    if (text.size() == 8)
        text.remove_prefix(2);
    else if (text.size() != 6)
        return false;
    rgb = 0;
    for (char c : text) {
        const int v = hex_value(c);
        // rgb then holds the digits read so far, so callers must go by the result; both of them
        // put 0 in its place.
        if (v < 0) return false;
        // Six digits of four bits fill the low 24 bits and leave the top byte 0 for the caller.
        rgb = (rgb << 4) | static_cast<uint32_t>(v);
    }
    return true;
}

bool attribute_set(pugi::xml_node node, const char* name) { return lenient_double(node.attribute(name).value()) != 0; }

// Turns the file's rotation into signed degrees. 0 to 90 stays as it is, and 91 to 180 stands for
// a turn the other way: 135 gives 90 - 135 = -45. 255 means stacked text and comes out as 90,
// which read_cell_format tells from a real 90 by its stacked flag. Anything else gives 0.
int32_t rotation_of(int64_t value) {
    int64_t degrees = 0;
    if (value == 255)
        degrees = 90;
    else if (value >= 0 && value <= 90)
        degrees = value;
    else if (value >= 91 && value <= 180)
        degrees = 90 - value;
    return clamp_to(degrees, -90, 90);
}

XlsxFont read_font(pugi::xml_node font, const ThemeColors& theme) {
    XlsxFont f;
    f.name = font.child("name").attribute("val").value();
    // 1 to 409 points; 0 or less, or not a number, is no size.
    if (pugi::xml_node sz = font.child("sz")) {
        const double size = lenient_double(sz.attribute("val").value());
        f.size = size > 0 ? (size < 1 ? 1 : size > 409 ? 409 : size) : 0;
    }
    f.bold = font.child("b") ? 1 : 0;
    f.italic = font.child("i") ? 1 : 0;
    if (pugi::xml_node u = font.child("u")) {
        const std::string_view kind = u.attribute("val").value();
        // The element itself means underlined, so a missing or unknown kind is a single line (1)
        // and only "none" turns it off.
        f.underline = kind == "none"               ? 0
                      : kind == "double"           ? 2
                      : kind == "singleAccounting" ? 3
                      : kind == "doubleAccounting" ? 4
                                                   : 1;
    }
    f.strike = font.child("strike") ? 1 : 0;
    const std::string_view align = font.child("vertAlign").attribute("val").value();
    f.script = align == "superscript" ? 1 : align == "subscript" ? 2 : 0;
    // The colour is final, with the tint already worked in; the theme index and tint beside it
    // record where it came from.
    f.color = parse_color(font.child("color"), theme);
    const ThemeRef ref = theme_ref(font.child("color"));
    f.color_theme = ref.theme;
    f.color_tint = ref.tint;
    return f;
}

XlsxBorderSide border_side(pugi::xml_node side, const ThemeColors& theme) {
    const ThemeRef ref = theme_ref(side.child("color"));
    // Filled by position: style, colour, theme, tint. The order must follow the fields of
    // XlsxBorderSide.
    return {border_code(side.attribute("style").value()), parse_color(side.child("color"), theme), ref.theme, ref.tint};
}

// A differential fill's colour: a solid pattern's background, which it paints, else its
// foreground.
uint32_t differential_fill(pugi::xml_node fill, const ThemeColors& theme) {
    const pugi::xml_node pattern = fill.child("patternFill");
    if (!pattern) return 0;
    const std::string_view type = pattern.attribute("patternType").value();
    // A missing pattern type counts as solid here, whereas read_fill takes it as no pattern.
    if (!type.empty() && type != "solid") return 0;
    const uint32_t background = parse_color(pattern.child("bgColor"), theme);
    // 0 is "no colour", so a missing or unreadable background gives way to the foreground, while a
    // black one, 0xFF000000, is kept.
    return background != 0 ? background : parse_color(pattern.child("fgColor"), theme);
}

XlsxFill read_fill(pugi::xml_node fill, const ThemeColors& theme) {
    XlsxFill out;
    const pugi::xml_node pattern = fill.child("patternFill");
    const std::string_view type = pattern.attribute("patternType").value();
    // A solid cell fill is painted in its foreground colour, the reverse of a differential fill.
    if (type == "solid") {
        out.color = parse_color(pattern.child("fgColor"), theme);
        // The theme reference is kept only beside a colour that could be read, so no reference
        // goes with a colour of 0.
        if (out.color != 0) out.color_theme = theme_ref(pattern.child("fgColor"));
        return out;
    }
    out.pattern = pattern_code(type);
    // Without a known pattern the colours paint nothing and are not read.
    if (out.pattern == 0) return out;
    out.pattern_color = parse_color(pattern.child("fgColor"), theme);
    out.background = parse_color(pattern.child("bgColor"), theme);
    if (out.pattern_color != 0) out.color_theme = theme_ref(pattern.child("fgColor"));
    if (out.background != 0) out.background_theme = theme_ref(pattern.child("bgColor"));
    return out;
}

XlsxCellFormat read_cell_format(pugi::xml_node xf) {
    XlsxCellFormat f;
    // The ids are stored unchecked; resolve tests them against the tables, which keeps this
    // function independent of how much was read.
    f.num_fmt_id = lenient_int32(xf.attribute("numFmtId").value());
    f.font_id = lenient_int32(xf.attribute("fontId").value());
    f.fill_id = lenient_int32(xf.attribute("fillId").value());
    f.border_id = lenient_int32(xf.attribute("borderId").value());
    if (pugi::xml_node align = xf.child("alignment")) {
        f.h_align = code_of(kHorizontal, align.attribute("horizontal").value(), 0);
        f.v_align = code_of(kVertical, align.attribute("vertical").value(), 0);
        // The same two attributes go through a second table, so the exact value survives beside
        // the coarse code.
        f.h_align_file = code_of(kHorizontalFile, align.attribute("horizontal").value(), 0);
        f.v_align_file = code_of(kVerticalFile, align.attribute("vertical").value(), 0);
        const bool wrap_text = attribute_set(align, "wrapText");
        // Wrapping wins when both are set. Shrinking also turns wrap on below, so wrap 1 with
        // shrink 1 is shrink to fit, and wrap 1 with shrink 0 is wrapped text.
        f.shrink = !wrap_text && attribute_set(align, "shrinkToFit") ? 1 : 0;
        f.wrap = wrap_text || f.shrink ? 1 : 0;
        const int64_t indent = lenient_int64(align.attribute("indent").value());
        // An indent outside 1 to 254 is dropped, not clamped.
        f.indent = indent >= 1 && indent <= 254 ? static_cast<int32_t>(indent) : 0;
        const int64_t rotation = lenient_int64(align.attribute("textRotation").value());
        f.rotation = rotation_of(rotation);
        f.stacked = rotation == 255 ? 1 : 0;
    }
    return f;
}

template <class T>
bool inside(const std::vector<T>& list, int32_t index) {
    // The sign is tested before the cast to an unsigned type; with an empty list no index passes.
    return index >= 0 && static_cast<std::size_t>(index) < list.size();
}

double default_font_size(const XlsxStyles& styles) {
    // Falls back to 11 when there is no font 0 or it has no usable size.
    return !styles.fonts.empty() && styles.fonts[0].size > 0 ? styles.fonts[0].size : 11.0;
}

// The code of a format id: the workbook's own <numFmt> of that id, else the built-in code.
const char* format_code(XlsxStyles& styles, int32_t id) {
    // The workbook's own code wins over the built-in one. Null stands for General and for an empty
    // code.
    if (const auto own = styles.custom_formats.find(id); own != styles.custom_formats.end())
        return own->second.empty() || own->second == "General" ? nullptr : own->second.c_str();
    const std::string_view builtin = builtin_format_code(id);
    if (builtin.empty()) return nullptr;
    // Copied into the styles because the pointer needs a terminated string that lasts. An id met
    // again finds its first copy, and pointers given out earlier rely on the entries staying put
    // as the table grows.
    return styles.builtin_codes.try_emplace(id, builtin).first->second.c_str();
}

ResolvedStyle resolve(XlsxStyles& styles, const XlsxCellFormat& f) {
    ResolvedStyle r;
    r.num_fmt = number_format_kind(f.num_fmt_id, styles.custom_formats);
    r.num_fmt_code = format_code(styles, f.num_fmt_id);
    kstv_xlsx_style& s = r.style;
    // Font 0 is the workbook's default font and carries nothing a cell needs to know.
    if (f.font_id != 0 && inside(styles.fonts, f.font_id)) {
        const XlsxFont& font = styles.fonts[static_cast<std::size_t>(f.font_id)];
        // Points into the font table and does not copy, so the table must be complete by now.
        s.font_name = font.name.empty() ? nullptr : font.name.c_str();
        // A size equal to the default font's is the default size.
        s.font_size = font.size == default_font_size(styles) ? 0.0 : font.size;
        s.bold = font.bold;
        s.italic = font.italic;
        s.underline = font.underline;
        s.strike = font.strike;
        s.script = font.script;
        s.font_color = font.color;
        s.font_theme = font.color_theme;
        s.font_tint = font.color_tint;
    }
    if (inside(styles.fills, f.fill_id)) {
        const XlsxFill& fill = styles.fills[static_cast<std::size_t>(f.fill_id)];
        // Colours, patterns and theme references are copied as read_fill left them; it has already
        // dropped references without a colour.
        s.fill_color = fill.color;
        s.fill_pattern = fill.pattern;
        s.pattern_color = fill.pattern_color;
        s.pattern_background = fill.background;
        s.fill_theme = fill.color_theme.theme;
        s.fill_tint = fill.color_theme.tint;
        s.background_theme = fill.background_theme.theme;
        s.background_tint = fill.background_theme.tint;
    }
    if (inside(styles.borders, f.border_id)) {
        const auto& b = styles.borders[static_cast<std::size_t>(f.border_id)];
        // The sides lie in the order read_styles pushes them: left, right, top, bottom.
        s.border_left = b[0].style;
        s.border_right = b[1].style;
        s.border_top = b[2].style;
        s.border_bottom = b[3].style;
        // Says only that all four sides are drawn; their styles and colours may differ.
        s.border_all = b[0].style && b[1].style && b[2].style && b[3].style ? 1 : 0;
        // A colour counts only on a side that is drawn.
        s.border_left_color = b[0].style ? b[0].color : 0;
        s.border_right_color = b[1].style ? b[1].color : 0;
        s.border_top_color = b[2].style ? b[2].color : 0;
        s.border_bottom_color = b[3].style ? b[3].color : 0;
        s.border_left_theme = b[0].style ? b[0].theme : 0;
        s.border_right_theme = b[1].style ? b[1].theme : 0;
        s.border_top_theme = b[2].style ? b[2].theme : 0;
        s.border_bottom_theme = b[3].style ? b[3].theme : 0;
        s.border_left_tint = b[0].style ? b[0].tint : 0;
        s.border_right_tint = b[1].style ? b[1].tint : 0;
        s.border_top_tint = b[2].style ? b[2].tint : 0;
        s.border_bottom_tint = b[3].style ? b[3].tint : 0;
    }
    // Alignment is part of the format itself, so it is copied even when the ids above lead
    // nowhere.
    s.h_align = f.h_align;
    s.v_align = f.v_align;
    s.wrap = f.wrap;
    s.indent = f.indent;
    s.rotation = f.rotation;
    s.h_align_file = f.h_align_file;
    s.v_align_file = f.v_align_file;
    s.shrink = f.shrink;
    s.stacked = f.stacked;
    return r;
}

}  // namespace

ThemeColors read_theme_colors(Package& package, std::string* part) {
    ThemeColors colors{};
    // All slots get their defaults first, so a missing or malformed theme, or one that lacks some
    // elements, still leaves a full palette.
    for (const SchemeSlot& slot : kSchemeSlots) colors[static_cast<std::size_t>(slot.index)] = slot.fallback;
    XmlPart theme;
    PartBytes bytes = package.read_part("xl/theme/theme1.xml");
    // The parse works in place: the bytes as stored are copied first.
    std::string stored = bytes.ok() ? std::string(bytes.data.get(), bytes.size) : std::string();
    Package::parse_xml(std::move(bytes), theme);
    if (!theme.ok()) return colors;
    // Given out only when the root really is a theme; otherwise the caller's string is not
    // touched.
    if (part != nullptr && theme.doc.child("a:theme")) *part = std::move(stored);
    const pugi::xml_node scheme = theme.doc.child("a:theme").child("a:themeElements").child("a:clrScheme");
    for (const SchemeSlot& slot : kSchemeSlots) {
        const pugi::xml_node element = scheme.child(slot.element);
        if (!element) continue;
        pugi::xml_attribute value = element.child("a:srgbClr").attribute("val");
        // For a system colour the digits are in lastClr; its val is a name such as windowText,
        // which read_rgb would refuse.
        if (!value) value = element.child("a:sysClr").attribute("lastClr");
        if (!value) continue;
        uint32_t rgb = 0;
        // The default survives only when no value is given; one that is present but unreadable
        // gives 0, which is black here.
        colors[static_cast<std::size_t>(slot.index)] = read_rgb(value.value(), rgb) ? rgb : 0;
    }
    return colors;
}

uint32_t apply_tint(uint32_t rgb, double tint) {
    uint32_t out = 0;
    // Red at bit 16, then green, then blue. The top byte is not carried over, so the caller adds
    // kOpaque afterwards.
    for (int shift = 16; shift >= 0; shift -= 8) {
        const double c = static_cast<double>((rgb >> shift) & 0xFF);
        // A negative tint moves the channel towards 0, a positive one towards 255. Red 0x44 is 68:
        // a tint of 0.4 gives 68 * 0.6 + 102 = 142.8, and -0.25 gives 68 * 0.75 = 51.
        double v = tint < 0 ? c * (1 + tint) : c * (1 - tint) + 255 * tint;
        // Makes the truncating cast below round to nearest: 142.8 becomes 143.3 and then 143.
        v += 0.5;
        // Clamped before the conversion: a hostile tint may give infinities or NaN.
        if (!(v >= 0)) v = 0;
        // Without the upper bound a channel could spill into the bits of its neighbour.
        if (v > 255) v = 255;
        out |= static_cast<uint32_t>(v) << shift;
    }
    return out;
}

namespace {

// A colour's tint as drawn and as kept: not a number is none, and one beyond -1 or 1 is the
// bound (which tints alike: past it every channel is already black or white).
double file_tint(pugi::xml_node color) {
    const double tint = lenient_double(color.attribute("tint").value());
    // Must come before the comparisons below: both are false for NaN, which would then be returned
    // as it is.
    if (std::isnan(tint)) return 0;
    return tint < -1 ? -1 : tint > 1 ? 1 : tint;
}

}  // namespace

// The order is rgb, theme, indexed, and the first one given decides even when its value is no
// good: an unreadable rgb gives 0 and does not fall through to the theme. Only an empty rgb counts
// as not given.
uint32_t parse_color(pugi::xml_node color, const ThemeColors& theme) {
    if (!color) return 0;
    const std::string_view rgb_text = color.attribute("rgb").value();
    if (!rgb_text.empty()) {
        uint32_t rgb = 0;
        return read_rgb(rgb_text, rgb) ? kOpaque | rgb : 0;
    }
    if (pugi::xml_attribute index = color.attribute("theme")) {
        const int64_t i = lenient_int64(index.value());
        // The theme table has twelve entries, so an index outside 0 to 11 is no colour.
        if (i < 0 || i > 11) return 0;
        uint32_t rgb = theme[static_cast<std::size_t>(i)];
        if (color.attribute("tint")) rgb = apply_tint(rgb, file_tint(color));
        return kOpaque | rgb;
    }
    if (pugi::xml_attribute index = color.attribute("indexed")) {
        const int64_t i = lenient_int64(index.value());
        // Numbers past the palette have no fixed colour, such as 64 and 65, which stand for the
        // system's own foreground and background.
        if (i < 0 || i > 63) return 0;
        return kOpaque | kIndexedPalette[i];
    }
    return 0;
}

ThemeRef theme_ref(pugi::xml_node color) {
    // Keeps to the precedence of parse_color: a written rgb hides the theme attribute, so a
    // reference never goes with a colour that came from elsewhere.
    if (!color || !std::string_view(color.attribute("rgb").value()).empty()) return {};
    const pugi::xml_attribute index = color.attribute("theme");
    if (!index) return {};
    const int64_t i = lenient_int64(index.value());
    if (i < 0 || i > 11) return {};
    ThemeRef ref;
    // Stored one up so that 0 can mean "not a theme colour": index 4 is kept as 5.
    ref.theme = static_cast<int32_t>(i) + 1;
    ref.tint = file_tint(color);
    return ref;
}

// Sorts a format code into a kind in two steps: a walk over the characters outside quotes, escapes
// and brackets notes date letters and the longest runs of m and y, then the tests at the end run
// from the most specific kind to the least, so their order decides for codes that fit several.
int32_t classify_format_code(std::string_view code) {
    // Changes ASCII letters only, whatever the locale, so the bytes of UTF-8 text pass through
    // unchanged.
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    bool day = false, time = false, date_letter = false;
    int m_run = 0, y_run = 0, longest_m = 0, longest_y = 0;
    for (std::size_t i = 0; i < code.size(); ++i) {
        const char c = code[i];
        if (c == '"') {
            const std::size_t close = code.find('"', i + 1);
            // Stops on the closing quote, and the loop's own step moves past it. An unclosed quote
            // takes the rest of the code.
            i = close == std::string_view::npos ? code.size() : close;
            // A run means adjacent letters, so a literal ends it; the same holds after an escape
            // or a bracket.
            m_run = y_run = 0;
            continue;
        }
        if (c == '\\') {
            // Jumps over the escaped character, so \d is no day. A backslash at the very end just
            // ends the loop.
            ++i;
            m_run = y_run = 0;
            continue;
        }
        if (c == '[') {
            const std::size_t close = code.find(']', i + 1);
            // Without a closing bracket the rest of the code is taken as the inside.
            const std::string_view inner =
                code.substr(i + 1, (close == std::string_view::npos ? code.size() : close) - i - 1);
            // An elapsed-time section such as [h] or [mm]; colours, conditions and locales are skipped.
            if (!inner.empty() && inner.find_first_not_of("hmsHMS") == std::string_view::npos) date_letter = true;
            i = close == std::string_view::npos ? code.size() : close;
            m_run = y_run = 0;
            continue;
        }
        const char l = lower(c);
        if (l == 'd' || l == 'h' || l == 'm' || l == 's' || l == 'y') date_letter = true;
        // An m sets neither day nor time, because it may be a month or minutes; its run length is
        // weighed at the end.
        if (l == 'd') day = true;
        if (l == 'h' || l == 's') time = true;
        if (l == 'm') {
            y_run = 0;
            longest_m = std::max(longest_m, ++m_run);
        } else if (l == 'y') {
            m_run = 0;
            longest_y = std::max(longest_y, ++y_run);
        } else {
            m_run = y_run = 0;
        }
    }
    // A day with a written month and no time: d-mmm-yy gives 6. dd/mm/yyyy fails on its two m's,
    // and d mmmm yyyy on its four y's, so both give 5.
    if (day && longest_m >= 3 && longest_y <= 3 && !time) return 6;
    if (date_letter) return 5;
    // From here on the whole code is searched, quoted text included, unlike in the walk above.
    if (code.find('%') != std::string_view::npos) return 3;
    // Comes before the comma test because $#,##0 has both signs and must be 2, not 4.
    if (code.find_first_of("$") != std::string_view::npos || code.find("\xE2\x82\xAC") != std::string_view::npos ||
        code.find("\xC2\xA3") != std::string_view::npos)
        return 2;
    if (code.find(',') != std::string_view::npos) return 4;
    if (code.find_first_of("0#?") != std::string_view::npos) return 1;
    return 0;
}

// Ids listed in the switch have a fixed kind and are answered without a look at the workbook's
// codes. Any other id is judged by its code there, and is 0 when it has none.
int32_t number_format_kind(int32_t id, const std::unordered_map<int32_t, std::string>& custom_formats) {
    switch (id) {
        case 0: return 0;
        case 1: case 2: return 1;
        case 3: case 4: return 4;
        case 5: case 6: case 7: case 8: case 37: case 38: case 39: case 40: return 2;
        case 9: case 10: return 3;
        case 14: case 15: case 18: case 19: case 20: case 21: case 22: case 45: case 46: case 47: return 5;
        case 16: case 17: return 6;
        default: break;
    }
    const auto found = custom_formats.find(id);
    return found == custom_formats.end() ? 0 : classify_format_code(found->second);
}

void read_styles(Package& package, XlsxStyles& out) {
    // The palette serves more than the styles (tab colours), so it is read without them too.
    out.theme = read_theme_colors(package, &out.theme_part);
    XmlPart part;
    package.read_xml("xl/styles.xml", part);
    // Only a malformed part is reported; an absent one returns silently. Either way loaded is not
    // set here and find_style answers with the empty style.
    if (part.status == PartStatus::malformed) package.report().skipped("xl/styles.xml not well-formed");
    if (!part.ok()) return;
    const pugi::xml_node sheet = part.doc.child("styleSheet");
    if (!sheet) return;
    // When an id is listed twice, the later code replaces the earlier one.
    for (pugi::xml_node f = sheet.child("numFmts").child("numFmt"); f; f = f.next_sibling("numFmt"))
        if (pugi::xml_attribute id = f.attribute("numFmtId"))
            out.custom_formats[lenient_int32(id.value())] = f.attribute("formatCode").value();
    // Ids are positions in these lists, so each element must add exactly one entry, even one with
    // nothing usable in it; skipping one would shift all that follow.
    for (pugi::xml_node f = sheet.child("fonts").child("font"); f; f = f.next_sibling("font"))
        out.fonts.push_back(read_font(f, out.theme));
    for (pugi::xml_node f = sheet.child("fills").child("fill"); f; f = f.next_sibling("fill"))
        out.fills.push_back(read_fill(f, out.theme));
    for (pugi::xml_node b = sheet.child("borders").child("border"); b; b = b.next_sibling("border"))
        out.borders.push_back({border_side(b.child("left"), out.theme), border_side(b.child("right"), out.theme),
                               border_side(b.child("top"), out.theme), border_side(b.child("bottom"), out.theme)});
    for (pugi::xml_node xf = sheet.child("cellXfs").child("xf"); xf; xf = xf.next_sibling("xf"))
        out.cell_formats.push_back(read_cell_format(xf));
    // Pairs of fill colour and font colour, in that order; each is 0 when the format does not give
    // it.
    for (pugi::xml_node d = sheet.child("dxfs").child("dxf"); d; d = d.next_sibling("dxf"))
        out.differential.emplace_back(differential_fill(d.child("fill"), out.theme),
                                      parse_color(d.child("font").child("color"), out.theme));
    out.loaded = true;
    // Resolving comes last because the records take pointers into the font names and format codes:
    // a font table that grew afterwards would leave them dangling.
    out.resolved.reserve(out.cell_formats.size());
    for (const XlsxCellFormat& f : out.cell_formats) out.resolved.push_back(resolve(out, f));
}

const ResolvedStyle& find_style(const XlsxStyles& styles, int64_t style_index) {
    // Shared by all lookups without a format: nothing loaded, -1 for a cell without a style, or an
    // index past the end. It is static so that the returned reference stays valid.
    static const ResolvedStyle none{};
    if (!styles.loaded || style_index < 0 || static_cast<uint64_t>(style_index) >= styles.resolved.size()) return none;
    return styles.resolved[static_cast<std::size_t>(style_index)];
}

// Copies the record but not its texts: the font name and format code still point into styles,
// which must outlive the copy.
ResolvedStyle lookup_style(const XlsxStyles& styles, int64_t style_index) { return find_style(styles, style_index); }

}  // namespace kestova::ooxml
