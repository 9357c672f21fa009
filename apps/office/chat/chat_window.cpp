#include "chat_window.hpp"

namespace kestova::shell {

ChatWindow::ChatWindow(bool spanish) : spanish_(spanish) {}

ChatWindow::~ChatWindow() { cancel_generation(); }

void ChatWindow::on_mouse(int32_t kind, int32_t x, int32_t y) {
    if (kind != 0) return;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    if (home_left <= fx && fx < home_right && home_top <= fy && fy < home_bottom && on_back) on_back(on_back_user);
}

void ChatWindow::on_scroll(int32_t, int32_t, int32_t) {}

bool ChatWindow::on_key(int32_t, int32_t, int32_t) { return false; }

void ChatWindow::on_char(uint32_t) {}

void ChatWindow::on_drop_files(const char* const* paths, int32_t count) {
    for (int32_t i = 0; paths != nullptr && i < count; ++i)
        if (paths[i] != nullptr) attachments.emplace_back(paths[i]);
}

bool ChatWindow::poll_generation() { return false; }

void ChatWindow::paint(kstv_canvas* c, float x, float y, float w, float h, float s) {
    kstv_canvas_fill_rect(c, x, y, w, h, 0xff1e1e20);
    kstv_canvas_fill_rect(c, x, y, 260 * s, h, 0xff252528);
    const float size = 13 * s * 96 / 72;
    home_left = x + 12 * s;
    home_top = y + 12 * s;
    home_right = home_left + 236 * s;
    home_bottom = home_top + 40 * s;
    kstv_canvas_fill_rect(c, home_left, home_top, 236 * s, 40 * s, 0xff3a3a42);
    kstv_canvas_draw_text(c, spanish_ ? "Inicio" : "Home", -1, home_left + 14 * s, home_top + 26 * s, size, 0xffffffff);
    kstv_canvas_draw_text(c, spanish_ ? "Asistente" : "Assistant", -1, x + 290 * s, y + 44 * s, size * 1.4f,
                          0xffffffff);
}

void ChatWindow::cancel_generation() {}

}  // namespace kestova::shell
