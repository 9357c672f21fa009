// The style table of an ODT package.
#include "odt_styles.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace kestova::writer::odt {

namespace {

// A parent chain longer than this is a loop or a hostile file; its far end is ignored.
constexpr int kMaxChain = 32;

// Joins family and name with a line feed so that different pairs stay apart: "table" with "-cellA"
// and "table-cell" with "A" would otherwise both give "table-cellA". Storing and looking up both
// go through here, so the two always agree on the form.
std::string key(std::string_view family, std::string_view name) {
    std::string k(family);
    k += '\n';
    k += name;
    return k;
}

bool equals(const char* a, std::string_view b) { return std::string_view(a) == b; }

// Called only once an attribute is known to be present, so 0 records an explicit "off" that blocks
// the parent's value, unlike the -1 of a property never set.
int8_t tri(bool on) { return on ? 1 : 0; }

// "_20_" and the other "_xx_" escapes of style names, decoded.
std::string decoded_name(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        unsigned value = 0;
        // An escape needs both hex digits and the closing underscore, and must give a printable
        // ASCII character: "Heading_20_1" becomes "Heading 1", while a name like "my_own_style"
        // passes through unchanged.
        if (name[i] == '_' && i + 3 < name.size() && name[i + 3] == '_' &&
            std::from_chars(name.data() + i + 1, name.data() + i + 3, value, 16).ptr == name.data() + i + 3 &&
            value >= 0x20 && value < 0x7F) {
            out += static_cast<char>(value);
            // Skips the two digits and the closing underscore; the loop's own increment passes the
            // opening one.
            i += 3;
        } else {
            out += name[i];
        }
    }
    return out;
}

// The tree's style code of a style's shown name.
int32_t code_of_name(std::string_view name) {
    static constexpr struct {
        std::string_view name;
        int32_t code;
    } kNamed[] = {{"Title", 1}, {"Subtitle", 11}, {"Quotations", 8}};
    for (const auto& n : kNamed)
        if (name == n.name) return n.code;
    static constexpr std::string_view kHeading = "Heading ";
    // The trailing space is part of the prefix, so a plain "Heading" gives 0, as does any name
    // with something other than a number after the prefix.
    if (name.substr(0, kHeading.size()) != kHeading) return 0;
    int level = 0;
    const std::string_view digits = name.substr(kHeading.size());
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), level);
    if (ec != std::errc() || end != digits.data() + digits.size() || level < 1) return 0;
    // Headings take the codes after the title's 1: "Heading 1" gives 2, "Heading 6" gives 7, and
    // deeper levels share 7.
    return 1 + std::min(level, 6);
}

// Writes only the properties whose attributes are present and leaves the others at their "not set"
// values, which is what lets fill_from look further up the chain. `faces` must already hold the
// font declarations, since names are swapped for families here and not at lookup.
void read_text_props(pugi::xml_node props, TextProps& t, const std::map<std::string, std::string, std::less<>>& faces) {
    if (!props) return;
    if (const pugi::xml_attribute a = props.attribute("fo:font-weight")) {
        const std::string_view v = a.value();
        // Comparing text works as comparing numbers here because only three-character values get
        // that far: "700" is bold, "400" and "normal" are explicitly not.
        t.bold = tri(v == "bold" || (v.size() == 3 && v >= "600" && v <= "900"));
    }
    if (const pugi::xml_attribute a = props.attribute("fo:font-style"))
        t.italic = tri(equals(a.value(), "italic") || equals(a.value(), "oblique"));
    if (const pugi::xml_attribute a = props.attribute("style:text-underline-style")) {
        t.underline = tri(!equals(a.value(), "none"));
        // Set together with the underline, so a style that turns underlining off also stops a
        // parent's double line from coming through.
        t.double_underline = tri(t.underline == 1 && equals(props.attribute("style:text-underline-type").value(), "double"));
    }
    if (const pugi::xml_attribute a = props.attribute("style:text-line-through-style"))
        t.strike = tri(!equals(a.value(), "none"));
    if (const pugi::xml_attribute a = props.attribute("style:text-position")) {
        const std::string_view v = a.value();
        // The value may be a word or a percentage of rise: "super 58%" and "33% 58%" give 1, "sub
        // 58%" and "-33% 58%" give 2, and "0% 100%" gives 0, an explicit return to the normal
        // line.
        t.position = v.rfind("super", 0) == 0 ? 1 : v.rfind("sub", 0) == 0 ? 2 : v.rfind('-', 0) == 0 ? 2
                     : !v.empty() && v[0] >= '1' && v[0] <= '9'                                    ? 1
                                                                                                      : 0;
    }
    if (const pugi::xml_attribute a = props.attribute("fo:font-size")) {
        const int32_t twips = length_twips(a.value());
        // Rounds twentieths of a point to half points: "10.5pt" is 210, and 215 / 10 gives 21. A
        // relative size such as "120%" has no length unit, reads as 0 and leaves the size to the
        // parent.
        if (twips > 0) t.size_half_points = std::clamp((twips + 5) / 10, 2, 3276);
    }
    if (const pugi::xml_attribute a = props.attribute("fo:color")) t.color = parse_color(a.value());
    if (const pugi::xml_attribute a = props.attribute("style:font-name")) {
        const auto face = faces.find(std::string_view(a.value()));
        // A name without a declaration is used as the family itself.
        t.font = face != faces.end() ? face->second : a.value();
    } else if (const pugi::xml_attribute f = props.attribute("fo:font-family")) {
        t.font = f.value();
    }
    // Family names with spaces can come quoted, as in 'Liberation Sans'; the quotes are not part
    // of the name.
    t.font.erase(std::remove(t.font.begin(), t.font.end(), '\''), t.font.end());
}

