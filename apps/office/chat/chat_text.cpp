/*
 * Measures, wraps, shortens and draws text on a canvas, and draws rounded rectangles. Wrapping
 * runs in two stages: wrap_chat_text cuts the text at line feeds, and wrap_paragraph appends the
 * lines of each piece to the same vector, testing candidate widths with measure and stepping
 * through words with utf8_next_boundary. The two shape functions limit the corner radius first,
 * then build a temporary path, draw it and destroy it. Nothing changes between calls except the
 * canvas and the caller's vector.
 */
#include "chat_text.hpp"

#include <algorithm>

namespace kestova::shell {

float measure(kstv_canvas* c, const std::string& text, float size) {
    return kstv_canvas_measure_text(c, text.data(), static_cast<int32_t>(text.size()), size);
}

void text_at(kstv_canvas* c, const std::string& text, float x, float y, float size, uint32_t ink) {
    kstv_canvas_draw_text(c, text.data(), static_cast<int32_t>(text.size()), x, y, size, ink);
}

namespace {

// Goes clockwise from the end of the top-left corner, each corner a quadratic curve with the
// rectangle's own corner as control point. The caller owns the path and must destroy it; null
// means it could not be created.
kstv_path* round_rect_path(float x, float y, float w, float h, float r) {
    kstv_path* p = kstv_path_create();
    if (p == nullptr) return nullptr;
    kstv_path_move_to(p, x + r, y);
    kstv_path_line_to(p, x + w - r, y);
    kstv_path_quad_to(p, x + w, y, x + w, y + r);
    kstv_path_line_to(p, x + w, y + h - r);
    kstv_path_quad_to(p, x + w, y + h, x + w - r, y + h);
    kstv_path_line_to(p, x + r, y + h);
    kstv_path_quad_to(p, x, y + h, x, y + h - r);
    kstv_path_line_to(p, x, y + r);
    kstv_path_quad_to(p, x, y, x + r, y);
    kstv_path_close(p);
    return p;
}

void wrap_paragraph(kstv_canvas* c, const std::string& para, float size, float max_width,
                    std::vector<std::string>& lines) {
    // An empty paragraph still yields one empty line, so blank lines in the text keep their
    // height.
    if (para.empty()) {
        lines.emplace_back();
        return;
    }
    std::string line;
    std::size_t i = 0;
    while (i < para.size()) {
        const std::size_t token_start = i;
        while (i < para.size() && para[i] == ' ') ++i;
        const std::size_t word_start = i;
        while (i < para.size() && para[i] != ' ') i = utf8_next_boundary(para, i);
        // A token is a word with the spaces before it, so joining tokens keeps the original
        // spacing.
        const std::string token = para.substr(token_start, i - token_start);
        // The first token goes in unmeasured, so a single overlong word stays whole here.
        if (line.empty()) {
            line = token;
            continue;
        }
        if (measure(c, line + token, size) <= max_width) {
            line += token;
            continue;
        }
        lines.push_back(line);
        std::string piece;
        // Starts at the word, not the token, so the spaces at the break are dropped. A word wider
        // than max_width is cut between characters; each piece takes at least one character even
        // if that alone is too wide, so the loop always advances.
        for (std::size_t k = word_start; k < i;) {
            const std::size_t next = utf8_next_boundary(para, k);
            const std::string ch = para.substr(k, next - k);
            if (!piece.empty() && measure(c, piece + ch, size) > max_width) {
                lines.push_back(piece);
                piece.clear();
            }
            piece += ch;
            k = next;
        }
        line = piece;
    }
    lines.push_back(line);
}

}  // namespace

// The lead byte alone gives the length: C3 A9 at index 0 returns 2. A stray continuation byte
// counts as one, and a sequence cut off by the end of the text is clamped to its size.
std::size_t utf8_next_boundary(const std::string& text, std::size_t index) {
    if (index >= text.size()) return text.size();
    const auto lead = static_cast<unsigned char>(text[index]);
    std::size_t length = 1;
    if (lead >= 0xC0 && lead <= 0xDF) length = 2;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3;
    else if (lead >= 0xF0 && lead <= 0xF7) length = 4;
    return std::min(text.size(), index + length);
}

void wrap_chat_text(kstv_canvas* c, const std::string& text, float size, float max_width,
                    std::vector<std::string>& lines) {
    lines.clear();
    // With no usable width the text stays one entry, line feeds included.
    if (max_width <= 1) {
        lines.push_back(text);
        return;
    }
    std::size_t start = 0;
    // "a\n\nb" gives three paragraphs, the middle one empty; a trailing line feed gives a last
    // empty one.
    while (true) {
        const std::size_t lf = text.find('\n', start);
        wrap_paragraph(c, text.substr(start, lf == std::string::npos ? std::string::npos : lf - start), size, max_width,
                       lines);
        if (lf == std::string::npos) break;
        start = lf + 1;
    }
    if (lines.empty()) lines.emplace_back();
}

std::string fit_text(kstv_canvas* c, const std::string& text, float size, float max_width) {
    if (measure(c, text, size) <= max_width) return text;
    static const std::string ellipsis = "\xE2\x80\xA6";
    std::string cut = text;
    while (cut.size() >= 2 && measure(c, cut + ellipsis, size) > max_width) {
        // Steps back over continuation bytes to the start of the last character: for "a" followed
        // by C3 A9, end goes from 2 to 1 and "a" remains.
        std::size_t end = cut.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(cut[end]) & 0xC0) == 0x80) --end;
        cut.resize(end);
    }
    return cut + ellipsis;
}

// Half the shorter side is the limit, so opposite corners never overlap: 100 by 20 with radius 16
// gives 10.
float round_rect_radius(float w, float h, float radius) { return std::min(radius, std::min(w, h) / 2); }

void fill_round_rect(kstv_canvas* c, float x, float y, float w, float h, float radius, uint32_t argb) {
    const float r = round_rect_radius(w, h, radius);
    // A radius of half a unit or less is drawn as a plain rectangle, which is also the fallback
    // when no path can be created.
    kstv_path* p = r > 0.5f ? round_rect_path(x, y, w, h, r) : nullptr;
    if (p == nullptr) {
        kstv_canvas_fill_rect(c, x, y, w, h, argb);
        return;
    }
    kstv_canvas_fill_path(c, p, argb, 1);
    kstv_path_destroy(p);
}

void stroke_round_rect(kstv_canvas* c, float x, float y, float w, float h, float radius, uint32_t argb, float width) {
    kstv_path* p = round_rect_path(x, y, w, h, round_rect_radius(w, h, radius));
    if (p == nullptr) return;
    kstv_canvas_stroke_path(c, p, argb, width, 1, 1, 1);
    kstv_path_destroy(p);
}

}  // namespace kestova::shell
