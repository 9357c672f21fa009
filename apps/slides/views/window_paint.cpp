// The main window's paint: the editor's layout (slide pane, editing area, notes pane, comments
// pane, assistant panel, status line), the current slide fitted and zoomed or one of the other
// views, the editor's transition preview, rulers, grid and guides; or the slideshow while it
// runs. It leaves behind the rectangles the mouse handler tests, describing only what it drew.
#include <algorithm>
#include <string>

#include "animation.hpp"
#include "draw_helpers.hpp"
#include "file_support.hpp"
#include "main_window.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

namespace {

constexpr uint32_t kStatusColour = 0xFF0E4A8C;
// Length of the transition preview in milliseconds; 90 ms after its start the progress is 0.5.
constexpr float kPreviewMs = 180;

// Forces the alpha byte to 255 and keeps the colour: 0x00FF8000 becomes 0xFFFF8000.
uint32_t opaque(uint32_t argb) { return argb | 0xFF000000u; }



// A dashed guide from `from` to `to` along one axis: 8s dashes every 13s, the last cut at the end.
void guide_dashes(kstv_canvas* c, bool vertical, float at, float from, float to, float s) {
    // With s = 1, from 0 to 30, the dashes are 0-8, 13-21 and 26-30. The loop advances only for s
    // > 0, which paint ensures by replacing any other scale with 1.
    for (float p = from; p < to; p += 13 * s) {
        const float end = std::min(p + 8 * s, to);
        if (vertical) kstv_canvas_draw_line(c, at, p, at, end, 0xC0E08020, 1.5f * s, 1);
        else kstv_canvas_draw_line(c, p, at, end, at, 0xC0E08020, 1.5f * s, 1);
    }
}

}  // namespace

// A null slide, or one without a background of its own, gets the theme's colour. The alpha is
// forced before the view filter is applied, so a colour stored without alpha still fills.
uint32_t MainWindow::slide_background_color(const Slide* slide) const {
    const uint32_t colour = slide != nullptr && slide->has_background ? slide->background : deck.theme.background;
    return apply_view_filter(opaque(colour));
}

// Runs early in each paint, so an updated answer is in assist_result before the panel is drawn.
// Without an update it returns at once and leaves assist_op and assist_box as they were.
void MainWindow::take_assist_text() {
    if (!assist_job || !assistant::take_updated_answer(*assist_job, assist_result)) return;
    // The panel now shows an answer, not an operation's result: "Apply to slide" has nothing to write.
    assist_op = 0;
    assist_box = -1;
}

