// Painting of the assistant panel and the press handling that uses its published rectangles.
#include "assist_panel.hpp"

#include <algorithm>
#include <string>

#include "assistant/text_metrics.hpp"
#include "assistant_callbacks.hpp"
#include "cell_grid.hpp"
#include "kstv_platform/utf8.hpp"
#include "sheet_look.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr uint32_t kStrip = 0xFF0E4A8C;
constexpr uint32_t kBody = 0xFF2A2A2E;
constexpr uint32_t kEdge = 0xFF1B1B1D;
constexpr uint32_t kButton = 0xFF3A3A40;
constexpr uint32_t kAssistAccent = 0xFF0E76FF;
constexpr uint32_t kDocumentAccent = 0xFF137E43;
constexpr uint32_t kLabel = 0xFFEBEBEB;
constexpr uint32_t kMuted = 0xFF9090A0;
constexpr uint32_t kResultBox = 0xFF1E1E22;

struct PanelButton {
    int32_t id;
    const char* english;
    const char* spanish;
};

// Painted from top to bottom in this order. Ten rows of 32 s starting at 54 s end at 374 s, the
// fixed height where paint_assist_panel goes on, so adding or removing a button means changing
// that number too.
constexpr PanelButton kButtons[] = {
    {kPanelSummarize, "Summarize notes", "Resumir notas"},
    {kPanelKeywords, "Keywords", "Palabras clave"},
    {kPanelExplain, "Explain selection", "Explicar seleccion"},
    {kPanelWordCount, "Word count", "Contar palabras"},
    {kPanelCharCount, "Character count", "Contar caracteres"},
    {kPanelUpper, "UPPERCASE", "MAYUSCULAS"},
    {kPanelLower, "lowercase", "minusculas"},
    {kPanelTitle, "Title Case", "Formato titulo"},
    {kPanelClear, "Clear", "Limpiar"},
    {kPanelAttach, "+ Attach file", "+ Adjuntar archivo"},
};

using assistant::points;
using Metrics = assistant::TextMetrics;

Metrics metrics(kstv_canvas* canvas, float size) { return assistant::text_metrics(canvas, size); }

// y is the baseline, not the top of the text, and the length passed is in bytes.
void text(kstv_canvas* canvas, const std::string& t, float x, float baseline, float size, uint32_t colour) {
    kstv_canvas_draw_text(canvas, t.c_str(), static_cast<int32_t>(t.size()), x, baseline, size, colour);
}

float width_of(kstv_canvas* canvas, const std::string& t, float size) {
    return kstv_canvas_measure_text(canvas, t.c_str(), static_cast<int32_t>(t.size()), size);
}

// The result text word-wrapped into the box from the first baseline down (a word wider than the
// box stands on a line of its own, unbroken): a line feed ends its line, and the text stops once
// a further line would leave the box.
void draw_wrapped(WrappedText& w, const std::string& body, float box_bottom) {
    // Draws the collected line and moves the baseline down, so w.baseline names the next free
    // line.
    auto draw_line = [&] {
        text(w.canvas, w.line, w.left + 2 * w.margin, w.baseline, w.size, w.colour);
        w.baseline += w.line_height;
        w.line.clear();
    };
    std::string word;
    for (const char c : body) {
        if (c != ' ' && c != '\t' && c != '\n') {
            word += c;
        } else {
            draw_wrapped_text(w, word);
            word.clear();
            // A line feed with nothing collected draws nothing, so it adds no empty row to the
            // box.
            if (c == '\n' && !w.line.empty()) draw_line();
        }
        // Leaves at once when the next line would not fit; text still collected is dropped.
        if (w.baseline > box_bottom - w.line_height) return;
    }
    // The last word has no blank after it to trigger the loop, so it is added here.
    if (!word.empty()) draw_wrapped_text(w, word);
    if (!w.line.empty() && w.baseline <= box_bottom) draw_line();
}

}  // namespace

