// The file-browser views: the folder sidebar (new document, the folders, new folder) and the grid
// of document cards for an open folder or the recent list. Each paints from plain records and
// records the rectangles it painted; nothing else survives a frame.
#pragma once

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
// Ascent and descent of the UI face at a pixel size (seeded with 0.8 and 0.25 of it).
void font_metrics(kstv_canvas* c, float size, float& ascent, float& descent);

void draw_folder_glyph(kstv_canvas* c, float x, float y, float size, float s);
void draw_pencil_glyph(kstv_canvas* c, float x, float y, float size, uint32_t colour, float s);
void draw_lock_glyph(kstv_canvas* c, float x, float y, float size, uint32_t colour, float s);
void draw_page_glyph(kstv_canvas* c, uint32_t colour, float x, float y, float w, float h, float s);

struct SidebarItem {
    const char* name = nullptr;
    bool permanent = false;
    bool encrypted = false;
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
    std::vector<SidebarRow> rows;
    HitRect new_document_rect, new_folder_rect;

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
};

class FolderView {
public:
    std::vector<HitRect> item_rects;

    void paint(kstv_canvas* c, float x, float y, float w, float h, const char* title, const FolderViewItem* items,
               int32_t count, int32_t hovered, bool spanish, float s);
    int32_t item_at(float x, float y) const;

    // Cards per row for a width at scale s.
    static int columns_for(float w, float s);
};

}  // namespace kestova::shell
