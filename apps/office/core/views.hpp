// The file-browser views: the folder sidebar (new document, the folders, new folder) and the grid
// of cards for an open folder (its subfolders and documents) or the recent list. Each paints from
// plain records and records the rectangles it painted; besides those, only its scroll offset
// survives a frame. Both scroll when their content is taller than their place, with a scroll bar.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kestova::shell {

struct HitRect {
    float left = 0, top = 0, right = 0, bottom = 0;
    bool contains(float x, float y) const { return left <= x && x < right && top <= y && y < bottom; }
};

// Points to canvas pixels at scale s.
inline float points(float pt, float s) { return pt * s * 96.0f / 72.0f; }

// The colour moved towards white by `factor` (alpha kept).
uint32_t tint(uint32_t argb, float factor);
// A frame of thickness t made of four fills; nothing for w or h of 0 or less.
void stroke_rect(kstv_canvas* c, float x, float y, float w, float h, float t, uint32_t argb);
// The text cut by whole UTF-8 characters with "..." appended until it fits `max_width`.
std::string ellipsize(kstv_canvas* c, const std::string& text, float max_width, float size);
// The text broken into lines that fit `max_width`: at its line feeds, then between words (a word
// wider than the line is cut with ellipsize).
std::vector<std::string> wrap_lines(kstv_canvas* c, const std::string& text, float max_width, float size);
// Ascent and descent of the UI face at a pixel size (seeded with 0.8 and 0.25 of it).
void font_metrics(kstv_canvas* c, float size, float& ascent, float& descent);

void draw_folder_glyph(kstv_canvas* c, float x, float y, float size, float s);
void draw_pencil_glyph(kstv_canvas* c, float x, float y, float size, uint32_t colour, float s);
void draw_lock_glyph(kstv_canvas* c, float x, float y, float size, uint32_t colour, float s);
// The lock of a folder whose encryption did not end: half gold, half grey, shackle open.
void draw_partial_lock_glyph(kstv_canvas* c, float x, float y, float size, float s);
void draw_page_glyph(kstv_canvas* c, uint32_t colour, float x, float y, float w, float h, float s);

// A vertical scroll range and its bar: the offset into content taller than the view, kept within
// 0 .. max_offset, and the bar's track and thumb as last painted (empty when nothing scrolls).
struct ScrollRange {
    float offset = 0;
    float max_offset = 0;
    float view = 0;      // height of the visible part
    float content = 0;   // height of everything
    float step = 0;      // one wheel notch
    HitRect track, thumb;

    // Lays the range out for a view at (x, top) of height `view` and draws the bar at the right edge
    // x + w - bar width when the content is taller.
    void layout(float content_height, float view_height, float wheel_step);
    void paint(kstv_canvas* c, float x, float top, float w, float s);
    static float bar_width(float s) { return 10 * s; }

    void scroll_to(float to);
    void scroll_notches(int32_t notches) { scroll_to(offset - static_cast<float>(notches) * step); }
    void page(int32_t pages) { scroll_to(offset + static_cast<float>(pages) * std::max(step, view - step)); }
    // Virtual keys PageUp, PageDown, Home and End; false for any other key.
    bool key(int32_t virtual_key);
    // The offset that puts the thumb's top at `thumb_top`.
    void drag_thumb_to(float thumb_top);
};

struct SidebarItem {
    const char* name = nullptr;
    bool permanent = false;
    bool encrypted = false;
    bool partial = false;  // an encryption that did not end
};

struct SidebarRow {
    HitRect rect;
    int32_t folder_index = -1;
    HitRect rename_rect;
    bool actions_visible = false;
};

struct SidebarAction {
    enum Kind { none, new_document, open_folder, rename_folder, new_folder } kind = none;
    int32_t folder = -1;
};

class SidebarView {
public:
    std::vector<SidebarRow> rows;  // the rows in view, clipped to it
    HitRect new_document_rect, new_folder_rect;
    HitRect rows_rect;  // where the rows scroll
    ScrollRange scroll;

    void paint(kstv_canvas* c, float x, float y, float w, float h, const SidebarItem* items, int32_t count,
               int32_t selected, bool spanish, float s, float mouse_x, float mouse_y);
    SidebarAction hit(float x, float y) const;
    int32_t folder_at(float x, float y) const;
};

struct FolderViewItem {
    const char* name = nullptr;
    int32_t kind = 0;
    const char* label = nullptr;
    bool encrypted = false;
    bool folder = false;   // a subfolder (or, with `up`, the way to the parent folder)
    bool up = false;
    bool partial = false;  // a subfolder whose encryption did not end
};

class FolderView {
public:
    // The cards in view, clipped to it: item_rects[k] is the card of item first_item + k.
    std::vector<HitRect> item_rects;
    int32_t first_item = 0;
    HitRect grid_rect;  // where the cards scroll
    ScrollRange scroll;
    // Shown in place of the empty folder's texts when set (a folder that could not be read).
    std::string empty_title, empty_detail;
    // The empty folder's texts.
    std::string empty_folder_title, empty_folder_detail;

    void paint(kstv_canvas* c, float x, float y, float w, float h, const char* title, const FolderViewItem* items,
               int32_t count, int32_t hovered, bool spanish, float s);
    int32_t item_at(float x, float y) const;

    // Cards per row for a width at scale s.
    static int columns_for(float w, float s);
};

}  // namespace kestova::shell
