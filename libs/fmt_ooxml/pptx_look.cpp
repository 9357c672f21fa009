// The look of a deck: the theme (name, colour scheme, fonts), the master's colour map and
// background, and the backgrounds of single slides.
#include <cstring>
#include <string>

#include "pptx_common.hpp"
#include "pptx_geometry.hpp"
#include "pptx_import.hpp"
#include "pptx_slots.hpp"

namespace kestova::ooxml::pptx {

// Finds the background of a slide, its layout or the master, and hands the theme's name, fonts and
// colours to the rich look callback. A colour of 0 means none, so a caller can try one source
// after another until it gets a non-zero value. The color map step writes into the ThemeColors
// that the other functions take as const, so it belongs before them. Picture backgrounds take a
// separate path that lends the image bytes to a callback.
uint32_t background_of(pugi::xml_node c_sld, const ThemeColors& theme) {
    const pugi::xml_node bg = c_sld.child("p:bg");
    if (!bg) return 0;
    // Explicit properties win over a style reference: once p:bgPr exists, p:bgRef is not looked
    // at, even if no solid fill comes out.
    if (const pugi::xml_node pr = bg.child("p:bgPr")) return read_solid_fill(pr, theme);
    return read_color(bg.child("p:bgRef"), theme);
}

uint32_t slide_background(pugi::xml_node sld, const ThemeColors& theme) {
    return background_of(sld.child("p:cSld"), theme);
}

uint32_t layout_background(Package& package, const RelationshipMap& slide_rels, const ThemeColors& theme,
                           std::map<std::string, uint32_t>& cache) {
    for (const auto& [id, rel] : slide_rels) {
        if (rel.external || rel.type.find("slideLayout") == std::string::npos) continue;
        // Keyed by the layout's part name, so slides with different relationship ids for one
        // layout share the entry.
        if (const auto found = cache.find(rel.target); found != cache.end()) return found->second;
        XmlPart layout;
        package.read_xml(rel.target, layout);
        const uint32_t color = layout.ok() ? background_of(layout.doc.child("p:sldLayout").child("p:cSld"), theme) : 0;
        // A layout that is unreadable or has no background is stored as 0 too, which saves reading
        // it again for each slide.
        cache.emplace(rel.target, color);
        return color;
    }
    return 0;
}

bool read_blip(Package& package, pugi::xml_node blip, const RelationshipMap& rels, BlipPicture& out) {
    const char* embed = blip.attribute("r:embed").value();
    if (!*embed) return false;
    const auto rel = rels.find(embed);
    if (rel == rels.end() || rel->second.external) return false;
    out.bytes = package.read_part(rel->second.target);
    // The upper limit is the largest int32, because callers narrow the size to int32_t. On failure
    // `out` may already hold bytes, so only the return value counts.
    if (!out.bytes.ok() || out.bytes.size == 0 || out.bytes.size > 2147483647u) return false;
    out.ext = path_extension(rel->second.target);
    return true;
}

bool deliver_background_picture(Package& package, pugi::xml_node sld, const RelationshipMap& slide_rels, int slide,
                                const kstv_pptx_rich_import& rich) {
    const pugi::xml_node blip = sld.child("p:cSld").child("p:bg").child("p:bgPr").child("a:blipFill").child("a:blip");
    BlipPicture found;
    // The callback is tested first, so no image part is read when nobody listens.
    if (rich.background_picture == nullptr || !read_blip(package, blip, slide_rels, found)) return false;
    kstv_pptx_picture picture{};
    picture.slide = slide;
    // The picture covers the whole slide: x and y stay 0 and the extent is 1, in fractions of the
    // slide.
    picture.cx = picture.cy = 1;
    picture.data = reinterpret_cast<const uint8_t*>(found.bytes.data.get());
    picture.size = static_cast<int32_t>(found.bytes.size);
    picture.ext = found.ext.empty() ? nullptr : found.ext.c_str();
    rich.background_picture(&picture, rich.user);
    return true;
}

uint32_t master_background(Package& package, const ThemeColors& theme) {
    XmlPart master;
    package.read_xml("ppt/slideMasters/slideMaster1.xml", master);
    const uint32_t own = master.ok() ? background_of(master.doc.child("p:sldMaster").child("p:cSld"), theme) : 0;
    if (own != 0) return own;
    const uint32_t bg1 = resolve_scheme_color(theme, "bg1");
    // Opaque white is the last resort, so this function never returns 0.
    return bg1 != 0 ? bg1 : 0xFFFFFFFFu;
}

void read_color_map(Package& package, ThemeColors& theme) {
    XmlPart master;
    package.read_xml("ppt/slideMasters/slideMaster1.xml", master);
    if (!master.ok()) return;
    const pugi::xml_node map = master.doc.child("p:sldMaster").child("p:clrMap");
    static const char* const names[4] = {"bg1", "tx1", "bg2", "tx2"};
    static const struct {
        const char* name;
        int index;
    } targets[] = {{"dk1", 0}, {"lt1", 1}, {"dk2", 2}, {"lt2", 3}};
    for (int i = 0; i < 4; ++i) {
        // A missing attribute reads as an empty string and matches no target, so the default alias
        // stays. With bg1="dk1", alias[0] changes from 1 to 0.
        const char* value = map.attribute(names[i]).value();
        for (const auto& t : targets)
            if (std::strcmp(t.name, value) == 0) theme.alias[i] = t.index;
    }
}

void deliver_look(Package& package, const ThemeColors& theme) {
    const kstv_pptx_rich_import& rich = import_slots().rich;
    if (rich.look == nullptr) return;
    kstv_pptx_look look{};
    XmlPart part;
    package.read_xml("ppt/theme/theme1.xml", part);
    std::string name, major, minor;
    if (part.ok()) {
        const pugi::xml_node root = part.doc.child("a:theme");
        name = root.attribute("name").value();
        const pugi::xml_node fonts = root.child("a:themeElements").child("a:fontScheme");
        major = fonts.child("a:majorFont").child("a:latin").attribute("typeface").value();
        minor = fonts.child("a:minorFont").child("a:latin").attribute("typeface").value();
    }
    // The look only borrows these strings, which must stay alive and unchanged until the callback
    // returns.
    look.theme_name = name.empty() ? nullptr : name.c_str();
    look.major_font = major.empty() ? nullptr : major.c_str();
    look.minor_font = minor.empty() ? nullptr : minor.c_str();
    for (int i = 0; i < 12; ++i) look.colors[i] = theme.colors[i];
    XmlPart master;
    package.read_xml("ppt/slideMasters/slideMaster1.xml", master);
    // Unlike master_background, no fallback applies here: 0 tells the callback that the master
    // gives no colour.
    if (master.ok()) look.background = background_of(master.doc.child("p:sldMaster").child("p:cSld"), theme);
    look.text_color = resolve_scheme_color(theme, "tx1");
    rich.look(&look, rich.user);
}

}  // namespace kestova::ooxml::pptx
