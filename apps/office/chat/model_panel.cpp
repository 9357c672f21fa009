#include "model_panel.hpp"

namespace kestova::shell {

ModelPanel::ModelPanel(bool spanish) : spanish_(spanish) {}

ModelPanel::~ModelPanel() { cancel_jobs(); }

void ModelPanel::start_refresh() {}

bool ModelPanel::poll_jobs() { return false; }

void ModelPanel::paint(kstv_canvas* c, float x, float y, float w, float h, float s) {
    kstv_canvas_fill_rect(c, x, y, w, h, 0xff26262b);
    kstv_canvas_draw_text(c, spanish_ ? "Modelos de IA" : "AI Models", -1, x + 24 * s, y + 32 * s, 16 * s * 96 / 72,
                          0xffffffff);
}

bool ModelPanel::on_mouse(int32_t, int32_t, int32_t) { return false; }

void ModelPanel::on_scroll(int32_t, int32_t, int32_t) {}

void ModelPanel::cancel_jobs() {}

}  // namespace kestova::shell
