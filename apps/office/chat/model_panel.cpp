// The model panel's rows, painting and actions.
#include "model_panel.hpp"

#include <algorithm>
#include <cstdio>

#include "app_shell/default_log.hpp"
#include "chat_text.hpp"
#include "chat_window.hpp"
#include "kstv_local.h"
#include "kstv_models.h"
#include "office_texts.hpp"

namespace kestova::shell {

namespace {

// Points to pixels at 96 per inch, times the scale: 12 pt at scale 1 gives 16.
float panel_font(float pt, float s) { return pt * 96.0f / 72.0f * s; }

// The estimates set first give both values a defined start before the canvas is asked for the real
// ones.
void metrics(kstv_canvas* c, float size, float& ascent, float& descent) {
    ascent = 0.8f * size;
    descent = 0.25f * size;
    kstv_canvas_font_metrics(c, size, &ascent, &descent);
}

}  // namespace

// Ratings other than "viable" and "weak" share one label, which is the same in both languages.
std::string tier_label(const std::string& rating, bool spanish) {
    if (rating == "viable") return ui_text_c(spanish, "rating_recommended");
    if (rating == "weak") return ui_text_c(spanish, "rating_weak");
    return "experimental";
}

// Divides by 1024 up to GB and no further: 1536 gives "1.5 KB", and 2048 GB stays "2048.0 GB".
std::string format_size(uint64_t bytes) {
    static const char* units[4] = {"B", "KB", "MB", "GB"};
    double value = static_cast<double>(bytes);
    int unit = 0;
    while (value >= 1024 && unit < 3) {
        value /= 1024;
        ++unit;
    }
    char out[48];
    std::snprintf(out, sizeof out, "%.1f %s", value, units[unit]);
    return out;
}

ModelPanel::ModelPanel(bool spanish) : is_spanish(spanish) {}

// Ends the panel's jobs before its members are destroyed.
ModelPanel::~ModelPanel() { cancel_jobs(); }

void ModelPanel::repaint() const {
    if (window != nullptr) kstv_ui_request_repaint(window);
}

namespace {
// Sets only the label and leaves the other fields at Row's defaults; paint draws rows of kind 0 as
// headings.
ModelPanel::Row heading(const char* label) {
    ModelPanel::Row row;
    row.label = label;
    return row;
}
}  // namespace

// Builds the list afresh: a heading and the installed models (kind 1), then a heading and the
// recommended downloads (kind 2). References and pointers into rows are invalid after this call,
// and the buttons have no place until the next paint.
void ModelPanel::rebuild_rows() {
    rows.clear();
    // The active paths are gathered once up front, so each installed model is compared with the
    // same snapshot.
    std::vector<std::string> resident;
    const int32_t active = kstv_local_active_count();
    for (int32_t i = 0; i < active; ++i) {
        char path[1024] = "";
        if (kstv_local_active_path_at(i, path, sizeof path) != nullptr && path[0] != '\0') resident.emplace_back(path);
    }
    rows.push_back(heading(text("installed")));
    const int32_t installed = kstv_models_installed_count();
    if (installed == 0) rows.push_back(heading(text("none_installed")));
    for (int32_t i = 0; i < installed; ++i) {
        kstv_model_installed record{};
        // An entry that cannot be read is left out, and the rest of the list is still built.
        if (kstv_models_installed_at(i, &record) != 1) continue;
        Row row;
        row.kind = 1;
        row.path = record.path;
        row.supported = record.arch_supported != 0;
        // Compared with paths_equal, so "C:\M\a.gguf" and "c:/m/A.gguf" count as the same model.
        row.active = std::any_of(resident.begin(), resident.end(),
                                 [&](const std::string& p) { return paths_equal(p, row.path); });
        row.label = record.name[0] != '\0' ? record.name : "(model)";
        // A negative size becomes 0 before the cast; as an unsigned number it would turn into an
        // enormous one.
        row.label += "  " + format_size(record.size_bytes > 0 ? static_cast<uint64_t>(record.size_bytes) : 0);
        if (record.arch[0] != '\0') row.label += std::string("  ") + record.arch;
        if (!row.supported) row.label += text("model_unsupported");
        rows.push_back(std::move(row));
    }
    rows.push_back(heading(text("recommended_download")));
    const int32_t recommended = kstv_models_recommended_count();
    for (int32_t i = 0; i < recommended; ++i) {
        kstv_model_recommended record{};
        if (kstv_models_recommended_at(i, &record) != 1) continue;
        Row row;
        row.kind = 2;
        row.repo = record.repo;
        row.file = record.file;
        // The file name stands in for a missing name. If both are empty, only the label gets
        // "(model)" and row.name stays empty.
        row.name = record.name[0] != '\0' ? record.name : record.file;
        row.label = row.name.empty() ? "(model)" : row.name;
        if (record.quant[0] != '\0') row.label += std::string("  ") + record.quant;
        row.label += "  [" + tier_label(record.rating, is_spanish) + "]";
        rows.push_back(std::move(row));
    }
    repaint();
}

// Draws title, status and list from top to bottom and records the geometry that on_mouse and
// on_scroll rely on: list_rect, the two heights and each row's button. Input is therefore judged
// against the last painted layout.
void ModelPanel::paint(kstv_canvas* c, float x, float y, float w, float h, float s) {
    kstv_canvas_fill_rect(c, x, y, w, h, 0xff26262b);
    const float p = 18 * s;
    float ta = 0, td = 0;
    const float title_size = panel_font(13, s), small = panel_font(11, s), row_size = panel_font(12, s);
    metrics(c, title_size, ta, td);
    text_at(c, text("ai_models"), x + p, y + p + ta, title_size, 0xffffffff);
    const std::string active =
        fill_ui_text(ui_text(is_spanish, "models_active"), {{"count", std::to_string(kstv_local_active_count())}});
    const char* count = active.c_str();
    text_at(c, count, x + w - p - measure(c, count, small), y + p + ta, small, 0xffb8c2d4);

    // First the baseline of the status line, then the top of the list; without a status the list
    // moves up into that space.
    float m = y + p + ta + td + 8 * s;
    if (!status.empty()) {
        float sa = 0, sd = 0;
        metrics(c, small, sa, sd);
        // The bar shows only strictly between 0 and 1, so it is absent before progress starts and
        // once it is complete. It is drawn before the status text, which lies on top of it.
        if (progress > 0 && progress < 1) {
            const float bar_w = w - 2 * p, bar_h = sa + sd + 6 * s;
            kstv_canvas_fill_rect(c, x + p, m - sa, bar_w, bar_h, 0xff2e2e36);
            kstv_canvas_fill_rect(c, x + p, m - sa, bar_w * progress, bar_h, 0xff3a6fb0);
        }
        text_at(c, status, x + p, m + 0.4f * sa, small, 0xffb8c2d4);
        m += sa + sd + 10 * s;
    }

    const float left = x + p, width = w - 2 * p, bottom = y + h - p;
    // Held at zero or more when the panel is too low to leave room for the list.
    view_height = std::max(0.0f, bottom - m);
    list_rect = {left, m, left + width, m + view_height};
    content_height = 0;
    // Uses the same row heights as the drawing loop below; if the two differed, scrolling would
    // stop short of the last row or run past it.
    for (const Row& row : rows) content_height += row.kind == 0 ? 30 * s : 34 * s;
    // Pulls the offset back when the list has become shorter or the view taller since the last
    // paint.
    scroll = std::min(scroll, std::max(0.0f, content_height - view_height));

    float ra = 0, rd = 0;
    metrics(c, row_size, ra, rd);
    kstv_canvas_save(c);
    kstv_canvas_clip_rect(c, left, m, width, view_height);
    float top = m - scroll;
    const std::string download = text("download");
    for (Row& row : rows) {
        // Cleared for every row, so one scrolled out of view does not keep a clickable area from
        // an earlier paint.
        row.button = {};
        const float rh = row.kind == 0 ? 30 * s : 34 * s;
        // Rows wholly outside the view are skipped, but top still advances for them so later rows
        // land in the right place.
        if (top < m + view_height && top + rh > m) {
            // Baseline that centres the text: with a height of 34, ascent 12 and descent 4 it is
            // top + 21, leaving 9 above and 9 below.
            const float centre_base = top + (rh + ra - rd) / 2;
            if (row.kind == 0) {
                text_at(c, row.label, left, top + rh - 6 * s, row_size, 0xff9aa0b0);
            } else if (row.kind == 1) {
                const float box = 16 * s, bx = left, by = top + (rh - box) / 2;
                kstv_canvas_fill_rect(c, bx, by, box, box, row.active ? 0xff3a6fb0 : 0xff3a3a42);
                const float outline[8] = {bx, by, bx + box, by, bx + box, by + box, bx, by + box};
                kstv_canvas_draw_polygon(c, outline, 4, 1, 0, 0xff6a6a76, 1 * s, 0);
                if (row.active) {
                    // Two strokes that meet at the same point form the check mark, placed as
                    // fractions of the box so it scales with it.
                    kstv_canvas_draw_line(c, bx + 0.22f * box, by + 0.52f * box, bx + 0.42f * box, by + 0.72f * box,
                                          0xffffffff, 2 * s, 1);
                    kstv_canvas_draw_line(c, bx + 0.42f * box, by + 0.72f * box, bx + 0.78f * box, by + 0.28f * box,
                                          0xffffffff, 2 * s, 1);
                }
                // Only the box is clickable, not the label beside it.
                row.button = {bx, by, bx + box, by + box};
                text_at(c, row.label, left + 26 * s, centre_base, row_size, row.supported ? 0xffdadae2 : 0xff8a8a94);
            } else {
                text_at(c, row.label, left, centre_base, row_size, 0xffdadae2);
                // The button is as wide as its translated label plus 9 scaled units on each side,
                // and is aligned to the right edge.
                const float bw = measure(c, download, row_size) + 18 * s, bh = 20 * s;
                const float bx = left + width - bw, by = top + (rh - bh) / 2;
                kstv_canvas_fill_rect(c, bx, by, bw, bh, 0xff394c66);
                text_at(c, download, bx + 9 * s, by + (bh + ra - rd) / 2, row_size, 0xffd8e2f0);
                row.button = {bx, by, bx + bw, by + bh};
            }
        }
        top += rh;
    }
    kstv_canvas_restore(c);
}

// Handles kind 0 inside the list. The list_rect test comes first because the button of a partly
// visible row can reach beyond the clipped area. Returns true for a hit anywhere in the list, even
// where no button lies.
bool ModelPanel::on_mouse(int32_t kind, int32_t xi, int32_t yi) {
    const float x = static_cast<float>(xi), y = static_cast<float>(yi);
    if (kind != 0 || !list_rect.contains(x, y)) return false;
    for (Row& row : rows) {
        if (!row.button.contains(x, y)) continue;
        // Passes the row itself, since toggle_active updates its active flag in place. The
        // download gets a copy, which stays valid even if rows is rebuilt during the call.
        if (row.kind == 1) toggle_active(row);
        else if (row.kind == 2) start_download(Row(row));
        break;
    }
    return true;
}

// Positive notches move towards the top, 40 units each. With content 500 and view 300 the offset
// stays within 0 to 200, so one notch up from 20 ends at 0.
void ModelPanel::on_scroll(int32_t notches, int32_t xi, int32_t yi) {
    if (!list_rect.contains(static_cast<float>(xi), static_cast<float>(yi))) return;
    scroll -= static_cast<float>(notches) * 40;
    scroll = std::clamp(scroll, 0.0f, std::max(content_height - view_height, 0.0f));
    repaint();
}

// Switches an installed model on or off and updates its row directly, without rebuilding the list.
// Rows of another kind or without a path are ignored.
void ModelPanel::toggle_active(Row& row) {
    if (row.kind != 1 || row.path.empty()) return;
    if (row.active) {
        kstv_local_deactivate(row.path.c_str());
        row.active = false;
        app::default_log().info("model panel: deactivated {}", row.path);
    } else {
        char err[256] = "";
        if (kstv_local_activate(row.path.c_str(), err, sizeof err) == 0) {
            row.active = true;
            // A newly activated model is also made the current one; this happens only after
            // activation succeeded.
            kstv_local_set_model(row.path.c_str());
            app::default_log().info("model panel: activated {}", row.path);
        } else {
            // On failure the row stays inactive and the reason goes to the status line, with "?"
            // when the engine gave none.
            status = fill_ui_text(text("activate_failed"), {{"reason", err[0] != '\0' ? err : "?"}});
            app::default_log().warn("model panel: activate failed: {}", err);
        }
    }
    repaint();
}

}  // namespace kestova::shell
