/*
 * Reads the styles XML of a .docx into `StyleLook` values and works out what a style looks like
 * once its `basedOn` chain is followed. The `StyleLooks` constructor stores only what each style
 * sets itself, with paragraph and character styles in separate maps. `of` and `character` then
 * walk the chain on request, the nearest style winning. This rests on marks for "not set" (a
 * negative number, a zero size or color, an empty font or tab list), which the readers leave in
 * place when a property is absent or unusable. `cached_style_looks` keeps the last parsed result
 * for each thread.
 */
#include "style_looks.hpp"

#include <algorithm>
#include <charconv>
#include <string_view>
#include <functional>
#include <memory>


namespace kestova::writer::docx_structure {

namespace {

// An on/off property: present without a value is on.
int32_t toggle(pugi::xml_node node) {
    // Three states: -1 is not set and lets a parent style decide, while 0 is an explicit off that
    // stops the inheriting.
    if (!node) return -1;
    const std::string_view v = node.attribute("w:val").value();
    // `none` is the off value of an underline; other underline kinds, such as `single`, count as
    // on.
    return v == "0" || v == "false" || v == "off" || v == "none" ? 0 : 1;
}

// A twips attribute within a page's reach; -1 when absent or out of it.
int32_t twips(pugi::xml_attribute a) {
    const std::string_view text = a.value();
    long long v = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The number must fill the whole attribute: "720" is read, while "36pt" and "12.5" give -1.
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) return -1;
    // The upper bound is 63360 twips, 44 inches at 1440 to the inch. A negative value also becomes
    // -1, the same as absent.
    return v >= 0 && v <= 31680 * 2 ? static_cast<int32_t>(v) : -1;
}

std::vector<std::pair<int32_t, int32_t>> read_tabs(pugi::xml_node tabs) {
    std::vector<std::pair<int32_t, int32_t>> out;
    for (pugi::xml_node tab = tabs.child("w:tab"); tab; tab = tab.next_sibling("w:tab")) {
        const std::string_view kind = tab.attribute("w:val").value();
        const int32_t at = twips(tab.attribute("w:pos"));
        // The limit of 64 counts the stops kept, not the elements seen.
        if (at < 0 || kind == "clear" || kind == "bar" || out.size() >= 64) continue;
        // The second number is the alignment: 0 left, 1 center, 2 right. A decimal stop is treated
        // as a right one, and an unlisted kind as left.
        out.emplace_back(at, kind == "center" ? 1 : kind == "right" || kind == "end" || kind == "decimal" ? 2 : 0);
    }
    // Sorts by position first, then by alignment where two stops share a position.
    std::sort(out.begin(), out.end());
    return out;
}

StyleLook read_look(pugi::xml_node style) {
    StyleLook look;
    const pugi::xml_node ppr = style.child("w:pPr"), rpr = style.child("w:rPr");
    const std::string_view jc = ppr.child("w:jc").attribute("w:val").value();
    // Codes are 0 left, 1 center, 2 right and 3 justified. An absent or unknown value leaves the
    // field untouched, so it can still be inherited.
    if (jc == "center") look.align = 1;
    else if (jc == "right" || jc == "end") look.align = 2;
    else if (jc == "both" || jc == "distribute") look.align = 3;
    else if (jc == "left" || jc == "start") look.align = 0;
    const pugi::xml_node spacing = ppr.child("w:spacing");
    // Twips are twentieths of a point: 240 becomes 12 points. Zero is a real setting and passes
    // the test; only -1 is skipped.
    if (const int32_t v = twips(spacing.attribute("w:before")); v >= 0) look.space_before = static_cast<float>(v) / 20.0f;
    if (const int32_t v = twips(spacing.attribute("w:after")); v >= 0) look.space_after = static_cast<float>(v) / 20.0f;
    const pugi::xml_node ind = ppr.child("w:ind");
    look.indent_left = twips(ind.attribute("w:left") ? ind.attribute("w:left") : ind.attribute("w:start"));
    look.tabs = read_tabs(ppr.child("w:tabs"));
    // The run fields are copied one by one, since assigning the whole look would wipe the
    // paragraph fields read above.
    const StyleLook run = run_look_of(rpr);
    look.size = run.size;
    look.bold = run.bold;
    look.italic = run.italic;
    look.underline = run.underline;
    look.color = run.color;
    look.font = run.font;
    return look;
}

}  // namespace

bool rgb_of_hex(std::string_view hex, uint32_t& rgb) {
    // The length test also turns away `auto`, which leaves the color unset.
    if (hex.size() != 6) return false;
    rgb = 0;
    for (const char ch : hex) {
        const int digit = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                          : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10 : -1;
        if (digit < 0) return false;
        // Each digit shifts the earlier ones up four bits, so "1F4E79" ends as 0x1F4E79. After a
        // failure `rgb` may hold a partial value; use it only when the result is true.
        rgb = (rgb << 4) | static_cast<uint32_t>(digit);
    }
    return true;
}

