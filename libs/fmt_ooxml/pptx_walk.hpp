// The walk over one slide's shape tree: every text box, shape, picture and table it holds, handed
// to the caller through the plain callbacks or the armed slots.
#pragma once

#include <pugixml.hpp>

#include <map>
#include <set>
#include <string>
#include <utility>

#include "pptx_geometry.hpp"
#include "pptx_import.hpp"
#include "pptx_slots.hpp"

namespace kestova::ooxml::pptx {

// Placeholder rectangles of one slide by (type, idx); layout entries win over master entries.
using PlaceholderMap = std::map<std::pair<std::string, int32_t>, Rect>;
PlaceholderMap build_placeholder_map(Package& package, const RelationshipMap& slide_rels, double width,
                                     double height);
// The same map, built once per layout part: later slides on that layout take it from `cache`.
const PlaceholderMap& placeholder_map_for(Package& package, const RelationshipMap& slide_rels, double width,
                                          double height, std::map<std::string, PlaceholderMap>& cache);

struct ImportCounters {
    int boxes = 0;
    int shapes = 0;
    int pictures = 0;
    int groups = 0;  // outermost groups entered
};

struct SlideContext {
    int slide = 0;
    double width = 0;
    double height = 0;
    const ThemeColors* theme = nullptr;
    Package* package = nullptr;
    const RelationshipMap* rels = nullptr;
    const CoreCallbacks* callbacks = nullptr;
    const ImportSlots* slots = nullptr;
    const PlaceholderMap* placeholders = nullptr;
    ImportCounters* counters = nullptr;
    const ContentTypes* content_types = nullptr;  // read only when charts are asked for
    bool skip_placeholders = false;               // a layout's or master's tree
    int group = 0;                                // the outermost group being walked; 0 none
};

void walk_shape_tree(pugi::xml_node tree, const SlideContext& context);
// The slide's layout through rich.layout: the first time it is named (`seen` holds the names so
// far), the non-placeholder elements of its master and its own, walked with their parts'
// relationships.
void deliver_layout(pugi::xml_node sld, const SlideContext& slide, std::set<std::string>& seen);

// The rectangle a placeholder shape without a position of its own takes from the slide's map.
bool placeholder_rect(pugi::xml_node shape, const PlaceholderMap* map, Rect& out);

// The element readers of the walk; each delivers to the callbacks and slots of `c`.
void read_text_box(pugi::xml_node sp, pugi::xml_node tx_body, const std::string& text, const Transform& t,
                   const SlideContext& c);
void read_picture(pugi::xml_node pic, const Transform& t, const SlideContext& c);
void read_table(pugi::xml_node frame, const Transform& t, const SlideContext& c);

// Paragraphs of a text body joined by "\n".
std::string body_text(pugi::xml_node tx_body);

// The rich records of an element, delivered when the rich callbacks are armed: a box's text and
// frame, a shape's style, a table's text colours, a chart.
void deliver_box_rich(pugi::xml_node sp, pugi::xml_node tx_body, const SlideContext& c);
kstv_pptx_shape_style read_shape_style(pugi::xml_node element, std::string& preset, std::string& geometry,
                                       const RelationshipMap& rels, std::string& link);
// The target of an a:hlinkClick: "#next" and "#prev" for the slide jumps, an external
// relationship's target, else empty.
std::string click_target(pugi::xml_node click, const RelationshipMap& rels);
// The a:hlinkClick of an element's p:cNvPr (under its nv*Pr), as click_target.
std::string element_link(pugi::xml_node element, const RelationshipMap& rels);
void read_chart(pugi::xml_node frame, const Transform& t, const SlideContext& c);
// The a:prstDash of a line as a dash code; 0 solid or none.
int32_t dash_code(pugi::xml_node ln);
// The element as XML text; "" when it is larger than `limit` bytes.
std::string node_xml(pugi::xml_node node, std::size_t limit);

// Tables with more cells than this (rows x grid columns) are skipped.
inline constexpr int64_t kMaxTableCells = 1 << 20;
// Groups nested deeper than this are not entered.
inline constexpr int kMaxGroupDepth = 64;

}  // namespace kestova::ooxml::pptx
