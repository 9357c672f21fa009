// The format painter, the Transitions tab's apply-to-all and the Assistant tab's free question.
#include <cstring>

#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

constexpr int32_t kQuestionCapacity = 256;

}  // namespace

void MainWindow::format_painter() {
    TextBox* target = active_text_box();
    if (target == nullptr) return;
    if (!format_painter_armed) {
        format_painter_source = *target;
        format_painter_armed = true;
        return;
    }
    push_undo();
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
    target->align = f.align;
    target->anchor = f.anchor;
    target->list_style = f.list_style;
    target->line_spacing = f.line_spacing;
    target->indent_level = f.indent_level;
    format_painter_armed = false;
    request_repaint();
}

void MainWindow::apply_transition_to_all() {
    const Slide* s = current();
    if (s == nullptr) return;
    const int32_t kind = s->transition, direction = s->transition_direction, ms = s->transition_ms;
    const std::string sound = s->transition_sound;
    const float advance = s->advance_after_s;
    push_undo();
    for (uint64_t i = 0; i < deck.slides.size(); ++i) {
        deck.set_transition(i, kind);
        Slide& slide = deck.slides[i];
        slide.transition_direction = direction;
        slide.transition_ms = ms;
        slide.transition_sound = sound;
        slide.advance_after_s = advance;
    }
    request_repaint();
}

std::string MainWindow::assist_attachment_context() const {
    std::string out;
    for (const AssistAttachment& a : assist_attachments) {
        out += a.is_image ? tr("[Imagen adjunta: ", "[Attached image: ") : tr("[Documento adjunto: ", "[Attached document: ");
        out += a.name + "]\n" + a.text + "\n";
    }
    return out;
}

void MainWindow::ask_assistant() {
    if (window == nullptr) return;
    char answer[kQuestionCapacity] = {};
    int32_t length = 0;
    if (kstv_ui_prompt_text(window, tr("Asistente Kestova", "Kestova Assistant"),
                            tr("¿Qué quieres saber o redactar? (texto libre)", "What do you want to know or draft? (free text)"),
                            "", answer, kQuestionCapacity, &length) != KSTV_OK ||
        length <= 0)
        return;
    start_assist(assist_attachment_context() + std::string(answer, strnlen(answer, sizeof answer)));
}

void MainWindow::start_assist(const std::string& request) {
    if (request.empty()) return;
    // The request reaches the assistant once its tiers are wired in.
    assist_panel_open = true;
    not_available("start_assist");
    request_repaint();
}

}  // namespace kestova::slides
