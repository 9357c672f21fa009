// Ribbon icons: the table of 65 indexed icons, the process's icon folder with its cache of icon
// files, and the vector drawings used when an icon has no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kstv_ui.h"

namespace kestova::ui::internal {

struct RibbonItem;

constexpr int32_t kIconCount = 65;

// File name of an indexed icon ("" for 0, 12 and indices past the table) and its sheet label
// ("None" for 0, "" past the table).
std::string_view icon_file_name(int32_t index);
std::string_view icon_sheet_label(int32_t index);

// The icon folder: "" (NULL included) means no icon file is ever looked for. One mutex guards the
// folder and the cache, since off-screen renders may draw icons beside a window's paint.
void set_icon_folder(const char* dir);
std::string icon_folder();

// Draws the icon file `name` stretched into the square (bilinear filtering, no tint) when the
// file loads; each name is read and decoded once per process, misses included. Answers whether it
// drew.
bool draw_icon_file(kstv_canvas* c, std::string_view name, float x, float y, float size);

// The indexed icon: its file when it has one that draws, else its vector drawing in `color`.
void draw_indexed_icon(kstv_canvas* c, int32_t index, float x, float y, float size, uint32_t color, float scale);

// An item's icon: its named file first, then its indexed icon (0 ends in the fallback mark).
void draw_item_icon(kstv_canvas* c, const RibbonItem& item, float x, float y, float size, uint32_t color,
                    float scale);

// Whether the item has a picture to draw: an indexed icon in 1..65, or a named icon file that
// loads. An item without one draws the fallback bar (or, with a label, is a text button).
bool item_has_picture(const RibbonItem& item);

// The vector drawing of index n (the fallback bar outside 1..65) in the box (x, y, f).
void draw_vector_icon(kstv_canvas* c, int32_t n, float x, float y, float f, uint32_t color, float scale);

}  // namespace kestova::ui::internal