void MainWindow::paint(kstv_canvas* c, int32_t ix, int32_t iy, int32_t iw, int32_t ih, float scale) {
    finish_saves(false);
    finish_pdf_exports(false);
    const float s = scale > 0 ? scale : 1.0f;
    ui_scale = s;
    paint_x = static_cast<float>(ix);
    paint_y = static_cast<float>(iy);
    take_assist_text();
    // The slideshow takes the whole paint; none of the editor's layout below runs while it is on.
    if (show_running) {
        paint_show(c, ix, iy, iw, ih, s);
        return;
    }
    // These lists must match what this paint draws, so they are emptied first and refilled by the
    // code that paints each item. A view that is not painted leaves its list empty.
    thumb_rects.clear();
    outline_rows.clear();
    sorter_cells.clear();
    const float x = paint_x, y = paint_y, width = static_cast<float>(iw), height = static_cast<float>(ih);
    const float aspect = slide_aspect(slide_size_kind);

    // Layout.
    const float status_top = y + height - 24 * s;
    thumb_pane_width = 168 * s;
    // The notes pane takes up to 132s but first leaves 120s above it: at s = 1 a window 250 high
    // gives 250 - 24 - 120 = 106. View mode 3 has no separate pane.
    const float notes_height =
        notes_visible && view_mode != 3 ? std::min(std::max(height - 24 * s - 120 * s, 0.0f), 132 * s) : 0;
    // Closed, the assistant keeps a 26s strip. Open, it takes 40% of the width up to 280s, so 600
    // wide at s = 1 gives 240.
    const float assist_width = std::max(assist_panel_open ? std::min(0.4f * width, 280 * s) : 26 * s, 0.0f);
    const float comments_width = comments_visible ? std::max(std::min(0.34f * width, 260 * s), 0.0f) : 0;
    // Left edge of the comments pane; the assistant panel lies to its right, against the window's
    // edge.
    const float panes_left = x + width - assist_width - comments_width;
    const float area_x = x + 168 * s, area_y = y;
    const float area_w = std::max(panes_left - area_x, 0.0f);
    const float area_h = status_top - notes_height - y;

    // Background, slide pane and thumbnails.
    kstv_canvas_fill_rect(c, x, y, width, height, 0xFF2B2B2B);
    kstv_canvas_fill_rect(c, x, y, 168 * s, status_top - y, 0xFF1F1F1F);
    kstv_canvas_fill_rect(c, x + 168 * s - s, y, s, status_top - y, 0xFF3A3A3A);
    const float thumb_w = 128 * s, thumb_h = 128 * s * aspect, thumb_x = x + 28 * s;
    const float label_size = points_px(9, s);
    const FontMetrics label = font_metrics(c, label_size);
    float top = y + 12 * s;
    for (size_t i = 0; i < deck.slides.size(); ++i) {
        const Slide& slide = deck.slides[i];
        std::string text = std::to_string(i + 1);
        if (!slide.name.empty()) text += "  " + slide.name;
        draw_ui_text(c, text, x + 6 * s, top + label.ascent - label.descent, label_size, 0xFFBDBDBD);
        const float grow = i == current_slide ? 2 * s : s;
        kstv_canvas_fill_rect(c, thumb_x - grow, top - grow, thumb_w + 2 * grow, thumb_h + 2 * grow,
                              i == current_slide ? kAccent : 0xFF555555);
        kstv_canvas_fill_rect(c, thumb_x, top, thumb_w, thumb_h, slide_background_color(&slide));
        draw_text_bars(c, slide, thumb_x, top, thumb_w, thumb_h, s);
        thumb_rects.push_back({thumb_x, top, thumb_w, thumb_h});
        top += thumb_h + 14 * s;
        // The test comes after the slide is drawn, so a thumbnail starting above the status line
        // is painted whole and recorded. thumb_rects is therefore a front part of the deck, with
        // the slide's index as its own.
        if (top > status_top) break;
    }

    // The slide fitted into the editing area.
    float fit_w = std::max(area_w - 56 * s, 0.0f), fit_h = std::max(aspect * fit_w, 0.0f);
    if (fit_h > area_h - 56 * s) {
        fit_h = std::max(area_h - 56 * s, 0.0f);
        fit_w = std::max(fit_h / aspect, 0.0f);
    }
    // The unzoomed rectangle, centred in the area. It has to be set before the view is painted,
    // because paint_editor_slide scales these members in place.
    slide_w = fit_w;
    slide_h = fit_h;
    slide_x = area_x + (area_w - fit_w) / 2;
    slide_y = y + (area_h - fit_h) / 2;

    // Stays 1 when no preview runs. The comparison with the start time keeps the unsigned
    // subtraction from wrapping if the clock reads earlier than the start.
    float progress = 1;
    if (preview_playing) {
        const uint64_t now = now_ms();
        const uint64_t elapsed = now > preview_start_ms ? now - preview_start_ms : 0;
        progress = std::min(static_cast<float>(elapsed) / kPreviewMs, 1.0f);
    }
    // False on the frame that reaches progress 1, so that frame already paints the finished slide
    // the ordinary way.
    const bool previewing = preview_playing && progress < 1;

    if (slide_w > 0 && slide_h > 0) {
        if (view_mode >= 1 && view_mode <= 4) {
            const float px = area_x + 28 * s, py = y + 28 * s;
            const float pw = std::max(area_w - 56 * s, 0.0f), ph = std::max(area_h - 56 * s, 0.0f);
            kstv_canvas_fill_rect(c, px, py, pw, ph, 0xFFF5F5F5);
            if (view_mode == 1) paint_outline_view(c, px, py, pw, ph, s);
            else if (view_mode == 2) paint_sorter_view(c, px, py, pw, ph, s);
            else if (view_mode == 3) paint_notes_page_view(c, px, py, pw, ph, s);
            else paint_handout(c, px, py, pw, ph, s);
            // No slide is on screen in these views. The zero size says so, and also turns off the
            // grid, guides and colour wash further down.
            slide_x = px;
            slide_y = py;
            slide_w = slide_h = 0;
        } else {
            paint_editor_slide(c, area_x, area_y, area_w, area_h, s, progress);
        }
    }

    // When the pane is not drawn its rectangle is zeroed, so no stale one remains. In view mode 3
    // neither branch runs, and the rectangle stays as it was after paint_notes_page_view.
    if (view_mode != 3 && notes_visible && notes_height > 0)
        paint_notes_pane(c, area_x, status_top - notes_height, area_w, notes_height, s);
    else if (view_mode != 3)
        notes_x = notes_y = notes_w = notes_h = 0;

    // drop_index is an insertion position among the painted thumbnails, clamped to their count.
    // Position 0 puts the bar 7s above the first; position d puts it 7s below thumbnail d - 1, the
    // middle of the 14s gap.
    if (drag_mode == 5 && !thumb_rects.empty() && drop_index >= 0) {
        const size_t d = std::min(static_cast<size_t>(drop_index), thumb_rects.size());
        const float centre = d == 0 ? thumb_rects[0].y - 7 * s : thumb_rects[d - 1].y + thumb_rects[d - 1].h + 7 * s;
        kstv_canvas_fill_rect(c, x + 6 * s, centre - 1.5f * s, 168 * s - 12 * s, 3 * s, kAccent);
    }

    if (comments_visible && comments_width > 0) paint_comments_pane(c, panes_left, y, comments_width, status_top - y, s);
    else comment_hits.clear();
    paint_assistant_panel(c, panes_left + comments_width, y, assist_width, status_top - y, s);
    paint_status_line(c, x, status_top, width, s);

    // The preview has no timer here: each unfinished frame asks for the next repaint, for the
    // presenter window too if it is open. The flag is cleared only after the last frame has been
    // painted.
    if (preview_playing) {
        if (progress >= 1) {
            preview_playing = false;
        } else {
            if (window != nullptr) kstv_ui_request_repaint(window);
            if (presenter_open && presenter_window != nullptr) kstv_ui_request_repaint(presenter_window);
        }
    }

    // Evaluated after the views have run, so it sees the zoomed slide rectangle or the zero size
    // left by another view.
    const bool normal = view_mode == 0 && slide_w > 0 && slide_h > 0;
    if (normal && (show_grid || show_guides)) {
        // The panes are already painted and a zoomed slide can be larger than the editing area, so
        // the overlays are clipped to the area as well as to the slide.
        kstv_canvas_save(c);
        kstv_canvas_clip_rect(c, area_x, area_y, area_w, area_h);
        kstv_canvas_clip_rect(c, slide_x, slide_y, slide_w, slide_h);
        if (show_grid) {
            // Nine lines cut the slide into ten equal parts; the slide's own edges get none.
            for (int i = 1; i <= 9; ++i) {
                const float gx = slide_x + static_cast<float>(i) / 10 * slide_w;
                kstv_canvas_draw_line(c, gx, slide_y, gx, slide_y + slide_h, 0x40406080, s, 1);
            }
            for (int i = 1; i <= 9; ++i) {
                const float gy = slide_y + static_cast<float>(i) / 10 * slide_h;
                kstv_canvas_draw_line(c, slide_x, gy, slide_x + slide_w, gy, 0x40406080, s, 1);
            }
        }
        if (show_guides) {
            guide_dashes(c, true, slide_x + slide_w / 2, slide_y, slide_y + slide_h, s);
            guide_dashes(c, false, slide_y + slide_h / 2, slide_x, slide_x + slide_w, s);
        }
        kstv_canvas_restore(c);
    }
    // A translucent grey over the slide, at 40% alpha for colour mode 1 and 60% for the other
    // non-zero modes. It waits until a running preview has ended.
    if (normal && color_mode != 0 && !previewing) {
        kstv_canvas_save(c);
        kstv_canvas_clip_rect(c, area_x, area_y, area_w, area_h);
        kstv_canvas_clip_rect(c, slide_x, slide_y, slide_w, slide_h);
        kstv_canvas_fill_rect(c, slide_x, slide_y, slide_w, slide_h, color_mode == 1 ? 0x66A8A8A8 : 0x99B0B0B0);
        kstv_canvas_restore(c);
    }
}