int32_t align_code(std::string_view v) {
    if (v == "start" || v == "left") return 1;
    if (v == "center") return 2;
    if (v == "end" || v == "right") return 3;
    if (v == "justify") return 4;
    return 0;
}

int32_t number_format(std::string_view v) {
    if (v == "1") return KSTV_LIST_DECIMAL;
    if (v == "a") return KSTV_LIST_LOWER_LETTER;
    if (v == "A") return KSTV_LIST_UPPER_LETTER;
    if (v == "i") return KSTV_LIST_LOWER_ROMAN;
    if (v == "I") return KSTV_LIST_UPPER_ROMAN;
    // A missing attribute also reads as empty, so a level that gives no format shows no number.
    if (v.empty()) return KSTV_LIST_NONE;
    return KSTV_LIST_DECIMAL;
}

ListLevelStyle read_list_level(pugi::xml_node level, int32_t index) {
    ListLevelStyle out;
    out.defined = true;
    const std::string_view kind = level.name();
    if (kind == "text:list-level-style-number") {
        out.format = number_format(level.attribute("style:num-format").value());
        out.start = std::clamp(level.attribute("text:start-value").as_int(1), 0, 32767);
        // A level can show at most itself and the levels above it, which keeps the first
        // placeholder below from falling under %1.
        const int32_t shown = std::clamp(level.attribute("text:display-levels").as_int(1), 1, index + 1);
        out.text = level.attribute("style:num-prefix").value();
        // Builds one placeholder for each level shown, joined by dots: at index 2 with two levels
        // shown, l runs from 2 to 3 and gives "%2.%3", to which the prefix and suffix are added.
        for (int32_t l = index + 2 - shown; l <= index + 1; ++l) {
            if (l > index + 2 - shown) out.text += '.';
            out.text += '%';
            out.text += std::to_string(l);
        }
        out.text += level.attribute("style:num-suffix").value();
    } else {
        out.format = KSTV_LIST_BULLET;
        out.text = kind == "text:list-level-style-bullet" ? level.attribute("text:bullet-char").value() : "";
        // A bullet without a character, or a level of another kind such as a picture, gets the
        // round bullet U+2022 in UTF-8.
        if (out.text.empty()) out.text = "\xE2\x80\xA2";
    }
    // The label alignment mode gives the indent and the label's hanging width; the older mode
    // gives the space before the label and its minimum width.
    const pugi::xml_node props = level.child("style:list-level-properties");
    if (const pugi::xml_node align = props.child("style:list-level-label-alignment")) {
        out.indent_left = length_twips(align.attribute("fo:margin-left").value());
        // A hanging label is written as a negative first-line indent, so the sign is turned:
        // "-0.25in" gives 360.
        out.hanging = -length_twips(align.attribute("fo:text-indent").value());
    } else if (props) {
        const int32_t label = length_twips(props.attribute("text:min-label-width").value());
        out.indent_left = length_twips(props.attribute("text:space-before").value()) + label;
        out.hanging = label;
    }
    // A missing, zero or negative indent falls back to half an inch for each level, so index 2
    // gets 2160; the hanging width falls back to a quarter inch in the same way.
    if (out.indent_left <= 0) out.indent_left = 720 * (index + 1);
    if (out.hanging <= 0) out.hanging = 360;
    return out;
}

}  // namespace

