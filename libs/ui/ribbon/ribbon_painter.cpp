// The ribbon painter: band, tabs, corner button and the groups of the active tab, recording the
// rectangles the hit tests answer from.
#include <algorithm>
#include <cmath>

#include "ribbon/draw.hpp"
#include "ribbon/icons.hpp"
#include "ribbon/ribbon.hpp"

namespace kestova::ui::internal {

namespace {

// Draws the band onto a canvas and, in the same pass, records where each clickable piece landed.
// Ribbon::paint fills the backgrounds, draws the tabs and the corner button, lets fit_groups
// choose the spacing and the groups to collapse, then walks the active tab's groups from left to
// right with a GroupPainter. Drawing uses fractional positions, while the recorded rectangles are
// cut to whole pixels. Widths come from the same helpers the fit measured with, so the groups take
// up the room it counted.
constexpr uint32_t kWhite = 0xFFFFFFFF;
constexpr uint32_t kStyleText = 0xFF1A1A1A;
// Shown on a collapsed button when none of the group's items has an icon.
constexpr int32_t kFallbackCollapsedIcon = 18;

int32_t trunc(float v) { return truncate_pixels(v); }

RibbonRect truncated(float l, float t, float r, float b) { return {trunc(l), trunc(t), trunc(r), trunc(b)}; }

// Accent at alpha 0x30 for the hovered item, the button face for every other one.
uint32_t item_fill(const Theme& theme, bool hovered) {
    // Swaps only the top byte of the accent: 0xFF2060C0 becomes 0x302060C0.
    return hovered ? (theme.accent & 0x00FFFFFFu) | 0x30000000u : theme.button_face;
}

// Everything one paint of the groups needs besides the record.
struct GroupPainter {
    kstv_canvas* c;
    const Theme& theme;
    const BandMetrics& m;
    // Read only for the hover state; the groups whose rectangles are written arrive as separate
    // references.
    const Ribbon& ribbon;
    float caption_size, combo_size;

    float ascent(float size) const {
        float a = 0, d = 0;
        draw::metrics(size, a, d);
        return a;
    }
    // Baseline that centres the regular typeface vertically in [top, top + height].
    float centred_baseline(float top, float height, float size) const {
        float a = 0, d = 0;
        draw::metrics(size, a, d);
        // With top 0, height 22, ascent 10 and descent 3 the baseline is 14.5, which leaves 4.5
        // free above and below the text.
        return top + (height + a - d) / 2;
    }

    float paint_collapsed(RibbonGroup& group, int32_t index, float x, float width, std::vector<CollapsedButton>& out) const {
        // The gap equals that of plain spacing, the one fit_groups uses whenever it collapses
        // groups, so the button is as tall as the open groups beside it.
        const float s = m.s, u = m.unit, top = m.content_top, gap = 3.0f * s;
        const float bottom = top + 2 * u + gap;
        draw::fill_round_rect(c, x, top, x + width, bottom, 3 * s, theme.button_face);
        int32_t icon = kFallbackCollapsedIcon;
        // The first item with an icon lends it to the whole button.
        for (const auto& item : group.items)
            if (item.icon != 0) { icon = item.icon; break; }
        const float z = std::min(26 * s, width - 6 * s);
        draw_indexed_icon(c, icon, x + (width - z) / 2, top + 5 * s, z, theme.primary_text, s);
        draw::fill_triangle(c, x + width - 10 * s, bottom - 9 * s, x + width - 4 * s, bottom - 9 * s, x + width - 7 * s,
                            bottom - 4 * s, theme.secondary_text);
        // The items are not drawn, so rectangles left from a paint with the group open must go;
        // hit_body and update_hovered_item would still find the items there.
        for (auto& item : group.items) item.rect = {};
        out.push_back({index, truncated(x, top, x + width, bottom)});
        return x + width;
    }

