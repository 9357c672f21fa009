/*
 * Parses whole numbers, recognises image formulas and the pictures they leave behind, wraps words
 * into drawn lines, and enters commands into a grid. Block wrapping feeds words one at a time to
 * the single-word step; both share the pending line and the baseline in WrappedText, so the caller
 * sets canvas, margins and baseline first. A line is drawn only once the next word fails to fit or
 * the text ends.
 */
#include "assistant_callbacks.hpp"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include "assistant_seam.hpp"
#include "cell_grid.hpp"

namespace kestova::calc {

namespace {

constexpr std::string_view kImageFormula = "=IMAGE ";

int32_t text_length(const std::string& text) { return static_cast<int32_t>(std::min<size_t>(text.size(), 0x7FFFFFFF)); }

void draw_line(const WrappedText& w, const std::string& line) {
    kstv_canvas_draw_text(w.canvas, line.c_str(), text_length(line), w.left + 2 * w.margin, w.baseline, w.size, w.colour);
}

}  // namespace

int32_t parse_int_or(const std::string& text, int32_t fallback) {
    // Without this test strtoll would stop at the end of the empty text and 0 would pass as a
    // whole read.
    if (text.empty()) return fallback;
    errno = 0;
    char* end = nullptr;
    // Leading blanks and a sign are accepted by strtoll, so " 7" gives 7, while "7 " and "7.5"
    // leave a rest and give the fallback.
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // Read whole and within 32 bits: a longer number is the default, never a wrapped value.
    if (end != text.c_str() + text.size() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX) return fallback;
    return static_cast<int32_t>(value);
}

bool is_image_formula(std::string_view text) { return text.substr(0, kImageFormula.size()) == kImageFormula; }

bool is_stale_image_object(const DrawObject& object, int32_t col, int32_t row, const std::string& new_text) {
    return object.col == col && object.row == row && is_image_formula(object.uri) && object.uri != new_text;
}

void draw_wrapped_text(WrappedText& w, const std::string& word) {
    const std::string candidate = w.line.empty() ? word : w.line + " " + word;
    // The width is tested only when the line already holds a word; an overlong first word is kept,
    // otherwise an empty line would be drawn ahead of it.
    if (!w.line.empty() && kstv_canvas_measure_text(w.canvas, candidate.c_str(), text_length(candidate), w.size) > w.width) {
        draw_line(w, w.line);
        // The baseline moves only after a line is drawn, with no test against a bottom; the block
        // loop makes that test before its next word.
        w.baseline += w.line_height;
        w.line = word;
        return;
    }
    w.line = candidate;
}

void draw_wrapped_block(WrappedText& w, std::string_view text, float bottom) {
    size_t pos = 0;
    while (pos < text.size() && w.baseline <= bottom) {
        // The search gives npos after the last word, and the minimum turns that into the text's
        // size.
        const size_t end = std::min(text.find_first_of(" \t\n", pos), text.size());
        // Two separators in a row give end == pos, and no empty word is added.
        if (end > pos) draw_wrapped_text(w, std::string(text.substr(pos, end - pos)));
        pos = end + 1;
    }
    // With baseline 100, bottom 110 and line height 16, a full line is drawn at 100 and the
    // baseline becomes 116, so the word held over is dropped here.
    if (!w.line.empty() && w.baseline <= bottom) draw_line(w, w.line);
    // The baseline stays on the last drawn line; only the pending words are reset for the next
    // block.
    w.line.clear();
}

// The label is stored even without a registry, and a repeated id replaces it. Null phrases or
// description become empty text; a null id does nothing.
void register_agent_command(CellGrid& grid, const char* id, const char* phrases, const char* description) {
    if (id == nullptr) return;
    grid.command_labels[id] = description != nullptr ? description : "";
    const AssistantServices& services = assistant_services();
    if (grid.agents != nullptr && services.agent_register != nullptr)
        services.agent_register(grid.agents, id, phrases != nullptr ? phrases : "", description != nullptr ? description : "");
}

}  // namespace kestova::calc
