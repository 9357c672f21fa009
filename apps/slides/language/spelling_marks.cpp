// The ranges the slide painter underlines while automatic spelling is on: every word of the
// painted line that the vocabulary does not hold.
#include "known_words.hpp"
#include "main_window.hpp"

namespace kestova::slides {

std::vector<std::pair<size_t, size_t>> MainWindow::misspelled_ranges(const TextBox& box, size_t start,
                                                                     size_t end) const {
    std::vector<std::pair<size_t, size_t>> ranges;
    if (!auto_spell) return ranges;
    const std::string_view text = box.text;
    end = std::min(end, text.size());
    for (size_t pos = start; pos < end;) {
        if (!is_word_byte(static_cast<unsigned char>(text[pos]))) {
            ++pos;
            continue;
        }
        const size_t stop = word_end(text, pos, end);
        if (!is_known_word_any_case(text.substr(pos, stop - pos))) ranges.emplace_back(pos, stop);
        pos = stop;
    }
    return ranges;
}

}  // namespace kestova::slides
