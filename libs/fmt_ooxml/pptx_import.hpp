// Reading presentations: the import core behind every import entry point, the pre-pass of the
// geom entry point and the document-properties reader, with the package-level readers they share.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "kstv_fmt_pptx.h"
#include "package_reader.hpp"

namespace kestova::ooxml::pptx {

struct Relationship {
    std::string target;  // part name, or the raw target when external
    std::string type;
    bool external = false;
};
// By Id, byte order; the first of duplicate ids wins.
using RelationshipMap = std::map<std::string, Relationship>;

RelationshipMap read_part_relationships(Package& package, const std::string& part_name);
// `base` is a folder ("ppt/slides/", with or without the final '/').
std::string resolve_part_target(const std::string& base, const std::string& target);
// Slides read from one package at most; later ones in the list are left out and reported.
inline constexpr std::size_t kMaxSlides = 10000;

// Slide part names in presentation order, the first kMaxSlides of them; `listed` (may be null)
// gets the number of slides the list names. `presentation` is left holding ppt/presentation.xml.
std::vector<std::string> list_slide_parts(Package& package, XmlPart& presentation, std::size_t* listed = nullptr);

struct ThemeColors {
    int has_theme = 0;
    uint32_t colors[12] = {};  // dk1, lt1, dk2, lt2, accent1..6, hlink, folHlink
    // The colours bg1, tx1, bg2 and tx2 stand for, by index into `colors`: the master's colour
    // map, lt1, dk1, lt2, dk2 unless it says otherwise.
    int alias[4] = {1, 0, 3, 2};
};
ThemeColors read_theme_colors(Package& package);

// [Content_Types].xml: overrides by part name, defaults by lower-case extension.
struct ContentTypes {
    std::map<std::string, std::string> overrides;
    std::map<std::string, std::string> defaults;
    std::string of(const std::string& part_name) const;
};
ContentTypes read_content_types(Package& package);

// The master's colour map into `theme.alias`.
void read_color_map(Package& package, ThemeColors& theme);
// The theme, the master's colour map and background, for the rich look callback (when armed).
void deliver_look(Package& package, const ThemeColors& theme);
// The background of a p:cSld (p:bg), resolved through the theme; 0 none.
uint32_t background_of(pugi::xml_node c_sld, const ThemeColors& theme);
// The background of one slide (p:sld), as background_of.
uint32_t slide_background(pugi::xml_node sld, const ThemeColors& theme);
// The background the slide's layout gives (its first slideLayout relationship), as background_of;
// each layout part is read once, later slides on it take its colour from `cache`.
uint32_t layout_background(Package& package, const RelationshipMap& slide_rels, const ThemeColors& theme,
                           std::map<std::string, uint32_t>& cache);
// Hands a slide's own picture background (p:bg with an a:blipFill) to the rich callback; false
// when the slide has none or its image part cannot be read.
// The picture an a:blip embeds: its part's bytes (at most 2 GiB, not empty) and the part's
// extension; false for none, an external or unknown relationship, or a part that cannot be read.
struct BlipPicture {
    PartBytes bytes;
    std::string ext;
};
bool read_blip(Package& package, pugi::xml_node blip, const RelationshipMap& rels, BlipPicture& out);

bool deliver_background_picture(Package& package, pugi::xml_node sld, const RelationshipMap& slide_rels, int slide,
                                const kstv_pptx_rich_import& rich);
// The background a slide shows when neither it nor its layout gives one: the master's, else bg1.
uint32_t master_background(Package& package, const ThemeColors& theme);
uint32_t resolve_scheme_color(const ThemeColors& theme, const char* name);

struct CoreCallbacks {
    kstv_pptx_box_fn box = nullptr;
    void* box_user = nullptr;
    kstv_pptx_shape_fn shape = nullptr;
    void* shape_user = nullptr;
    kstv_pptx_picture_fn picture = nullptr;
    void* picture_user = nullptr;
    kstv_pptx_slide_fn slide = nullptr;
    void* slide_user = nullptr;
};

// A result of 0 with a message is a partial import ("partial import: ...").
struct ImportResult {
    kstv_result code = KSTV_OK;
    std::string message;
};

// `report` holds the budget of the entry-point call; the geom pre-pass and its import share one.
ImportResult import_core(const char* path, const CoreCallbacks& callbacks, int* slide_count, ImportReport& report);
// Slide size, notes master and custom shows, before the geom import; errors stay silent.
void geom_prepass(const char* path, int64_t* slide_cx, int64_t* slide_cy, kstv_pptx_notes_master_info* notes_master,
                  ImportReport& report);
ImportResult import_meta(const char* path, kstv_pptx_meta* out);

}  // namespace kestova::ooxml::pptx
