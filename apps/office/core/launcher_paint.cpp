// One frame of the launcher: background, header, sidebar, open-file button, then the open folder
// or the home screen (with the recent list or the model panel below its tabs); or the chat.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "app_shell/child_processes.hpp"
#include "launcher.hpp"
#include "office_texts.hpp"

namespace kestova::shell {

namespace {

// Returns the baseline that centres a line of text on cy. With an ascent of 12 and a descent of 4
// the baseline lies 4 below cy, so the text spans cy - 8 to cy + 8.
float centred_baseline(kstv_canvas* c, float cy, float size) {
    float a = 0, d = 0;
    font_metrics(c, size, a, d);
    return cy + (a - d) / 2;
}

// The sum mirrors how paint_header draws a button: 12 to the icon, 30 of icon, 8 of gap, the label
// at 50, then 14 of margin. A change to one of these offsets, or to the 14-point label size, has
// to be made in both places.
float header_button_width(kstv_canvas* c, const char* label, float s) {
    return 12 * s + 30 * s + 8 * s + kstv_canvas_measure_text(c, label, -1, points(14, s)) + 14 * s;
}

}  // namespace

// Every glyph size derives from w alone; h only fills the tile and places the centre, so a box
// that is not square keeps the glyph's proportions. Kinds other than 0, 1 and 2 get the ring and
// dot.
void draw_app_icon(kstv_canvas* c, int32_t kind, float x, float y, float w, float h, uint32_t pc) {
    const float cx = x + w / 2, cy = y + h / 2;
    const uint32_t light = 0xfff4f4f6;
    kstv_canvas_fill_rect(c, x, y, w, h, pc);
    if (kind == 0) {
        const float pw = 0.46f * w, ph = 0.6f * w, pl = cx - pw / 2, pt = cy - ph / 2;
        kstv_canvas_fill_rect(c, pl, pt, pw, ph, light);
        for (int i = 1; i <= 3; ++i)
            kstv_canvas_draw_line(c, pl + 0.16f * pw, pt + i * (ph / 5), pl + 0.84f * pw, pt + i * (ph / 5), pc,
                                  0.035f * w, 1);
    } else if (kind == 1) {
        const float side = 0.52f * w;
        kstv_canvas_fill_rect(c, cx - side / 2, cy - side / 2, side, side, light);
        kstv_canvas_draw_line(c, cx, cy - side / 2, cx, cy + side / 2, pc, 0.04f * w, 1);
        kstv_canvas_draw_line(c, cx - side / 2, cy, cx + side / 2, cy, pc, 0.04f * w, 1);
    } else if (kind == 2) {
        // The panel is 0.4 * w tall and its stand adds 0.1 * w, so starting 0.248 * w above the
        // centre leaves the whole glyph almost exactly centred.
        const float st = cy - 0.248f * w;
        kstv_canvas_fill_rect(c, cx - 0.28f * w, st, 0.56f * w, 0.4f * w, light);
        // The triangle runs from 0.112 to 0.288 of w below the panel's top, which puts its middle
        // at 0.2, half of the panel's 0.4 height.
        const float tri[6] = {cx - 0.056f * w, st + 0.112f * w, cx + 0.112f * w, st + 0.2f * w, cx - 0.056f * w,
                              st + 0.288f * w};
        kstv_canvas_draw_polygon(c, tri, 3, 1, pc, 0, 0, 1);
        kstv_canvas_draw_line(c, cx, st + 0.4f * w, cx, st + 0.5f * w, light, 0.05f * w, 1);
    } else {
        kstv_canvas_draw_ellipse(c, cx - 0.26f * w, cy - 0.26f * w, 0.52f * w, 0.52f * w, 0, 0xffffffff, 0.06f * w, 1);
        kstv_canvas_draw_ellipse(c, cx - 0.1f * w, cy - 0.1f * w, 0.2f * w, 0.2f * w, 0xffffffff, 0, 0, 1);
    }
}

// Layout and drawing happen in one pass: each button's rectangle is stored from the same left edge
// and width that it is drawn with, so the stored rectangles match the picture as long as both use
// the same values.
void Launcher::paint_header(kstv_canvas* c, float x, float y, float w, float h, float s) {
    const float cy = y + h / 2;
    kstv_canvas_fill_rect(c, x, y, w, h, 0xff252528);
    kstv_canvas_fill_rect(c, x, y + h - s, w, s, 0xff131316);
    const float f16 = points(16, s), f14 = points(14, s);
    const float tb = centred_baseline(c, cy, f16);
    kstv_canvas_draw_text(c, "Kestova", -1, x + 18 * s, tb, f16, 0xffffffff);
    // The trailing space is measured too, so the gap between the two words is the font's own
    // space.
    const float office_x = x + 18 * s + kstv_canvas_measure_text(c, "Kestova ", -1, f16);
    kstv_canvas_draw_text(c, "Office", -1, office_x, tb, f16, 0xffb0b0b8);
    const float title_end = office_x + kstv_canvas_measure_text(c, "Office", -1, f16);

    const char* assistant = ui_text_c(spanish, "assistant");
    // There is one gap per program and none after the assistant button, which comes last: three
    // programs make four buttons and three gaps.
    float total = header_button_width(c, assistant, s) + 8 * s * static_cast<float>(apps.size());
    for (const auto& app : apps) total += header_button_width(c, app.name, s);
    // The row is centred in the header unless that brings it closer than 28 * s to the title. At
    // scale 1, with x 0, width 1000 and the title ending at 150, a row of 600 starts at 200; a row
    // of 820 would centre at 90, so it starts at 178 and ends at 998.
    float start = std::max(title_end + 28 * s, x + (w - total) / 2);
    if (start + total > x + w - 18 * s) start = std::max(x + w - 18 * s - total, title_end + 28 * s);
    const float lb = centred_baseline(c, cy, f14);
    float left = start;
    for (std::size_t i = 0; i < apps.size(); ++i) {
        AppEntry& app = apps[i];
        const float bw = header_button_width(c, app.name, s);
        app.rect = {left, cy - 25 * s, left + bw, cy + 25 * s};
        const bool current = app.kind == current_program;
        // The current program keeps its own background under the pointer; the hover colour is for
        // the others.
        if (current) kstv_canvas_fill_rect(c, left, cy - 25 * s, bw, 50 * s, 0xff3a3a40);
        else if (static_cast<int32_t>(i) == hovered_app) kstv_canvas_fill_rect(c, left, cy - 25 * s, bw, 50 * s, 0xff2d2d30);
        draw_app_icon(c, app.kind, left + 12 * s, cy - 15 * s, 30 * s, 30 * s, app.colour);
        kstv_canvas_draw_text(c, app.name, -1, left + 50 * s, lb, f14, 0xffffffff);
        if (current) kstv_canvas_fill_rect(c, left + 8 * s, cy + 25 * s - 3 * s, bw - 16 * s, 3 * s, 0xff4a6fb0);
        left += bw + 8 * s;
    }
    // The loop has already added the gap after the last program, so left is this button's edge.
    const float aw = header_button_width(c, assistant, s);
    assistant_rect = {left, cy - 25 * s, left + aw, cy + 25 * s};
    if (assistant_hovered) kstv_canvas_fill_rect(c, left, cy - 25 * s, aw, 50 * s, 0xff3a3a40);
    kstv_canvas_fill_rect(c, left + 12 * s, cy - 15 * s, 30 * s, 30 * s, 0xff2f6fe0);
    const float bubble_w = 0.58f * 30 * s, bubble_h = 0.42f * 30 * s;
    kstv_canvas_fill_rect(c, left + 12 * s + (30 * s - bubble_w) / 2, cy - 15 * s + 0.26f * 30 * s, bubble_w, bubble_h,
                          0xfff4f4f6);
    kstv_canvas_draw_text(c, assistant, -1, left + 50 * s, lb, f14, 0xffffffff);
}

// Draws at most one strip, in order of priority: a running pass, then the notice, then the hint
// for a partly encrypted folder. The height depends on the content, and paint reads it back from
// notice_rect to place what follows.
void Launcher::paint_notice(kstv_canvas* c, float x, float y, float w, float s) {
    // Cleared before any return, so a frame without a strip leaves both rectangles empty. paint
    // takes an empty notice_rect to mean that no room is needed.
    notice_rect = notice_close_rect = {};
    const float f12 = points(12, s);
    float a = 0, d = 0;
    font_metrics(c, f12, a, d);
    const float pad = 10 * s, line_h = a + d + 4 * s;
    if (pass) {
        // One reading serves the counts, the file name and the bar, so they agree within a frame.
        const PassProgress p = pass->progress();
        const std::string line =
            texts.format(pass->kind == FolderPass::encrypt ? Text::pass_encrypting : Text::pass_decrypting,
                         {{"folder", pass->name}, {"done", std::to_string(p.files_done)},
                          {"total", std::to_string(p.files_total)}});
        const float h = 2 * pad + line_h + 10 * s;
        notice_rect = {x, y, x + w, y + h};
        kstv_canvas_fill_rect(c, x, y, w, h, 0xff2a2d36);
        // The message may use 0.6 of the width and the file name 0.35 less the padding, so they
        // stay apart. At scale 1 and width 500 the message ends by 310 and the right-aligned name
        // starts no earlier than 325.
        kstv_canvas_draw_text(c, ellipsize(c, line, 0.6f * w, f12).c_str(), -1, x + pad, y + pad + a, f12, 0xffe8e8f0);
        if (!p.current.empty()) {
            const std::string current = ellipsize(c, p.current, 0.35f * w - pad, f12);
            const float cw = kstv_canvas_measure_text(c, current.c_str(), -1, f12);
            kstv_canvas_draw_text(c, current.c_str(), -1, x + w - pad - cw, y + pad + a, f12, 0xffb0b0b8);
        }
        // The bar, and a mark that moves with time, so a long step inside one file shows life too.
        const float bar_y = y + pad + line_h + 2 * s, bar_w = w - 2 * pad, bar_h = 4 * s;
        kstv_canvas_fill_rect(c, x + pad, bar_y, bar_w, bar_h, 0xff3a3d48);
        // The clamp keeps the filled part inside the track even if the fraction leaves 0 to 1.
        kstv_canvas_fill_rect(c, x + pad, bar_y, bar_w * static_cast<float>(std::clamp(p.fraction, 0.0, 1.0)), bar_h,
                              0xff4a6fb0);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::steady_clock::now().time_since_epoch())
                            .count();
        // The mark crosses the bar every two seconds and then starts again at the left: with 400
        // of travel it stands at 100 after 500 ms. The minimum of 1 keeps the travel positive when
        // the bar is narrower than the mark.
        const float mark_w = 40 * s, travel = std::max(1.0f, bar_w - mark_w);
        const float at = static_cast<float>(ms % 2000) / 2000.0f * travel;
        kstv_canvas_fill_rect(c, x + pad + at, bar_y, mark_w, bar_h, 0x80e8e8f0);
        return;
    }
    // Without a notice, an open folder whose encryption did not end says what to do.
    const bool hint = notice.text.empty();
    // The bounds are tested before the record is read, so a negative index or one past the end
    // never reaches the vector.
    if (hint && !(folder_open && current_folder >= 0 && current_folder < static_cast<int32_t>(folders.records.size()) &&
                  folders.records[static_cast<std::size_t>(current_folder)].partial))
        return;
    const std::string& text = hint ? texts.get(Text::pass_partial) : notice.text;
    const float close = 18 * s;
    // The three pads are the left margin, the gap before the close mark and the right margin. The
    // hint wraps to the same width although it has no close mark.
    const std::vector<std::string> lines = wrap_lines(c, text, w - 3 * pad - close, f12);
    const float h = 2 * pad + line_h * static_cast<float>(lines.size());
    notice_rect = {x, y, x + w, y + h};
    kstv_canvas_fill_rect(c, x, y, w, h, hint ? 0xff4a3f24 : notice.error ? 0xff4a2a2a : 0xff23402c);
    for (std::size_t i = 0; i < lines.size(); ++i)
        kstv_canvas_draw_text(c, lines[i].c_str(), -1, x + pad, y + pad + a + line_h * static_cast<float>(i), f12,
                              0xffe8e8f0);
    // The hint cannot be dismissed: notice_close_rect stays empty, and the strip shows for as long
    // as the folder is marked partial and no notice takes its place.
    if (hint) return;
    const float cx = x + w - pad - close, cy = y + pad;
    notice_close_rect = {cx, cy, cx + close, cy + close};
    kstv_canvas_draw_line(c, cx + 4 * s, cy + 4 * s, cx + close - 4 * s, cy + close - 4 * s, 0xffe8e8f0, 1.6f * s, 1);
    kstv_canvas_draw_line(c, cx + close - 4 * s, cy + 4 * s, cx + 4 * s, cy + close - 4 * s, 0xffe8e8f0, 1.6f * s, 1);
}

