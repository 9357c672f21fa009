// Palettes, styles, text helpers, labels and push buttons.
#include <cmath>

#include "dialog_text.hpp"
#include "draw_text.hpp"
#include "widgets.hpp"

namespace kestova::ui::internal {

// Builds the palettes and scaled styles that dialogs draw with, wraps the canvas text calls for
// UTF-32 text, and implements the label and push button widgets. Measuring and drawing both
// convert through to_utf8, so a width computed for layout belongs to the same bytes that are later
// drawn. Vertical placement comes from line_metrics, which needs no canvas, so a dialog can size
// wrapped text before its window exists. A button keeps its pressed state across press, drag and
// release, and reports to the host by sending its id as a command.
Palette dark_palette() { return Palette{}; }

Palette light_palette() {
    // Starts from the same defaults that dark_palette returns, so a field not assigned here, such
    // as primary or focus, has the same colour in both palettes.
    Palette p;
    p.background = 0xFFFAFAFA;
    p.edit_background = 0xFFFFFFFF;
    p.text = 0xFF1A1A1A;
    p.secondary = 0xFFE1E1E1;
    p.secondary_pressed = 0xFFD0D0D4;
    p.border = 0xFFC8C8CC;
    p.selection = 0xFFB4D5FE;
    p.selected_text = 0xFF1A1A1A;
    p.title_bar = 0xFFEDEDED;
    p.scroll_track = 0xFFF0F0F0;
    p.scroll_thumb = 0xFFC8C8CC;
    p.placeholder = 0xFF5A5A5A;
    return p;
}

Style make_style(float scale, const Palette& palette) {
    Style s;
    s.scale = scale;
    // The cast cuts font sizes down to whole pixels: at a scale of 1.25 the font is 15 and the
    // large font 17.5, stored as 17.
    s.font = static_cast<float>(static_cast<int32_t>(12 * scale));
    s.large_font = static_cast<float>(static_cast<int32_t>(14 * scale));
    // A very small or zero scale would truncate to a size of 0; one pixel is the floor, which also
    // keeps line heights from collapsing.
    if (s.font < 1) s.font = 1;
    if (s.large_font < 1) s.large_font = 1;
    s.palette = palette;
    return s;
}

float measure_chars(std::u32string_view text, float size, const char* family) {
    // Empty text has zero width and skips the conversion and the canvas call. wrap_lines relies on
    // this when it measures an empty candidate line.
    if (text.empty()) return 0;
    const std::string u = to_utf8(text);
    return kstv_canvas_measure_text_font(nullptr, u.data(), static_cast<int32_t>(u.size()), size, 0, family);
}

void draw_chars(kstv_canvas* c, std::u32string_view text, float x, float baseline, float size, uint32_t color,
                const char* family) {
    if (text.empty()) return;
    const std::string u = to_utf8(text);
    kstv_canvas_draw_text_font(c, u.data(), static_cast<int32_t>(u.size()), x, baseline, size, color, 0, family);
}

LineMetrics line_metrics(float size) {
    LineMetrics m;
    kstv_canvas_font_metrics(nullptr, size, &m.ascent, &m.descent);
    return m;
}

// Centres the line's height within the given band, then steps down by the ascent to reach the
// baseline. With top 10, height 26, a line height of 16 and an ascent of 12 this gives 10 + 5 + 12
// = 27. The floor keeps the baseline on a whole pixel.
float centred_baseline(float top, float height, float size) {
    const LineMetrics m = line_metrics(size);
    return std::floor(top + (height - m.height()) / 2 + m.ascent);
}

// ---- Label

Label::Label(WidgetHost& host, int32_t id, std::u32string text, bool wrap, bool mnemonics)
    : Widget(host, id), text_(mnemonics ? without_mnemonics(text) : std::move(text)), wrap_(wrap) {}

// Splits the text at line feeds, then fills lines word by word within each paragraph. The result
// has at least one entry, even for empty text, and a final line feed adds an empty last line: "a"
// followed by a line feed gives "a" and "".
std::vector<std::u32string> Label::wrap_lines(const std::u32string& text, float width, float size) {
    std::vector<std::u32string> lines;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos) end = text.size();
        std::u32string para = text.substr(start, end - start);
        // Drops the carriage return of a CR LF pair, which would otherwise be measured and drawn
        // as part of the last word.
        if (!para.empty() && para.back() == U'\r') para.pop_back();
        // Greedy: as many words as fit; a word wider than the line is split by characters.
        std::u32string line;
        std::size_t i = 0;
        while (i < para.size()) {
            std::size_t j = i;
            while (j < para.size() && para[j] != U' ') ++j;
            // Two spaces in a row give an empty word here, so inside a line the extra space is
            // kept, while at the start of a line it vanishes because the candidate is then the
            // word alone.
            std::u32string word = para.substr(i, j - i);
            std::u32string candidate = line.empty() ? word : line + U' ' + word;
            // The second condition accepts an empty word on an empty line whatever the width, so
            // the splitting branch below gets a word of at least one character.
            if (measure_chars(candidate, size) <= width || (line.empty() && word.empty())) {
                line = std::move(candidate);
            } else if (!line.empty()) {
                lines.push_back(line);
                line.clear();
                // The index i has not moved, so the same word is tried again, now against an empty
                // line.
                continue;  // the word starts the next line
            } else {
                // At least one character is taken each time, so the loop makes progress even when
                // the width is smaller than a single character.
                std::size_t k = 1;
                while (k < word.size() && measure_chars(word.substr(0, k + 1), size) <= width) ++k;
                lines.push_back(word.substr(0, k));
                // Removing the part already placed leaves i pointing at the rest of the word,
                // which the next round treats as a word of its own.
                para.erase(i, k);
                continue;
            }
            i = j < para.size() ? j + 1 : j;
        }
        // Also runs for an empty paragraph, which is how blank lines in the text survive.
        lines.push_back(line);
        if (end == text.size()) break;
        start = end + 1;
    }
    return lines;
}

