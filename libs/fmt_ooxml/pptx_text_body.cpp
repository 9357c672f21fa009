// Text boxes on import: the text of a body, the first formatted run, effects and body properties.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <sstream>
#include <vector>

#include "pptx_bounds.hpp"
#include "pptx_common.hpp"
#include "pptx_geometry.hpp"
#include "pptx_walk.hpp"

namespace kestova::ooxml::pptx {

namespace {

// Collects runs and fields in document order and turns a:br into a line feed; other children add
// nothing. read_body_runs walks the same elements, so a change here needs the same change there or
// its joined run texts stop matching body_text.
std::string paragraph_text(pugi::xml_node paragraph) {
    std::string text;
    for (pugi::xml_node child = paragraph.first_child(); child; child = child.next_sibling()) {
        if (is(child, "a:r") || is(child, "a:fld")) text += child.child("a:t").text().get();
        else if (is(child, "a:br")) text += '\n';
    }
    return text;
}

// 0 stands for a missing or unlisted value, which read_box_format takes as a reason to look at the
// next paragraph.
int align_code(const char* algn) {
    if (std::strcmp(algn, "l") == 0) return 1;
    if (std::strcmp(algn, "ctr") == 0) return 2;
    if (std::strcmp(algn, "r") == 0) return 3;
    if (std::strcmp(algn, "just") == 0) return 4;
    return 0;
}

// A run's underline: 0 none, 2 double, 1 any other line.
int32_t underline_of(pugi::xml_node run_props) {
    // pugixml returns an empty string for a missing attribute, so the pointer can be dereferenced
    // without a null check.
    const char* u = run_props.attribute("u").value();
    if (!*u || std::strcmp(u, "none") == 0) return 0;
    return std::strcmp(u, "dbl") == 0 ? 2 : 1;
}

// What every run of a body shows alike: the highlight colour (0 when a run has none or another)
// and small capitals. A body without runs has neither.
void read_uniform_marks(pugi::xml_node body, const ThemeColors& theme, kstv_pptx_box_fx& fx) {
    bool first = true, small_caps = false;
    uint32_t highlight = 0;
    for (pugi::xml_node p = body.child("a:p"); p; p = p.next_sibling("a:p"))
        for (pugi::xml_node r = p.child("a:r"); r; r = r.next_sibling("a:r")) {
            const pugi::xml_node rpr = r.child("a:rPr");
            const uint32_t colour = read_color(rpr.child("a:highlight"), theme);
            const bool small = std::strcmp(rpr.attribute("cap").value(), "small") == 0;
            if (first) {
                highlight = colour;
                small_caps = small;
                first = false;
            } else {
                // 0 is a final state: once two runs differ, a later run either has a colour, which
                // differs from 0, or has none, which leaves 0 as it is.
                if (colour != highlight) highlight = 0;
                small_caps = small_caps && small;
            }
        }
    fx.highlight = highlight;
    fx.small_caps = small_caps ? 1 : 0;
}

void read_link(pugi::xml_node run_props, const RelationshipMap& rels, std::string& link) {
    link = click_target(run_props.child("a:hlinkClick"), rels);
}

// Lengths arrive in EMU, 12700 to the point, and the direction in 60000ths of a degree. With
// dist="38100" and dir="5400000" the angle is 90 degrees, so the offset comes out as about 0
// across and 3 points down.
void read_shadow(pugi::xml_node shadow, kstv_pptx_box_fx& fx) {
    fx.shadow = 1;
    const double blur = std::clamp(parse_double(shadow.attribute("blurRad").value()), 0.0, kMaxCoordinateEmu);
    const double dist = std::clamp(parse_double(shadow.attribute("dist").value()), 0.0, kMaxCoordinateEmu);
    const double angle = parse_double(shadow.attribute("dir").value()) / 60000.0 * M_PI / 180.0;
    fx.shadow_blur = blur / 12700.0;
    fx.shadow_dx = std::cos(angle) * dist / 12700.0;
    fx.shadow_dy = std::sin(angle) * dist / 12700.0;
    const pugi::xml_node color = shadow.child("a:srgbClr");
    const uint32_t rgb = parse_hex24(color.attribute("val").value());
    // Half opaque unless an a:alpha child says otherwise.
    uint32_t alpha = 128;
    if (const pugi::xml_node a = color.child("a:alpha")) {
        // Alpha is given in 1000ths of a percent, and the added 0.5 rounds to nearest: val="40000"
        // gives 102.5, cut to 102.
        double value = parse_double(a.attribute("val").value()) / 100000.0 * 255.0 + 0.5;
        // The negated comparison also catches NaN. Together with the upper bound it keeps the cast
        // below defined, since converting an out-of-range double to an integer is undefined
        // behaviour.
        if (!(value >= 0)) value = 0;
        if (value > 4294967295.0) value = 4294967295.0;
        alpha = static_cast<uint32_t>(value) & 0xFFu;
    }
    // Alpha goes in the top byte: 128 with rgb 0x112233 gives 0x80112233.
    fx.shadow_color = (alpha << 24) | rgb;
}

// Reduces a whole body to one box format. Alignment comes from the first paragraph with a known
// algn, and the run fields all come from the first run that has some formatting; later runs do not
// fill gaps. `font` and `link` belong to the caller because the box ends up pointing into them.
// With a null `fx`, baseline, spacing and shadow are neither read nor counted as formatting.
void read_box_format(pugi::xml_node body, const SlideContext& c, kstv_pptx_box& box, std::string& font,
                     std::string& link, kstv_pptx_box_fx* fx) {
    bool align_open = true, runs_open = true;
    // The two searches end separately. If paragraph 1 has a bold run but no algn and paragraph 2
    // is centred, the box is bold from the first and gets align 2 from the second.
    for (pugi::xml_node p = body.child("a:p"); p && (align_open || runs_open); p = p.next_sibling("a:p")) {
        if (align_open) {
            const int code = align_code(p.child("a:pPr").attribute("algn").value());
            if (code != 0) {
                box.align = code;
                align_open = false;
            }
        }
        for (pugi::xml_node r = p.child("a:r"); r && runs_open; r = r.next_sibling("a:r")) {
            const pugi::xml_node rpr = r.child("a:rPr");
            if (!rpr) continue;
            // Having an a:rPr is not enough to end the search: one that carries only a language,
            // or u="none", leaves this false and the next run is tried.
            bool applied = false;
            if (const pugi::xml_attribute sz = rpr.attribute("sz")) {
                // A size attribute ends the search even if it yields no positive size;
                // box.font_size then keeps its earlier value.
                applied = true;
                const double points = font_points(sz);
                if (points > 0) box.font_size = points;
            }
            if (xml_true(rpr.attribute("b").value())) box.bold = applied = true;
            if (xml_true(rpr.attribute("i").value())) box.italic = applied = true;
            if (const int32_t line = underline_of(rpr)) {
                box.underline = line;
                applied = true;
            }
            const char* strike = rpr.attribute("strike").value();
            if (*strike && std::strcmp(strike, "noStrike") != 0) box.strike = applied = true;
            if (fx != nullptr) {
                if (const pugi::xml_attribute b = rpr.attribute("baseline")) {
                    const double value = parse_double(b.value());
                    if (value != 0) {
                        // The attribute is in 1000ths of a percent: 30000 gives 0.3 for a
                        // superscript, -25000 gives -0.25 for a subscript.
                        fx->baseline = value / 100000.0;
                        applied = true;
                    }
                }
                if (const pugi::xml_attribute s = rpr.attribute("spc")) {
                    // Spacing is in hundredths of a point and may be negative, so 150 stands for
                    // 1.5 points. Zero is the normal state and does not count as formatting.
                    const double value = parse_double(s.value());
                    if (value != 0) {
                        fx->spacing = within(value / 100.0, kMaxSpacingPoints);
                        applied = true;
                    }
                }
                if (const pugi::xml_node shadow = rpr.child("a:effectLst").child("a:outerShdw")) {
                    read_shadow(shadow, *fx);
                    applied = true;
                }
            }
            const uint32_t color = read_solid_fill(rpr, *c.theme);
            // A colour value of 0 means that no fill was found, so has_color stays unset and the
            // search goes on.
            if (color != 0) {
                box.has_color = 1;
                box.color = color;
                applied = true;
            }
            const char* typeface = rpr.child("a:latin").attribute("typeface").value();
            if (*typeface) {
                font = typeface;
                applied = true;
            }
            if (link.empty()) {
                read_link(rpr, *c.rels, link);
                if (!link.empty()) applied = true;
            }
            // Stops the run loop here and in later paragraphs; the outer loop may still go on for
            // the alignment.
            if (applied) runs_open = false;
        }
    }
    // Needs its own pass over the body because the loop above stops early, while these marks
    // depend on all the runs.
    if (fx != nullptr) read_uniform_marks(body, *c.theme, *fx);
    // The pointers are taken only after the last assignment to the strings, since assigning may
    // move their buffers. An empty string is passed on as null.
    box.font = font.empty() ? nullptr : font.c_str();
    box.link = link.empty() ? nullptr : link.c_str();
}

void deliver_body(pugi::xml_node tx_body, const SlideContext& c) {
    if (c.slots->box_body == nullptr) return;
    const pugi::xml_node body_pr = tx_body.child("a:bodyPr");
    kstv_pptx_box_body body{};
    const char* vert = body_pr.attribute("vert").value();
    // Vertical text wins over right-to-left columns: vert="vert270" together with rtlCol="1" gives
    // direction 2.
    if (*vert && std::strcmp(vert, "horz") != 0) body.direction = 2;
    else if (std::strcmp(body_pr.attribute("rtlCol").value(), "1") == 0) body.direction = 1;
    const int32_t columns = parse_int32(body_pr.attribute("numCol").value());
    // Keeps the count within 1 to 16: numCol="0" gives 1 and numCol="20" gives 16.
    body.columns = columns < 1 ? 1 : (columns > 16 ? 16 : columns);
    c.slots->box_body(&body, c.slots->features_user);
}

}  // namespace

// Delivers one text box in a fixed order: the box itself, then its body properties, then the rich
// records. The later records are filled in without a reference to the box, so this order is what
// ties them to it. The strings handed over are borrowed and must be copied by a receiver that
// keeps them.
void read_text_box(pugi::xml_node sp, pugi::xml_node tx_body, const std::string& text, const Transform& t,
                   const SlideContext& c) {
    const ImportSlots& slots = *c.slots;
    // With neither receiver set, the body and rich records are skipped too and the box is not
    // counted.
    if (c.callbacks->box == nullptr && slots.box_fx == nullptr) return;
    kstv_pptx_box box{};
    box.slide = c.slide;
    Rect rect;
    // The shape's own transform is tried first and the placeholder's rectangle only if that fails.
    // If both fail, position and size stay zero and the box is still delivered.
    if (read_xfrm(sp, t, c.width, c.height, rect) || placeholder_rect(sp, c.placeholders, rect)) {
        box.x = rect.x;
        box.y = rect.y;
        box.cx = rect.cx;
        box.cy = rect.cy;
    }
    box.text = text.c_str();
    // Declared outside the branches so that they outlive the callbacks, which receive pointers
    // into them.
    std::string font, link;
    // The box_fx slot replaces the plain box callback: when both are set, only box_fx is called,
    // so a box is not reported twice.
    if (slots.box_fx != nullptr) {
        kstv_pptx_box_fx fx{};
        read_box_format(tx_body, c, box, font, link, &fx);
        slots.box_fx(&box, &fx, slots.box_fx_user);
    } else {
        read_box_format(tx_body, c, box, font, link, nullptr);
        c.callbacks->box(&box, c.callbacks->box_user);
    }
    ++c.counters->boxes;
    deliver_body(tx_body, c);
    deliver_box_rich(sp, tx_body, c);
}

// Puts line feeds between paragraphs, not after the last one. An empty paragraph still counts:
// "A", an empty one and "B" give "A\n\nB".
std::string body_text(pugi::xml_node tx_body) {
    std::string text;
    bool first = true;
    for (pugi::xml_node p = tx_body.child("a:p"); p; p = p.next_sibling("a:p")) {
        if (!first) text += '\n';
        first = false;
        text += paragraph_text(p);
    }
    return text;
}

}  // namespace kestova::ooxml::pptx