void Launcher::paint(kstv_canvas* c, int32_t xi, int32_t yi, int32_t wi, int32_t hi, float s) {
    // The polling comes before the drawing and before the chat's early return, so it happens in
    // every frame whichever view is up.
    app::reap_children();
    poll_background();
    if (chat) chat->poll();
    if (model_panel) model_panel->poll();
    const float x = static_cast<float>(xi), y = static_cast<float>(yi), w = static_cast<float>(wi),
                h = static_cast<float>(hi);
    // The chat takes the whole area. The launcher's rectangles are not updated on this path and
    // keep the values of its last own frame.
    if (view == 1 && chat) {
        chat->paint(c, x, y, w, h, s);
        return;
    }
    kstv_canvas_fill_rect(c, x, y, w, h, 0xff1e1e20);
    const float hh = 70 * s;
    paint_header(c, x, y, w, hh, s);

    // At scale 1 a width of 1000 gives 260 and so a sidebar of 195; from about 1154 upwards the
    // cap of 300 holds it at 225.
    const float sw = std::min(0.26f * w, 300 * s) * 0.75f;
    sidebar_rect = {x, y + hh, x + sw, y + h};
    // The sidebar items hold bare pointers into these strings. The vector is therefore filled
    // completely before the first pointer is taken, and it outlives sidebar.paint.
    std::vector<std::string> shown;
    shown.reserve(folders.records.size());
    for (const auto& r : folders.records) shown.push_back(folders.shown_name(r));
    std::vector<SidebarItem> items;
    for (std::size_t i = 0; i < folders.records.size(); ++i) {
        const FolderRecord& r = folders.records[i];
        items.push_back({shown[i].c_str(), r.permanent, r.encrypted, r.partial});
    }
    // With no folder open, -1 is passed so that a remembered current_folder is not shown as
    // selected.
    sidebar.paint(c, x, y + hh, sw, h - hh, items.empty() ? nullptr : items.data(), static_cast<int32_t>(items.size()),
                  folder_open ? current_folder : -1, spanish, s, pointer_x, pointer_y);

    content_rect = {x + sw, y + hh, x + w, y + h};
    const float cx0 = x + sw + 24 * s, cy0 = y + hh + 24 * s, cw = w - sw - 48 * s, cb = y + h - 24 * s;

    const char* open_label = ui_text_c(spanish, "open_file_button");
    const float f12 = points(12, s);
    // The label starts 40 * s in, so the fixed 46 * s leave 6 * s to its right.
    const float bw = 28 * s + kstv_canvas_measure_text(c, open_label, -1, f12) + 18 * s;
    const float bx = x + w - 24 * s - bw;
    open_button_rect = {bx, cy0, bx + bw, cy0 + 32 * s};
    kstv_canvas_fill_rect(c, bx, cy0, bw, 32 * s, open_hovered ? 0xff4a6fb0 : 0xff3a3a42);
    const float body_top = cy0 + 0.3f * 32 * s, body_h = 0.4f * 32 * s;
    kstv_canvas_fill_rect(c, bx + 12 * s, body_top, 18 * s, body_h, 0xffe8e8f0);
    // The tab starts 0.28 of the body height above the body and is 0.34 tall, so the two overlap
    // and no seam shows.
    kstv_canvas_fill_rect(c, bx + 12 * s, body_top - 0.28f * body_h, 0.45f * 18 * s, 0.34f * body_h, 0xffe8e8f0);
    kstv_canvas_draw_text(c, open_label, -1, bx + 40 * s, centred_baseline(c, cy0 + 16 * s, f12), f12, 0xffe8e8f0);

    // Emptied in each launcher frame and set again only when the panel is really drawn, at the end
    // of this method.
    model_panel_rect = {};
    float lt = cy0 + 32 * s + 16 * s;
    paint_notice(c, cx0, lt, cw, s);
    // The strip pushes the content down by its own height plus a gap; this must follow
    // paint_notice, which sets the rectangle.
    if (notice_rect.bottom > notice_rect.top) lt = notice_rect.bottom + 16 * s;
    if (folder_open && current_folder >= 0 && current_folder < static_cast<int32_t>(folders.records.size())) {
        const FolderRecord& record = folders.records[static_cast<std::size_t>(current_folder)];
        const char* encrypted = ui_text_c(spanish, "encrypted");
        // The cards carry bare pointers, so this array keeps the label texts alive until
        // folder_view.paint has returned.
        const std::string kind_labels[4] = {kind_label(0, spanish), kind_label(1, spanish), kind_label(2, spanish),
                                            kind_label(3, spanish)};
        std::vector<FolderViewItem> cards;
        cards.reserve(folder_items.size());
        for (const auto& it : folder_items) {
            FolderViewItem card{it.name.c_str(), it.kind, nullptr, it.encrypted, it.folder, false, it.partial};
            // Only inside a subfolder does the ".." entry become the card that leads up; elsewhere
            // it is labelled like an ordinary folder.
            if (it.folder && it.name == ".." && !current_subfolder.empty()) {
                card.up = true;
                card.label = texts.get(Text::folder_up).c_str();
            } else if (it.folder) {
                card.label = texts.get(Text::folder_card).c_str();
            } else {
                // Encryption takes precedence over the kind. The clamp keeps an unexpected kind
                // inside the four labels: 7 shows label 3.
                card.label = it.encrypted ? encrypted : kind_labels[std::clamp(it.kind, 0, 3)].c_str();
            }
            cards.push_back(card);
        }
        std::string title = folders.shown_name(record);
        if (!current_subfolder.empty()) {
            std::string rest = current_subfolder;
            // The search resumes three characters on, past the inserted " / ", or it would find
            // the same slash again without end. "a/b" becomes "a / b" with the slash at 2, and the
            // search goes on from 4.
            for (std::size_t at = rest.find('/'); at != std::string::npos; at = rest.find('/', at + 3)) rest.replace(at, 1, " / ");
            title += " / " + rest;
        }
        // An unreadable folder gives its reason where the cards would be, with the system's text
        // for the stored error number as the detail.
        folder_view.empty_title = folder_readable ? std::string() : texts.get(Text::folder_unreadable);
        folder_view.empty_detail = folder_readable ? std::string() : std::string(std::strerror(folder_error));
        folder_view.paint(c, cx0, lt, cw, cb - lt, title.c_str(), cards.empty() ? nullptr : cards.data(),
                          static_cast<int32_t>(cards.size()), hovered_item, spanish, s);
        return;
    }
    folder_view.empty_title.clear();
    home.paint(c, cx0, lt, cw, cb - lt, spanish, hovered_card, s, home_scroll, home_tab, favourites);
    // The limit is read after home.paint, so an offset that has become too large, as after a
    // resize, is pulled back here for the next frame.
    if (home_scroll > home.max_scroll) home_scroll = home.max_scroll;
    if (home_tab == 1) {
        std::vector<FolderViewItem> cards;
        // The cards borrow the name and folder texts from recents, which must not change until the
        // paint below is done.
        for (const auto& r : recents) cards.push_back({r.name.c_str(), r.kind, r.folder.c_str(), false});
        folder_view.paint(c, cx0, home.list_top, cw, (y + h) - home.list_top, ui_text_c(spanish, "recent_heading"),
                          cards.empty() ? nullptr : cards.data(), static_cast<int32_t>(cards.size()), hovered_item,
                          spanish, s);
    }
    if (home_tab == 3 && model_panel) {
        // The panel takes the full content width, without the 24 * s margins that the lists keep.
        model_panel_rect = {x + sw, home.list_top, x + w, y + h};
        model_panel->paint(c, x + sw, home.list_top, w - sw, (y + h) - home.list_top, s);
    }
}

}  // namespace kestova::shell
