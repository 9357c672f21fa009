// Mouse and wheel over the text and the find bar: click, Shift+click, drag, double click (a
// word), triple click (the paragraph), the format painter's drop, and scrolling the document.
#include <algorithm>

#include "text_editor.hpp"

namespace kestova::writer {

namespace {

bool word_byte(unsigned char b) {
    return b == '_' || b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

}  // namespace

void TextEditor::select_word_at(int32_t paragraph, int32_t offset) {
    const std::string text = read_paragraph(paragraph);
    const auto size = static_cast<int32_t>(text.size());
    int32_t left = std::clamp(offset, 0, size), right = left;
    while (left > 0 && word_byte(static_cast<unsigned char>(text[static_cast<size_t>(left) - 1]))) --left;
    while (right < size && word_byte(static_cast<unsigned char>(text[static_cast<size_t>(right)]))) ++right;
    if (left == right && right < size) ++right;  // a click on a non-word character takes that byte
    anchor_para = paragraph;
    anchor_offset = left;
    set_caret(paragraph, right);
}

void TextEditor::on_mouse(int32_t kind, int32_t x, int32_t y, uint32_t key_flags) {
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    int32_t p = 0, o = 0;
    switch (kind) {
    case KSTV_MOUSE_PRESS: {
        if (find_bar_open)
            for (const HitArea& area : find_bar_rects)
                if (fx >= area.left && fx < area.right && fy >= area.top && fy < area.bottom) {
                    find_bar_action(area.id);
                    return;
                }
        if (composer_focused) {
            composer_focused = false;
            repaint();
        }
        if (selected_image >= 0) {
            selected_image = -1;
            repaint();
        }
        if (table_press(fx, fy)) return;
        current_table = -1;
        if (last_double_click_ms != 0 && now_ms() - last_double_click_ms <= double_click_ms()) {
            last_double_click_ms = 0;
            if (hit_test(fx, fy, &p, &o)) {
                anchor_para = p;
                anchor_offset = 0;
                set_caret(p, paragraph_length(p));
            }
            drag_state = 0;
            repaint();
            return;
        }
        if (!hit_test(fx, fy, &p, &o)) return;
        if ((key_flags & 0x4) == 0) {
            anchor_para = p;
            anchor_offset = o;
        } else if (anchor_para == -1) {
            set_anchor();
        }
        set_caret(p, o);
        drag_state = 1;
        repaint();
        return;
    }
    case KSTV_MOUSE_MOVE:
        if (drag_state == 0 || !hit_test(fx, fy, &p, &o)) return;
        set_caret(p, o);
        repaint();
        return;
    case KSTV_MOUSE_RELEASE: {
        const bool dragged = drag_state != 0;
        drag_state = 0;
        if (painter_armed && dragged && has_selection()) apply_painter_to_selection();
        return;
    }
    case KSTV_MOUSE_DOUBLE_CLICK:
        if (!hit_test(fx, fy, &p, &o)) return;
        select_word_at(p, o);
        drag_state = 0;
        last_double_click_ms = now_ms();
        repaint();
        return;
    default: return;
    }
}

void TextEditor::on_scroll(int32_t horizontal, int32_t vertical, int32_t x, int32_t y) {
    if (doc == nullptr || vertical == 0) return;
    const float scale = ui_scale > 0 ? ui_scale : 1;
    // Three lines of the default font per notch.
    scroll_y -= static_cast<float>(vertical) * 3 * (default_font_size * 96 / 72 * 1.05f * 1.4f) * scale;
    scroll_y = std::max(scroll_y, 0.0f);
    if (content_height > 0 && viewport_height > 0) scroll_y = std::min(scroll_y, std::max(content_height - viewport_height, 0.0f));
    repaint();
}

void TextEditor::mouse_callback(kstv_mouse_event kind, int32_t x, int32_t y, uint32_t flags, void* user) {
    static_cast<TextEditor*>(user)->on_mouse(kind, x, y, flags);
}

void TextEditor::scroll_callback(int32_t horizontal, int32_t vertical, int32_t x, int32_t y, void* user) {
    static_cast<TextEditor*>(user)->on_scroll(horizontal, vertical, x, y);
}

}  // namespace kestova::writer