// Counts lines with the same wrap_lines that paint uses, so the height fits what is drawn as long
// as the caller passes the width and font size the label will have. The sum is rounded up to a
// whole pixel.
int32_t Label::wrapped_height(const std::u32string& text, float width, float size) {
    const std::size_t n = wrap_lines(text, width, size).size();
    return static_cast<int32_t>(std::ceil(line_metrics(size).height() * static_cast<float>(n)));
}

void Label::paint(kstv_canvas* c, bool, bool) {
    const Style& s = style();
    kstv_canvas_save(c);
    // Text that is longer than the rectangle is cut off here rather than painted over neighbouring
    // widgets.
    kstv_canvas_clip_rect(c, static_cast<float>(rect.x), static_cast<float>(rect.y), static_cast<float>(rect.w),
                          static_cast<float>(rect.h));
    const LineMetrics m = line_metrics(s.font);
    if (wrap_) {
        float baseline = static_cast<float>(rect.y) + std::ceil(m.ascent);
        // Lines are wrapped again on each paint from the current rectangle, so no cached lines can
        // go stale when the width changes.
        for (const std::u32string& line : wrap_lines(text_, static_cast<float>(rect.w), s.font)) {
            draw_chars(c, line, static_cast<float>(rect.x), baseline, s.font, s.palette.text);
            baseline += m.height();
        }
    } else {
        draw_chars(c, text_, static_cast<float>(rect.x),
                   centred_baseline(static_cast<float>(rect.y), static_cast<float>(rect.h), s.font), s.font,
                   s.palette.text);
    }
    kstv_canvas_restore(c);
}

// ---- Button

Button::Button(WidgetHost& host, int32_t id, std::u32string caption, Kind kind)
    : Widget(host, id), caption_(std::move(caption)), kind_(kind) {
    // Makes the button reachable with the Tab key, so that key can receive Space.
    tab_stop = true;
}

void Button::paint(kstv_canvas* c, bool focused, bool) {
    const Palette& p = style().palette;
    const bool down = pressed();
    uint32_t fill, caption;
    switch (kind_) {
    case Kind::primary:
        fill = down ? p.primary_pressed : p.primary;
        caption = p.primary_caption;
        break;
    case Kind::secondary:
        fill = down ? p.secondary_pressed : p.secondary;
        caption = p.text;
        break;
    case Kind::plain:
    default:
        fill = down ? 0xFF505058 : 0xFF3C3C42;
        caption = 0xFFEBEBEB;
        break;
    }
    const float x = static_cast<float>(rect.x), y = static_cast<float>(rect.y);
    const float w = static_cast<float>(rect.w), h = static_cast<float>(rect.h);
    kstv_canvas_fill_rect(c, x, y, w, h, fill);
    if (kind_ == Kind::plain) {
        // The neutral look marks the focus with a border, as native push buttons do.
        const uint32_t edge = focused ? p.focus : 0xFF5A5A62;
        // Four one-pixel strips drawn over the fill and inside the rectangle, so the border does
        // not enlarge the button.
        kstv_canvas_fill_rect(c, x, y, w, 1, edge);
        kstv_canvas_fill_rect(c, x, y + h - 1, w, 1, edge);
        kstv_canvas_fill_rect(c, x, y, 1, h, edge);
        kstv_canvas_fill_rect(c, x + w - 1, y, 1, h, edge);
    }
    const float size = style().font;
    const float tw = measure_chars(caption_, size);
    // Centres the caption: in a button 84 wide at x 0, a caption 21 wide starts at 31.5, floored
    // to 31. A caption wider than the button gets a negative offset and sticks out on both sides.
    draw_chars(c, caption_, std::floor(x + (w - tw) / 2), centred_baseline(y, h, size), size, caption);
}

// Space fires at once on the key press, without going through the pressed state. Other keys return
// false, so Enter and Escape remain available to the dialog.
bool Button::key(const KeyInput& k) {
    if (k.key != SDLK_SPACE) return false;
    host_.command(id());
    return true;
}

void Button::press(int32_t x, int32_t y, bool, int32_t) {
    pressed_ = true;
    over_ = rect.contains(x, y);
    host_.invalidate_content(false);
}

void Button::drag(int32_t x, int32_t y) {
    const bool over = rect.contains(x, y);
    // Repaints when the pointer crosses the button's edge, not on each movement.
    if (over != over_) {
        over_ = over;
        host_.invalidate_content(false);
    }
}

void Button::release(int32_t x, int32_t y) {
    // The decision is made before the flags are cleared. Letting go outside the rectangle
    // therefore cancels the click.
    const bool fire = pressed_ && rect.contains(x, y);
    pressed_ = false;
    over_ = false;
    host_.invalidate_content(false);
    // Sent last, so a handler that closes the dialog or starts another one finds the button
    // already released.
    if (fire) host_.command(id());
}

}  // namespace kestova::ui::internal