// ---- Rich records of a box ------------------------------------------------------------------------

namespace kestova::ooxml::pptx {

namespace {

// A missing or unlisted type falls back to the arabic period scheme, so the paragraph stays
// numbered.
int32_t number_scheme(const char* type) {
    static const struct {
        const char* name;
        int32_t code;
    } table[] = {{"arabicPeriod", KSTV_PPTX_NUMBER_ARABIC_PERIOD},     {"arabicParenR", KSTV_PPTX_NUMBER_ARABIC_PAREN_R},
                 {"alphaLcPeriod", KSTV_PPTX_NUMBER_ALPHA_LC_PERIOD},  {"alphaUcPeriod", KSTV_PPTX_NUMBER_ALPHA_UC_PERIOD},
                 {"romanLcPeriod", KSTV_PPTX_NUMBER_ROMAN_LC_PERIOD},  {"romanUcPeriod", KSTV_PPTX_NUMBER_ROMAN_UC_PERIOD},
                 {"alphaLcParenR", KSTV_PPTX_NUMBER_ALPHA_LC_PAREN_R}, {"arabicPlain", KSTV_PPTX_NUMBER_ARABIC_PLAIN}};
    for (const auto& entry : table)
        if (std::strcmp(entry.name, type) == 0) return entry.code;
    return KSTV_PPTX_NUMBER_ARABIC_PERIOD;
}

// The first code point of a UTF-8 text; 0 for none or a broken sequence.
uint32_t first_code_point(const char* text) {
    // Read as unsigned, because plain char may be signed and bytes from 0x80 up would then compare
    // as negative.
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    if (p[0] == 0) return 0;
    if (p[0] < 0x80) return p[0];
    // A lead byte from 0x80 to 0xBF is a continuation byte out of place and gets length 0, which
    // is refused below.
    const int length = p[0] >= 0xF0 ? 4 : p[0] >= 0xE0 ? 3 : p[0] >= 0xC0 ? 2 : 0;
    if (length == 0) return 0;
    // The shift leaves just the payload bits of the lead byte. For E2 80 A2 the length is 3 and
    // the mask 0x0F, so cp goes from 0x2 to 0x80 to 0x2022, the round bullet.
    uint32_t cp = p[0] & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
        // This also stops at the end of a cut-off text: the terminating zero is not a continuation
        // byte, so nothing after it is read.
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // Four-byte forms can express values beyond the last Unicode code point.
    return cp <= 0x10FFFF ? cp : 0;
}

// List and level of a paragraph's properties; `found` tells whether it names a list at all.
void read_list(pugi::xml_node ppr, kstv_pptx_paragraph& out, bool& found) {
    // An explicit "no list" counts as found, which keeps read_paragraph from applying the body's
    // list style over it.
    if (ppr.child("a:buNone")) {
        out.list = 0;
        found = true;
    } else if (const pugi::xml_node bu = ppr.child("a:buAutoNum")) {
        out.list = 2;
        out.number_scheme = number_scheme(bu.attribute("type").value());
        const pugi::xml_attribute start = bu.attribute("startAt");
        // Without startAt numbering begins at 1; given values are held to 1 to 32767, so
        // startAt="0" also gives 1.
        out.start_at = start ? std::clamp(parse_int32(start.value()), 1, 32767) : 1;
        found = true;
    } else if (const pugi::xml_node bu = ppr.child("a:buChar")) {
        out.list = 1;
        out.bullet = first_code_point(bu.attribute("char").value());
        found = true;
    }
}

// A spacing element (a:spcBef, a:spcAft, a:lnSpc) as points, or as a fraction of single spacing.
void read_spacing(pugi::xml_node spacing, double& points, double* fraction) {
    // Points come in hundredths, so val="600" is 6 points. Zero and negative values leave the
    // caller's number untouched, which is 0 in read_paragraph.
    if (const pugi::xml_node pts = spacing.child("a:spcPts")) {
        const double value = parse_double(pts.attribute("val").value()) / 100.0;
        if (value > 0) points = std::min(value, kMaxLinePoints);
    } else if (const pugi::xml_node pct = spacing.child("a:spcPct"); pct && fraction != nullptr) {
        // Percentages come in 1000ths, so val="90000" gives 0.9. Space before and after pass a
        // null `fraction`, so a percentage there is ignored.
        const double value = parse_double(pct.attribute("val").value()) / 100000.0;
        if (value > 0) *fraction = std::clamp(value, 0.01, 10.0);
    }
}

// Spacing, level and alignment are read from the paragraph's own properties alone; only the list
// can also come from `list_style`, the a:lstStyle of the same body.
kstv_pptx_paragraph read_paragraph(pugi::xml_node p, pugi::xml_node list_style) {
    kstv_pptx_paragraph out{};
    out.start_at = 1;
    const pugi::xml_node ppr = p.child("a:pPr");
    read_spacing(ppr.child("a:spcBef"), out.space_before, nullptr);
    read_spacing(ppr.child("a:spcAft"), out.space_after, nullptr);
    read_spacing(ppr.child("a:lnSpc"), out.line_points, &out.line_spacing);
    out.level = std::clamp(parse_int32(ppr.attribute("lvl").value()), 0, 8);
    out.align = align_code(ppr.attribute("algn").value());
    bool found = false;
    read_list(ppr, out, found);
    if (!found && list_style) {
        // Levels count from 0 in the attribute but from 1 in the element names: lvl="2" looks up
        // a:lvl3pPr. The clamp above keeps the name within lvl1 to lvl9.
        const std::string level = "a:lvl" + std::to_string(out.level + 1) + "pPr";
        read_list(list_style.child(level.c_str()), out, found);
    }
    return out;
}

// Four parallel vectors: index i in each belongs to the same run. The text, font and link pointers
// in `runs` stay null until read_body_runs has finished, because growing the vectors can move the
// strings. The store must outlive whoever reads those pointers. A null `rels` means links are not
// looked up.
struct RunStore {
    std::vector<kstv_pptx_run> runs;
    std::vector<std::string> texts, fonts, links;
    const RelationshipMap* rels = nullptr;
};

// `rpr` may be a null node, which gives a run with default formatting and no font. One entry goes
// into each of the four vectors, whatever was found, to keep their indexes in step.
void add_run(RunStore& store, pugi::xml_node rpr, std::string text, const ThemeColors& theme) {
    kstv_pptx_run run{};
    std::string link;
    if (store.rels != nullptr) read_link(rpr, *store.rels, link);
    if (rpr) {
        run.font_size = font_points(rpr.attribute("sz"));
        run.bold = xml_true(rpr.attribute("b").value());
        run.italic = xml_true(rpr.attribute("i").value());
        run.underline = underline_of(rpr);
        const char* strike = rpr.attribute("strike").value();
        run.strike = *strike && std::strcmp(strike, "noStrike") != 0;
        if (const uint32_t color = read_solid_fill(rpr, theme)) {
            run.has_color = 1;
            run.color = color;
        }
    }
    store.texts.push_back(std::move(text));
    store.fonts.push_back(rpr.child("a:latin").attribute("typeface").value());
    store.links.push_back(std::move(link));
    store.runs.push_back(run);
}

// The paragraphs (one per line: a line break starts a new one with the same properties) and the
// runs of a body, their texts joined giving body_text.
void read_body_runs(pugi::xml_node body, const ThemeColors& theme, std::vector<kstv_pptx_paragraph>& paragraphs,
                    RunStore& store) {
    const pugi::xml_node list_style = body.child("a:lstStyle");
    bool first = true;
    for (pugi::xml_node p = body.child("a:p"); p; p = p.next_sibling("a:p")) {
        if (!first) {
            if (store.runs.empty()) add_run(store, pugi::xml_node(), "", theme);
            // The line end belongs to the last run of the line before it. back() needs a non-empty
            // vector, hence the check above.
            store.texts.back() += '\n';
        }
        first = false;
        const kstv_pptx_paragraph props = read_paragraph(p, list_style);
        paragraphs.push_back(props);
        bool line_has_run = false;
        for (pugi::xml_node child = p.first_child(); child; child = child.next_sibling()) {
            if (is(child, "a:r") || is(child, "a:fld")) {
                std::string text = child.child("a:t").text().get();
                if (text.empty()) continue;
                add_run(store, child.child("a:rPr"), std::move(text), theme);
                line_has_run = true;
            } else if (is(child, "a:br")) {
                // A break on a line without text gets an empty run of its own, so that the line
                // keeps the break's formatting. "A", two breaks and "B" give the runs "A\n", "\n"
                // and "B", and three paragraphs.
                if (!line_has_run) add_run(store, child.child("a:rPr"), "", theme);
                store.texts.back() += '\n';
                paragraphs.push_back(props);
                line_has_run = false;
            }
        }
        // An empty line gets a run with the paragraph's end properties, and the next round of the
        // loop adds the line feed to it. Otherwise the line feed would land on an earlier run and
        // the empty line would lose its own size. The last paragraph has no line feed to carry.
        if (!line_has_run && p.next_sibling("a:p")) add_run(store, p.child("a:endParaRPr"), "", theme);
    }
    // Empty runs are kept only where they carry a line end.
    std::size_t kept = 0;
    for (std::size_t i = 0; i < store.runs.size(); ++i) {
        if (store.texts[i].empty()) continue;
        // Entries already in place are skipped because moving a string onto itself leaves its
        // content unspecified.
        if (kept != i) {
            store.runs[kept] = store.runs[i];
            store.texts[kept] = std::move(store.texts[i]);
            store.fonts[kept] = std::move(store.fonts[i]);
            store.links[kept] = std::move(store.links[i]);
        }
        ++kept;
    }
    store.runs.resize(kept);
    store.texts.resize(kept);
    store.fonts.resize(kept);
    store.links.resize(kept);
    // Pointers are set last, after the vectors have their final size. Short strings may keep their
    // characters inside the string object, so a later move or resize would leave these dangling.
    for (std::size_t i = 0; i < kept; ++i) {
        store.runs[i].text = store.texts[i].c_str();
        store.runs[i].font = store.fonts[i].empty() ? nullptr : store.fonts[i].c_str();
        store.runs[i].link = store.links[i].empty() ? nullptr : store.links[i].c_str();
    }
}

// 0 is the top anchor and also the result for a missing or unlisted value.
int32_t anchor_code(const char* anchor) {
    if (std::strcmp(anchor, "ctr") == 0) return 1;
    if (std::strcmp(anchor, "b") == 0) return 2;
    return 0;
}

}  // namespace

// The position in the table is the code handed out, so reordering the names changes the results. A
// missing a:prstDash reads as an empty string, matches nothing and gives 0, the same as "solid".
int32_t dash_code(pugi::xml_node ln) {
    static const char* const names[] = {"solid",  "dash",    "dot",        "dashDot",   "lgDash",       "lgDashDot",
                                        "lgDashDotDot", "sysDash", "sysDot", "sysDashDot", "sysDashDotDot"};
    const char* val = ln.child("a:prstDash").attribute("val").value();
    // The bound has to match the number of names above.
    for (int32_t i = 0; i < 11; ++i)
        if (std::strcmp(names[i], val) == 0) return i;
    return 0;
}

// Serialises the node without indentation. `limit` is in bytes and inclusive; a longer result is
// dropped whole, since XML cut in the middle would not parse. The empty string thus stands for
// both a null node and one that is too large.
std::string node_xml(pugi::xml_node node, std::size_t limit) {
    if (!node) return {};
    std::ostringstream out;
    node.print(out, "", pugi::format_raw | pugi::format_no_declaration);
    std::string text = out.str();
    return text.size() <= limit ? text : std::string();
}

// Two independent deliveries, text before frame, each made only if its callback is set. Both hand
// out pointers into locals of their block, which are valid only during the call.
void deliver_box_rich(pugi::xml_node sp, pugi::xml_node tx_body, const SlideContext& c) {
    const kstv_pptx_rich_import& rich = c.slots->rich;
    if (rich.box_text != nullptr) {
        std::vector<kstv_pptx_paragraph> paragraphs;
        RunStore store;
        store.rels = c.rels;
        read_body_runs(tx_body, *c.theme, paragraphs, store);
        kstv_pptx_box_text text{};
        text.paragraphs = paragraphs.empty() ? nullptr : paragraphs.data();
        text.paragraph_count = static_cast<int32_t>(paragraphs.size());
        text.runs = store.runs.empty() ? nullptr : store.runs.data();
        text.run_count = static_cast<int32_t>(store.runs.size());
        rich.box_text(&text, rich.user);
    }
    if (rich.box_frame != nullptr) {
        kstv_pptx_box_frame frame{};
        const pugi::xml_node sp_pr = sp.child("p:spPr");
        frame.rotation = wrapped_rotation(sp_pr.child("a:xfrm").attribute("rot").value());
        const pugi::xml_node body_pr = tx_body.child("a:bodyPr");
        frame.anchor = anchor_code(body_pr.attribute("anchor").value());
        // Wrapping is the default: only an explicit "none" turns it off.
        frame.wrap = std::strcmp(body_pr.attribute("wrap").value(), "none") == 0 ? 0 : 1;
        frame.font_scale = 1;
        if (const pugi::xml_node fit = body_pr.child("a:normAutofit")) {
            frame.autofit = 1;
            // fontScale is in 1000ths of a percent: 62500 gives 0.625. Without the attribute the
            // scale stays 1.
            if (const pugi::xml_attribute scale = fit.attribute("fontScale"))
                frame.font_scale = std::clamp(parse_double(scale.value()) / 100000.0, 0.01, 1.0);
        } else if (body_pr.child("a:spAutoFit")) {
            frame.autofit = 2;
        }
        if (sp_pr && !sp_pr.child("a:noFill")) frame.fill = read_solid_fill(sp_pr, *c.theme);
        const pugi::xml_node ln = sp_pr.child("a:ln");
        // Without a line element, or with an explicit a:noFill in it, colour, width and dash all
        // stay zero.
        if (ln && !ln.child("a:noFill")) {
            frame.line = read_solid_fill(ln, *c.theme);
            const double w = parse_double(ln.attribute("w").value());
            if (w > 0) frame.line_width = line_points(w);
            frame.dash = dash_code(ln);
        }
        static const char* const insets[] = {"lIns", "tIns", "rIns", "bIns"};
        double* const sides[] = {&frame.inset_left, &frame.inset_top, &frame.inset_right, &frame.inset_bottom};
        for (int k = 0; k < 4; ++k) {
            // Even positions are left and right, odd ones top and bottom. The values set next are
            // the format's default margins in points, 91440 and 45720 EMU, so with lIns="0" alone
            // the sides become 0, 3.6, 7.2 and 3.6.
            const pugi::xml_attribute inset = body_pr.attribute(insets[k]);
            *sides[k] = k % 2 == 0 ? 7.2 : 3.6;
            if (!inset) continue;
            frame.has_insets = 1;
            const double points = parse_double(inset.value()) / 12700.0;
            *sides[k] = points > 0 ? std::min(points, kMaxLinePoints) : 0;
        }
        // If no side was given, the defaults are cleared again, so non-zero insets appear only
        // together with has_insets.
        if (frame.has_insets == 0) frame.inset_left = frame.inset_top = frame.inset_right = frame.inset_bottom = 0;
        // Held in a named string because the frame points into it until the callback returns.
        const std::string preset = sp_pr.child("a:prstGeom").attribute("prst").value();
        frame.preset = preset.empty() ? nullptr : preset.c_str();
        rich.box_frame(&frame, rich.user);
    }
}

}  // namespace kestova::ooxml::pptx