// Paints the slide or one preview frame inside the rectangle paint has fitted. Saves and restores
// must stay paired: the slide clip is undone first, then the zoom clip if one was set.
void MainWindow::paint_editor_slide(kstv_canvas* c, float area_x, float area_y, float area_w, float area_h, float s,
                                    float progress) {
    const bool previewing = preview_playing && progress < 1;
    // Scales about the slide's centre: 800 x 450 at (100, 100) with zoom 2 becomes 1600 x 900 at
    // (-300, -125). The result stays in the members, so paint's overlays line up with the zoomed
    // slide. A zoom of zero or less counts as 1.
    if (zoom > 0 && zoom != 1) {
        const float cx = slide_x + slide_w / 2, cy = slide_y + slide_h / 2;
        slide_w *= zoom;
        slide_h *= zoom;
        slide_x = cx - slide_w / 2;
        slide_y = cy - slide_h / 2;
    }
    const bool zoom_clip = zoom > 1;
    if (zoom_clip) {
        kstv_canvas_save(c);
        kstv_canvas_clip_rect(c, area_x, area_y, area_w, area_h);
    }
    // The shadow goes down before the background, which covers all but its 6s strips at the right
    // and bottom.
    kstv_canvas_fill_rect(c, slide_x + 6 * s, slide_y + 6 * s, slide_w, slide_h, 0x40000000);
    const Slide* now = current();
    kstv_canvas_fill_rect(c, slide_x, slide_y, slide_w, slide_h, slide_background_color(now));
    kstv_canvas_save(c);
    kstv_canvas_clip_rect(c, slide_x, slide_y, slide_w, slide_h);
    if (previewing) {
        // The eased value drives the two moving previews; the fade uses the plain progress.
        const float e = smoothstep(progress), W = slide_w, H = slide_h;
        const Slide* old = deck.slide(preview_from_slide);
        // Both slides move left together. With W = 800 and e = 0.25 the old one sits 200 to the
        // left and the new one starts 600 to the right. The fills are given shifted coordinates,
        // while paint_slide is shifted by the translation.
        if (preview_kind == 2) {
            const float d = e * W;
            const float sx = slide_x;
            if (old != nullptr) {
                kstv_canvas_fill_rect(c, sx - d, slide_y, W, H, slide_background_color(old));
                kstv_canvas_save(c);
                kstv_canvas_translate(c, -d, 0);
                paint_slide(c, *old, s, 1, false);
                kstv_canvas_restore(c);
            }
            if (now != nullptr) {
                kstv_canvas_fill_rect(c, sx + W - d, slide_y, W, H, slide_background_color(now));
                kstv_canvas_save(c);
                kstv_canvas_translate(c, W - d, 0);
                paint_slide(c, *now, s, 1, false);
                kstv_canvas_restore(c);
            }
        } else if (preview_kind == 3) {
            // The old slide stays put and the new one is uncovered from the left: its clip is e x
            // W wide, and nothing of it is painted while that width is zero.
            if (old != nullptr) {
                kstv_canvas_fill_rect(c, slide_x, slide_y, W, H, slide_background_color(old));
                paint_slide(c, *old, s, 1, false);
            }
            if (e * W > 0 && now != nullptr) {
                kstv_canvas_save(c);
                kstv_canvas_clip_rect(c, slide_x, slide_y, e * W, H);
                kstv_canvas_fill_rect(c, slide_x, slide_y, e * W, H, slide_background_color(now));
                paint_slide(c, *now, s, 1, false);
                kstv_canvas_restore(c);
            }
        } else {
            // The old background fades out over the new one with the old slide's content.
            if (old != nullptr) {
                // The new background is already down from above, so only the old one needs fading:
                // at progress 0.25 the old slide is at 75% and the new content at 25%.
                kstv_canvas_fill_rect(c, slide_x, slide_y, W, H, scale_alpha(slide_background_color(old), 1 - progress));
                paint_slide(c, *old, s, 1 - progress, false);
            }
            if (now != nullptr) paint_slide(c, *now, s, progress, false);
        }
    } else if (now != nullptr) {
        paint_slide(c, *now, s, 1, true);
    }
    kstv_canvas_restore(c);
    if (zoom_clip) kstv_canvas_restore(c);
    // The rulers lie outside the slide's top and left edges, so they are painted only after its
    // clip has been undone.
    if (show_ruler && !(zoom > 1) && !previewing) paint_rulers(c, slide_x, slide_y, slide_w, slide_h, s);
}