    // Draws the items in two lanes from x; answers the group's right edge.
    float paint_items(RibbonGroup& group, int32_t index, float x, const Spacing& sp) const {
        // At scale 1 with a gap of 3, the unit is 22, the lower lane starts 25 below the upper one
        // and tall items are 47 high.
        const float s = m.s, u = m.unit, top_upper = m.content_top, top_lower = m.content_top + u + sp.gap;
        const float tall_bottom = m.content_top + 2 * u + sp.gap;
        // Each lane has its own running x, advanced by the same rules as in content_width. A
        // change to one of the two needs the same change in the other, or the painted items leave
        // the room the fit gave them.
        float upper = x, lower = x;
        for (std::size_t n = 0; n < group.items.size(); ++n) {
            RibbonItem& item = group.items[n];
            const bool hovered = ribbon.is_hovered(index, static_cast<int32_t>(n));
            const bool low = item.row == 1;
            float& lane = low ? lower : upper;
            const float top = low ? top_lower : top_upper;
            switch (item.kind) {
            case RibbonItemKind::separator:
                // Draws nothing; a separator is one extra gap in both lanes.
                upper += sp.gap;
                lower += sp.gap;
                break;
            case RibbonItemKind::combo: {
                const float w = item_box_width(item, m, sp.factor), l = lane, r = l + w;
                draw::fill_round_rect(c, l, top, r, top + u, 2 * s, item_fill(theme, hovered));
                draw::outline_round_rect_crisp(c, l, top, r, top + u, 2 * s, theme.border);
                // item_box_width adds the same kComboChrome allowance when it keeps a compressed
                // combo wide enough for its text.
                const std::string text = shorten(item.text, std::max(0.0f, w - kComboChrome * s), combo_size);
                draw::text(c, text, l + 4 * s, centred_baseline(top, u, combo_size), combo_size, theme.primary_text);
                draw::fill_triangle(c, r - 9 * s, top + 0.42f * u, r - 5 * s, top + 0.42f * u, r - 7 * s, top + 0.6f * u,
                                    theme.secondary_text);
                item.rect = truncated(l, top, r, top + u);
                lane += w + sp.gap;
                break;
            }
            case RibbonItemKind::style_box: {
                const float w = item_box_width(item, m, sp.factor), l = upper, r = l + w;
                // Fill and text colours are fixed rather than themed, and hovering does not alter
                // them.
                draw::fill_round_rect(c, l, top_upper, r, tall_bottom, 2 * s, kWhite);
                draw::outline_round_rect_crisp(c, l, top_upper, r, tall_bottom, 2 * s, theme.border);
                const std::string label = shorten(item.label, w - 4 * s, caption_size);
                const float lw = text_width(label, caption_size);
                draw::text(c, label, l + (w - lw) / 2, centred_baseline(top_upper, tall_bottom - top_upper, caption_size),
                           caption_size, kStyleText);
                item.rect = truncated(l, top_upper, r, tall_bottom);
                // A tall item fills both lanes, so both continue behind it, wherever the lower one
                // had got to.
                upper = lower = r + sp.gap;
                break;
            }
            case RibbonItemKind::big_button: {
                const float w = item_box_width(item, m, sp.factor), l = upper, r = l + w;
                draw::fill_round_rect(c, l, top_upper, r, tall_bottom, 3 * s, item_fill(theme, hovered));
                // The icon shrinks with a narrow button: at scale 1 a width of 72 gives the full
                // 30, a width of 30 only 24.
                const float z = std::min(30 * s, w - 6 * s);
                draw_item_icon(c, item, l + (w - z) / 2, top_upper + 4 * s, z, theme.primary_text, s);
                // A dropdown arrow costs the label room: at scale 1 a 72 wide button leaves 62
                // instead of 68.
                const float room = std::max(0.0f, w - (item.dropdown != 0 ? 10 * s : 4 * s));
                const std::string label = shorten(item.label, room, caption_size);
                const float lw = text_width(label, caption_size);
                draw::text(c, label, l + (w - lw) / 2, tall_bottom - 6 * s, caption_size, theme.primary_text);
                if (item.dropdown != 0)
                    draw::fill_triangle(c, r - 9 * s, tall_bottom - 8 * s, r - 5 * s, tall_bottom - 8 * s, r - 7 * s,
                                        tall_bottom - 4 * s, theme.secondary_text);
                item.rect = truncated(l, top_upper, r, tall_bottom);
                upper = lower = r + sp.gap;
                break;
            }
            case RibbonItemKind::small_button: {
                const float w = small_button_width(item, m), l = lane;
                draw::fill_round_rect(c, l, top, l + w, top + u, 3 * s, item_fill(theme, hovered));
                // The face is the button without its arrow part. It has to follow
                // small_button_width, which adds 6 units for a dropdown; the arrow is centred in
                // those, 3 units past the face.
                float face = u;
                if (is_text_button(item)) {
                    face = text_width(item.label, m.label_size) + 12 * s;
                    // Drawn without shortening, because the button's width was derived from this
                    // label.
                    draw::text(c, item.label, l + 6 * s, centred_baseline(top, u, m.label_size), m.label_size,
                               theme.primary_text);
                } else {
                    draw_item_icon(c, item, l, top, u, theme.primary_text, s);
                }
                if (item.dropdown != 0) {
                    const float ax = l + face + 3 * s, ay = top + u / 2;
                    draw::fill_triangle(c, ax - 2.5f * s, ay - 1.5f * s, ax + 2.5f * s, ay - 1.5f * s, ax, ay + 2 * s,
                                        theme.secondary_text);
                }
                item.rect = truncated(l, top, l + w, top + u);
                lane += w + sp.gap;
                break;
            }
            }
        }
        // Includes the gap after the last item, as content_width does.
        return std::max(upper, lower);
    }

