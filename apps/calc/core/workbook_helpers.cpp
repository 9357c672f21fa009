// Workbook helpers: the status line, font-size steps, the assistant's view of the
// selection, range parsing and the filter count.
#include <cmath>
#include <algorithm>
#include <iterator>

#include "cell_grid.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {
// The steps must stay in ascending order: stepping up takes the first entry above the current
// size, stepping down scans backwards for the first one below it. A size between two steps works
// too: 13 goes up to 14 and down to 12.
constexpr float kFontSteps[] = {8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72};
constexpr int32_t kStatusPaints = 120;
}  // namespace

void CellGrid::set_status(const std::string& text) {
    status_text = text;
    status_ticks = kStatusPaints;
}

// The cursor cell alone sets the starting size, and the result goes to the whole selection, so
// mixed sizes become one. At 72 going up, or at 8 or less going down, no step is found, next stays
// equal to current and no undo step is recorded.
void CellGrid::step_font_size(int32_t direction) {
    const float own = cell_style(cursor_col, cursor_row).font_size;
    const float current = own > 0 ? own : default_font_size();
    float next = current;
    if (direction > 0) {
        for (float step : kFontSteps)
            if (step > current) {
                next = step;
                break;
            }
    } else {
        for (auto it = std::rbegin(kFontSteps); it != std::rend(kFontSteps); ++it)
            if (*it < current) {
                next = *it;
                break;
            }
    }
    if (next != current) apply_font_size(next);
}

void CellGrid::apply_font_size(float size) {
    // NaN has to be stopped here because std::clamp would let it through. Both refusals come
    // before record_undo, so a rejected call leaves no undo step.
    if (std::isnan(size) || selection_too_large()) return;
    size = std::clamp(size, 1.0f, 409.0f);
    record_undo();
    restyle_selection([size](CellStyle& style) { style.font_size = size; });
}

std::string CellGrid::assist_context() const {
    if (sheet == nullptr) return {};
    const CellRect r = selection_walk_rect();
    std::string out;
    if (r.empty()) return out;
    for (int32_t row = r.first_row; row <= r.last_row; ++row) {
        std::string line;
        for (int32_t col = r.first_col; col <= r.last_col; ++col) {
            // Empty cells are skipped without a placeholder, so columns are not kept aligned: 5,
            // an empty cell and 7 give "5", a tab, "7".
            if (kstv_sheet_cell_kind(sheet, col, row) == 0) continue;
            const std::string text = cell_display_text(col, row);
            if (text.empty()) continue;
            if (!line.empty()) line += '\t';
            line += text;
        }
        if (line.empty()) continue;
        if (!out.empty()) out += '\n';
        out += line;
    }
    return out;
}

void CellGrid::ask_in_panel(const std::string& request) {
    assist_panel_visible = true;
    // An empty request only marks the panel visible; no request is run and assist_text stays as it
    // was.
    if (request.empty()) return;
    const AssistantServices& services = assistant_services();
    if (services.run_request != nullptr) {
        services.run_request(*this, request);
    } else {
        assist_text = ui_text_c(spanish, "assistant_not_available");
    }
    request_repaint();
}

void CellGrid::drop_assist_job() {
    if (assist_task != nullptr) {
        // The task is cancelled while its handle is still held, then released. Clearing the
        // pointer makes a repeated call harmless.
        kstv_task_cancel(assist_task);
        kstv_task_release(assist_task);
        assist_task = nullptr;
    }
    assist_job.reset();
}

bool CellGrid::parse_range(const std::string& text, int32_t* first_col, int32_t* first_row, int32_t* last_col,
                           int32_t* last_row) const {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    if (b == e) return false;
    const std::string s = text.substr(b, e - b);
    const size_t colon = s.find(':');
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    // Without a colon, substr(0, npos) is the whole text, so a single reference takes the same
    // path and becomes a one-cell range.
    if (kstv_compute_parse_ref(s.substr(0, colon).c_str(), &c0, &r0) != KSTV_OK) return false;
    if (colon == std::string::npos) {
        c1 = c0;
        r1 = r0;
    } else if (kstv_compute_parse_ref(s.substr(colon + 1).c_str(), &c1, &r1) != KSTV_OK) {
        return false;
    }
    // Outputs are written only after both corners have parsed, so a failure leaves them untouched.
    // Corners may come in either order: "C5:A2" gives columns A to C and rows 2 to 5. Null outputs
    // are skipped.
    if (first_col != nullptr) *first_col = std::min(c0, c1);
    if (first_row != nullptr) *first_row = std::min(r0, r1);
    if (last_col != nullptr) *last_col = std::max(c0, c1);
    if (last_row != nullptr) *last_row = std::max(r0, r1);
    return true;
}

int32_t CellGrid::active_filter_count() const {
    int32_t n = 0;
    for (const auto& [col, criterion] : autofilter_criteria)
        if (criterion.kind != 0) ++n;
    return n;
}

}  // namespace kestova::calc