float assist_panel_width(float client_width, float s, bool open) {
    // At s = 1 a client 1000 wide gives min(380, 300) = 300, and one 600 wide gives 228. Closed, a
    // strip of 26 s remains.
    return open ? std::min(0.38f * client_width, 300 * s) : 26 * s;
}

// Keeps the panel against the right edge. The height gives up 26 s, and 24 s more for a status
// bar: 700 at s = 1 becomes 650.
PanelRect assist_panel_rect(float x, float y, float width, float height, float s, bool open, bool status_bar) {
    const float w = assist_panel_width(width, s, open);
    return PanelRect{x + width - w, y, w, height - 26 * s - (status_bar ? 24 * s : 0)};
}

void CellGrid::paint_assist_panel(kstv_canvas* canvas, float x, float y, float width, float height, float s) {
    // The rectangles are rebuilt on each paint and assist_panel_press reads them, so a press is
    // judged by the layout last painted. Clearing comes before the width test so that a panel
    // without width leaves no stale targets.
    assist_panel_hits.clear();
    attachment_hits.clear();
    if (width <= 0) return;
    if (!assist_panel_visible) {
        kstv_canvas_fill_rect(canvas, x, y, width, height, kStrip);
        text(canvas, "<", x + 7 * s, y + 26 * s, points(14, s), kWhite);
        // The panel's short name, one letter under the other.
        const std::string name = ui_text(spanish, "panel.short_name");
        // Takes one byte for each letter and at most four, so the short name must consist of
        // single-byte characters.
        for (size_t i = 0; i < name.size() && i < 4; ++i)
            text(canvas, name.substr(i, 1), x + 9 * s, y + (52 + 16 * static_cast<float>(i)) * s, points(11, s), kLabel);
        // The whole closed strip opens the panel, not just the arrow.
        assist_panel_hits.push_back({x, y, x + width, y + height, kPanelToggle});
        return;
    }
    const float P = 14 * s;
    kstv_canvas_fill_rect(canvas, x, y, width, height, kBody);
    kstv_canvas_fill_rect(canvas, x, y, s, height, kEdge);
    kstv_canvas_fill_rect(canvas, x, y, width, 40 * s, kStrip);

    const float mark = points(15, s);
    text(canvas, ">", x + width - 26 * s, y + (40 * s + 0.35f * mark) / 2, mark, kWhite);
    assist_panel_hits.push_back({x + width - 32 * s, y, x + width, y + 40 * s, kPanelToggle});

    const float title = points(14, s);
    const Metrics tm = metrics(canvas, title);
    // Centres the text in the 40 s strip: with s = 1, ascent 14 and descent 4 the baseline lies
    // (14 + 40 - 4) / 2 = 25 below the top. Buttons and attachment rows use the same formula.
    text(canvas, ui_text_c(spanish, "kestova_assistant"), x + P, y + (tm.ascent + 40 * s - tm.descent) / 2,
         title, kWhite);

    const float label = points(11.5f, s);
    const Metrics lm = metrics(canvas, label);
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const float left = x + P, right = x + width - P, top = y + 54 * s + 32 * s * static_cast<float>(i);
        kstv_canvas_fill_rect(canvas, left, top, right - left, 27 * s, kButton);
        kstv_canvas_fill_rect(canvas, left, top, 3 * s, 27 * s, kAssistAccent);
        text(canvas, spanish_text(kButtons[i].english, kButtons[i].spanish), left + 12 * s,
             top + (27 * s + lm.ascent - lm.descent) / 2, label, kLabel);
        assist_panel_hits.push_back({left, top, right, top + 27 * s, kButtons[i].id});
    }
    float running = y + 374 * s;

    const float small = points(11, s);
    const Metrics sm = metrics(canvas, small);
    if (!attachments.empty()) {
        running += 0.25f * P;
        for (size_t k = 0; k < attachments.size(); ++k) {
            const Attachment& a = attachments[k];
            const float left = x + P, right = x + width - P, top = running;
            kstv_canvas_fill_rect(canvas, left, top, right - left, 22 * s, kButton);
            kstv_canvas_fill_rect(canvas, left, top, 3 * s, 22 * s, a.is_image ? kAssistAccent : kDocumentAccent);
            std::string row = (a.is_image ? "IMG  " : "DOC  ") + a.name;
            // The space between the text's start and the zone of the remove mark: a panel 300 wide
            // at s = 1 leaves (286 - 18) - (14 + 10) = 244. The cut below goes through
            // utf8_prefix_length so that it does not split a multi-byte character, and the limit
            // of 5 is the length of the "IMG  " or "DOC  " prefix.
            const float room = (right - 18 * s) - (left + 10 * s);
            // Shortened a character at a time, never below its kind.
            while (row.size() > 5 && width_of(canvas, row, small) > room)
                row.resize(kstv::platform::utf8_prefix_length(row, row.size() - 1));
            const float baseline = top + (22 * s + sm.ascent - sm.descent) / 2;
            text(canvas, row, left + 10 * s, baseline, small, kLabel);
            text(canvas, "x", right - 13 * s, baseline, small, kMuted);
            // The id carries the attachment's index on top of kPanelRemoveAttachment, and
            // assist_panel_press subtracts it again. Only the zone around the "x" is a target, not
            // the whole row.
            attachment_hits.push_back({right - 18 * s, top, right, top + 22 * s,
                                       kPanelRemoveAttachment + static_cast<int32_t>(k)});
            running += 26 * s;
        }
    }

    running += 0.5f * P;
    // The result box gets whatever height the buttons and attachments leave. Below 20 s it is
    // omitted, while the targets registered above keep working.
    const float box_height = y + height - running - P;
    if (box_height <= 20 * s) return;
    kstv_canvas_fill_rect(canvas, x + P, running, width - 2 * P, box_height, kResultBox);
    const bool hint = assist_text.empty();
    const std::string body = hint ? ui_text_c(spanish, "pick_action_ai_runs")
                                  : assist_text;
    WrappedText wrap;
    wrap.canvas = canvas;
    wrap.left = x;
    wrap.margin = P;  // lines start at x + 2 P
    // Text starts 2 P from the panel's left edge and stops 2 P before its right one: 300 - 4 * 14
    // = 244 at s = 1.
    wrap.width = width - 4 * P;
    wrap.size = small;
    wrap.line_height = 1.35f * (sm.ascent + sm.descent);
    wrap.baseline = running + 0.6f * P + sm.ascent;
    wrap.colour = hint ? kMuted : kLabel;
    draw_wrapped(wrap, body, running + box_height);
}

bool CellGrid::assist_panel_press(float x, float y) {
    for (const PanelHit& hit : attachment_hits) {
        if (!hit.contains(x, y)) continue;
        // The targets stay as painted until the next paint, so the index may be out of date. With
        // three files, removing the second and then pressing the third's old mark gives k = 2
        // against a size of 2, and the bounds test ignores it.
        const auto k = static_cast<size_t>(hit.id - kPanelRemoveAttachment);
        if (k < attachments.size()) attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(k));
        request_repaint();
        return true;
    }
    for (const PanelHit& hit : assist_panel_hits) {
        if (!hit.contains(x, y)) continue;
        // The toggle and the attach button have handlers of their own; the other ids go to
        // run_ai_text_op with the panel marked visible first.
        if (hit.id == kPanelToggle) {
            toggle_assist_panel();
        } else if (hit.id == kPanelAttach) {
            pick_attachment();
        } else {
            assist_panel_visible = true;
            run_ai_text_op(hit.id);
        }
        return true;
    }
    // False means that the point met no painted target, so the press was not used here.
    return false;
}

}  // namespace kestova::calc
