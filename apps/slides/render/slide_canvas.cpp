// One slide into the window's slide rectangle: the element layers in their order, then the text
// boxes laid out line by line (bullets and numbers, alignment and justification, columns, the
// vertical anchor, highlight, right-to-left and vertical text), with the editor's frames,
// prompts, selection, caret and spelling marks. A pending press in the edited box becomes the
// caret here, because the line layout exists only while painting. Lines end only at line feeds.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "animation.hpp"
#include "draw_helpers.hpp"
#include "line_breaks.hpp"
#include "shape_geometry.hpp"
#include "main_window.hpp"
#include "ui_language.hpp"
#include "text_runs.hpp"

namespace kestova::slides {

namespace {

constexpr uint32_t kOtherBoxFrame = 0xFFE2E2E2;
constexpr uint32_t kPromptColour = 0xFFB0B0B0;
constexpr uint32_t kSpellingColour = 0xFFE03030;

// Capitals for a-z and the two-byte letters U+00E0..U+00FE except U+00F7; lengths stay.
void small_caps_text(std::string& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 'a' && b <= 'z') {
            text[i] = static_cast<char>(b - 0x20);
        } else if (b == 0xC3 && i + 1 < text.size()) {
            const auto next = static_cast<unsigned char>(text[i + 1]);
            if (next >= 0xA0 && next <= 0xBE && next != 0xB7) text[i + 1] = static_cast<char>(next - 0x20);
            ++i;
        }
    }
}

const std::string kNoMarker;

// The marker of every paragraph: numbers count the numbered paragraphs of one level in a row,
// from the first one's start; a paragraph of a lower level, or an unnumbered one of the same
// level, starts the count again.
std::vector<std::string> paragraph_markers(const TextBox& box) {
    const size_t count = box.line_count();
    std::vector<std::string> out(count);
    int64_t number[9] = {};
    bool counting[9] = {};
    for (size_t i = 0; i < count; ++i) {
        const Paragraph p = box.paragraph(i);
        const int32_t level = std::clamp(p.level, 0, 8);
        for (int32_t deeper = level + 1; deeper < 9; ++deeper) counting[deeper] = false;
        if (p.list_style == 2) {
            number[level] = counting[level] ? number[level] + 1 : std::clamp(p.start_at, 1, 32767);
            counting[level] = true;
        } else {
            counting[level] = false;
        }
        out[i] = list_marker(p.list_style, p.bullet, p.number_scheme, number[level]);
    }
    return out;
}

size_t count_byte(const std::string& text, size_t first, size_t end, char byte) {
    return static_cast<size_t>(std::count(text.begin() + static_cast<std::ptrdiff_t>(first),
                                          text.begin() + static_cast<std::ptrdiff_t>(end), byte));
}

}  // namespace

const TextBox* MainWindow::effective_text_box(const Slide& slide, size_t i, int64_t number, bool editing,
                                              TextBox& copy) const {
    const TextBox* box = &slide.boxes[i];
    const bool edited = editing && static_cast<int64_t>(i) == selected_box;
    if (box->is_placeholder && box->placeholder_kind == 3 && box->text.empty() && number >= 0 && !edited) {
        copy = *box;
        copy.text = std::to_string(number + 1) + " / " + std::to_string(deck.slides.size());
        copy.runs.clear();
        box = &copy;
    }
    if (box->small_caps && !box->text.empty()) {
        if (box != &copy) copy = *box;
        small_caps_text(copy.text);
        copy.font_size = 0.78f * box_points(copy);
        for (TextRun& run : copy.runs) {
            small_caps_text(run.text);
            if (run.font_size > 0) run.font_size *= 0.78f;
        }
        box = &copy;
    }
    return box;
}

std::string MainWindow::placeholder_prompt(const TextBox& box) const {
    if (!box.prompt.empty()) return box.prompt;
    static const char* const kKeys[] = {"placeholder.title", "placeholder.subtitle", "placeholder.body"};
    if (box.placeholder_kind < 0 || box.placeholder_kind > 2) return {};
    return ui_text(spanish, kKeys[box.placeholder_kind]);
}

