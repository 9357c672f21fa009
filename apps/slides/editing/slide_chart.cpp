/*
 * Turns typed numbers into a column chart made of plain rectangles on the current slide. The
 * command asks for values and a title, the parser pulls the numbers out of the text, and the chart
 * library lays the columns out on a fixed canvas whose coordinates are then scaled into the target
 * area. The library's chart object lives only during that one call. What stays on the slide is a
 * title box and separate shapes, with no link back to the numbers.
 */
#include "slide_chart.hpp"

#include <locale.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>

#include "kstv_chart.h"
#include "main_window.hpp"

namespace kestova::slides {

namespace {

// Reading stops at this many numbers; the rest of the text is ignored.
constexpr size_t kChartValueLimit = 12;
constexpr double kCanvasWidth = 1000, kCanvasHeight = 562;
constexpr uint32_t kAxisColour = 0xFF595959;
constexpr uint32_t kChartPalette[] = {0xFF4F81BD, 0xFFC0504D, 0xFF9BBB59, 0xFF8064A2, 0xFF4BACC6, 0xFFF79646};
constexpr float kDefaultValues[] = {4, 7, 5, 9, 6};
constexpr int32_t kPromptCapacity = 256;

// Made once and kept for the life of the program. Numbers are read with a point as decimal sign
// whatever the user's locale, so a comma can separate values.
locale_t c_locale() {
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

}  // namespace

std::vector<float> parse_chart_values(const std::string& text) {
    std::vector<float> values;
    const char* p = text.c_str();
    const char* end = p + text.size();
    while (p < end && *p != '\0' && values.size() < kChartValueLimit) {
        char* next = nullptr;
        const float v = strtof_l(p, &next, c_locale());
        // No number starts here, so one character is skipped; without that step the loop would
        // never end. "4, x7.5;9" gives 4, 7.5 and 9.
        if (next == p || next == nullptr) {
            ++p;
            continue;
        }
        values.push_back(v);
        p = next;
    }
    return values;
}

std::vector<Shape> make_chart_shapes(float x, float y, float w, float h, const std::vector<float>& values) {
    std::vector<Shape> shapes;
    std::vector<double> series;
    // Negative values become 0, which gives a column without height.
    for (const float v : values) series.push_back(v < 0 ? 0.0 : static_cast<double>(v));
    // The library still gets one value to lay out when there are none, so the axes can be drawn.
    if (series.empty()) series.push_back(0);
    kstv_chart* chart = kstv_chart_create();
    if (chart == nullptr) return shapes;
    kstv_chart_set_kind(chart, KSTV_CHART_COLUMN);
    kstv_chart_add_series(chart, nullptr, series.data(), static_cast<int32_t>(series.size()));
    kstv_chart_set_rect(chart, kCanvasWidth, kCanvasHeight);
    kstv_chart_compute(chart);
    kstv_chart_layout layout{};
    // Zero is taken as failure. The chart has to be destroyed on this way out as well as at the
    // end.
    if (kstv_chart_get_layout(chart, &layout) == 0) {
        kstv_chart_destroy(chart);
        return shapes;
    }
    // px and py map positions and add the area's origin; lx and ly map lengths and must not. With
    // x 0.18 and w 0.64, position 500 becomes 0.5 and length 500 becomes 0.32.
    const auto px = [&](double p) { return static_cast<float>(p / kCanvasWidth) * w + x; };
    const auto py = [&](double q) { return static_cast<float>(q / kCanvasHeight) * h + y; };
    const auto lx = [&](double p) { return static_cast<float>(p / kCanvasWidth) * w; };
    const auto ly = [&](double q) { return static_cast<float>(q / kCanvasHeight) * h; };
    shapes.push_back(make_rect_shape(px(layout.plot_x), py(layout.plot_y), w * 0.006f + 0.001f, ly(layout.plot_height),
                                kAxisColour, kAxisColour, 0));
    const float t = h * 0.006f + 0.001f;
    // Shifted up by its own thickness, so the line's lower edge lies on the zero position.
    shapes.push_back(make_rect_shape(px(layout.plot_x), py(layout.zero_position) - t, lx(layout.plot_width), t, kAxisColour,
                                kAxisColour, 0));
    if (!values.empty()) {
        const int32_t bars = kstv_chart_primitive_count(chart, KSTV_CHART_PRIM_BARS);
        for (int32_t i = 0; i < bars; ++i) {
            kstv_chart_bar bar{};
            if (kstv_chart_get_bar(chart, i, &bar) == 0) continue;
            const uint32_t fill = kChartPalette[static_cast<size_t>(i) % 6];
            // The outline is the fill with each channel halved: 4F81BD becomes 27405E. The mask
            // removes the bit that the shift carries in from the channel above.
            shapes.push_back(make_rect_shape(px(bar.x), py(bar.y), lx(bar.width), ly(bar.height), fill,
                                        ((fill >> 1) & 0x7F7F7Fu) | 0xFF000000u, 1.0f));
        }
    }
    kstv_chart_destroy(chart);
    return shapes;
}

// Cancelling the first prompt ends the command before anything changes; cancelling the second, or
// leaving it empty, keeps the title "Chart". Without a window nothing is asked and the default
// values are used.
void MainWindow::insert_chart() {
    if (current() == nullptr) return;
    std::vector<float> values;
    std::string title = "Chart";
    if (window != nullptr) {
        char answer[kPromptCapacity] = {};
        int32_t length = 0;
        if (kstv_ui_prompt_text(window, tr("insert_chart"), tr("comma_separated_values"), "4, 7, 5, 9, 6", answer,
                                kPromptCapacity, &length) != KSTV_OK)
            return;
        // The reported length is held within the buffer, less its terminator.
        values = parse_chart_values(std::string(answer, static_cast<size_t>(std::clamp(length, 0, kPromptCapacity - 1))));
        char named[kPromptCapacity] = {};
        length = 0;
        if (kstv_ui_prompt_text(window, tr("insert_chart"), tr("chart_title"),
                                "Chart", named, kPromptCapacity, &length) == KSTV_OK &&
            length > 0)
            title.assign(named, static_cast<size_t>(std::min(length, kPromptCapacity - 1)));
    }
    if (values.empty()) values.assign(std::begin(kDefaultValues), std::end(kDefaultValues));
    // Asked again because the prompts have run since the first check.
    if (current() == nullptr) return;
    push_undo();
    TextBox box = text_box_at(0.18f, 0.16f, 0.64f, 0.12f, title);
    box.align = 1;
    current()->boxes.push_back(std::move(box));
    // Stays -1 if no shape was made, and set_selection then clears the selection. Otherwise the
    // shape added last is selected.
    int64_t last = -1;
    for (const Shape& shape : make_chart_shapes(0.18f, 0.30f, 0.64f, 0.50f, values))
        last = deck.add_shape(current_slide, shape);
    selected_box = selected_picture = -1;
    set_selection(static_cast<int32_t>(last));
    drag_mode = 0;
    request_repaint();
}

}  // namespace kestova::slides