int32_t length_twips(std::string_view text) {
    double value = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    while (begin < end && *begin == ' ') ++begin;
    // std::from_chars does not accept a leading plus sign, so it is stepped over first.
    if (begin < end && *begin == '+') ++begin;
    const auto [at, ec] = std::from_chars(begin, end, value);
    // std::from_chars also reads "inf" and "nan", which must not reach the rounding below.
    if (ec != std::errc() || !std::isfinite(value)) return 0;
    static constexpr struct {
        std::string_view unit;
        double twips;
    } kUnits[] = {{"in", 1440.0}, {"cm", 1440.0 / 2.54}, {"mm", 144.0 / 2.54}, {"pt", 20.0}, {"pc", 240.0}, {"px", 15.0}};
    const std::string_view unit(at, static_cast<size_t>(end - at));
    // The unit has to follow the number directly and match exactly; "50%", "12 pt" and a bare "12"
    // all end as 0. "2.5cm" gives 1417, and results are held within 88 inches either way.
    for (const auto& u : kUnits)
        if (unit == u.unit) return static_cast<int32_t>(std::clamp(std::lround(value * u.twips), -126720L, 126720L));
    return 0;
}

int64_t parse_color(std::string_view text) {
    if (text.size() != 7 || text[0] != '#') return -1;
    uint32_t rgb = 0;
    const auto [at, ec] = std::from_chars(text.data() + 1, text.data() + 7, rgb, 16);
    if (ec != std::errc() || at != text.data() + 7) return -1;
    // The opaque alpha sets the top bit, so the result needs 64 bits to stay positive and distinct
    // from -1: "#000000" gives 0xFF000000, not 0.
    return 0xFF000000u | rgb;
}

// Chains are merged from the nearest style upward, so a value already taken always wins over one
// from further up. An explicit 0 counts as taken: a style that says "normal" weight under a bold
// parent stays not bold.
void TextProps::fill_from(const TextProps& under) {
    const auto take = [](int8_t& mine, int8_t theirs) {
        if (mine < 0) mine = theirs;
    };
    take(bold, under.bold);
    take(italic, under.italic);
    take(underline, under.underline);
    take(double_underline, under.double_underline);
    take(strike, under.strike);
    take(position, under.position);
    if (size_half_points == 0) size_half_points = under.size_half_points;
    if (color < 0) color = under.color;
    if (font.empty()) font = under.font;
}

// Properties still at -1 after the whole chain count as off, like an explicit 0.
kstv_run_flags TextProps::flags() const {
    kstv_run_flags f = 0;
    if (bold == 1) f |= KSTV_RUN_BOLD;
    if (italic == 1) f |= KSTV_RUN_ITALIC;
    if (underline == 1) f |= KSTV_RUN_UNDERLINE;
    if (underline == 1 && double_underline == 1) f |= KSTV_RUN_DOUBLE_UNDERLINE;
    if (strike == 1) f |= KSTV_RUN_STRIKETHROUGH;
    if (position == 1) f |= KSTV_RUN_SUPERSCRIPT;
    if (position == 2) f |= KSTV_RUN_SUBSCRIPT;
    return f;
}

void Styles::read_part(pugi::xml_node root) {
    // Font faces come first because reading a style replaces its font name with the declared
    // family at once.
    read_font_faces(root.child("office:font-face-decls"));
    read_container(root.child("office:styles"));
    read_container(root.child("office:automatic-styles"));
    // Cached results may have been merged from styles this part has just replaced or from chains
    // that it completes.
    resolved_.clear();
}

void Styles::read_font_faces(pugi::xml_node decls) {
    for (pugi::xml_node face = decls.child("style:font-face"); face; face = face.next_sibling("style:font-face")) {
        std::string family = face.attribute("svg:font-family").value();
        if (family.empty()) family = face.attribute("style:name").value();
        font_faces_[face.attribute("style:name").value()] = family;
    }
}

void Styles::read_container(pugi::xml_node container) {
    for (pugi::xml_node s = container.first_child(); s; s = s.next_sibling()) {
        const std::string_view element = s.name();
        const std::string name = s.attribute("style:name").value();
        if (element == "text:list-style") {
            ListStyle list;
            for (pugi::xml_node level = s.first_child(); level; level = level.next_sibling()) {
                // Levels count from 1 in the file and from 0 in the array. A missing level number
                // becomes -1 and is skipped, as is anything above 10; entries never filled keep
                // `defined` false.
                const int32_t index = level.attribute("text:level").as_int(0) - 1;
                if (index >= 0 && index < kListLevels) list[static_cast<size_t>(index)] = read_list_level(level, index);
            }
            lists_[name] = std::move(list);
            continue;
        }
        if (element != "style:style" || name.empty()) continue;
        Style style;
        style.parent = s.attribute("style:parent-style-name").value();
        style.display_name = s.attribute("style:display-name").value();
        style.list_style = s.attribute("style:list-style-name").value();
        style.outline_level = s.attribute("style:default-outline-level").as_int(0);
        read_text_props(s.child("style:text-properties"), style.text, font_faces_);
        style.align = align_code(s.child("style:paragraph-properties").attribute("fo:text-align").value());
        // Column and table widths sit in different property elements; the absent one reads as 0,
        // so the larger is the one given.
        style.width = std::max(length_twips(s.child("style:table-column-properties").attribute("style:column-width").value()),
                               length_twips(s.child("style:table-properties").attribute("style:width").value()));
        const pugi::xml_node cell = s.child("style:table-cell-properties");
        // An unreadable or transparent color comes back as -1 and is stored as 0, no fill; real
        // black keeps its alpha and stays different from 0.
        style.fill = static_cast<uint32_t>(std::max<int64_t>(parse_color(cell.attribute("fo:background-color").value()), 0));
        for (const char* side : {"fo:border", "fo:border-top", "fo:border-bottom", "fo:border-left", "fo:border-right"}) {
            const pugi::xml_attribute a = cell.attribute(side);
            style.border = style.border || (a && !equals(a.value(), "none"));
        }
        styles_[key(s.attribute("style:family").value(), name)] = std::move(style);
    }
}