    void paint_caption_and_launcher(RibbonGroup& group, float x, float right, bool collapsed) const {
        const float s = m.s;
        const float baseline = (static_cast<float>(m.strip_height) + static_cast<float>(m.body_height)) - 7 * s;
        const std::string caption = shorten(group.caption, right - x, caption_size);
        // shorten hands back the same text unless it had to cut, so a difference means a cut
        // caption.
        if (caption != group.caption) count_cut_caption(group.caption);
        const float cw = text_width(caption, caption_size);
        draw::text(c, caption, x + (right - x - cw) / 2, baseline, caption_size, theme.secondary_text);
        // Emptied before the early return, so a group that has collapsed since the last paint
        // keeps no clickable launcher.
        group.launcher_rect = {};
        if (collapsed || group.launcher_command.empty()) return;
        const float bx = right - 2 * s, by = baseline + s, k = 5 * s, lw = 1.2f * s;
        draw::line(c, bx - k, by - k, bx, by, theme.secondary_text, lw);
        draw::line(c, bx, by, bx - 0.55f * k, by, theme.secondary_text, lw);
        draw::line(c, bx, by, bx, by - 0.55f * k, theme.secondary_text, lw);
        // The hit area is 14 by 13 units, larger than the 5 unit arrow, and reaches 3 units past
        // the group's edge into the padding.
        group.launcher_rect = truncated(right - 11 * s, baseline - 8 * s, right + 3 * s, baseline + 5 * s);
    }
};

}  // namespace

void Ribbon::paint(kstv_canvas* canvas, const Theme& theme, int32_t width, float scale) {
    // paint_collapsed appends, so without this every repaint would add the same buttons again.
    collapsed_buttons.clear();
    // The size passed here replaces the default of 11 units and also sets the combo text size,
    // which BandMetrics derives from it.
    const BandMetrics m(scale, (theme.font_size + kCaptionFontDelta) * scale);
    const float s = scale, w = static_cast<float>(width);
    const float hs = static_cast<float>(m.strip_height), band = (static_cast<float>(m.strip_height) + static_cast<float>(m.body_height));
    draw::fill_rect_crisp(canvas, 0, 0, w, band, theme.tab_strip_background);
    draw::fill_rect_crisp(canvas, 0, hs, w, band, theme.ribbon_background);
    draw::fill_rect_crisp(canvas, 0, band - 1, w, band, theme.border);
    if (tab_captions.empty()) return;

    const float tab_size = (theme.font_size + kTabFontDelta) * s;
    // set_tabs stores a layout width of -1, which forces new spans even when the number of
    // captions stays the same.
    if (!cache_matches(width, scale) || tab_spans.size() != tab_captions.size()) {
        tab_spans.clear();
        int32_t left = 0;
        for (const auto& caption : tab_captions) {
            // Tabs lie edge to edge, each as wide as its text plus padding on both sides: padding
            // 12 and text 30 give 54 at scale 1. The sum is formed in 64 bits and clamped, so it
            // cannot overflow int32_t.
            const int64_t wide = static_cast<int64_t>(left) +
                                 trunc(2.0f * static_cast<float>(theme.tab_padding_x) * s + text_width(caption, tab_size));
            const auto right = static_cast<int32_t>(std::clamp<int64_t>(wide, INT32_MIN, INT32_MAX));
            tab_spans.emplace_back(left, right);
            left = right;
        }
        // Stored along with the new spans; from here on cache_matches accepts this width and
        // scale.
        layout_width = width;
        layout_scale = scale;
    }

    float tab_ascent = 0, tab_descent = 0;
    draw::metrics(tab_size, tab_ascent, tab_descent);
    const float indicator = static_cast<float>(theme.tab_indicator_height) * s;
    for (std::size_t i = 0; i < tab_captions.size(); ++i) {
        const float l = static_cast<float>(tab_spans[i].first), r = static_cast<float>(tab_spans[i].second);
        uint32_t text_colour = theme.secondary_text;
        // Tested before the hover, so the active tab looks the same under the pointer.
        if (static_cast<int32_t>(i) == active_tab) {
            draw::fill_rect_crisp(canvas, l, 0, r, hs, theme.active_tab_background);
            // The bar ends one pixel above the strip's bottom: strip 34 and indicator 2 put it
            // from 31 to 33.
            draw::fill_rect_crisp(canvas, l, hs - indicator - 1, r, hs - 1, theme.accent);
            text_colour = theme.primary_text;
        } else if (static_cast<int32_t>(i) == hover_tab) {
            draw::fill_rect_crisp(canvas, l, 0, r, hs, theme.ribbon_background);
        }
        draw::text(canvas, tab_captions[i], l + static_cast<float>(theme.tab_padding_x) * s,
                   static_cast<float>(theme.tab_padding_top) * s + tab_ascent, tab_size, text_colour);
    }

    // Emptied first, so that a corner button without a label leaves no clickable area behind.
    corner_rect = {};
    if (!corner_label.empty()) {
        const float cw = text_width(corner_label, tab_size) + 24 * s, ch = 0.64f * hs;
        // Placed from the right edge: at width 800 and scale 1, a text 40 wide gives a button from
        // 728 to 792.
        const float left = w - cw - 8 * s, top = (hs - ch) / 2;
        draw::fill_round_rect(canvas, left, top, left + cw, top + ch, 4 * s, theme.accent);
        draw::text(canvas, corner_label, left + 12 * s, top + (ch + tab_ascent - tab_descent) / 2, tab_size, 0xFFFFFFFF);
        corner_rect = truncated(left, top, left + cw, top + ch);
    }

    if (!valid_tab(active_tab)) return;
    auto& groups = tab_groups[static_cast<std::size_t>(active_tab)];
    const float caption_size = (theme.font_size + kCaptionFontDelta) * s;
    const GroupFit fit = fit_groups(groups, m, caption_size, width);
    const GroupPainter painter{canvas, theme, m, *this, caption_size, m.combo_size};
    const float pad = fit.spacing.pad;
    float x = pad;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        RibbonGroup& group = groups[g];
        const bool collapsed = fit.collapsed[g];
        float right = 0;
        if (collapsed) {
            // fit_groups collapses a group only when this width is below its content's, so this is
            // the width it counted.
            right = painter.paint_collapsed(group, static_cast<int32_t>(g), x, collapsed_width(group, m, caption_size),
                                            collapsed_buttons);
        } else {
            // A group wider for its caption centres its items under it.
            const float content = content_width(group, m, fit.spacing);
            const float room = content + fit.widen[g];
            // Content 40 wide in a group widened by 20 starts 10 to the right of the group's edge.
            painter.paint_items(group, static_cast<int32_t>(g), x + (room - content) / 2, fit.spacing);
            right = x + room;
        }
        painter.paint_caption_and_launcher(group, x, right, collapsed);
        draw::fill_rect_crisp(canvas, right + pad, m.content_top, right + pad + 1,
                              m.content_top + static_cast<float>(m.body_height) - 16 * s, theme.separator_line);
        // One pad before the separator line and one after it, the 2 * pad per group that
        // total_width counts: with pad 11, a group ending at 100 has its line at 111 and the next
        // group starts at 122.
        x = right + 2 * pad;
    }
}

}  // namespace kestova::ui::internal
