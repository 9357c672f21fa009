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

// Every named icon with a picture, sorted by name.
const std::vector<NamedIconArt>& named_icon_art();

// The art of `name`, or null when it has none.
const NamedIconArt* find_named_icon_art(std::string_view name);

// Draws the picture of `name` into the square (x, y, side f) in the icon colour at scale s;
// answers false (drawing nothing) for a name without a picture.
bool draw_named_icon_art(kstv_canvas* c, std::string_view name, float x, float y, float f, uint32_t color,
                         float scale);

}  // namespace kestova::ui::internal
