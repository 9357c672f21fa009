// Keyboard input. Ctrl+Page Up and Ctrl+Page Down move the current slide; typing, the caret and
// the other shortcuts come with text editing.
#include "main_window.hpp"

namespace kestova::slides {

namespace {

constexpr int32_t kVkPageUp = 0x21;
constexpr int32_t kVkPageDown = 0x22;

}  // namespace

void MainWindow::on_key(int32_t vk, bool ctrl, bool) {
    if (show_running) {
        show_key(vk);
        return;
    }
    if (ctrl && vk == 'S') save_document();
    else if (ctrl && vk == kVkPageUp) move_slide(-1);
    else if (ctrl && vk == kVkPageDown) move_slide(+1);
}

}  // namespace kestova::slides
