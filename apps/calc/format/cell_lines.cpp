#include "cell_lines.hpp"

#include <algorithm>
#include <cstdint>

#include "kstv_platform/utf8.hpp"

namespace kestova::calc {

namespace {

// Bytes of the longest start of `word` (at least one character) no wider than `width`.
size_t fitting_prefix(const std::string& word, float width, const TextWidth& measure) {
    size_t fit = 0;
    for (size_t at = 0; at < word.size();) {
        uint32_t cp = 0;
        const size_t next = at + kstv::platform::decode_utf8(word, at, &cp);
        if (fit > 0 && measure(word.substr(0, next)) > width) break;
        fit = next;
        at = next;
    }
    return std::max<size_t>(fit, 1);
}

}  // namespace

std::vector<std::string> wrap_cell_text(const std::string& text, float width, size_t max_lines, const TextWidth& measure) {
    std::vector<std::string> lines;
    max_lines = std::max<size_t>(max_lines, 1);
    std::string line;
    bool open = false;  // `line` holds a line begun, possibly empty
    const auto close = [&] {
        lines.push_back(line);
        line.clear();
        open = false;
        return lines.size() < max_lines;
    };
    size_t at = 0;
    while (at <= text.size()) {
        const size_t end = std::min(text.find_first_of(" \n", at), text.size());
        std::string word = text.substr(at, end - at);
        while (!word.empty()) {
            // A text far longer than any line can hold is not measured whole: no character is
            // narrower than an eighth of a pixel.
            const std::string joined = line.empty() ? word : line + " " + word;
            const bool measurable = joined.size() <= static_cast<size_t>(std::max(width, 0.0f) * 8) + 64;
            if (measurable && measure(joined) <= width) {
                line = joined;
                open = true;
                word.clear();
            } else if (!line.empty()) {
                if (!close()) return lines;
            } else {
                // A word wider than a line by itself is cut where it stops fitting.
                const size_t cut = fitting_prefix(word, width, measure);
                line = word.substr(0, cut);
                word.erase(0, cut);
                if (word.empty()) {
                    open = true;
                } else if (!close()) {
                    return lines;
                }
            }
        }
        if (end >= text.size()) break;
        if (text[end] == '\n') {
            if (!close()) return lines;
            open = true;  // the line after a break exists even when nothing follows on it
        }
        at = end + 1;
    }
    if (open || lines.empty()) lines.push_back(line);
    return lines;
}

}  // namespace kestova::calc
