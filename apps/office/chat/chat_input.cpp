// The chat's mouse, key, character, wheel and drop handlers, and the attachment picker.
#include <algorithm>

#include "chat_window.hpp"
#include "kstv_platform/utf8.hpp"

namespace kestova::shell {

namespace {

bool is_high_surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// Only kind 0 acts; other kinds are reported as handled. The rectangles are the ones the last
// paint stored, and the first that contains the point wins, so the composer's own buttons are
// tested before the composer.
bool ChatWindow::on_mouse(int32_t kind, int32_t xi, int32_t yi) {
    if (kind != 0) return true;
    const float x = static_cast<float>(xi), y = static_cast<float>(yi);
    if (toggle_rect.contains(x, y)) {
        sidebar_expanded = !sidebar_expanded;
        repaint();
    } else if (home_rect.contains(x, y)) {
        if (on_home != nullptr) on_home(home_user, kind, xi, yi);
    } else if (new_chat_rect.contains(x, y)) {
        // While busy the click is still consumed, but the conversation is not replaced.
        if (!busy) new_chat();
        repaint();
    } else if (settings_rect.contains(x, y)) {
        show_model_menu(settings_rect);
    } else if (model_chip_rect.contains(x, y)) {
        show_model_menu(model_chip_rect);
    } else if (send_rect.contains(x, y)) {
        send();
    } else if (attach_doc_rect.contains(x, y)) {
        pick_attachment(0);
    } else if (attach_image_rect.contains(x, y)) {
        pick_attachment(1);
    } else {
        for (std::size_t i = 0; i < chip_close_rects.size(); ++i)
            if (chip_close_rects[i].contains(x, y)) {
                // The close boxes run parallel to the first attachments. The size test covers a
                // list that became shorter since the last paint.
                if (i < attachments.size()) attachments.erase(attachments.begin() + static_cast<std::ptrdiff_t>(i));
                repaint();
                return true;
            }
        if (sidebar_expanded) {
            for (std::size_t i = 0; i < conversations.size(); ++i) {
                const Conversation& conv = conversations[i];
                // paint sets both edges to 0 for rows it does not draw, so those fail the first
                // test. Rows have no horizontal edges of their own and borrow those of the
                // new-chat button.
                if (conv.row_bottom > conv.row_top && new_chat_rect.left <= x && x < new_chat_rect.right &&
                    conv.row_top <= y && y < conv.row_bottom) {
                    if (!busy) open_conversation(i);
                    return true;
                }
            }
        }
        const bool inside = composer_rect.contains(x, y);
        // Reached only when nothing else was hit: a click on Send or a menu button leaves the
        // focus as it was.
        if (inside != focused) {
            focused = inside;
            repaint();
        }
    }
    return true;
}

bool ChatWindow::on_key(int32_t key, int32_t, int32_t shift) {
    if (!focused) return false;
    if (key == 0x0D) {
        if (shift != 0) {
            input += '\n';
            repaint();
        } else {
            send();
        }
    } else if (key == 8) {
        if (input.empty()) return true;
        // Steps back over UTF-8 continuation bytes to remove one whole code point: for "aé" (61 C3
        // A9) end goes from 2 to 1 and "a" remains.
        std::size_t end = input.size() - 1;
        while (end > 0 && (static_cast<unsigned char>(input[end]) & 0xC0) == 0x80) --end;
        input.resize(end);
        repaint();
    } else if (key == 0x1B) {
        focused = false;
        repaint();
    }
    return true;
}

bool ChatWindow::on_char(uint32_t code) {
    if (!focused) return false;
    // Characters arrive as UTF-16 units: a high half waits for the low half that follows; a lone
    // half and codes beyond U+10FFFF are dropped.
    const uint32_t high = pending_high_surrogate;
    // Cleared at once, so a high half counts only for the very next unit.
    pending_high_surrogate = 0;
    if (is_high_surrogate(code)) {
        pending_high_surrogate = code;
        return true;
    }
    if (is_low_surrogate(code)) {
        if (high == 0) return true;
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        code = 0x10000 + ((high - 0xD800) << 10) + (code - 0xDC00);
    }
    if (code > 0x10FFFF) return true;
    // Enter, Backspace and Escape act in on_key, so their control characters must not enter the
    // text as well; a tab is kept.
    if (code < 32 && code != 9) return true;
    kstv::platform::append_utf8(input, code);
    repaint();
    return true;
}

void ChatWindow::on_scroll(int32_t notches, int32_t xi, int32_t yi) {
    if (!list_rect.contains(static_cast<float>(xi), static_cast<float>(yi))) return;
    scroll += static_cast<float>(notches) * 48;
    // Scroll 0 shows the newest messages and larger values go back to older ones. The upper limit
    // uses the heights measured by the last paint.
    scroll = std::clamp(scroll, 0.0f, std::max(content_height - view_height, 0.0f));
    repaint();
}

void ChatWindow::on_drop_files(const char* const* paths, int32_t count) {
    for (int32_t i = 0; paths != nullptr && i < count; ++i)
        if (paths[i] != nullptr) add_attachment(paths[i]);
}

int32_t ChatWindow::pick_attachment(int32_t kind) {
    // Pairs of a label and its patterns, so four strings make the two filters given in
    // filter_count.
    const char* filters[4] = {
        kind == 1 ? text("filter_images") : text("filter_documents"),
        kind == 1 ? "*.png;*.jpg;*.jpeg;*.gif;*.bmp;*.webp" : "*.docx;*.txt;*.md;*.csv;*.json;*.pdf;*.xlsx;*.pptx",
        text("filter_all_files"), "*.*"};
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = kind == 1 ? text("attach_image") : text("attach_document");
    options.filters = filters;
    options.filter_count = 2;
    options.selected_filter = 0;
    char path[2048] = "";
    int32_t length = 0;
    kstv_error error{};
    const kstv_result result = kstv_ui_open_file_dialog(window, &options, path, sizeof path, &length, &error);
    // An empty path with result 0 adds nothing and still returns 0; other results go to the caller
    // unchanged.
    if (result != 0 || length <= 0) return result;
    add_attachment(std::string(path, static_cast<std::size_t>(length)));
    return 0;
}

}  // namespace kestova::shell