// An empty deck reads 0 of 0; otherwise the zero-based current_slide is shown plus one.
std::string MainWindow::status_text() const {
    const uint64_t count = deck.slides.size();
    return fill_ui_text(ui_text(spanish, "status.slide_of"),
                        {{"number", std::to_string(count == 0 ? 0 : current_slide + 1)}, {"count", std::to_string(count)}});
}

// The first match wins: a reordering drag, then notes editing, an armed drawing tool, and last the
// selection, with a picture before a shape before a box.
std::string MainWindow::status_mode() const {
    const char* key = "mode.ready";
    if (drag_mode == 5 || drag_mode == 6) key = "mode.reorder";
    else if (notes_editing) key = "mode.notes";
    else if (draw_tool_armed) key = "mode.draw_shape";
    else if (selected_picture >= 0) key = "mode.picture";
    else if (selected_shape >= 0) key = "mode.shape";
    else if (selected_box >= 0) key = "mode.edit";
    return ui_text(spanish, key);
}

void MainWindow::paint_status_line(kstv_canvas* c, float x, float top, float width, float s) {
    kstv_canvas_fill_rect(c, x, top, width, 24 * s, kStatusColour);
    const float size = points_px(10, s);
    const FontMetrics m = font_metrics(c, size);
    // Centres the text's height in the 24s bar: with s = 1, ascent 10 and descent 3 the baseline
    // is 15.5 below the top, leaving 5.5 above and below.
    const float baseline = top + (24 * s + m.ascent - m.descent) / 2;
    draw_ui_text(c, status_text(), x + 10 * s, baseline, size, 0xFFFFFFFF);
    // A save or a PDF export writing on its worker: how far it is, until it ends.
    if (!saves_in_flight.empty() || !pdf_exports.empty()) {
        // Saves come before PDF exports, and only the first job in the list is shown. The
        // percentage is cut, not rounded: 0.999 shows as 99.
        const bool saving = !saves_in_flight.empty();
        const float done = (saving ? saves_in_flight : pdf_exports).front()->progress.load();
        const std::string text = tr_fill(saving ? "saving_progress" : "exporting_pdf_progress",
                                         {{"percent", std::to_string(static_cast<int>(done * 100))}});
        draw_ui_text(c, text, x + width / 2 - measure_ui_text(c, text, size) / 2, baseline, size, 0xFFFFFFFF);
    }
    const std::string word = status_mode();
    draw_ui_text(c, word, x + width - measure_ui_text(c, word, size) - 12 * s, baseline, size, 0xFFFFFFFF);
}

