// The visual-check drawings: the icon sheet and the sample ribbons.
#include <algorithm>

#include "canvas.hpp"
#include "kstv_ui_test.h"
#include "ribbon/draw.hpp"
#include "ribbon/icons.hpp"
#include "ribbon/ribbon.hpp"
#include "ribbon/samples.hpp"

using namespace kestova::ui::internal;

namespace {

// These colours are 0xAARRGGBB words with full alpha, so each shape hides what lies under it.
constexpr uint32_t kSheetBackground = 0xFF1E1E1E;
constexpr uint32_t kCellOutline = 0xFF2E2E2E;
constexpr uint32_t kIconColour = 0xFFEAEAEA;
constexpr uint32_t kLabelColour = 0xFF9AA0A6;

// Both the wrapper and the Cairo context inside it must exist; the draw callbacks return before
// touching anything otherwise.
bool drawable(const kstv_canvas* canvas) { return canvas != nullptr && canvas->canvas != nullptr; }

// Zero, negative and NaN scales all fail the comparison and become 1, so the cell sizes the
// callbacks divide by stay above zero.
float usable_scale(float scale) { return scale > 0.0f ? scale : 1.0f; }

// A 1-pixel outline of the rectangle's edge pixels.
void outline(kstv_canvas* c, float l, float t, float r, float b, uint32_t colour) {
    draw::fill_rect_crisp(c, l, t, r, t + 1, colour);
    draw::fill_rect_crisp(c, l, b - 1, r, b, colour);
    draw::fill_rect_crisp(c, l, t, l + 1, b, colour);
    draw::fill_rect_crisp(c, r - 1, t, r, b, colour);
}

}  // namespace

KSTV_API void kstv_ui_icon_sheet_draw(kstv_canvas* canvas, int32_t, int32_t, int32_t width, int32_t height,
                                      float scale, void*) {
    if (!drawable(canvas)) return;
    try {
        // At scale 2 a cell is 152 pixels wide and its icon 60; the 1-pixel outlines and gaps
        // below do not scale.
        const float s = usable_scale(scale), e = 76.0f * s, icon = 30.0f * s, label_size = 9.5f * s;
        draw::fill_rect_crisp(canvas, 0, 0, static_cast<float>(width), static_cast<float>(height), kSheetBackground);
        // At least one column, or a sheet narrower than a cell would make the % and / below divide
        // by zero.
        const int32_t columns = std::max(1, truncate_pixels(static_cast<float>(width) / e));
        // Index 0 is the "None" entry, so the cells start at 1 and the last index is kIconCount
        // itself.
        for (int32_t i = 1; i <= kIconCount; ++i) {
            // Cells fill row by row: with 10 columns, icon 12 gives 11 % 10 = 1 and 11 / 10 = 1,
            // the second cell of the second row.
            const float gx = static_cast<float>((i - 1) % columns) * e, gy = static_cast<float>((i - 1) / columns) * e;
            outline(canvas, gx + 1, gy + 1, gx + e - 1, gy + e - 1, kCellOutline);
            draw_indexed_icon(canvas, i, gx + (e - icon) / 2, gy + 10 * s, icon, kIconColour, s);
            const std::string_view label = icon_sheet_label(i);
            const float lw = draw::measure(label, label_size);
            draw::text(canvas, label, gx + (e - lw) / 2, gy + e - 9 * s, label_size, kLabelColour);
        }
    } catch (...) {
        // A paint callback cannot report; out of memory leaves the sheet partly drawn.
    }
}

// The named-icon sheet lies on the light palette the programs' ribbons use, since icon files are
// drawn untinted.
KSTV_API void kstv_ui_test_named_icon_sheet_draw(kstv_canvas* canvas, int32_t, int32_t, int32_t width,
                                                 int32_t height, float scale, void* user) {
    if (!drawable(canvas)) return;
    try {
        const Theme& theme = light_theme();
        const float s = usable_scale(scale), cw = 168.0f * s, ch = 72.0f * s, label_size = 9.5f * s;
        draw::fill_rect_crisp(canvas, 0, 0, static_cast<float>(width), static_cast<float>(height),
                              theme.tab_strip_background);
        const auto* names = static_cast<const char* const*>(user);
        // Tested after the fill, so a missing list still leaves a cleared sheet.
        if (names == nullptr) return;
        const int32_t columns = std::max(1, truncate_pixels(static_cast<float>(width) / cw));
        // The array carries no count: the caller must end it with a null pointer.
        for (int32_t i = 0; names[i] != nullptr; ++i) {
            const float gx = static_cast<float>(i % columns) * cw, gy = static_cast<float>(i / columns) * ch;
            draw::fill_rect_crisp(canvas, gx + 1, gy + 1, gx + cw - 1, gy + ch - 1, theme.ribbon_background);
            outline(canvas, gx + 1, gy + 1, gx + cw - 1, gy + ch - 1, theme.separator_line);
            RibbonItem item;
            item.icon_name = names[i];
            // A fallback mark is recorded as command and icon name, so a name that gets one is
            // listed twice over, as in "cut cut".
            item.command = names[i];
            // Big button, small button and the smallest size an icon must read at.
            draw_item_icon(canvas, item, gx + 24 * s, gy + 9 * s, 30 * s, theme.primary_text, s);
            // The tops 9, 13 and 17 put the centres of the 30, 22 and 16 icons at 24, 24 and 25,
            // nearly on one line.
            draw_item_icon(canvas, item, gx + 72 * s, gy + 13 * s, 22 * s, theme.primary_text, s);
            draw_item_icon(canvas, item, gx + 112 * s, gy + 17 * s, 16 * s, theme.primary_text, s);
            // The limit keeps 4 s free on each side of the cell; the shortened text, not the full
            // name, is then measured for centring.
            const std::string label = shorten(names[i], cw - 8 * s, label_size);
            const float lw = draw::measure(label, label_size);
            draw::text(canvas, label, gx + (cw - lw) / 2, gy + ch - 11 * s, label_size, theme.secondary_text);
        }
    } catch (...) {
        // As above.
    }
}

KSTV_API void kstv_ui_ribbon_qa_draw(kstv_canvas* canvas, int32_t, int32_t, int32_t width, int32_t height,
                                     float scale, void* user) {
    if (!drawable(canvas)) return;
    try {
        bool dark = true;
        // The variant is settled before the theme is looked up, because theme_for needs the value
        // dark has after this call; it starts as true.
        const SampleVariant variant = sample_variant(static_cast<const int32_t*>(user), dark);
        const Theme& theme = theme_for(dark);
        draw::fill_rect_crisp(canvas, 0, 0, static_cast<float>(width), static_cast<float>(height),
                              theme.window_background);
        // A new ribbon is built for each paint, so nothing carries over from one drawing to the
        // next.
        Ribbon ribbon;
        build_sample_ribbon(ribbon, variant);
        // The ribbon is given the width only; the background fill above covers whatever height it
        // leaves.
        ribbon.paint(canvas, theme, width, usable_scale(scale));
    } catch (...) {
        // As above.
    }
}
