/*
 * Turns the slide's text, or that of the edited box, into one result for the assistant panel.
 * run_text_operation cancels a running request, picks the source text, computes by kind and then
 * stores the result with its kind, box and slide before asking for a repaint. The keyword path
 * feeds words to count_word; the library-backed kinds go through ai_text_op, which measures first
 * and fetches second.
 */
#include "text_operations.hpp"

#include <algorithm>
#include <vector>

#include "assist_records.hpp"
#include "kstv_ai.h"
#include "main_window.hpp"
#include "text_case.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

namespace {

// The text of kstv_ai_text_op `op` on `text`, asked for its length first; empty on failure.
std::string ai_text_op(int32_t op, const std::string& text) {
    size_t length = 0;
    // With no buffer the call is expected to report KSTV_ERR_FAILURE and fill in the length, so
    // here that status means "go on"; another status or a zero length ends with an empty string.
    if (kstv_ai_text_op(op, text.c_str(), -1, nullptr, &length, nullptr) != KSTV_ERR_FAILURE || length == 0) return {};
    std::string out(length + 1, '\0');
    size_t got = out.size();
    if (kstv_ai_text_op(op, text.c_str(), -1, out.data(), &got, nullptr) != KSTV_OK) return {};
    // The buffer is one byte longer than the text. For a length of 12, got starts at 13, and the
    // smaller of the two drops that extra byte.
    out.resize(std::min(got, length));
    return out;
}

}  // namespace

std::string slide_keywords(const std::string& text, bool spanish) {
    std::vector<WordCount> counts;
    std::string word;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        // Bytes from 0x80 up count as word bytes, so a UTF-8 accented letter does not split its
        // word.
        if (b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9')) word.push_back(ch);
        else if (b >= 'A' && b <= 'Z') word.push_back(static_cast<char>(b - 'A' + 'a'));
        else count_word(word, counts);
    }
    // The last word may have no separator after it, so it is counted here. "Plan the plan, budget"
    // gives plan 2 and budget 1, as "the" is too short.
    count_word(word, counts);
    if (counts.empty()) return ui_text(spanish, "panel.no_keywords");
    std::stable_sort(counts.begin(), counts.end(), [](const WordCount& a, const WordCount& b) { return a.count > b.count; });
    std::string words;
    for (size_t i = 0; i < counts.size() && i < 8; ++i) words += (i ? ", " : "") + counts[i].word;
    return fill_ui_text(ui_text(spanish, "panel.keywords"), {{"words", words}});
}

std::string slide_outline(const Slide& slide) {
    std::string out;
    for (const TextBox& box : slide.boxes) {
        for (size_t at = 0; at < box.text.size();) {
            // With no further line feed, find returns npos and min makes it the text's end; cut +
            // 1 then ends the loop. "A\n\nB" yields A and B, the empty line having cut equal to
            // at.
            const size_t cut = std::min(box.text.find('\n', at), box.text.size());
            if (cut > at) {
                if (!out.empty()) out += '\n';
                if (!box.is_title) out += "  - ";
                out.append(box.text, at, cut - at);
            }
            at = cut + 1;
        }
    }
    return out;
}

void MainWindow::assistant_text_operation(int32_t kind) {
    assist_panel_open = true;
    run_text_operation(kind);
}

void MainWindow::run_text_operation(int32_t kind) {
    if (kstv_ai_is_initialized() == 0) {
        const kstv_ai_options options{KSTV_AI_ABI_VERSION, {0, 0, 0}};
        kstv_ai_init(&options, nullptr);
    }
    // A request still running would otherwise replace this result when its answer arrives, and
    // "Apply to slide" would write that answer instead.
    cancel_assist();
    if (kind == 6) {
        assist_result.clear();
        assist_op = 0;
        assist_box = -1;
        request_repaint();
        return;
    }
    std::string source = slide_text();
    int32_t box_index = -1;
    // The case changes and bullets prefer the edited box; with none, or an empty one, they work on
    // the whole slide's text and box_index stays -1.
    if (kind == 5 || kind == 10 || kind == 11) {
        if (const TextBox* box = active_text_box(); box != nullptr && !box->text.empty()) {
            source = box->text;
            box_index = selected_box;
        }
    }
    if (source.empty()) {
        assist_result = ui_text(spanish, "panel.no_text");
        assist_op = 0;
        assist_box = -1;
        request_repaint();
        return;
    }
    const auto count_text = [this](const char* key, const std::string& count) {
        return fill_ui_text(ui_text(spanish, key), {{"count", count}});
    };
    std::string result;
    switch (kind) {
        case 1: result = ai_text_op(KSTV_AI_OP_SUMMARY, source); break;
        case 2: result = count_text("panel.word_count", ai_text_op(KSTV_AI_OP_WORD_COUNT, source)); break;
        case 5: result = title_case(source); break;
        case 8: result = count_text("panel.char_count", ai_text_op(KSTV_AI_OP_CHAR_COUNT, source)); break;
        case 10: result = sentence_case(source); break;
        case 11: result = ai_text_op(KSTV_AI_OP_BULLETS, source); break;
        case 12: result = slide_keywords(source, spanish); break;
        case 13: result = current() != nullptr ? slide_outline(*current()) : std::string(); break;
        // An unknown kind leaves the previous result in place, though a running request has
        // already been cancelled.
        default: return;
    }
    assist_result = std::move(result);
    assist_op = kind;
    assist_box = kind == 12 || kind == 13 ? -1 : box_index;
    assist_slide = current_slide;
    request_repaint();
}

}  // namespace kestova::slides
