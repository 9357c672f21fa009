// The format painter and the Transitions tab's apply-to-all.
#include "main_window.hpp"

namespace kestova::slides {

// Works in two calls. The first copies the whole active box as the source and arms the painter;
// the second copies formatting fields from that source onto whichever box is active by then,
// leaves its text alone and disarms. With no active box, neither the source nor the armed flag
// changes.
void MainWindow::format_painter() {
    TextBox* target = active_text_box();
    if (target == nullptr) return;
    if (!format_painter_armed) {
        format_painter_source = *target;
        format_painter_armed = true;
        return;
    }
    push_undo();
    // Looked up again so that the writes below go through a pointer taken after the history step.
    target = active_text_box();
    const TextBox& f = format_painter_source;
    target->font = f.font;
    target->font_size = f.font_size;
    target->bold = f.bold;
    target->italic = f.italic;
    target->underline = f.underline;
    target->strike = f.strike;
    target->has_color = f.has_color;
    target->color = f.color;
    target->highlight = f.highlight;
    target->highlight_color = f.highlight_color;
    target->set_align(f.align);
    target->anchor = f.anchor;
    target->list_style = f.list_style;
    target->line_spacing = f.line_spacing;
    target->clear_paragraph_spacing(true, false, false);
    target->indent_level = f.indent_level;
    format_painter_armed = false;
    request_repaint();
}

void MainWindow::apply_transition_to_all() {
    const Slide* s = current();
    if (s == nullptr) return;
    // Taken by value before push_undo, so the loop never reads through `s`, whose slide it also
    // overwrites.
    const int32_t kind = s->transition, direction = s->transition_direction, ms = s->transition_ms;
    const std::string sound = s->transition_sound;
    const float advance = s->advance_after_s;
    push_undo();
    for (uint64_t i = 0; i < deck.slides.size(); ++i) {
        // The other fields are written after this call, so the copied values are the ones that
        // stay.
        deck.set_transition(i, kind);
        Slide& slide = deck.slides[i];
        slide.transition_direction = direction;
        slide.transition_ms = ms;
        slide.transition_sound = sound;
        slide.advance_after_s = advance;
    }
    request_repaint();
}

}  // namespace kestova::slides