void MainWindow::paint_slide(kstv_canvas* c, const Slide& slide, float s, float opacity, bool editing) {
    if (slide_w <= 0 || slide_h <= 0 || !(opacity > 0)) return;
    int64_t number = -1;
    const bool numbered = std::any_of(slide.boxes.begin(), slide.boxes.end(), [](const TextBox& b) {
        return b.is_placeholder && b.placeholder_kind == 3 && b.text.empty();
    });
    if (numbered && !deck.slides.empty() && &slide >= deck.slides.data() &&
        &slide < deck.slides.data() + deck.slides.size())
        number = &slide - deck.slides.data();
    paint_background_picture(c, slide, opacity);
    if (slide.backdrop >= 0 && static_cast<size_t>(slide.backdrop) < deck.backdrops.size()) {
        // Neither animated nor editable: the slide's animations and selection name its own elements.
        const Slide& art = deck.backdrops[static_cast<size_t>(slide.backdrop)];
        const bool animating = anim_drawing;
        anim_drawing = false;
        for (const ElementRef& e : art.drawing_order()) {
            const int64_t k = e.index;
            switch (e.kind) {
            case ElementKind::picture: paint_pictures(c, art, s, opacity, false, k); break;
            case ElementKind::shape: paint_shapes(c, art, s, opacity, false, k); break;
            case ElementKind::table: paint_tables(c, art, s, opacity, k); break;
            case ElementKind::chart: paint_chart(c, art.charts[e.index], s, opacity); break;
            case ElementKind::box: paint_text_box(c, art.boxes[e.index], e.index, s, opacity, false); break;
            default: break;
            }
        }
        anim_drawing = animating;
    }
    TextBox copy;
    for (const ElementRef& e : slide.drawing_order()) {
        const int64_t k = e.index;
        switch (e.kind) {
        case ElementKind::picture: paint_pictures(c, slide, s, opacity, editing, k); break;
        case ElementKind::shape: paint_shapes(c, slide, s, opacity, editing, k); break;
        case ElementKind::table: paint_tables(c, slide, s, opacity, k); break;
        case ElementKind::media: paint_media(c, slide, s, opacity, k); break;
        case ElementKind::object: paint_objects(c, slide, s, opacity, k); break;
        case ElementKind::word_art: paint_word_art(c, slide, s, opacity, k); break;
        case ElementKind::chart: paint_chart(c, slide.charts[e.index], s, opacity); break;
        case ElementKind::box:
            paint_text_box(c, *effective_text_box(slide, e.index, number, editing, copy), e.index, s, opacity, editing);
            break;
        }
    }
    if (editing) {
        paint_shape_overlays(c, s);
        paint_comment_markers(c, slide, s);
    }
}

