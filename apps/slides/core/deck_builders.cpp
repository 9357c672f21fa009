// Building blocks of generated decks and the uniform style pass over a whole deck.
#include <algorithm>
#include <string>

#include "presentation.hpp"

namespace kestova::slides {

// Positions and sizes are fractions of the slide: the header band built below spans x 0 to 1.
TextBox text_box_at(float x, float y, float w, float h, const std::string& text) {
    TextBox box;
    box.x = x;
    box.y = y;
    box.w = w;
    box.h = h;
    box.text = text;
    return box;
}

TextBox make_text_box(float x, float y, float w, float h, const std::string& text, float size, bool bold, int32_t align,
                      uint32_t color) {
    TextBox box = text_box_at(x, y, w, h, text);
    box.font_size = size;
    box.bold = bold;
    box.align = align;
    box.color = color;
    box.has_color = true;
    box.font = "Calibri";
    return box;
}

Shape make_rect_shape(float x, float y, float w, float h, uint32_t fill, uint32_t line, float line_width) {
    Shape shape;
    shape.kind = 0;
    shape.x = x;
    shape.y = y;
    shape.w = w;
    shape.h = h;
    shape.fill = fill;
    shape.line = line;
    shape.line_width = line_width;
    return shape;
}

Shape make_arrow_shape(float x, float y, float w, float h, uint32_t line, float line_width) {
    // The fill's alpha byte is 0, so the arrow has only its line colour; make_line_shape does the
    // same.
    Shape shape = make_rect_shape(x, y, w, h, 0x00FFFFFF, line, line_width);
    shape.kind = 2;
    return shape;
}

Shape make_line_shape(float x, float y, float w, float h, uint32_t line, float line_width) {
    Shape shape = make_rect_shape(x, y, w, h, 0x00FFFFFF, line, line_width);
    shape.kind = 3;
    return shape;
}

void Slide::add_caption_box(float x, float y, float w, float h, const std::string& text, float size, bool bold,
                            int32_t align, uint32_t color) {
    // The box is inset by 0.006 on both sides, hence 0.012 off the width: x 0.2 and w 0.1 become
    // 0.206 and 0.088.
    TextBox box = make_text_box(x + 0.006f, y, w - 0.012f, h, text, size, bold, align, color);
    box.anchor = 1;
    boxes.push_back(std::move(box));
}

void Slide::add_numbered_node(float x, float y, float w, float h, int32_t number, bool highlighted) {
    shapes.push_back(make_rect_shape(x, y, w, h, highlighted ? 0xFFE8A33D : 0xFFC3CBD6,
                                     highlighted ? 0xFFB57A1E : 0xFF8A94A3, 1.5f));
    // The number is a text box and the node a shape; in the default layers boxes come after
    // shapes, so the number is drawn over its node.
    add_caption_box(x, y, w, h, std::to_string(number), 12, true, 1, highlighted ? 0xFFFFFFFF : 0xFF23303F);
}

void Slide::add_grid_lines(const std::vector<float>& xs, float top, float step, int32_t rows) {
    if (xs.empty()) return;
    const float left = xs.front(), right = xs.back();
    for (int32_t i = 0; i <= rows; ++i)
        shapes.push_back(make_line_shape(left, top + static_cast<float>(i) * step, right - left, 0, 0xFF8A94A3, 1.0f));
    for (const float x : xs)
        shapes.push_back(make_line_shape(x, top, 0, static_cast<float>(rows) * step, 0xFF8A94A3, 1.0f));
}

Slide make_header_slide(const std::string& title) {
    Slide slide;
    slide.layout = 2;
    slide.has_background = true;
    slide.background = 0xFFF6F8FA;
    slide.shapes.push_back(make_rect_shape(0, 0, 1, 0.135f, 0xFF243B53, 0xFF243B53, 1.0f));
    // The accent strip starts where the band ends and reaches down to 0.147, clear of the body
    // that make_bullet_slide puts at 0.21.
    slide.shapes.push_back(make_rect_shape(0, 0.135f, 1, 0.012f, 0xFFE8A33D, 0xFFE8A33D, 1.0f));
    TextBox box = make_text_box(0.05f, 0.015f, 0.90f, 0.105f, title, 26, true, 0, 0xFFFFFFFF);
    box.is_title = true;
    box.anchor = 1;
    slide.boxes.push_back(std::move(box));
    return slide;
}

Slide make_bullet_slide(const std::string& title, const std::string& body, bool bulleted) {
    Slide slide = make_header_slide(title);
    // An empty body adds no box, which leaves a slide with just its header.
    if (!body.empty()) {
        TextBox box = make_text_box(0.06f, 0.21f, 0.88f, 0.70f, body, 17, false, 0, 0xFF23303F);
        box.line_spacing = 1.2f;
        if (bulleted) box.list_style = 1;
        slide.boxes.push_back(std::move(box));
    }
    return slide;
}

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Strips leading blanks, dashes and asterisks, then one UTF-8 bullet character, then the blanks
// around what is left: "- • first " becomes "first". A piece made only of markers comes out empty.
std::string clean_item(const std::string& raw) {
    size_t at = 0;
    while (at < raw.size() && (is_blank(raw[at]) || raw[at] == '-' || raw[at] == '*')) ++at;
    if (raw.compare(at, 3, "\xE2\x80\xA2") == 0) at += 3;
    while (at < raw.size() && is_blank(raw[at])) ++at;
    size_t end = raw.size();
    while (end > at && is_blank(raw[end - 1])) --end;
    return raw.substr(at, end - at);
}

}  // namespace

