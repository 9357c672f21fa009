/*
 * Reads a .pptx package and hands its content to callbacks while the archive is open. import_core
 * lists the slide parts, loads the deck-wide data (slide size, theme, master background), then
 * goes slide by slide: relationships, notes, background, transition, timing and last the shape
 * tree. geom_prepass is a separate, lighter pass for slide size, custom shows, sections and the
 * notes master, and import_meta reads the document properties. Optional outputs go through the
 * slots from import_slots, and a null slot skips its work. Pointers given to callbacks mostly
 * refer to locals, so receivers must copy what they keep.
 */
#include "pptx_import.hpp"

#include <spdlog/spdlog.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <string_view>

#include "opened_package.hpp"
#include "pptx_bounds.hpp"
#include "pptx_common.hpp"
#include "pptx_slots.hpp"
#include "pptx_walk.hpp"

namespace kestova::ooxml::pptx {

namespace {

// Copies at most size - 1 bytes, never half a UTF-8 character, and ends with a zero byte.
void copy_cut(char* out, std::size_t size, const std::string& text) {
    // size must be at least 1, or size - 1 wraps round to a huge count.
    std::size_t n = std::min(text.size(), size - 1);
    // text[n] is the first byte left out; while it is a continuation byte (10xxxxxx) the cut lies
    // inside a character and moves back. With the bytes 61 C3 A9 and size 3, n starts at 2, sees
    // A9, drops to 1, and just the 61 is copied.
    if (n < text.size())
        while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

// Both sides are set to the defaults first, so a presentation without p:sldSz still yields usable
// divisors. A size that is present goes through slide_side together with the default for that
// side.
void read_slide_size(pugi::xml_node presentation, double& cx, double& cy) {
    cx = kDefaultSlideCx;
    cy = kDefaultSlideCy;
    const pugi::xml_node size = presentation.child("p:presentation").child("p:sldSz");
    if (!size) return;
    const double w = parse_double(size.attribute("cx").value());
    const double h = parse_double(size.attribute("cy").value());
    cx = slide_side(w, cx);
    cy = slide_side(h, cy);
}

// Codes: 0 none or cut, 1 fade, 2 push, 3 wipe.
int transition_kind(pugi::xml_node sld) {
    const pugi::xml_node transition = sld.child("p:transition");
    if (!transition) return 0;
    if (transition.child("p:fade")) return 1;
    if (transition.child("p:push")) return 2;
    if (transition.child("p:wipe")) return 3;
    // A cut has to return here, since the loop below would take it for an unknown element and
    // report a fade.
    if (transition.child("p:cut")) return 0;
    // A sound is no transition type; any other element stands for a transition we draw as a fade.
    for (pugi::xml_node child = transition.first_child(); child; child = child.next_sibling()) {
        // Text and comment nodes are siblings of the elements and say nothing about the
        // transition.
        if (child.type() != pugi::node_element) continue;
        if (is(child, "p:sndAc")) continue;
        return 1;
    }
    // Reached when the transition is empty or holds nothing but a sound.
    return 0;
}

// Left is 0, which is also the answer for a missing or unknown direction. pugixml gives an empty
// string for an absent attribute, so strcmp gets no null from the callers here.
int direction_code(const char* dir) {
    if (std::strcmp(dir, "r") == 0) return 1;
    if (std::strcmp(dir, "u") == 0) return 2;
    if (std::strcmp(dir, "d") == 0) return 3;
    return 0;
}

void read_transition(pugi::xml_node sld, kstv_pptx_transition& out) {
    // Clearing first means a slide without a transition reports zeros in each field, not the
    // values of an earlier slide.
    out = kstv_pptx_transition{};
    const pugi::xml_node transition = sld.child("p:transition");
    if (!transition) return;
    // pugixml matches the prefix as plain text and resolves no namespaces, so the two spellings
    // need separate lookups; the p14 one wins.
    pugi::xml_attribute dur = transition.attribute("p14:dur");
    if (!dur) dur = transition.attribute("dur");
    if (dur) out.duration_ms = parse_int32(dur.value());
    if (const pugi::xml_attribute adv = transition.attribute("advTm")) out.advance_after_ms = parse_int32(adv.value());
    // The flag is inverted against the attribute: an absent advClick leaves it 0, so a click still
    // advances the slide.
    if (const pugi::xml_attribute click = transition.attribute("advClick"))
        out.no_click_advance = std::strcmp(click.value(), "0") == 0 || std::strcmp(click.value(), "false") == 0;
    if (const pugi::xml_node push = transition.child("p:push")) out.direction = direction_code(push.attribute("dir").value());
    else if (const pugi::xml_node wipe = transition.child("p:wipe"))
        out.direction = direction_code(wipe.attribute("dir").value());
    out.has_sound = transition.child("p:sndAc") || transition.child("p:snd") ? 1 : 0;
}

// Reads "x,y;x,y" pairs into the animation, at most 32 points, and ignores the rest.
// "0,0;0.5,0.25" gives two points, while "1,2;3" gives one, because a point is stored only after
// both of its numbers were read.
void parse_path(const char* text, kstv_pptx_anim& anim) {
    const char* p = text;
    while (anim.path_count < 32 && *p) {
        char* end = nullptr;
        const float x = std::strtof(p, &end);
        // strtof leaves end at p when it finds no number. Returning then keeps the points read so
        // far and stops the loop from spinning on the same character.
        if (end == p) return;
        p = end;
        if (*p == ',') ++p;
        const float y = std::strtof(p, &end);
        if (end == p) return;
        p = end;
        // strtof also accepts "inf" and "nan"; these become 0 so that receivers get finite
        // coordinates.
        anim.path[anim.path_count].x = std::isfinite(x) ? x : 0.0f;
        anim.path[anim.path_count].y = std::isfinite(y) ? y : 0.0f;
        ++anim.path_count;
        if (*p == ';') ++p;
    }
}

// Rebuilds one animation from the kstv attributes on a p:cTn. The caller must have checked
// slots.anim, and the record lives on the stack, so its address is good only during the call.
void report_marked_node(pugi::xml_node ctn, int slide, const ImportSlots& slots) {
    kstv_pptx_anim anim{};
    anim.slide = slide;
    anim.is_box = parse_int32(kstv_attribute(ctn, "kstvBox").value());
    anim.index = parse_int32(kstv_attribute(ctn, "kstvIndex").value());
    anim.delay_ms = parse_int32(kstv_attribute(ctn, "kstvDelay").value());
    anim.anim_class = parse_int32(kstv_attribute(ctn, "kstvClass").value());
    anim.effect = parse_int32(kstv_attribute(ctn, "kstvEffect").value());
    const pugi::xml_attribute dur = ctn.attribute("dur");
    // Without a dur attribute the effect lasts 500 ms.
    anim.duration_ms = dur ? parse_int32(dur.value()) : 500;
    const char* trigger = kstv_attribute(ctn, "kstvTrigger").value();
    // 1 starts with the previous effect, 2 after it; a missing or unknown trigger gives 0.
    anim.trigger = std::strcmp(trigger, "withPrev") == 0 ? 1 : std::strcmp(trigger, "afterPrev") == 0 ? 2 : 0;
    const char* path = kstv_attribute(ctn, "kstvPath").value();
    if (*path) parse_path(path, anim);
    slots.anim(&anim, slots.motion_user);
}

// Depth first, document order, without recursion: hostile trees may nest very deeply.
void read_slide_timing(pugi::xml_node sld, int slide, const ImportSlots& slots) {
    const pugi::xml_node timing = sld.child("p:timing");
    if (!timing) return;
    pugi::xml_node node = timing.first_child();
    while (node && node != timing) {
        if (node.type() == pugi::node_element && is(node, "p:cTn") && kstv_attribute(node, "kstvIndex"))
            report_marked_node(node, slide, slots);
        // Children come before siblings, so marked nodes are reported in the order they stand in
        // the file. A marked node is descended into as well.
        if (node.first_child()) {
            node = node.first_child();
            continue;
        }
        while (node != timing && !node.next_sibling()) node = node.parent();
        // The climb above stops at p:timing itself. Taking its sibling would carry the walk out of
        // the timing tree, so node stays there and the outer loop ends.
        if (node != timing) node = node.next_sibling();
    }
}

// Finds the slide's notes part through its relationships and joins the text of the body
// placeholders with line breaks. No notes relationship, an unreadable part and empty notes give
// the same empty string.
std::string read_notes_text(Package& package, const RelationshipMap& rels) {
    const Relationship* notes_rel = nullptr;
    for (const auto& [id, rel] : rels) {
        const std::string& type = rel.type;
        // Comparing just the last 11 characters, the length of "/notesSlide", accepts the type
        // whatever namespace URI stands before it. The size check keeps the subtraction from
        // wrapping on shorter types.
        if (!rel.external && type.size() >= 11 && type.compare(type.size() - 11, 11, "/notesSlide") == 0) {
            notes_rel = &rel;
            break;
        }
    }
    if (notes_rel == nullptr) return {};
    XmlPart notes;
    package.read_xml(notes_rel->target, notes);
    if (!notes.ok()) return {};
    std::string text;
    const pugi::xml_node tree = notes.doc.child("p:notes").child("p:cSld").child("p:spTree");
    for (pugi::xml_node sp = tree.child("p:sp"); sp; sp = sp.next_sibling("p:sp")) {
        const pugi::xml_attribute type = sp.child("p:nvSpPr").child("p:nvPr").child("p:ph").attribute("type");
        // Other placeholders on a notes page, such as the slide number, are not the speaker's
        // text.
        if (!type || std::strcmp(type.value(), "body") != 0) continue;
        const pugi::xml_node body = sp.child("p:txBody");
        if (!body) continue;
        const std::string part = body_text(body);
        // Skipped before the separator is added, so empty bodies leave no blank lines.
        if (part.empty()) continue;
        if (!text.empty()) text += '\n';
        text += part;
    }
    return text;
}

// show is an xsd:boolean, true when absent.
bool hidden_from_show(pugi::xml_node sld) {
    const char* show = sld.attribute("show").value();
    return std::strcmp(show, "0") == 0 || std::strcmp(show, "false") == 0;
}

// A theme entry holds either a literal colour or a system colour; for the latter the lastClr value
// saved in the file is used. 0 stands for a missing entry.
uint32_t read_color_entry(pugi::xml_node scheme, const char* name) {
    const pugi::xml_node entry = scheme.child(name);
    if (!entry) return 0;
    if (const pugi::xml_node srgb = entry.child("a:srgbClr")) return parse_hex_color(srgb.attribute("val").value());
    return parse_hex_color(entry.child("a:sysClr").attribute("lastClr").value());
}

void read_custom_shows(pugi::xml_node presentation_root, const ImportSlots& slots) {
    // Slide numbers are looked up only for a deck that has shows; the list may be huge.
    if (!presentation_root.child("p:custShowLst").child("p:custShow")) return;
    // Maps relationship ids to 0-based places in the slide list. With the list rId2, rId5, rId3, a
    // show naming rId3 and then rId2 is delivered as {2, 0}, in the show's own order.
    std::map<std::string, int32_t> numbers;
    int32_t n = 0;
    for (pugi::xml_node id = presentation_root.child("p:sldIdLst").child("p:sldId"); id;
         id = id.next_sibling("p:sldId"), ++n) {
        const char* rid = id.attribute("r:id").value();
        if (*rid) numbers[rid] = n;
    }
    for (pugi::xml_node show = presentation_root.child("p:custShowLst").child("p:custShow"); show;
         show = show.next_sibling("p:custShow")) {
        std::vector<int32_t> slides;
        for (pugi::xml_node sld = show.child("p:sldLst").child("p:sld"); sld; sld = sld.next_sibling("p:sld")) {
            const auto found = numbers.find(sld.attribute("r:id").value());
            // Ids that are not in the slide list are dropped, so a show can arrive with fewer
            // slides than it names.
            if (found != numbers.end()) slides.push_back(found->second);
        }
        // A show left without slides is still reported, with a null array and count 0. The array
        // belongs to this loop pass and is gone after the call.
        slots.custom_show(show.attribute("name").value(), slides.empty() ? nullptr : slides.data(),
                          static_cast<int>(slides.size()), slots.motion_user);
    }
}

// The deck's sections from the presentation's extension list, each with the first of its slides
// in the slide list; a section with no (known) slides is placed after the slides of those before
// it.
void read_sections(pugi::xml_node presentation_root, const ImportSlots& slots) {
    pugi::xml_node list;
    // The loop ends at the first extension holding a section list, since list then becomes
    // non-null.
    for (pugi::xml_node ext = presentation_root.child("p:extLst").child("p:ext"); ext && !list; ext = ext.next_sibling("p:ext"))
        list = ext.child("p14:sectionLst");
    if (!list) return;
    // Sections refer to slides by the numeric id attribute, not by r:id as custom shows do, so
    // they need a map of their own.
    std::map<std::string, int32_t> positions;
    int32_t n = 0;
    for (pugi::xml_node id = presentation_root.child("p:sldIdLst").child("p:sldId"); id;
         id = id.next_sibling("p:sldId"), ++n)
        positions.emplace(id.attribute("id").value(), n);
    int32_t after = 0;  // past the slides of the sections so far
    for (pugi::xml_node section = list.child("p14:section"); section; section = section.next_sibling("p14:section")) {
        int32_t first = -1, last = -1;
        for (pugi::xml_node sld = section.child("p14:sldIdLst").child("p14:sldId"); sld; sld = sld.next_sibling("p14:sldId"))
            if (const auto found = positions.find(sld.attribute("id").value()); found != positions.end()) {
                first = first < 0 ? found->second : std::min(first, found->second);
                last = std::max(last, found->second);
            }
        // Take section A with slides 0 and 1, an empty B, and C with slide 2. A moves after to 2,
        // B is placed at 2 and leaves after alone because its last is -1, and C starts at 2 as
        // well.
        if (first < 0) first = after;
        after = std::max(after, last + 1);
        slots.rich.section(section.attribute("name").value(), section.attribute("id").value(), first, slots.rich.user);
    }
}

// Fills in only what it finds, so the caller must clear info beforehand, as geom_prepass does.
// present is set once the part can be read, even if it holds no placeholders.
void read_notes_master(Package& package, kstv_pptx_notes_master_info& info) {
    XmlPart master;
    package.read_xml("ppt/notesMasters/notesMaster1.xml", master);
    if (!master.ok()) return;
    info.present = 1;
    const pugi::xml_node tree = master.doc.child("p:notesMaster").child("p:cSld").child("p:spTree");
    for (pugi::xml_node sp = tree.child("p:sp"); sp; sp = sp.next_sibling("p:sp")) {
        const pugi::xml_attribute type = sp.child("p:nvSpPr").child("p:nvPr").child("p:ph").attribute("type");
        if (!type) continue;
        // Header and footer are cut to their fixed fields; if a type occurs twice, the later
        // placeholder overwrites the earlier.
        if (std::strcmp(type.value(), "hdr") == 0) copy_cut(info.header, sizeof info.header, body_text(sp.child("p:txBody")));
        else if (std::strcmp(type.value(), "ftr") == 0)
            copy_cut(info.footer, sizeof info.footer, body_text(sp.child("p:txBody")));
        else if (std::strcmp(type.value(), "sldNum") == 0) info.slide_number = 1;
    }
}

}  // namespace

// Turns a relationship target into a package part name. With base "ppt/slides/" and target
// "../media/image1.png" the pieces ppt, slides, .., media, image1.png fold to
// "ppt/media/image1.png".
std::string resolve_part_target(const std::string& base, const std::string& target) {
    if (target.empty()) return target;
    // An absolute target starts at the package root: base is ignored, and the rest is returned
    // without folding any dots.
    if (target[0] == '/') return target.substr(1);
    std::string joined = base;
    if (!joined.empty() && joined.back() != '/') joined += '/';
    joined += target;
    std::vector<std::string> kept;
    std::size_t start = 0;
    while (start <= joined.size()) {
        std::size_t end = joined.find('/', start);
        if (end == std::string::npos) end = joined.size();
        const std::string piece = joined.substr(start, end - start);
        if (piece == "..") {
            // A ".." with nothing left to remove is dropped, so the result cannot climb above the
            // package root.
            if (!kept.empty()) kept.pop_back();
        } else if (!piece.empty() && piece != ".") {
            kept.push_back(piece);
        }
        // When no slash was left, end equals the length, so start passes it and the loop ends.
        start = end + 1;
    }
    std::string out;
    for (const std::string& piece : kept) {
        if (!out.empty()) out += '/';
        out += piece;
    }
    return out;
}

// The relationships of "ppt/slides/slide1.xml" are in "ppt/slides/_rels/slide1.xml.rels". A part
// without a readable file of this kind gets an empty map, which callers treat as having no
// relationships.
RelationshipMap read_part_relationships(Package& package, const std::string& part_name) {
    RelationshipMap map;
    const std::size_t slash = part_name.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : part_name.substr(0, slash + 1);
    const std::string file = slash == std::string::npos ? part_name : part_name.substr(slash + 1);
    XmlPart rels;
    package.read_xml(folder + "_rels/" + file + ".rels", rels);
    if (!rels.ok()) return map;
    for (pugi::xml_node rel = rels.doc.child("Relationships").child("Relationship"); rel;
         rel = rel.next_sibling("Relationship")) {
        const std::string id = rel.attribute("Id").value();
        const std::string target = rel.attribute("Target").value();
        // The first entry of an id wins; later duplicates and entries without id or target are
        // ignored.
        if (id.empty() || target.empty() || map.count(id) != 0) continue;
        Relationship entry;
        entry.type = rel.attribute("Type").value();
        entry.external = std::strcmp(rel.attribute("TargetMode").value(), "External") == 0;
        // External targets are kept as written, because they name something outside the package
        // and folding would damage a URI such as one containing "//".
        entry.target = entry.external ? target : resolve_part_target(folder, target);
        map.emplace(id, std::move(entry));
    }
    return map;
}

// Returns the slide part names in presentation order, at most kMaxSlides, and puts the full number
// of resolvable entries in listed. The parsed presentation stays with the caller, which goes on to
// read the slide size from it. Early returns leave listed at 0.
std::vector<std::string> list_slide_parts(Package& package, XmlPart& presentation, std::size_t* listed) {
    std::vector<std::string> slides;
    if (listed) *listed = 0;
    package.read_xml("ppt/presentation.xml", presentation);
    if (!presentation.ok()) return slides;
    // The list is walked in place: a hostile one holds millions of entries, each only counted
    // past the limit.
    const auto listed_id = [](pugi::xml_node id) { return id.attribute("r:id").value(); };
    // Looking for the first usable entry up front avoids reading the relationships of a deck that
    // lists no slides.
    pugi::xml_node first = presentation.doc.child("p:presentation").child("p:sldIdLst").child("p:sldId");
    while (first && !*listed_id(first)) first = first.next_sibling("p:sldId");
    if (!first) return slides;
    XmlPart rels;
    package.read_xml("ppt/_rels/presentation.xml.rels", rels);
    if (!rels.ok()) return slides;
    // The first relationship of each id, looked up once.
    std::map<std::string, std::string, std::less<>> targets;
    for (pugi::xml_node rel = rels.doc.child("Relationships").child("Relationship"); rel;
         rel = rel.next_sibling("Relationship"))
        targets.emplace(rel.attribute("Id").value(), rel.attribute("Target").value());
    std::size_t count = 0;
    for (pugi::xml_node id = first; id; id = id.next_sibling("p:sldId")) {
        const char* rid = listed_id(id);
        if (!*rid) continue;
        // The transparent comparator std::less<> lets the map be searched by string_view, without
        // building a string for each entry.
        const auto found = targets.find(std::string_view(rid));
        if (found == targets.end() || found->second.empty()) continue;
        // Slides past the limit are only counted.
        if (count++ < kMaxSlides) slides.push_back(resolve_part_target("ppt/", found->second));
    }
    if (listed) *listed = count;
    return slides;
}

// Stores the twelve theme colours in a fixed order that the index table in resolve_scheme_color
// relies on; changing one means changing the other. Without a colour scheme has_theme stays unset
// and lookups give 0.
ThemeColors read_theme_colors(Package& package) {
    ThemeColors theme;
    XmlPart part;
    package.read_xml("ppt/theme/theme1.xml", part);
    if (!part.ok()) return theme;
    const pugi::xml_node scheme = part.doc.child("a:theme").child("a:themeElements").child("a:clrScheme");
    if (!scheme) return theme;
    theme.has_theme = 1;
    static const char* const names[12] = {"a:dk1",     "a:lt1",     "a:dk2",     "a:lt2",     "a:accent1", "a:accent2",
                                          "a:accent3", "a:accent4", "a:accent5", "a:accent6", "a:hlink",   "a:folHlink"};
    for (int i = 0; i < 12; ++i) theme.colors[i] = read_color_entry(scheme, names[i]);
    return theme;
}

// Looks a scheme name up in the theme. Names such as dk1 have fixed places, while tx1, bg1, tx2
// and bg2 go through theme.alias, whose values must be valid indexes into colors. An unknown name
// gives 0, no colour.
uint32_t resolve_scheme_color(const ThemeColors& theme, const char* name) {
    if (!theme.has_theme || name == nullptr || !*name) return 0;
    const struct {
        const char* name;
        int index;
    } table[] = {{"dk1", 0},     {"tx1", theme.alias[1]}, {"lt1", 1},     {"bg1", theme.alias[0]},
                 {"dk2", 2},     {"tx2", theme.alias[3]}, {"lt2", 3},     {"bg2", theme.alias[2]},
                 {"accent1", 4}, {"accent2", 5},          {"accent3", 6}, {"accent4", 7},
                 {"accent5", 8}, {"accent6", 9},          {"hlink", 10},  {"folHlink", 11}};
    for (const auto& entry : table)
        if (std::strcmp(entry.name, name) == 0) return theme.colors[entry.index];
    return 0;
}

// Runs the whole import. It needs a path and at least one of the four main callbacks; the slots
// alone are not enough. A slide that cannot be read is reported and skipped over, and the import
// goes on with the next one.
ImportResult import_core(const char* path, const CoreCallbacks& callbacks, int* slide_count, ImportReport& report) {
    if (slide_count) *slide_count = 0;
    if (path == nullptr ||
        (callbacks.box == nullptr && callbacks.shape == nullptr && callbacks.picture == nullptr &&
         callbacks.slide == nullptr))
        return {KSTV_ERR_INVALID_ARG, "null arg"};
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, "cannot open .pptx as zip"};
    Package package(archive.get(), report);
    XmlPart presentation;
    std::size_t listed = 0;
    // This call also fills presentation, so it has to come before read_slide_size.
    const std::vector<std::string> slides = list_slide_parts(package, presentation, &listed);
    if (slides.empty()) return {KSTV_ERR_NOT_FOUND, "ppt/presentation.xml not found"};
    double width = 0, height = 0;
    read_slide_size(presentation.doc, width, height);
    ThemeColors theme = read_theme_colors(package);
    const ImportSlots& slots = import_slots();
    // The colour map is put into theme before deliver_look and master_background, which both take
    // it.
    if (slots.rich.look != nullptr || slots.rich.background != nullptr) read_color_map(package, theme);
    deliver_look(package, theme);
    const ContentTypes content_types =
        slots.rich.chart != nullptr ? read_content_types(package) : ContentTypes{};
    ImportCounters counters;
    int notes_count = 0;
    // The master's colour is kept to tell below whether a layout's background differs from it.
    const uint32_t page = slots.rich.background != nullptr ? master_background(package, theme) : 0;
    // Reading relationships costs one more part per slide, so it is done up front only when one of
    // these receivers is set. The background steps below read them on demand otherwise.
    const bool needs_rels = callbacks.box || callbacks.picture || callbacks.slide || slots.box_fx ||
                            slots.picture_crop;
    std::set<std::string> layouts_seen;
    // These two maps outlive the loop, so slides sharing a layout can share the work done for it.
    std::map<std::string, PlaceholderMap> placeholder_maps;  // by layout part
    std::map<std::string, uint32_t> layout_backgrounds;      // by layout part
    if (listed > slides.size())
        report.skipped("slides after " + std::to_string(slides.size()) + " of " + std::to_string(listed) + " listed");
    for (std::size_t i = 0; i < slides.size(); ++i) {
        const int index = static_cast<int>(i);
        const RelationshipMap rels = needs_rels ? read_part_relationships(package, slides[i]) : RelationshipMap{};
        XmlPart slide;
        package.read_xml(slides[i], slide);
        // Refused and unreadable parts were noted by the package reader.
        if (slide.status == PartStatus::missing || slide.status == PartStatus::malformed)
            report.skipped("slide " + std::to_string(i + 1) + " (" + slides[i] + ") " + status_text(slide.status));
        // For an unreadable slide this is a null node. Lookups on it give further null nodes, so
        // the code below runs on without a tree, and the slide callback still gets its record.
        const pugi::xml_node sld = slide.ok() ? slide.doc.child("p:sld") : pugi::xml_node();
        if (callbacks.slide != nullptr) {
            // record.notes points into this string, which therefore has to live until the callback
            // returns.
            const std::string notes = read_notes_text(package, rels);
            kstv_pptx_slide record{};
            record.slide = index;
            record.transition = sld ? transition_kind(sld) : 0;
            record.notes = notes.empty() ? nullptr : notes.c_str();
            if (!notes.empty()) ++notes_count;
            callbacks.slide(&record, callbacks.slide_user);
        }
        if (sld && slots.rich.hidden != nullptr && hidden_from_show(sld))
            slots.rich.hidden(index, slots.rich.user);
        const bool own_background = !sld.child("p:cSld").child("p:bg").empty();
        if (sld && slots.rich.background_picture != nullptr && own_background)
            deliver_background_picture(package, sld, needs_rels ? rels : read_part_relationships(package, slides[i]),
                                       index, slots.rich);
        if (sld && slots.rich.background != nullptr) {
            // A slide without a background of its own shows its layout's, when that is not the master's.
            uint32_t color = slide_background(sld, theme);
            if (color == 0 && !own_background) {
                color = layout_background(package, needs_rels ? rels : read_part_relationships(package, slides[i]), theme,
                                          layout_backgrounds);
                // A layout colour equal to the master's is cleared to 0 and not delivered, as the
                // slide adds nothing to the page colour.
                if (color == page) color = 0;
            }
            if (color != 0) slots.rich.background(index, color, slots.rich.user);
        }
        // Called for each slide, with zeroed details where there is no transition or the slide
        // could not be read, so the receiver can count on one call per slide.
        if (slots.transition != nullptr) {
            kstv_pptx_transition details{};
            if (sld) read_transition(sld, details);
            slots.transition(&details, index, slots.motion_user);
        }
        if (sld && slots.anim != nullptr) read_slide_timing(sld, index, slots);
        const pugi::xml_node tree = sld.child("p:cSld").child("p:spTree");
        // The context only borrows: rels, the theme and the counters are locals here, so nothing
        // may hold on to it past this pass of the loop.
        SlideContext context;
        context.slide = index;
        context.width = width;
        context.height = height;
        context.theme = &theme;
        context.package = &package;
        context.rels = &rels;
        context.callbacks = &callbacks;
        context.slots = &slots;
        context.counters = &counters;
        context.content_types = &content_types;
        if (sld && slots.rich.layout != nullptr) deliver_layout(sld, context, layouts_seen);
        if (tree) {
            // References into a std::map stay valid when entries are added, so taking the address
            // of a cached map is sound.
            context.placeholders = &placeholder_map_for(package, rels, width, height, placeholder_maps);
            walk_shape_tree(tree, context);
        }
    }
    archive.close();
    // Counts the slides gone through, unreadable ones included, but not those beyond the limit.
    if (slide_count) *slide_count = static_cast<int>(slides.size());
    spdlog::info("kstv_ooxml: imported {} boxes, {} shapes, {} images, {} notes from {} slides in {}", counters.boxes,
                 counters.shapes, counters.pictures, notes_count, slides.size(), path);
    return {KSTV_OK, report.message()};
}

void geom_prepass(const char* path, int64_t* slide_cx, int64_t* slide_cy, kstv_pptx_notes_master_info* notes_master,
                  ImportReport& report) {
    // The outputs are cleared before any return, so after a failure the caller finds zeros. The
    // function returns nothing; trouble with single parts shows only through the report.
    if (slide_cx) *slide_cx = 0;
    if (slide_cy) *slide_cy = 0;
    if (notes_master) *notes_master = kstv_pptx_notes_master_info{};
    const ImportSlots& slots = import_slots();
    const bool sections = slots.rich.section != nullptr;
    if (path == nullptr || (!slide_cx && !slide_cy && !notes_master && slots.custom_show == nullptr && !sections)) return;
    OpenedArchive archive(path);
    if (!archive.ok()) return;
    Package package(archive.get(), report);
    XmlPart presentation;
    package.read_xml("ppt/presentation.xml", presentation);
    if (presentation.ok()) {
        double width = 0, height = 0;
        read_slide_size(presentation.doc, width, height);
        // Rounded half up; sizes beyond the 64-bit range stop at its top.
        const auto emu = [](double v) {
            // Converting a double outside the int64_t range is undefined in C++, so large values
            // are caught first. In range, 9143999.5 becomes 9144000.
            return v >= 9.2e18 ? INT64_MAX : static_cast<int64_t>(std::floor(v + 0.5));
        };
        if (slide_cx) *slide_cx = emu(width);
        if (slide_cy) *slide_cy = emu(height);
        // Both readers expect the p:presentation element itself, not the document node that
        // read_slide_size takes.
        if (slots.custom_show != nullptr) read_custom_shows(presentation.doc.child("p:presentation"), slots);
        if (sections) read_sections(presentation.doc.child("p:presentation"), slots);
    }
    // Stands outside the check above, so the notes master is read even when the presentation part
    // is not usable.
    if (notes_master) read_notes_master(package, *notes_master);
}

// Copies the core properties into fixed fields. A package without a readable docProps/core.xml is
// no error: the default result comes back and the fields stay empty.
ImportResult import_meta(const char* path, kstv_pptx_meta* out) {
    if (path == nullptr || out == nullptr) return {KSTV_ERR_INVALID_ARG, "null arg"};
    // Must come before the archive is opened, so that out is cleared on the failing paths too.
    std::memset(out, 0, sizeof *out);
    OpenedArchive archive(path);
    if (!archive.ok()) return {KSTV_ERR_NOT_FOUND, "cannot open .pptx as zip"};
    ImportReport report;
    Package package(archive.get(), report);
    XmlPart core;
    package.read_xml("docProps/core.xml", core);
    if (!core.ok()) return {};
    const pugi::xml_node props = core.doc.child("cp:coreProperties");
    const auto take = [&](const char* name, char* field, std::size_t size) {
        // A missing property gives an empty string here, and an overlong one is cut at a whole
        // character.
        copy_cut(field, size, props.child(name).text().get());
    };
    // sizeof gives the field's capacity only while these members are arrays; for a pointer it
    // would give the pointer's size.
    take("dc:title", out->title, sizeof out->title);
    take("dc:creator", out->creator, sizeof out->creator);
    take("dc:subject", out->subject, sizeof out->subject);
    take("cp:keywords", out->keywords, sizeof out->keywords);
    take("dc:description", out->description, sizeof out->description);
    take("dc:language", out->language, sizeof out->language);
    return {};
}

}  // namespace kestova::ooxml::pptx