void MainWindow::paint_text_box(kstv_canvas* c, const TextBox& B, size_t i, float s, float opacity, bool editing) {
    // T2: the animation state places and fades the box; its scale and rotation do not apply.
    const AnimState st = animation_state(1, i);
    if (!st.visible) return;
    const float x = slide_x + slide_w * (B.x + st.dx), y = slide_y + slide_h * (B.y + st.dy);
    const float w = slide_w * B.w, h = slide_h * B.h;
    const float o = st.opacity * opacity;
    const bool edited = editing && static_cast<int64_t>(i) == selected_box;

    // The box's own frame (a shape's fill and outline) under its text; both turn with the box.
    struct Turned {
        kstv_canvas* c = nullptr;
        ~Turned() {
            if (c != nullptr) kstv_canvas_restore(c);
        }
    } turned;
    if (B.rotation != 0) {
        kstv_canvas_save(c);
        turned.c = c;
        kstv_canvas_rotate(c, B.rotation, x + w / 2, y + h / 2);
    }
    if ((B.fill >> 24) != 0 || (B.outline >> 24) != 0)
        draw_box_frame(c, B, x, y, w, h, scale_alpha(B.fill, o), scale_alpha(B.outline, o), s, slide_w / 1280.0f * 96.0f / 72.0f);

    // T3: frames.
    if (editing) {
        if (edited) fill_frame_inside(c, x, y, w, h, 1.5f * s, kAccent);
        else fill_frame_inside(c, x, y, w, h, s, kOtherBoxFrame);
    }

    // T4: font, metrics and spacing; text sizes keep their proportion to the slide.
    const float px_per_point = slide_w / 1280.0f * 96.0f / 72.0f;
    const float k = slide_w / (1280.0f * s);
    const float z = std::max(box_points(B) * px_per_point * std::clamp(B.font_scale, 0.01f, 1.0f), 8 * s);
    const int32_t style = (B.bold ? 1 : 0) | (B.italic ? 2 : 0) | (B.underline ? 4 : 0) | (B.strike ? 8 : 0);
    const FontMetrics fm = font_metrics(c, z);
    const float a = fm.ascent, d = fm.descent;
    // Each paragraph's line pitch, space before and after, in pixels.
    const auto pitch = [&](size_t paragraph) {
        const TextBox::LineRule rule = B.line_rule(paragraph);
        return rule.points > 0 ? rule.points * px_per_point : (a + d) * 1.25f * rule.multiple;
    };
    const auto before = [&](size_t paragraph) { return B.line_space_before(paragraph) * px_per_point; };
    const auto after = [&](size_t paragraph) { return B.line_space_after(paragraph) * px_per_point; };
    const float L = pitch(0);
    // The text's distance from the sides: the file's insets, else the painter's own margin.
    const float m = B.has_insets ? B.insets[0] * px_per_point : 6 * s;
    const float mt = B.has_insets ? B.insets[1] * px_per_point : 6 * s;
    const float mr = B.has_insets ? B.insets[2] * px_per_point : 6 * s;
    const float mb = B.has_insets ? B.insets[3] * px_per_point : 6 * s;
    const uint32_t base_colour = B.has_color ? B.color : deck.theme.text_color;
    const uint32_t colour = scale_alpha(base_colour, o);
    const float W = w - m - mr, t = y + mt;
    const std::string& text = B.text;
    const char* font = B.font.c_str();

    // T5: the caret on a character start, and a press waiting for this box.
    uint64_t at = caret;
    if (edited && at < text.size()) at = utf8_char_start(text, static_cast<size_t>(at));
    bool press = edited && text_press_box == static_cast<int32_t>(i);

    // T6: the prompt of an empty placeholder, in the UI face.
    const std::string prompt = B.is_placeholder && text.empty() ? placeholder_prompt(B) : std::string();
    if (!prompt.empty() && editing && !edited) {
        if (drawable_text_size(z))
            kstv_canvas_draw_text(c, prompt.c_str(), static_cast<int32_t>(prompt.size()), x + m, t + a, z,
                                  scale_alpha(kPromptColour, opacity));
        return;
    }

    // T9 (first part): the lines, wrapped at word boundaries within the column less each
    // paragraph's indent and marker, unless the box keeps its lines whole.
    const int32_t columns = std::clamp(B.columns, 1, 4);
    const float column_w = W / static_cast<float>(columns);
    const std::vector<std::string> markers = paragraph_markers(B);
    const auto marker_width = [&](size_t paragraph) {
        const std::string& marker = markers[std::min(paragraph, markers.size() - 1)];
        return marker.empty() ? 0.0f
                              : kstv_canvas_measure_text_font(c, marker.c_str(), static_cast<int32_t>(marker.size()), z,
                                                              style, font);
    };
    const auto indent_of = [&](size_t paragraph) {
        return static_cast<float>(B.paragraph(paragraph).level) * 18 * k;
    };
    const auto width_of = [&](size_t from, size_t to) { return to > from ? measure_text_runs(c, B, from, to, z, style) : 0.0f; };
    const bool wraps = B.wrap && column_w > 0;
    const std::vector<TextLine> lines = break_lines(
        text, width_of, [&](size_t paragraph, bool) {
            return wraps ? std::max(column_w - indent_of(paragraph) - marker_width(paragraph), 1.0f) : 0.0f;
        });

    // The distance from line n's baseline to the next line's: the next line's pitch, with the
    // spacing after this paragraph and before the next where a paragraph starts.
    const auto gap_after = [&](size_t n) {
        const TextLine& next = lines[n + 1];
        return pitch(next.paragraph) + (next.first ? after(lines[n].paragraph) + before(next.paragraph) : 0.0f);
    };
    const float first_before = lines.empty() ? before(0) : before(lines.front().paragraph);

    // T7: vertical anchor.
    float v = 0;
    if (B.anchor != 0) {
        float block = a + d + first_before;
        for (size_t n = 0; n + 1 < lines.size(); ++n) block += gap_after(n);
        const float free = std::max(h - mt - mb - block, 0.0f);
        v = B.anchor == 1 ? free / 2 : free;
    }

    // T8: vertical text, one rotated line per column from the right edge.
    if (B.direction == 2 && !text.empty()) {
        size_t s0 = 0;
        for (float line = 0;; ++line) {
            const size_t nl = text.find('\n', s0);
            const size_t s1 = nl == std::string::npos ? text.size() : nl;
            if (s1 > s0 && drawable_text_size(z))
                kstv_canvas_draw_text_rotated(c, text.data() + s0, static_cast<int32_t>(std::min<size_t>(s1 - s0, INT32_MAX)),
                                              x + w - mr - line * L, t + a, z, colour, style, 90);
            if (nl == std::string::npos) break;
            s0 = nl + 1;
        }
        if (press) text_press_box = -1;
        return;
    }

    // T9: lines.
    const float rows_per_column = columns >= 2 ? std::max(1.0f, std::floor((h - mt - mb) / L)) : 0;
    const float first_baseline = t + a + v + first_before;
    float b = first_baseline;
    int32_t column = 0;
    float held = 0;
    bool caret_drawn = false;
    for (size_t n = 0; n < lines.size(); ++n) {
        const TextLine& line = lines[n];
        const bool last = n + 1 == lines.size();
        const size_t s0 = line.start, s1 = line.end;

        // 1-3: marker (on a paragraph's first line; later lines hang under its text), width, alignment.
        const std::string& bullet = line.first ? markers[std::min(line.paragraph, markers.size() - 1)] : kNoMarker;
        const float g = marker_width(line.paragraph);
        const float indent = indent_of(line.paragraph);
        const float tw = width_of(s0, line.trimmed_end);
        const float slack = std::max(column_w - indent, 0.0f) - (tw + g);
        const float x0 = x + m + static_cast<float>(column) * column_w + indent;
        const int32_t align = B.direction == 1 ? 2 : B.line_align(line.paragraph);
        float pen = x0;
        if (align == 1) pen = x0 + std::max(slack / 2, 0.0f);
        else if (align == 2) pen = x0 + std::max(slack, 0.0f);
        const float tx = pen + g;

        // 4-5: highlight and selection.
        if (B.highlight && tw + g > 0) kstv_canvas_fill_rect(c, pen, b - a, tw + g, a + d, scale_alpha(B.highlight_color, o));
        if (edited && selection_anchor >= 0) {
            const size_t from = std::max<uint64_t>(selection_start(), s0), to = std::min<uint64_t>(selection_end(), s1);
            if (from < to) kstv_canvas_fill_rect(c, tx + width_of(s0, from), b - a, width_of(from, to), a + d, kSelectionTint);
        }

        // 6-7: marker and text; justified only outside the editor and never on a box's last line.
        if (!bullet.empty() && drawable_text_size(z))
            kstv_canvas_draw_text_font(c, bullet.c_str(), static_cast<int32_t>(bullet.size()), pen, b, z, colour, style, font);
        if (s1 > s0) {
            const size_t spaces = count_byte(text, s0, line.trimmed_end, ' ');
            if (align == 3 && !editing && !last && spaces > 0 && slack > 0.5f) {
                const float extra = slack / static_cast<float>(spaces);
                float at_x = tx;
                for (size_t j = s0; j < line.trimmed_end;) {
                    size_t e = j + 1;
                    if (text[j] != ' ')
                        while (e < line.trimmed_end && text[e] != ' ') ++e;
                    at_x += draw_text_runs(c, B, j, e, at_x, b, z, style, base_colour, o);
                    if (text[j] == ' ' && e < line.trimmed_end && text[e] != ' ') at_x += extra;
                    j = e;
                }
            } else {
                draw_text_runs(c, B, s0, line.trimmed_end, tx, b, z, style, base_colour, o);
            }
        }

        // 8-9: double underline and spelling marks.
        if (B.double_underline && tw > 0) kstv_canvas_fill_rect(c, tx, b + 0.55f * d + 1.6f * s, tw, std::max(s, 1.0f), colour);
        if (editing && auto_spell && s1 > s0) {
            for (const auto& [r0, r1] : misspelled_ranges(B, s0, s1)) {
                if (r0 < s0 || r1 > s1 || r0 >= r1) continue;
                const float from = tx + width_of(s0, r0);
                draw_zigzag(c, from, from + width_of(r0, r1), b + 0.55f * d + s, s, scale_alpha(kSpellingColour, o));
            }
        }

        // 10: a pending press takes the boundary nearest to it on the line it falls on.
        if (press && ((b - a <= text_press_y && text_press_y < b + d) || (s0 == 0 && text_press_y < b + d) || last)) {
            size_t best = s0;
            float best_distance = std::fabs(tx - text_press_x);
            for (size_t p = s0; p < s1;) {
                p = utf8_next(text, p, s1);
                const float distance = std::fabs(tx + width_of(s0, p) - text_press_x);
                if (distance < best_distance) best_distance = distance, best = p;
            }
            caret = at = best;
            press = false;
            text_press_box = -1;
        }

        // 11: the caret bar, at the end of a line rather than the start of the next; not while a
        // press has still to place the caret.
        if (edited && !caret_drawn && text_press_box != static_cast<int32_t>(i) && s0 <= at && at <= s1) {
            kstv_canvas_fill_rect(c, tx + width_of(s0, static_cast<size_t>(at)), b - a, 1.5f * s, a + d, kAccent);
            caret_drawn = true;
        }

        // 12: next line, or the next column once this one holds its lines.
        if (last) break;
        held += 1;
        const float gap = gap_after(n);
        if (columns == 1 || held < rows_per_column || column == columns - 1) {
            b += gap;
        } else {
            ++column;
            held = 0;
            b = first_baseline;
        }
    }
    // T10.
    if (edited && text_press_box == static_cast<int32_t>(i)) text_press_box = -1;
}

}  // namespace kestova::slides