// The pointer leads into the style map, and a later read_part can overwrite the style behind it.
const Style* Styles::find(std::string_view family, std::string_view name) const {
    if (name.empty()) return nullptr;
    const auto found = styles_.find(key(family, name));
    return found != styles_.end() ? &found->second : nullptr;
}

// Parents are looked up in the same family as the starting style. The walk ends at an empty or
// undefined parent, so visitors never see an undefined style, and the step limit of 32 ends a
// cycle.
template <typename Visit>
void Styles::walk(std::string_view family, std::string_view name, Visit visit) const {
    const Style* s = find(family, name);
    for (int step = 0; s != nullptr && step < kMaxChain; ++step) {
        if (visit(name, *s)) return;
        name = s->parent;
        s = find(family, name);
    }
}

// Merges the whole chain once and keeps the result by family and name, unknown names included. The
// cache is written from a const method, so threads sharing one Styles need their own locking.
TextProps Styles::text_props(std::string_view family, std::string_view name) const {
    const std::string k = key(family, name);
    const auto cached = resolved_.find(k);
    if (cached != resolved_.end()) return cached->second;
    TextProps out;
    walk(family, name, [&](std::string_view, const Style& s) {
        out.fill_from(s.text);
        return false;
    });
    resolved_[k] = out;
    return out;
}

int32_t Styles::align(std::string_view name) const {
    int32_t out = 0;
    // The visitor stores each style's value and stops at the first that is set; if none is, the
    // last one stored is 0, which is also the answer for an unknown style.
    walk("paragraph", name, [&](std::string_view, const Style& s) { return (out = s.align) != 0; });
    return out;
}

int32_t Styles::outline_level(std::string_view name) const {
    int32_t out = 0;
    walk("paragraph", name, [&](std::string_view, const Style& s) { return (out = s.outline_level) > 0; });
    // A negative level does not stop the walk and could be the last value stored, so it is raised
    // to 0, not set.
    return std::max(out, 0);
}

std::string Styles::list_style(std::string_view name) const {
    std::string out;
    walk("paragraph", name, [&](std::string_view, const Style& s) { return !(out = s.list_style).empty(); });
    return out;
}

int32_t Styles::paragraph_code(std::string_view name) const {
    // A style the file names without defining it still says what it is by its name.
    if (find("paragraph", name) == nullptr) return code_of_name(decoded_name(name));
    int32_t code = 0;
    walk("paragraph", name, [&](std::string_view n, const Style& s) {
        code = own_code(n, s);
        // The walk would end silently at an undefined parent, so its name is tried here: an
        // automatic style "P1" whose parent "Heading_20_1" is not defined still gets code 2.
        if (code == 0 && !s.parent.empty() && find("paragraph", s.parent) == nullptr)
            code = code_of_name(decoded_name(s.parent));
        return code != 0;
    });
    return code;
}

// The shown name goes first; the internal name, decoded, is used when the shown one is missing or
// gives no code.
int32_t Styles::own_code(std::string_view name, const Style& s) {
    const int32_t code = s.display_name.empty() ? 0 : code_of_name(s.display_name);
    return code != 0 ? code : code_of_name(decoded_name(name));
}

TextProps Styles::text_props_below_code(std::string_view name) const {
    TextProps out;
    walk("paragraph", name, [&](std::string_view n, const Style& s) {
        // Stops before the style with the code is merged: for an italic "P1" under a bold "Heading
        // 1" only the italic is returned, whereas text_props would give both. A chain without any
        // such style is merged to its end.
        if (own_code(n, s) != 0) return true;
        out.fill_from(s.text);
        return false;
    });
    return out;
}

const ListStyle* Styles::list(std::string_view name) const {
    const auto found = lists_.find(name);
    return found != lists_.end() ? &found->second : nullptr;
}

}  // namespace kestova::writer::odt