void MainWindow::paint_rulers(kstv_canvas* c, float X, float Y, float W, float H, float s) {
    const float t = 14 * s;
    const float aspect = slide_aspect(slide_size_kind);
    // A unit is a tenth of the slide's width on both axes, since the height is aspect times the
    // width. At 960 x 540 both are 96, so the vertical ruler ends between 5 and 6.
    const float unit_x = W / 10, unit_y = H / (aspect * 10);
    const float label = 8 * s;
    constexpr uint32_t kBand = 0xFFF3F3F3, kTick = 0xFF9AA0A6, kLabel = 0xFF5B6775;
    // The top band starts at X - t and so covers the corner as well; the left band begins at the
    // slide's top edge.
    kstv_canvas_fill_rect(c, X - t, Y - t, W + t, t, kBand);
    kstv_canvas_fill_rect(c, X - t, Y - s, W + t, s, kTick);
    if (unit_x > 0) {
        // The half pixel of tolerance keeps the tick at the far edge despite rounding, and the cap
        // on i bounds the loop whatever the sizes are. Mark 0 gets a tick but no number.
        for (int i = 0; i <= 10000 && X + static_cast<float>(i) * unit_x <= X + W + 0.5f; ++i) {
            const float tx = X + static_cast<float>(i) * unit_x;
            kstv_canvas_fill_rect(c, tx, Y - t + 0.35f * t, s, 0.65f * t, kTick);
            if (i > 0) draw_ui_text(c, std::to_string(i), tx + 2 * s, Y - t + 0.72f * t, label, kLabel);
            const float minor = tx + unit_x / 2;
            if (minor <= X + W + 0.5f) kstv_canvas_fill_rect(c, minor, Y - t + 0.55f * t, s, 0.45f * t, kTick);
        }
    }
    kstv_canvas_fill_rect(c, X - t, Y, t, H, kBand);
    kstv_canvas_fill_rect(c, X - s, Y, s, H, kTick);
    if (unit_y > 0) {
        for (int j = 0; j <= 10000 && Y + static_cast<float>(j) * unit_y <= Y + H + 0.5f; ++j) {
            const float ty = Y + static_cast<float>(j) * unit_y;
            kstv_canvas_fill_rect(c, X - t + 0.35f * t, ty, 0.65f * t, s, kTick);
            if (j > 0) draw_ui_text(c, std::to_string(j), X - t + 2 * s, ty + 8 * s + s, label, kLabel);
            // A shorter tick halfway to the next mark, left out when it would fall past the
            // slide's end.
            const float minor = ty + unit_y / 2;
            if (minor <= Y + H + 0.5f) kstv_canvas_fill_rect(c, X - t + 0.55f * t, minor, 0.45f * t, s, kTick);
        }
    }
}

}  // namespace kestova::slides
