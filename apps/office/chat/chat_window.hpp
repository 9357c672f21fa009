// The assistant chat of the launcher, as the launcher sees it: created, fed, painted and destroyed
// on the UI thread. This is the stand-in until the chat lands: an empty view with a Home button
// that leaves the chat; it runs no generation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kestova::shell {

class ChatWindow {
public:
    kstv_ui_window* window = nullptr;
    void (*on_back)(void* user) = nullptr;
    void* on_back_user = nullptr;

    explicit ChatWindow(bool spanish);
    ~ChatWindow();
    ChatWindow(const ChatWindow&) = delete;
    ChatWindow& operator=(const ChatWindow&) = delete;

    void on_mouse(int32_t kind, int32_t x, int32_t y);
    void on_scroll(int32_t notches, int32_t x, int32_t y);
    bool on_key(int32_t key, int32_t ctrl, int32_t shift);
    void on_char(uint32_t unit);
    void on_drop_files(const char* const* paths, int32_t count);
    bool poll_generation();
    void paint(kstv_canvas* c, float x, float y, float w, float h, float s);
    void cancel_generation();

    // What the stand-in holds: the files dropped on it, and where its Home button was painted.
    std::vector<std::string> attachments;
    float home_left = 0, home_top = 0, home_right = 0, home_bottom = 0;

private:
    bool spanish_;
};

}  // namespace kestova::shell
