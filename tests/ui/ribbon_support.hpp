// Helpers of the ribbon tests: a stand-in window for the ribbon calls, and painting a Ribbon
// off-screen.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "render_support.hpp"
#include "ribbon/ribbon.hpp"
#include "ribbon/ribbon_window.hpp"
#include "ribbon/samples.hpp"

// Fails a death-test child with a message on stderr; the parent sees the exit code.
#define CHILD_CHECK(cond)                                                           \
    do {                                                                            \
        if (!(cond)) {                                                              \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #cond); \
            std::exit(1);                                                           \
        }                                                                           \
    } while (0)

namespace kstv::test {

namespace ui = kestova::ui::internal;

// A registered window owning a ribbon and counting repaint requests; unregistered on destruction.
class FakeRibbonWindow : public ui::RibbonWindow {
public:
    FakeRibbonWindow() { ui::register_ribbon_window(handle(), this); }
    ~FakeRibbonWindow() override { ui::unregister_ribbon_window(handle()); }
    FakeRibbonWindow(const FakeRibbonWindow&) = delete;
    FakeRibbonWindow& operator=(const FakeRibbonWindow&) = delete;

    ui::Ribbon& ribbon_model() override { return ribbon; }
    void invalidate() override { ++invalidations; }
    kstv_ui_window* handle() { return reinterpret_cast<kstv_ui_window*>(this); }

    ui::Ribbon ribbon;
    int invalidations = 0;
};

// Paints the ribbon over a frame filled with the theme's window background, as a window does.
inline Frame paint_ribbon(ui::Ribbon& ribbon, const ui::Theme& theme, int32_t width, int32_t height,
                          float scale = 1.0f) {
    return render(width, height, [&](kstv_canvas* c) {
        kstv_canvas_fill_rect(c, 0, 0, static_cast<float>(width), static_cast<float>(height), theme.window_background);
        ribbon.paint(c, theme, width, scale);
    });
}

inline ui::Ribbon sample(ui::SampleVariant variant) {
    ui::Ribbon r;
    ui::build_sample_ribbon(r, variant);
    return r;
}

// Item `item` of group `group` on the active tab.
inline const ui::RibbonItem& item_of(const ui::Ribbon& r, int group, int item) {
    return r.tab_groups[static_cast<std::size_t>(r.active_tab)][static_cast<std::size_t>(group)]
        .items[static_cast<std::size_t>(item)];
}

// Builds an item field by field: item(kind).command("a.b").row(1).
struct ItemBuilder {
    ui::RibbonItem it;
    ItemBuilder& command(std::string v) { it.command = std::move(v); return *this; }
    ItemBuilder& icon(uint16_t v) { it.icon = v; return *this; }
    ItemBuilder& icon_name(std::string v) { it.icon_name = std::move(v); return *this; }
    ItemBuilder& label(std::string v) { it.label = std::move(v); return *this; }
    ItemBuilder& text(std::string v) { it.text = std::move(v); return *this; }
    ItemBuilder& row(int32_t v) { it.row = v; return *this; }
    ItemBuilder& width(int32_t v) { it.width = v; return *this; }
    ItemBuilder& dropdown(bool v) { it.dropdown = v ? 1 : 0; return *this; }
    operator ui::RibbonItem() const { return it; }
};
inline ItemBuilder item(ui::RibbonItemKind kind = ui::RibbonItemKind::small_button) {
    ItemBuilder b;
    b.it.kind = kind;
    return b;
}

inline float measure(const std::string& text, float size) {
    return kstv_canvas_measure_text(nullptr, text.c_str(), -1, size);
}

}  // namespace kstv::test
