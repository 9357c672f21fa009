// Entry points shared by the keyboard, the mouse and the dispatcher, in their first simple form.
#include <algorithm>

#include "cell_grid.hpp"

namespace kestova::calc {

void CellGrid::set_selection_style(int32_t, int32_t) { request_repaint(); }

void CellGrid::set_zoom(float factor) {
    zoom = std::clamp(factor, 0.1f, 4.0f);
    request_repaint();
}

}  // namespace kestova::calc
