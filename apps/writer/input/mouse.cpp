// Mouse and wheel: a press goes to whatever the last paint put under the pointer (find-bar
// buttons, assistant-panel zones, comment markers, images, table cells, else the text), with the
// click, Shift+click, drag, double-click (a word) and triple-click (the paragraph) rules and the
// format painter's drop; the wheel scrolls the conversation over the panel, else the document.
#include <algorithm>

#include "text_editor.hpp"

namespace kestova::writer {

namespace {

bool word_byte(unsigned char b) {
    return b == '_' || b >= 0x80 || (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9');
}

bool inside(const TextEditor::HitArea& a, float x, float y) { return x >= a.left && x < a.right && y >= a.top && y < a.bottom; }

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

namespace {

// The assistant panel's zone under a press: what it does (the repaint is the caller's).
// False for the zones that repaint on their own or not at all.
bool run_panel_zone(TextEditor& e, int32_t code) {
    switch (code) {
    case -1:
        e.ai_panel_visible = false;
        e.composer_focused = false;
        return true;
    case -2: {
        const kstv_ui_menu_item items[] = {{"Nube (auto)", 1, 0}, {"Descargar modelo local (proximamente)", 2, KSTV_MENU_DISABLED}};
        if (e.show_context_menu(e.window, items, 2, static_cast<int32_t>(e.ai_menu_anchors[2]),
                                static_cast<int32_t>(e.ai_menu_anchors[3])) == 1)
            e.ai_model_choice = "Nube (auto)";
        return true;
    }
    case -3: {
        const kstv_ui_menu_item items[] = {{"Agente", 1, 0}, {"Preguntar", 2, 0}};
        const int32_t choice = e.show_context_menu(e.window, items, 2, static_cast<int32_t>(e.ai_menu_anchors[0]),
                                                   static_cast<int32_t>(e.ai_menu_anchors[1]));
        if (choice == 1) e.ai_mode = "Agente";
        else if (choice == 2) e.ai_mode = "Preguntar";
        return true;
    }
    case -4: e.ai_messages.push_back({false, "El dictado por voz llega en una fase posterior."}); return true;
    case -5: e.composer_focused = true; return true;
    case -6: {
        const char* const filters[] = {e.tr("documents_images"),
                                       "*.docx;*.txt;*.md;*.csv;*.json;*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.webp",
                                       e.tr("all_files"), "*.*"};
        const std::string chosen =
            assistant::choose_attachment_path(e.window, e.tr("attach_file"), filters);
        if (!chosen.empty()) e.ai_attach_file(chosen);
        return false;
    }
    case -7:
        if (!e.ai_messages.empty() && !e.ai_messages.back().from_user) e.insert_text(e.ai_messages.back().text);
        return false;
    default:
        if (code <= -100) {
            const int64_t k = -100 - static_cast<int64_t>(code);
            if (k < static_cast<int64_t>(e.attachments.size())) e.attachments.erase(e.attachments.begin() + k);
            return true;
        }
        if (code >= 0) {
            if (e.services.run_text_op)
                e.services.run_text_op(code);
            else
                e.run_text_op(code);
        }
        return false;
    }
}

}  // namespace

void TextEditor::on_mouse(int32_t kind, int32_t x, int32_t y, uint32_t key_flags) {
    const auto fx = static_cast<float>(x), fy = static_cast<float>(y);
    int32_t p = 0, o = 0;
    switch (kind) {
    case KSTV_MOUSE_PRESS: {
        // 1. Find bar; 2. assistant panel.
        if (find_bar_open)
            for (const HitArea& area : find_bar_rects)
                if (inside(area, fx, fy)) {
                    find_bar_action(area.id);
                    return;
                }
        for (const HitArea& area : ai_hit_areas)
            if (inside(area, fx, fy)) {
                if (run_panel_zone(*this, area.id)) repaint();
                return;
            }
        // 3. A press elsewhere takes the focus from the composer.
        if (composer_focused) {
            composer_focused = false;
            repaint();
        }
        // 4. Comment markers.
        for (const ObjectRect& r : comment_rects)
            if (r.contains(fx, fy) && r.index >= 0 && r.index < static_cast<int32_t>(comments.size())) {
                current_comment = r.index;
                anchor_para = -1;
                drag_state = 0;
                set_caret(comments[static_cast<size_t>(r.index)].anchor_para, 0);
                repaint();
                return;
            }
        // 5. Images.
        for (const ObjectRect& r : image_rects)
            if (r.contains(fx, fy) && r.index >= 0 && r.index < static_cast<int32_t>(images.size())) {
                anchor_para = -1;
                drag_state = 0;
                current_table = -1;
                selected_image = r.index;
                repaint();
                return;
            }
        // 6. A press elsewhere deselects the image.
        if (selected_image >= 0) {
            selected_image = -1;
            repaint();
        }
        // 7. Table cells.
        if (table_press(fx, fy)) return;
        current_table = -1;
        // 8. Triple click: soon after a double click, the whole paragraph.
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
        // 9. The text: a click, or a Shift+click that extends the selection.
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
    (void)horizontal, (void)y;
    if (doc == nullptr || vertical == 0) return;
    const float scale = ui_scale > 0 ? ui_scale : 1;
    if (ai_panel_visible && static_cast<float>(x) >= ai_panel_left) {
        ai_scroll = std::clamp(ai_scroll - 48 * static_cast<float>(vertical) * scale, 0.0f, std::max(ai_scroll_max, 0.0f));
        ai_follow = ai_scroll >= ai_scroll_max - 0.5f;
        repaint();
        return;
    }
    // Three lines of the default font per notch.
    scroll_y -= static_cast<float>(vertical) * 3 * (default_font_size * 96 / 72 * 1.05f * 1.4f) * scale;
    scroll_y = std::max(scroll_y, 0.0f);
    if (content_height > 0 && viewport_height > 0)
        scroll_y = std::min(scroll_y, std::max(content_height - viewport_height, 0.0f));
    repaint();
}

void TextEditor::mouse_callback(kstv_mouse_event kind, int32_t x, int32_t y, uint32_t flags, void* user) {
    static_cast<TextEditor*>(user)->on_mouse(kind, x, y, flags);
}

void TextEditor::scroll_callback(int32_t horizontal, int32_t vertical, int32_t x, int32_t y, void* user) {
    static_cast<TextEditor*>(user)->on_scroll(horizontal, vertical, x, y);
}

}  // namespace kestova::writer
