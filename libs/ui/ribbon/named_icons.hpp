// The pictures of the named ribbon icons: the drawings behind the icon files that the build
// renders into the programs' "icons" folder. A name either has a drawing of its own or stands for
// one of the 65 indexed drawings ("undo" is index 33), whose file name it then is.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "kstv_ui.h"

namespace kestova::ui::internal {

struct IconPen;

struct NamedIconArt {
    const char* name;
    void (*draw)(const IconPen& pen);  // null when the name stands for an indexed drawing
    int32_t same_as;                   // that index, else 0
};

// The icon files: squares of 60 pixels (a big button's icon at scale 2), drawn with the pen at
// scale 2.4, so strokes keep their weight in small buttons too, in the light ribbon's text colour
// (icon files are drawn untinted, and every program's ribbon is light).
constexpr int32_t kNamedIconSide = 60;
constexpr float kNamedIconPenScale = 2.4f;
constexpr uint32_t kNamedIconInk = 0xFF1A1A1A;

// Every named icon with a picture, sorted by name.
const std::vector<NamedIconArt>& named_icon_art();

// The art of `name`, or null when it has none.
const NamedIconArt* find_named_icon_art(std::string_view name);

// Draws the picture of `name` into the square (x, y, side f) in the icon colour at scale s;
// answers false (drawing nothing) for a name without a picture.
bool draw_named_icon_art(kstv_canvas* c, std::string_view name, float x, float y, float f, uint32_t color,
                         float scale);

// The icon file's pixels of `name` (kNamedIconSide squared, straight-alpha BGRA rows, transparent
// where nothing is drawn); empty for a name without a picture.
std::vector<uint32_t> render_named_icon(std::string_view name);

}  // namespace kestova::ui::internal
