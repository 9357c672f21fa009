// Shape and line inserts and the popups that offer them: Illustrations, Shapes, and the basic,
// arrow, flowchart, callout and star menus. Every popup opens at the command-menu position.
#include <memory>
#include <vector>

#include "cell_grid.hpp"
#include "shape_presets.hpp"
#include "shapes.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Wraps a finished picture as a framed object. The size is recorded, not checked, so the caller
// must have rendered exactly kShapeWidth x kShapeHeight pixels. Geometry and colours are left for
// the caller to set.
DrawObject shape_object(std::vector<uint32_t> picture) {
    DrawObject o;
    o.pixel_width = kShapeWidth;
    o.pixel_height = kShapeHeight;
    o.pixels = std::make_shared<const std::vector<uint32_t>>(std::move(picture));
    o.uri = "shape://";
    o.framed = true;
    return o;
}

// A popup of shape kinds first..last with ids 1.., the chosen kind or -1.
int32_t choose_kind(CellGrid& g, ShapeKind first, ShapeKind last) {
    if (g.window == nullptr) return -1;
    std::vector<kstv_ui_menu_item> items;
    for (ShapeKind k = first; k <= last; ++k)
        items.push_back({shape_kind_name(k, g.spanish), k - first + 1, 0});
    const int32_t id = g.show_command_menu(items.data(), static_cast<int32_t>(items.size()));
    // Ids start at 1, so the kind is first + id - 1: in the arrow menu (10..13) id 3 gives 12, the
    // up arrow. An id outside the menu becomes -1.
    return id >= 1 && id <= last - first + 1 ? first + id - 1 : -1;
}

void insert_chosen(CellGrid& g, ShapeKind first, ShapeKind last) {
    // The test is >= 0 because kind 0, the rectangle, is a valid choice.
    if (const ShapeKind kind = choose_kind(g, first, last); kind >= 0) g.insert_shape(kind);
}

}  // namespace

// Draws the picture and records the same shape as preset and colours, which must agree for the
// saved shape to match the screen. A kind outside 0..23 would give a transparent picture with the
// preset "rect".
void CellGrid::insert_shape(int32_t kind) {
    commit_edit();
    DrawObject o = shape_object(render_shape(kind, kShapeWidth, kShapeHeight, kShapeFill, kShapeOutline, 2));
    // What a save writes it as.
    o.geometry = shape_preset(kind);
    o.fill = kShapeFill;
    o.line = kShapeOutline;
    add_drawing_object(std::move(o), true);
}

void CellGrid::insert_line() {
    commit_edit();
    DrawObject o = shape_object(render_line_picture());
    // Set directly because a line is not one of the numbered kinds. No fill is set either, as a
    // line has no interior.
    o.geometry = "line";
    o.line = kShapeOutline;
    add_drawing_object(std::move(o), true);
}

void CellGrid::illustrations_menu() {
    if (window == nullptr) return;
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "picture"), 1, 0},
        {ui_text_c(spanish, "shapes"), 2, 0},
        {ui_text_c(spanish, "icons"), 3, 0},
        {"SmartArt\xE2\x80\xA6", 4, 0},
    };
    switch (show_command_menu(items, 4)) {
        case 1: insert_image(); break;
        case 2: insert_shapes_menu(); break;
        case 3: insert_icon(); break;
        case 4: insert_smartart(); break;
        default: break;
    }
}

void CellGrid::insert_shapes_menu() {
    if (window == nullptr) return;
    // Line comes first on screen but carries id 5, which keeps ids 1..4 equal to kind + 1 for the
    // test below.
    const kstv_ui_menu_item items[] = {
        {ui_text_c(spanish, "line"), 5, 0},
        {shape_kind_name(0, spanish), 1, 0},
        {shape_kind_name(1, spanish), 2, 0},
        {shape_kind_name(2, spanish), 3, 0},
        {shape_kind_name(3, spanish), 4, 0},
    };
    const int32_t id = show_command_menu(items, 5);
    if (id == 5) insert_line();
    else if (id >= 1 && id <= 4) insert_shape(id - 1);
}

// These five ranges cover kinds 0..23 without gap or overlap. They rely on the kind numbering, so
// a kind that is added or moved means changing them too.
void CellGrid::insert_basic_shapes() { insert_chosen(*this, 0, 9); }
void CellGrid::shapes_menu_arrows() { insert_chosen(*this, 10, 13); }
void CellGrid::shapes_menu_flowchart() { insert_chosen(*this, 14, 17); }
void CellGrid::shapes_menu_callouts() { insert_chosen(*this, 18, 19); }
void CellGrid::shapes_menu_stars() { insert_chosen(*this, 20, 23); }

}  // namespace kestova::calc
