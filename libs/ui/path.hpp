// The path record: its own list of commands and a fill rule.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <vector>

#include "kstv_ui.h"

namespace kestova::ui::internal {

enum class Verb : uint8_t { move, line, quad, cubic, close };

struct PathCommand {
    Verb verb;
    float pts[6];  // move/line: x, y; quad: cx, cy, x, y; cubic: c1x, c1y, c2x, c2y, x, y
};

// Number of coordinates a verb carries.
int coordinate_count(Verb verb);

// Every coordinate is a finite number (paths with NaN or infinite points are never drawn).
bool all_finite(const std::vector<PathCommand>& commands);

// Hands the commands to Cairo as its current path: quads become the exact equivalent cubics, and
// a segment with no contour open starts one at the last contour's start (or the origin).
void append_to_cairo(cairo_t* cr, const std::vector<PathCommand>& commands);

}  // namespace kestova::ui::internal

struct kstv_path {
    std::vector<kestova::ui::internal::PathCommand> commands;
    uint8_t fill_rule = 0;  // 0 non-zero winding, 1 even-odd
};
