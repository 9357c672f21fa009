#include "data_messages.hpp"

namespace kestova::calc {

DataMessageWatcher& data_message_watcher() {
    static DataMessageWatcher watcher = nullptr;
    return watcher;
}

void show_data_message(kstv_ui_window* window, const char* title, const char* text) {
    if (window == nullptr) return;
    if (data_message_watcher() != nullptr) data_message_watcher()(title, text);
    kstv_ui_message_box(window, title, text);
}

}  // namespace kestova::calc
