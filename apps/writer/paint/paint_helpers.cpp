/*
 * Hashes integers and strings, aligns a text in a slot, looks up a paragraph's line box, and wraps
 * plain text by measured width. Both wrappers gather bytes into a word and hand it to flush_word,
 * which moves it into the caller's line and pushes a full line to the list. The wrappers push what
 * remains at the end.
 */
#include "paint_helpers.hpp"

namespace kestova::writer::paint {

namespace {

constexpr uint64_t kFnvBasis = 0xCBF29CE484222325ull, kFnvPrime = 0x100000001B3ull;

uint64_t fnv1a_of_int(int64_t v) {
    uint64_t h = kFnvBasis;
    // Unsigned, so a negative v is hashed as its two's complement bytes: -1 gives eight 0xFF.
    auto u = static_cast<uint64_t>(v);
    for (int i = 0; i < 8; ++i) {
        h ^= (u >> (8 * i)) & 0xFF;
        h *= kFnvPrime;
    }
    return h;
}

}  // namespace

uint64_t fnv1a(const std::string& bytes) {
    uint64_t h = kFnvBasis;
    for (const char c : bytes) {
        // Without the cast, a byte from 0x80 up could sign-extend where char is signed and flip
        // the upper bits of h too.
        h ^= static_cast<unsigned char>(c);
        h *= kFnvPrime;
    }
    return h;
}

uint64_t hash_combine(uint64_t seed, int64_t v) {
    // The shifted seed makes the result depend on the order in which values are combined.
    return seed ^ (fnv1a_of_int(v) + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
}

float align_x(float left, float available, float w, int32_t alignment) {
    if (alignment == 1) return left + (available - w) / 2;
    if (alignment == 2) return left + available - w;
    return left;
}

// *y is left untouched when false is returned.
bool line_y(const std::vector<records::LineBox>& boxes, int32_t paragraph, float* y) {
    for (const records::LineBox& box : boxes)
        if (box.paragraph == paragraph) {
            *y = box.top;
            return true;
        }
    return false;
}

void flush_word(kstv_canvas* canvas, std::string& line, std::string& word, std::vector<std::string>& lines,
                float width, float size, bool skip_empty) {
    if (skip_empty && word.empty()) return;
    // With skip_empty false, "a", two spaces, "b" passes through "a " and keeps both spaces;
    // leading spaces vanish, as line is still empty.
    const std::string candidate = line.empty() ? word : line + " " + word;
    // A single word wider than `width` is not broken: it gets a line to itself.
    if (kstv_canvas_measure_text(canvas, candidate.data(), static_cast<int32_t>(candidate.size()), size) > width &&
        !line.empty()) {
        lines.push_back(line);
        line = word;
    } else {
        line = candidate;
    }
    word.clear();
}

std::vector<std::string> split_lines(kstv_canvas* canvas, const std::string& text, float width, float size) {
    std::vector<std::string> lines;
    std::string line, word;
    for (const char c : text) {
        if (c == ' ' || c == '\n') {
            flush_word(canvas, line, word, lines, width, size, false);
            if (c == '\n') {
                lines.push_back(line);
                line.clear();
            }
        } else {
            word += c;
        }
    }
    flush_word(canvas, line, word, lines, width, size, false);
    if (!line.empty()) lines.push_back(line);
    return lines;
}

std::vector<std::string> balloon_lines(kstv_canvas* canvas, const std::string& text, float width, float size,
                                       size_t max_lines) {
    std::vector<std::string> lines;
    std::string line, word;
    for (const char c : text) {
        if (c == ' ') {
            flush_word(canvas, line, word, lines, width, size, true);
        } else if (c == '\n') {
            flush_word(canvas, line, word, lines, width, size, true);
            lines.push_back(line);
            line.clear();
        } else {
            word += c;
        }
    }
    flush_word(canvas, line, word, lines, width, size, true);
    // An empty text still yields one empty line here, whereas split_lines returns none.
    if (!line.empty() || lines.empty()) lines.push_back(line);
    if (lines.size() > max_lines) {
        lines.resize(max_lines);
        lines.back() += " ...";
    }
    return lines;
}

}  // namespace kestova::writer::paint
