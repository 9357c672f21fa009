// The assistant panel at the right edge of the grid: a narrow strip while collapsed; expanded, a
// title bar, ten action buttons, the attached files and a box with the last result. Painting
// publishes the hit rectangles that the next button press is tested against.
#pragma once

#include <cstdint>

namespace kestova::calc {

// A rectangle of the last paint, window pixels; a point hits when left <= x < right and
// top <= y < bottom.
struct PanelHit {
    float left = 0, top = 0, right = 0, bottom = 0;
    int32_t id = 0;
    bool contains(float x, float y) const { return left <= x && x < right && top <= y && y < bottom; }
};

// Ids of the panel's hits: the button actions (the codes of CellGrid::run_ai_text_op), the attach
// button, the collapse or expand area, and 100 + k for the remove mark of attachment k.
enum PanelAction : int32_t {
    kPanelSummarize = 1,
    kPanelWordCount = 2,
    kPanelUpper = 3,
    kPanelLower = 4,
    kPanelTitle = 5,
    kPanelClear = 6,
    kPanelCharCount = 8,
    kPanelKeywords = 12,
    kPanelExplain = 13,
    kPanelAttach = 20,
    kPanelToggle = -1,
    kPanelRemoveAttachment = 100,
};

struct PanelRect {
    float x = 0, y = 0, width = 0, height = 0;
};

// The panel's width: the smaller of 0.38 of the client width and 300 s while open, else 26 s.
float assist_panel_width(float client_width, float s, bool open);

// Where the panel lies in a client area (below the ribbon) of that size: at its right edge, the
// reserved width of GridFrame::layout, ending 26 s above the bottom and 24 s higher still while the
// status bar shows.
PanelRect assist_panel_rect(float x, float y, float width, float height, float s, bool open, bool status_bar);

}  // namespace kestova::calc