StyleLook run_look_of(pugi::xml_node rpr) {
    StyleLook look;
    const long long half_points = rpr.child("w:sz").attribute("w:val").as_llong(0);
    // `w:sz` counts half points: 24 becomes 12 points. An absent or out-of-range size leaves the
    // field as it was.
    if (half_points >= 2 && half_points <= 3276) look.size = static_cast<float>(half_points) / 2.0f;
    look.bold = toggle(rpr.child("w:b"));
    look.italic = toggle(rpr.child("w:i"));
    look.underline = toggle(rpr.child("w:u"));
    // The full alpha byte keeps explicit black, 0xff000000, apart from 0, which the merges read as
    // no color.
    if (uint32_t rgb = 0; rgb_of_hex(rpr.child("w:color").attribute("w:val").value(), rgb)) look.color = 0xff000000u | rgb;
    const pugi::xml_node fonts = rpr.child("w:rFonts");
    look.font = fonts.attribute("w:ascii").value();
    if (look.font.empty()) look.font = fonts.attribute("w:hAnsi").value();
    return look;
}

std::vector<std::pair<int32_t, int32_t>> tab_stops_of(pugi::xml_node tabs) { return read_tabs(tabs); }

StyleLooks::StyleLooks(std::string_view styles_xml) {
    if (styles_xml.empty()) return;
    pugi::xml_document part;
    if (!part.load_buffer(styles_xml.data(), styles_xml.size(), pugi::parse_default, pugi::encoding_utf8)) return;
    for (pugi::xml_node s = part.child("w:styles").child("w:style"); s; s = s.next_sibling("w:style")) {
        const std::string_view type = s.attribute("w:type").value();
        const std::string id = s.attribute("w:styleId").value();
        if (id.empty()) continue;
        if (type == "character") {
            Entry entry{run_look_of(s.child("w:rPr")), s.child("w:basedOn").attribute("w:val").value(), false};
            characters_.emplace(id, std::move(entry));  // the first definition holds
            continue;
        }
        // Leaving before the entry is built also keeps a duplicate from replacing `default_look_`.
        if (type != "paragraph" || styles_.count(id) != 0) continue;  // the first definition holds
        Entry entry{read_look(s), s.child("w:basedOn").attribute("w:val").value(),
                    std::string_view(s.attribute("w:default").value()) == "1"};
        if (entry.is_default) default_look_ = entry.own;
        styles_.emplace(id, std::move(entry));
    }
}

// Fills only what is still unset at each step. If a style sets size 14 and its parent sets size 16
// and bold, the result is size 14 and bold.
StyleLook StyleLooks::of(const std::string& id) const {
    StyleLook look;
    std::string current = id;
    // A chain of basedOn links may loop; it is followed a bounded number of steps.
    for (int step = 0; step < 32 && !current.empty(); ++step) {
        const auto found = styles_.find(current);
        // The walk stops before the default style, so its settings are not mixed in; asking for
        // the default style itself gives a look with nothing set.
        if (found == styles_.end() || found->second.is_default) break;
        const StyleLook& own = found->second.own;
        if (look.align < 0) look.align = own.align;
        if (look.size <= 0) look.size = own.size;
        if (look.bold < 0) look.bold = own.bold;
        if (look.italic < 0) look.italic = own.italic;
        if (look.underline < 0) look.underline = own.underline;
        if (look.color == 0) look.color = own.color;
        if (look.font.empty()) look.font = own.font;
        if (look.space_before < 0) look.space_before = own.space_before;
        if (look.space_after < 0) look.space_after = own.space_after;
        if (look.indent_left < 0) look.indent_left = own.indent_left;
        // Tab lists are inherited whole: one stop of its own hides the parent's entire list.
        if (look.tabs.empty()) look.tabs = own.tabs;
        current = found->second.based_on;
    }
    return look;
}

// The returned reference belongs to the calling thread's cache and dies when a later call on that
// thread rebuilds it, so copy what must last longer.
const StyleLooks& cached_style_looks(const std::string& part) {
    thread_local size_t key = 0;
    thread_local std::unique_ptr<StyleLooks> looks;
    const size_t hash = std::hash<std::string_view>{}(part) ^ part.size();
    if (!looks || key != hash) {
        looks = std::make_unique<StyleLooks>(part);
        key = hash;
    }
    return *looks;
}

// Merges run settings only, as the constructor reads nothing else for character styles. Unlike
// `of`, it does not stop at a default style; the same 32 steps bound a looping chain.
StyleLook StyleLooks::character(const std::string& id) const {
    StyleLook look;
    std::string current = id;
    for (int step = 0; step < 32 && !current.empty(); ++step) {
        const auto found = characters_.find(current);
        if (found == characters_.end()) break;
        const StyleLook& own = found->second.own;
        if (look.size <= 0) look.size = own.size;
        if (look.bold < 0) look.bold = own.bold;
        if (look.italic < 0) look.italic = own.italic;
        if (look.underline < 0) look.underline = own.underline;
        if (look.color == 0) look.color = own.color;
        if (look.font.empty()) look.font = own.font;
        current = found->second.based_on;
    }
    return look;
}

}  // namespace kestova::writer::docx_structure
