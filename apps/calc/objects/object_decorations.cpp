// The URI content of drawing objects, drawn through the toolkit's canvas.
#include "object_decorations.hpp"
#include "sheet_look.hpp"

#include <algorithm>
#include <climits>

namespace kestova::calc {

namespace {

constexpr uint32_t kObjectText = 0xFF1F1F1F, kCard = 0xFFF3F4F6;
constexpr uint32_t kMediaDisc = 0xFF2B6CB0, kPageOutline = 0xFF9AA0A6, kPageLines = 0xFFC4C7CC;

struct WordArtStyle {
    const char* english;
    const char* spanish;
    uint32_t fill, shadow, outline;  // alpha 0: not drawn
};
// The row index is the style number that wordart_uri writes into an object's URI, so reordering or
// removing rows changes how existing objects look.
constexpr WordArtStyle kWordArt[kWordArtStyles] = {
    {"Blue Gradient", "Degradado azul", 0xFF2E6FDB, 0x552B2B2B, 0},
    {"Sunset Gradient", "Degradado atardecer", 0xFFE8663C, 0x552B2B2B, 0},
    {"Green Fill", "Relleno verde", 0xFF2FA85B, 0, 0},
    {"Purple Shadow", "Sombra p\xC3\xBArpura", 0xFF7B45C8, 0x66202020, 0},
    {"Red Outline", "Contorno rojo", 0xFFFFFFFF, 0, 0xFFD23A3A},
    {"Gold Fill", "Relleno dorado", 0xFFD9A21B, 0x44202020, 0},
};

bool has_alpha(uint32_t colour) { return (colour >> 24) != 0; }

int32_t decoration_text_length(const std::string& text) {
    return static_cast<int32_t>(std::min<size_t>(text.size(), 0x7FFFFFFF));
}

float measure(kstv_canvas* canvas, const std::string& text, float size) {
    return kstv_canvas_measure_text(canvas, text.c_str(), decoration_text_length(text), size);
}

// The largest size from `start` down in steps of s at which the text fits `room`, not going on
// below `floor`.
float fitted_size(kstv_canvas* canvas, const std::string& text, float start, float room, float floor, float s,
                  float* width) {
    float size = start;
    float tw = measure(canvas, text, size);
    // The last step may end below the floor by less than s: from 8.5 with a floor of 8 and s 1 it
    // stops at 7.5. Text still too wide is then drawn at that size, and a scale of 0 skips the
    // loop, which could not progress.
    while (tw > room && size > floor && s > 0) {
        size -= s;
        tw = measure(canvas, text, size);
    }
    *width = tw;
    return size;
}

void draw_text(kstv_canvas* canvas, const std::string& text, float x, float baseline, float size, uint32_t colour) {
    kstv_canvas_draw_text(canvas, text.c_str(), decoration_text_length(text), x, baseline, size, colour);
}

// Leading blanks, an optional sign and decimal digits; no digits read as 0. Saturates instead of
// overflowing on a long number.
int32_t leading_int(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    int64_t value = 0;
    while (i < text.size() && text[i] >= '0' && text[i] <= '9') {
        // Capped at every digit, so value * 10 stays far inside 64 bits however many digits
        // follow. The cap lies beyond the 32-bit range, so the final clamp still yields INT32_MAX
        // or INT32_MIN.
        value = std::min<int64_t>(value * 10 + (text[i++] - '0'), 1LL << 32);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(negative ? -value : value, INT32_MIN, INT32_MAX));
}

// Fits the text to the box width less 6 s and centres it. For a box 60 high at s 1 the size starts
// at 30, and if it fits the baseline lies 30 + 10.2 below the top; the 0.34 share of the size
// drops the baseline so the letters look centred.
void draw_wordart(kstv_canvas* canvas, std::string_view rest, const ObjectBox& b, float s) {
    const WordArtText art = parse_wordart(rest);
    if (art.text.empty()) return;
    float tw = 0;
    const float size = fitted_size(canvas, art.text, std::min(40 * s, 0.5f * b.h), b.w - 6 * s, 8 * s, s, &tw);
    const float x = b.x + (b.w - tw) / 2, baseline = b.y + b.h / 2 + 0.34f * size;
    const WordArtStyle& st = kWordArt[art.style];
    // Painting order matters: shadow, then outline, then fill, each covering part of the one
    // before.
    if (has_alpha(st.shadow)) draw_text(canvas, art.text, x + 2 * s, baseline + 2 * s, size, st.shadow);
    // The outline is four copies of the text shifted by d left, right, up and down; the fill drawn
    // over them leaves just their rims visible.
    if (has_alpha(st.outline)) {
        const float d = 1.5f * s;
        draw_text(canvas, art.text, x - d, baseline, size, st.outline);
        draw_text(canvas, art.text, x + d, baseline, size, st.outline);
        draw_text(canvas, art.text, x, baseline - d, size, st.outline);
        draw_text(canvas, art.text, x, baseline + d, size, st.outline);
    }
    if (has_alpha(st.fill)) draw_text(canvas, art.text, x, baseline, size, st.fill);
}

void draw_box_text(kstv_canvas* canvas, const std::string& text, const ObjectBox& b, float s) {
    if (text.empty()) return;
    float tw = 0;
    const float size = fitted_size(canvas, text, std::min(18 * s, 0.34f * b.h), b.w - 8 * s, 8 * s, s, &tw);
    draw_text(canvas, text, b.x + (b.w - tw) / 2, b.y + b.h / 2 + 0.32f * size, size, kObjectText);
}

void draw_media_icon(kstv_canvas* canvas, float cx, float cy, float ia, const ObjectBox& b, float s) {
    // Bounded by the box width too, so the disc stays inside a narrow box.
    const float r = 0.3f * std::min(ia, b.w);
    kstv_canvas_draw_ellipse(canvas, cx - r, cy - r, 2 * r, 2 * r, kMediaDisc, kMediaDisc, s, 1);
    const float q = r / 2;
    // Without a path the disc is drawn alone; the path created here is destroyed in the same
    // block.
    if (kstv_path* path = kstv_path_create()) {
        // A triangle pointing right. With r 20, q is 10: its left edge stands at cx - 6 from cy -
        // 10 to cy + 10, and its tip at cx + 10.
        kstv_path_move_to(path, cx - 0.6f * q, cy - q);
        kstv_path_line_to(path, cx - 0.6f * q, cy + q);
        kstv_path_line_to(path, cx + q, cy);
        kstv_path_close(path);
        kstv_canvas_fill_path(canvas, path, kWhite, 1);
        kstv_path_destroy(path);
    }
}

void draw_document_icon(kstv_canvas* canvas, float cx, float cy, float ia, const ObjectBox& b, float s) {
    // At 0.72 of the icon area's height, the page is at most 1.28 * 0.72, about 0.92, of that
    // height, so it fits; the second limit keeps it within about a third of the box width.
    const float iw = std::min(0.72f * ia, 0.34f * b.w), ih = 1.28f * iw;
    const float x = cx - iw / 2, y = cy - ih / 2, fo = 0.3f * iw;
    kstv_canvas_fill_rect(canvas, x, y, iw, ih, kWhite);
    auto line = [&](float x0, float y0, float x1, float y1, uint32_t colour) {
        kstv_canvas_draw_line(canvas, x0, y0, x1, y1, colour, s, 0);
    };
    line(x, y, x + iw - fo, y, kPageOutline);                    // top, up to the fold
    line(x, y, x, y + ih, kPageOutline);                         // left
    line(x, y + ih, x + iw, y + ih, kPageOutline);               // bottom
    line(x + iw, y + fo, x + iw, y + ih, kPageOutline);          // right, below the fold
    line(x + iw - fo, y, x + iw, y + fo, kPageOutline);          // the fold's diagonal
    line(x + iw - fo, y, x + iw - fo, y + fo, kPageOutline);     // its inner vertical edge
    line(x + iw - fo, y + fo, x + iw, y + fo, kPageOutline);     // and inner horizontal edge
    // Three text lines, placed as shares of the page height. The first, at 0.45, clears the fold,
    // which ends at 0.3 / 1.28, about 0.23.
    for (float at : {0.45f, 0.61f, 0.77f}) line(x + 0.18f * iw, y + at * ih, x + 0.82f * iw, y + at * ih, kPageLines);
}

void draw_placeholder(kstv_canvas* canvas, std::string_view rest, bool media, const ObjectBox& b, float s) {
    std::string label(rest);
    if (media) {
        const size_t cut = label.find_last_of("/\\");
        // Keeps the file name after the last slash or backslash. A path ending in one leaves an
        // empty label, and then only the card and icon are drawn.
        if (cut != std::string::npos) label = label.substr(cut + 1);
    }
    kstv_canvas_fill_rect(canvas, b.x, b.y, b.w, b.h, kCard);
    // The icon is centred in the top 55 percent of the box and the label in the rest: for a height
    // of 100, the icon centre is 27.5 below the top and the label is centred at 77.5.
    const float ia = 0.55f * b.h, cx = b.x + b.w / 2, cy = b.y + ia / 2;
    if (media) draw_media_icon(canvas, cx, cy, ia, b, s);
    else draw_document_icon(canvas, cx, cy, ia, b, s);
    if (label.empty()) return;
    float tw = 0;
    const float size = fitted_size(canvas, label, std::min(14 * s, 0.16f * b.h), b.w - 8 * s, 7 * s, s, &tw);
    draw_text(canvas, label, b.x + (b.w - tw) / 2, b.y + ia + (b.h - ia) / 2 + 0.32f * size, size, kObjectText);
}

}  // namespace

const char* wordart_style_name(int32_t style, bool spanish) {
    if (style < 0 || style >= kWordArtStyles) return "";
    return spanish ? kWordArt[style].spanish : kWordArt[style].english;
}

// Writes the style unchecked; parse_wordart brings it into range when the URI is read.
std::string wordart_uri(int32_t style, const std::string& text) {
    return "wordart://" + std::to_string(style) + "|" + text;
}

// Splits at the first bar, so later bars belong to the text: "2|A|B" gives style 2 and text "A|B".
// Without a bar everything is text and the style keeps its default.
WordArtText parse_wordart(std::string_view rest) {
    WordArtText out;
    const size_t bar = rest.find('|');
    if (bar == std::string_view::npos) {
        out.text = std::string(rest);
    } else {
        // The clamp is what lets draw_wordart index kWordArt directly: "-3" and a part without
        // digits give style 0, and a number past the table gives the last style.
        out.style = std::clamp(leading_int(rest.substr(0, bar)), 0, kWordArtStyles - 1);
        out.text = std::string(rest.substr(bar + 1));
    }
    return out;
}

void draw_object_content(kstv_canvas* canvas, const std::string& uri, const ObjectBox& b, float s) {
    const std::string_view u(uri);
    // On a match, rest becomes a view into uri, valid only while that string lives; on a mismatch
    // it is left untouched, so the tests can be chained.
    auto after = [&](std::string_view prefix, std::string_view* rest) {
        if (u.substr(0, prefix.size()) != prefix) return false;
        *rest = u.substr(prefix.size());
        return true;
    };
    std::string_view rest;
    if (after("wordart://", &rest)) draw_wordart(canvas, rest, b, s);
    else if (after("ole://", &rest)) draw_placeholder(canvas, rest, false, b, s);
    else if (after("media://", &rest)) draw_placeholder(canvas, rest, true, b, s);
    else if (after("eq://", &rest) || after("text://", &rest)) draw_box_text(canvas, std::string(rest), b, s);
}

}  // namespace kestova::calc
