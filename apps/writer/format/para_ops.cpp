/*
 * Builds functions that each change a single ParaFmt, holding their arguments by value so that
 * they can outlive the call that made them. They know nothing of the document: the walk that
 * receives them picks the paragraphs and takes care of undo and repainting. Steps of size and
 * level are clamped here, while most plain setters store what they are given, so their callers
 * check the range first.
 */
#include "para_ops.hpp"

#include <algorithm>
#include <cmath>

namespace kestova::writer::para_ops {

namespace {

// A font_size of 0 or less means the paragraph has none of its own. Stepping such a paragraph
// writes a real size into it: with a default of 11, growing stores 13, and later changes of the
// default no longer reach it.
float effective_size(const records::ParaFmt& f, float default_size) {
    return f.font_size > 0 ? f.font_size : default_size;
}

}  // namespace

ParaFn grow_font(float default_size) {
    return [default_size](records::ParaFmt& f) { f.font_size = std::min(effective_size(f, default_size) + 2, 96.0f); };
}

ParaFn shrink_font(float default_size) {
    return [default_size](records::ParaFmt& f) { f.font_size = std::max(effective_size(f, default_size) - 2, 6.0f); };
}

ParaFn set_font_size(float points) {
    return [points](records::ParaFmt& f) { f.font_size = points; };
}

ParaFn set_align(int32_t align) {
    return [align](records::ParaFmt& f) { f.align = align; };
}

ParaFn set_style(int32_t style) {
    return [style](records::ParaFmt& f) {
        f.style = style;
        // Left set, the flag would make a paragraph put back to style 0 still count as No Spacing
        // in show_style_menu.
        f.no_spacing = false;
    };
}

ParaFn set_bullet(const std::string& bullet) {
    return [bullet](records::ParaFmt& f) {
        f.list_kind = 1;
        f.bullet = bullet;
    };
}

ParaFn set_numbering(int32_t number_format, int32_t number_start) {
    return [number_format, number_start](records::ParaFmt& f) {
        f.list_kind = 2;
        f.number_format = number_format;
        f.number_start = number_start;
    };
}

ParaFn indent_inc() {
    return [](records::ParaFmt& f) { f.indent_level = std::min(f.indent_level + 1, 8); };
}

ParaFn indent_dec() {
    return [](records::ParaFmt& f) { f.indent_level = std::max(f.indent_level - 1, 0); };
}

ParaFn first_line(float points) {
    return [points](records::ParaFmt& f) { f.first_line = points; };
}

ParaFn hanging(float points) {
    return [points](records::ParaFmt& f) { f.first_line = -points; };
}

ParaFn set_rtl() {
    return [](records::ParaFmt& f) { f.rtl = true; };
}

ParaFn set_ltr() {
    return [](records::ParaFmt& f) {
        // This must be tested before rtl is cleared. A paragraph that was left-to-right already
        // keeps its right alignment.
        if (f.rtl && f.align == 2) f.align = 0;
        f.rtl = false;
    };
}

ParaFn clear_tab_stops() {
    return [](records::ParaFmt& f) { f.tab_stops.clear(); };
}

void put_tab_stop(records::ParaFmt& fmt, const records::TabStop& stop) {
    // The distance must be below 0.5: with a stop at 72, one at 72.3 replaces it, while one at
    // 72.5 is added beside it.
    const auto near = std::find_if(fmt.tab_stops.begin(), fmt.tab_stops.end(), [&](const records::TabStop& t) {
        return std::fabs(t.position - stop.position) < 0.5f;
    });
    if (near != fmt.tab_stops.end()) *near = stop;
    else fmt.tab_stops.push_back(stop);
    // The sort is needed after a replacement too, since the new position may differ from the old
    // and pass a neighbour.
    std::stable_sort(fmt.tab_stops.begin(), fmt.tab_stops.end(),
                     [](const records::TabStop& a, const records::TabStop& b) { return a.position < b.position; });
}

ParaFn add_tab_stop(records::TabStop stop) {
    return [stop](records::ParaFmt& f) { put_tab_stop(f, stop); };
}

ParaFn fontwork_info() {
    return [](records::ParaFmt& f) {
        f.align = 1;
        f.font_size = 36;
    };
}

ParaFn paragraph_dialog(const ParagraphDialogValues& v) {
    return [v](records::ParaFmt& f) {
        // Alignment has no "not given" state and is written every time. Only the indent level is
        // clamped here; the other values are stored as they come.
        f.align = v.align;
        if (v.line_spacing) f.line_spacing = *v.line_spacing;
        if (v.space_before) f.space_before = *v.space_before;
        if (v.space_after) f.space_after = *v.space_after;
        if (v.indent_level) f.indent_level = std::clamp(*v.indent_level, 0, 8);
        if (v.first_line) f.first_line = *v.first_line;
    };
}

}  // namespace kestova::writer::para_ops
