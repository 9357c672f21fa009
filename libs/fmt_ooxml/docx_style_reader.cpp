/*
 * Copies styles into maps keyed by id and answers questions about codes, lists, borders and looks
 * from them. Style lookups follow basedOn outwards, and the nearest style that gives a value wins.
 * List numbers resolve from number to abstract definition to overrides, at times by way of a
 * style, so the style sheet must be read before levels are asked for and must outlive the
 * numbering definitions. Styles hold no XML once read, while the numbering side keeps its document
 * because its maps hold nodes into it. Character looks and list levels are worked out on first use
 * and cached.
 */
#include "docx_style_reader.hpp"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <utility>
#include <vector>

#include "docx_body_reader.hpp"

namespace kestova::ooxml::docx {

namespace {

// The size check comes first because the loop indexes b by a's length. The cast matters because
// tolower on a negative char, such as a byte of a UTF-8 letter, is undefined.
bool same_ascii_ci(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Built-in style names (as every edition writes them, whatever it calls the style on screen)
// and ids, with their codes.
struct NamedStyle {
    std::string_view name;
    int32_t code;
};
constexpr NamedStyle kStyleNames[] = {
    {"Title", 1},     {"heading 1", 2}, {"heading 2", 3}, {"heading 3", 4}, {"heading 4", 5},
    {"heading 5", 6}, {"heading 6", 7}, {"Quote", 8},     {"List Paragraph", 9}, {"Intense Quote", 10},
    {"Subtitle", 11},
};
// Tried only after the names fail, and matched exactly: "Heading2" gives 3, "heading2" gives
// nothing.
constexpr NamedStyle kStyleIds[] = {
    {"Title", 1},    {"Heading1", 2}, {"Ttulo1", 2},        {"Ttulo", 2},         {"Heading2", 3},
    {"Heading3", 4}, {"Heading4", 5}, {"Heading5", 6},      {"Heading6", 7},      {"Quote", 8},
    {"ListParagraph", 9}, {"IntenseQuote", 10}, {"Subtitle", 11},
};

// A missing node or attribute gives the fallback, but a value that is present and not a number
// parses as 0. Reading 64 bits and clamping stops large values from wrapping: "3000000000" becomes
// 2147483647.
int32_t int_value(pugi::xml_node node, int32_t fallback) {
    const pugi::xml_attribute value = node.attribute("w:val");
    if (!value) return fallback;
    const long long v = value.as_llong(fallback);
    return v < -2147483647LL ? -2147483647 : v > 2147483647LL ? 2147483647 : static_cast<int32_t>(v);
}

}  // namespace

int32_t list_format_code(std::string_view f) {
    if (f == "bullet") return KSTV_LIST_BULLET;
    if (f == "none") return KSTV_LIST_NONE;
    if (f == "upperRoman") return KSTV_LIST_UPPER_ROMAN;
    if (f == "lowerRoman") return KSTV_LIST_LOWER_ROMAN;
    if (f == "upperLetter") return KSTV_LIST_UPPER_LETTER;
    if (f == "lowerLetter") return KSTV_LIST_LOWER_LETTER;
    return KSTV_LIST_DECIMAL;
}

void StyleSheet::read(Package& package) {
    XmlPart part;
    package.read_xml("word/styles.xml", part);
    if (!part.ok()) return;
    read_root(part.doc.child("w:styles"));
}

void StyleSheet::read_text(std::string_view xml) {
    pugi::xml_document doc;
    // The text is parsed from pugixml's own copy, so the view need only stay valid for this call.
    if (xml.empty() || !doc.load_buffer(xml.data(), xml.size(), pugi::parse_default, pugi::encoding_utf8)) return;
    read_root(doc.child("w:styles"));
}

void StyleSheet::read_root(pugi::xml_node root) {
    default_size_ = std::max(0, int_value(root.child("w:docDefaults").child("w:rPrDefault").child("w:rPr").child("w:sz"), 0));
    for (pugi::xml_node s = root.child("w:style"); s; s = s.next_sibling("w:style")) {
        const char* id = s.attribute("w:styleId").value();
        // The default paragraph style's size beats the document defaults: 20 there and 24 here
        // gives 24. This comes before the id check, so a default style without an id still counts.
        if (std::string_view(s.attribute("w:default").value()) == "1" &&
            std::string_view(s.attribute("w:type").value()) == "paragraph") {
            const int32_t size = int_value(s.child("w:rPr").child("w:sz"), 0);
            if (size > 0) default_size_ = size;
        }
        if (*id == '\0') continue;
        Style style;
        style.name = s.child("w:name").attribute("w:val").value();
        style.based_on = s.child("w:basedOn").attribute("w:val").value();
        const pugi::xml_node num_pr = s.child("w:pPr").child("w:numPr");
        // Number and level are noted apart because a style may give one and inherit the other. A
        // w:numId of 0 still sets has_num, so list_of can tell numbering taken away from numbering
        // not mentioned.
        if (const pugi::xml_node num = num_pr.child("w:numId")) {
            style.has_num = true;
            style.num_id = int_value(num, 0);
        }
        if (const pugi::xml_node level = num_pr.child("w:ilvl")) {
            style.has_level = true;
            style.level = int_value(level, 0);
        }
        if (std::string_view(s.attribute("w:type").value()) == "character") {
            style.character = true;
            style.look = read_run_look(s.child("w:rPr"));
        }
        // has_borders means the style speaks of borders at all, borders that at least one side is
        // drawn. With all sides "none" or "nil" the pair is true and false, which stops
        // table_has_borders from asking the base style.
        if (const pugi::xml_node borders = s.child("w:tblPr").child("w:tblBorders")) {
            style.has_borders = true;
            for (pugi::xml_node side = borders.first_child(); side; side = side.next_sibling()) {
                const std::string_view value = side.attribute("w:val").value();
                if (!value.empty() && value != "none" && value != "nil") style.borders = true;
            }
        }
        styles_.emplace(id, std::move(style));  // the first definition of an id holds
    }
}

int32_t StyleSheet::paragraph_code(std::string_view id) const {
    const auto found = styles_.find(std::string(id));
    // A localised id such as "Ttulo1" whose style is named "heading 1" gets 2 here. A style with
    // an unlisted name, or an id the sheet lacks, goes on to the id table.
    if (found != styles_.end())
        for (const NamedStyle& s : kStyleNames)
            if (same_ascii_ci(found->second.name, s.name)) return s.code;
    for (const NamedStyle& s : kStyleIds)
        if (id == s.name) return s.code;
    return 0;
}

// Number and level each come from the nearest style that gives them: if A gives only level 2 and
// its base B gives number 5 and level 0, the result is number 5, level 2. Without a number,
// *num_id stays as the caller set it, while *level is written either way.
bool StyleSheet::list_of(std::string_view id, int32_t* num_id, int32_t* level) const {
    bool have_num = false, have_level = false;
    std::string current(id);
    // A chain of basedOn links may loop; it is followed a bounded number of steps.
    for (int step = 0; step < 32 && !current.empty() && !(have_num && have_level); ++step) {
        const auto found = styles_.find(current);
        if (found == styles_.end()) break;
        const Style& s = found->second;
        if (!have_num && s.has_num) {
            have_num = true;
            *num_id = s.num_id;
        }
        if (!have_level && s.has_level) {
            have_level = true;
            *level = s.level;
        }
        current = s.based_on;
    }
    if (!have_level) *level = 0;
    return have_num;
}

bool StyleSheet::table_has_borders(std::string_view id) const {
    std::string current(id);
    for (int step = 0; step < 32 && !current.empty(); ++step) {
        const auto found = styles_.find(current);
        if (found == styles_.end()) return false;
        if (found->second.has_borders) return found->second.borders;
        current = found->second.based_on;
    }
    return false;
}

// A cached look is not refreshed, so the sheet must be read before the first lookup. The returned
// pointer survives later lookups because unordered_map does not move its elements on insertion.
const RunLook* StyleSheet::character_look(std::string_view id) const {
    const std::string key(id);
    if (const auto done = character_looks_.find(key); done != character_looks_.end()) return &done->second;
    const auto first = styles_.find(key);
    if (first == styles_.end() || !first->second.character) return nullptr;
    RunLook look;
    std::string current = key;
    // A chain of basedOn links may loop; it is followed a bounded number of steps.
    for (int step = 0; step < 32 && !current.empty(); ++step) {
        const auto found = styles_.find(current);
        if (found == styles_.end() || !found->second.character) break;
        // The first step fills the blank look from the style itself; later steps add only what is
        // still unset.
        look.fill_from(found->second.look);
        current = found->second.based_on;
    }
    return &character_looks_.emplace(key, std::move(look)).first->second;
}

// Only -1 is replaced, so an explicit off survives a base that is on: own 0 over base 1 stays 0,
// own -1 becomes 1.
void RunLook::fill_from(const RunLook& base) {
    for (auto [own, other] : {std::pair{&bold, base.bold}, {&italic, base.italic}, {&underline, base.underline},
                              {&strike, base.strike}, {&small_caps, base.small_caps}, {&shadow, base.shadow},
                              {&vert, base.vert}})
        if (*own < 0) *own = other;
    // Colour needs a flag because its 0 is a real value, automatic; for highlight, font and size
    // the zero or empty value itself means not given.
    if (!has_colour && base.has_colour) {
        has_colour = true;
        colour = base.colour;
    }
    if (highlight == 0) highlight = base.highlight;
    if (font.empty()) font = base.font;
    if (size <= 0) size = base.size;
}

RunLook read_run_look(pugi::xml_node rpr) {
    RunLook look;
    if (!rpr) return look;
    // A missing element gives -1 and can be inherited; one that is present but off gives 0 and
    // blocks the base style.
    const auto toggle = [&](const char* name) -> int8_t {
        const pugi::xml_node node = rpr.child(name);
        return node ? (is_on(node) ? 1 : 0) : -1;
    };
    look.bold = toggle("w:b");
    look.italic = toggle("w:i");
    look.underline = toggle("w:u");
    if (look.underline == 1 && std::string_view(rpr.child("w:u").attribute("w:val").value()) == "double")
        look.underline = 2;
    look.strike = toggle("w:strike");
    look.small_caps = toggle("w:smallCaps");
    look.shadow = toggle("w:shadow");
    if (const pugi::xml_node vert = rpr.child("w:vertAlign")) {
        const std::string_view v = vert.attribute("w:val").value();
        // Other values, "baseline" included, give 0 rather than -1, so they cancel a raised or
        // lowered base style.
        look.vert = v == "superscript" ? 1 : v == "subscript" ? 2 : 0;
    }
    if (const pugi::xml_node colour = rpr.child("w:color")) {
        look.has_colour = true;
        look.colour = colour_value(colour.attribute("w:val").value());
    }
    look.highlight = highlight_colour_of(rpr.child("w:highlight").attribute("w:val").value());
    const pugi::xml_node fonts = rpr.child("w:rFonts");
    look.font = fonts.attribute("w:ascii").value();
    if (look.font.empty()) look.font = fonts.attribute("w:hAnsi").value();
    const int size = rpr.child("w:sz").attribute("w:val").as_int();
    if (size > 0) look.size = size;
    return look;
}

namespace {

ListLevelDef read_level(pugi::xml_node lvl) {
    ListLevelDef def;
    def.present = true;
    def.format = list_format_code(lvl.child("w:numFmt").attribute("w:val").value());
    def.start = int_value(lvl.child("w:start"), 1);
    def.text = lvl.child("w:lvlText").attribute("w:val").value();
    const pugi::xml_node fonts = lvl.child("w:rPr").child("w:rFonts");
    def.font = fonts.attribute("w:ascii").value();
    if (def.font.empty()) def.font = fonts.attribute("w:hAnsi").value();
    const pugi::xml_node ind = lvl.child("w:pPr").child("w:ind");
    pugi::xml_attribute left = ind.attribute("w:left");
    // Read only when w:left is absent, so a w:left of 0 still wins over w:start.
    if (!left) left = ind.attribute("w:start");
    def.indent_left = static_cast<int32_t>(left.as_int(0));
    def.hanging = static_cast<int32_t>(ind.attribute("w:hanging").as_int(0));
    return def;
}

ListLevels read_abstract(pugi::xml_node abstract) {
    ListLevels levels{};
    for (pugi::xml_node lvl = abstract.child("w:lvl"); lvl; lvl = lvl.next_sibling("w:lvl")) {
        const int ilvl = lvl.attribute("w:ilvl").as_int(-1);
        // The range check keeps the index inside the nine entries; a level without w:ilvl reads as
        // -1 and is dropped. The first definition of a level holds.
        if (ilvl >= 0 && ilvl < 9 && !levels[static_cast<size_t>(ilvl)].present)
            levels[static_cast<size_t>(ilvl)] = read_level(lvl);
    }
    return levels;
}

}  // namespace

// Only a pointer to styles is kept. The parsed part is a member because the nodes stored in the
// maps would dangle without it. For duplicate ids emplace keeps the first.
void NumberingDefs::read(Package& package, const StyleSheet& styles) {
    styles_ = &styles;
    package.read_xml("word/numbering.xml", part_);
    if (!part_.ok()) return;
    const pugi::xml_node root = part_.doc.child("w:numbering");
    for (pugi::xml_node a = root.child("w:abstractNum"); a; a = a.next_sibling("w:abstractNum"))
        abstracts_.emplace(a.attribute("w:abstractNumId").as_int(-1),
                           Abstract{a, a.child("w:numStyleLink").attribute("w:val").value()});
    for (pugi::xml_node n = root.child("w:num"); n; n = n.next_sibling("w:num"))
        nums_.emplace(n.attribute("w:numId").as_int(-1), n);
}

// The abstract a number draws from; one that links to a numbering style takes that style's
// number's abstract (followed once, so links cannot loop).
pugi::xml_node NumberingDefs::abstract_of(pugi::xml_node num) const {
    const auto found = abstracts_.find(num.child("w:abstractNumId").attribute("w:val").as_int(-1));
    if (found == abstracts_.end()) return {};
    int32_t linked = 0, level = 0;
    // Say a number uses abstract 1, which links to a style that gives number 7, and number 7 uses
    // abstract 4: the result is abstract 4. If a step of this leads nowhere, the number keeps its
    // own abstract.
    if (!found->second.style_link.empty() && styles_->list_of(found->second.style_link, &linked, &level)) {
        const auto target = nums_.find(linked);
        if (target != nums_.end()) {
            const auto linked_abstract =
                abstracts_.find(target->second.child("w:abstractNumId").attribute("w:val").as_int(-1));
            if (linked_abstract != abstracts_.end()) return linked_abstract->second.node;
        }
    }
    return found->second.node;
}

const ListLevels* NumberingDefs::levels(int32_t num_id) {
    if (const auto done = resolved_.find(num_id); done != resolved_.end()) return &done->second;
    const auto num = nums_.find(num_id);
    if (num == nums_.end()) return nullptr;
    ListLevels levels{};
    if (const pugi::xml_node abstract = abstract_of(num->second)) levels = read_abstract(abstract);
    // Overrides alter this number's own copy of the levels, so other numbers on the same abstract
    // are unaffected.
    for (pugi::xml_node o = num->second.child("w:lvlOverride"); o; o = o.next_sibling("w:lvlOverride")) {
        const int ilvl = o.attribute("w:ilvl").as_int(-1);
        if (ilvl < 0 || ilvl > 8) continue;
        ListLevelDef& def = levels[static_cast<size_t>(ilvl)];
        if (const pugi::xml_node lvl = o.child("w:lvl")) def = read_level(lvl);
        // Applied after w:lvl so that it beats the start given there: a level replaced with start
        // 1 and a startOverride of 5 starts at 5. Alone, it also makes present a level the
        // abstract lacks, as decimal without text.
        if (const pugi::xml_node start = o.child("w:startOverride")) {
            def.start = int_value(start, def.start);
            def.present = true;
        }
    }
    return &resolved_.emplace(num_id, levels).first->second;
}

int32_t NumberingDefs::kind(int32_t num_id, int32_t level) {
    const ListLevels* l = levels(num_id);
    // Checked before indexing the array; an unknown number or level counts as not numbered.
    if (l == nullptr || level < 0 || level > 8) return 1;
    const ListLevelDef& def = (*l)[static_cast<size_t>(level)];
    return def.present && def.format != KSTV_LIST_BULLET && def.format != KSTV_LIST_NONE ? 2 : 1;
}

void NumberingDefs::add_levels(kstv_doctree* tree, const std::unordered_set<int32_t>& used) {
    std::vector<int32_t> ids(used.begin(), used.end());
    // An unordered_set has no fixed order; sorting adds the levels by ascending number, 3 before
    // 7.
    std::sort(ids.begin(), ids.end());
    for (const int32_t id : ids) {
        const ListLevels* l = levels(id);
        if (l == nullptr) continue;
        for (int32_t i = 0; i < 9; ++i) {
            const ListLevelDef& def = (*l)[static_cast<size_t>(i)];
            if (!def.present) continue;
            // The text and font pointers borrow from the cached level, which resolved_ keeps alive
            // through the call.
            const kstv_doctree_list_level level{id,          i,
                                                def.format,  def.start,
                                                def.text.data(), def.text.size(),
                                                def.font.data(), def.font.size(),
                                                def.indent_left, def.hanging};
            kstv_doctree_add_list_level(tree, &level);
        }
    }
}

}  // namespace kestova::ooxml::docx
