// The model panel of the launcher's AI Models tab, as the launcher sees it. This is the stand-in
// until the panel lands: its background and title, no jobs.
#pragma once

#include <cstdint>

#include "kstv_ui.h"

namespace kestova::shell {

class ModelPanel {
public:
    kstv_ui_window* window = nullptr;

    explicit ModelPanel(bool spanish);
    ~ModelPanel();
    ModelPanel(const ModelPanel&) = delete;
    ModelPanel& operator=(const ModelPanel&) = delete;

    void start_refresh();
    bool poll_jobs();
    void paint(kstv_canvas* c, float x, float y, float w, float h, float s);
    bool on_mouse(int32_t kind, int32_t x, int32_t y);
    void on_scroll(int32_t notches, int32_t x, int32_t y);
    void cancel_jobs();

private:
    bool spanish_;
};

}  // namespace kestova::shell