std::vector<std::string> split_bullet_items(const std::string& text) {
    constexpr size_t kMaxItems = 6;
    // A single line feed anywhere makes lines the items; only text without one is split at
    // sentence ends. "Plan costs. Hire staff." gives two items that keep their full stops, and
    // "3.5" stays whole because no space follows the dot.
    const bool sentences = text.find('\n') == std::string::npos;
    std::vector<std::string> items;
    std::string current;
    const auto finish = [&] {
        std::string item = clean_item(current);
        current.clear();
        // Blank pieces are dropped and do not count towards the limit of six; text after the sixth
        // item is left out.
        if (item.empty() || items.size() >= kMaxItems) return;
        // Only an ASCII first letter is raised; an item that starts with an accented letter keeps
        // it as it is.
        if (item[0] >= 'a' && item[0] <= 'z') item[0] = static_cast<char>(item[0] - 'a' + 'A');
        items.push_back(std::move(item));
    };
    for (size_t i = 0; i < text.size() && items.size() < kMaxItems; ++i) {
        const char c = text[i];
        if (c == '\n') {
            finish();
        } else if (sentences && c == '.' && i + 1 < text.size() && text[i + 1] == ' ') {
            current.push_back('.');
            finish();
            ++i;  // the space
        } else {
            current.push_back(c);
        }
    }
    // The last piece has no line feed or sentence break after it, so it is finished here.
    finish();
    return items;
}

// The first slide is treated as the cover: its boxes are centred and it gets no page number. Each
// call appends a number box to every later slide, so it belongs once, after the last slide has
// been added.
void normalize_deck_style(Presentation& deck, uint32_t accent) {
    const size_t n = deck.slides.size();
    for (size_t k = 0; k < n; ++k) {
        Slide& slide = deck.slides[k];
        for (TextBox& box : slide.boxes) {
            box.font = "Calibri";
            if (box.is_title) {
                box.bold = true;
                box.font_size = 40;
                if (k == 0) box.align = 1;
            } else if (k == 0) {
                box.align = 1;
            } else if (box.list_style == 1 || (box.w >= 0.55f && box.h >= 0.2f)) {
                // A size that is not positive becomes 20, and the clamp lifts the 17 of
                // make_bullet_slide to 20 as well.
                if (!(box.font_size > 0)) box.font_size = 20;
                box.font_size = std::clamp(box.font_size, 20.0f, 24.0f);
                box.x = std::max(box.x, 0.0667f);
                box.y = std::max(box.y, 0.16f);
                // The width limit depends on x, so x is moved first. A box at 0.06 with width 0.88
                // moves to 0.0667 and shrinks to 0.8666, ending at 0.9333.
                box.w = std::min(box.w, 0.9333f - box.x);
                // A box that starts at 0.94 or lower keeps its height, as the limit would be zero
                // or negative.
                if (0.94f - box.y > 0) box.h = std::min(box.h, 0.94f - box.y);
                if (box.align == 3) box.align = 0;
                if (box.list_style == 1 && !box.text.empty()) {
                    const std::vector<std::string> items = split_bullet_items(box.text);
                    // Text with nothing but blanks and markers yields no items and is kept
                    // unchanged.
                    if (!items.empty()) {
                        std::string joined;
                        for (size_t i = 0; i < items.size(); ++i) joined += (i ? "\n" : "") + items[i];
                        if (joined != box.text) box.text = joined;
                    }
                    if (box.line_spacing < 1.1f) box.line_spacing = 1.2f;
                }
            }
        }
        if (k == 0) continue;
        // Added after the loop over the boxes, so the push cannot invalidate that iteration and
        // the number keeps its size of 11. The second of five slides reads "2 / 5".
        TextBox number = make_text_box(0.9f, 0.945f, 0.08f, 0.045f, std::to_string(k + 1) + " / " + std::to_string(n),
                                       11, false, 2, accent);
        number.anchor = 1;
        slide.boxes.push_back(std::move(number));
    }
}

}  // namespace kestova::slides
