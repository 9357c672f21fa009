// The chat's and the model panel's fixtures: a Launcher over a models folder of the test's own,
// the daemon off unless a test starts a stand-in, the runner reset around each test, synthetic
// models from the project's GGUF writer, frames read back, and the default logger's lines kept.
#pragma once

#include <SDL.h>
#include <spdlog/sinks/ostream_sink.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_shell/default_log.hpp"
#include "kstv_local.h"
#include "kstv_models.h"
#include "office_support.hpp"
#include "tiny_model.hpp"

namespace kestova::shell::test {

inline void reset_runner() {
    kstv_local_set_model(nullptr);
    kstv_local_set_ram_budget_mb(0);
    kstv_local_unload();
}

// A synthetic runnable model (or, with another arch, one the engine cannot run) at path.
inline void write_model(const std::string& path, const std::string& arch = "llama", uint64_t padding = 0) {
    fs::create_directories(fs::path(path).parent_path());
    kstv_llm::tooling::TinyModelOptions options;
    options.arch = arch;
    options.padding_bytes = padding;
    std::string error;
    ASSERT_TRUE(kstv_llm::tooling::tiny_model(options).write(path, &error)) << error;
}

// One frame of a window as opaque 0xAARRGGBB values.
struct Frame {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
    uint32_t at(float x, float y) const {
        const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
        if (xi < 0 || yi < 0 || xi >= width || yi >= height) return 0;
        return pixels[static_cast<std::size_t>(yi) * static_cast<std::size_t>(width) + static_cast<std::size_t>(xi)] |
               0xff000000u;
    }
};

inline Frame capture(kstv_ui_window* window) {
    Frame f;
    kstv_ui_test_capture_pixels(window, nullptr, 0, &f.width, &f.height);
    f.pixels.resize(static_cast<std::size_t>(f.width) * static_cast<std::size_t>(f.height));
    kstv_ui_test_capture_pixels(window, f.pixels.data(), f.pixels.size(), nullptr, nullptr);
    return f;
}

// The same text drawn by the toolkit on a plain fill, to compare a region of a frame with.
struct TextProbe {
    std::string text;
    float x, baseline, size;
    uint32_t ink, fill;
};
inline Frame render_probe(const TextProbe& probe, int32_t width, int32_t height) {
    Frame f;
    f.width = width;
    f.height = height;
    f.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    auto draw = [](kstv_canvas* c, int32_t, int32_t, int32_t w, int32_t h, float, void* user) {
        const auto& p = *static_cast<const TextProbe*>(user);
        kstv_canvas_fill_rect(c, 0, 0, static_cast<float>(w), static_cast<float>(h), p.fill);
        kstv_canvas_draw_text(c, p.text.c_str(), -1, p.x, p.baseline, p.size, p.ink);
    };
    kstv_ui_render_to_pixels(draw, width, height, 1.0f, const_cast<TextProbe*>(&probe), f.pixels.data());
    return f;
}

// The largest channel difference between two frames over a region.
inline int region_difference(const Frame& a, const Frame& b, float x0, float y0, float x1, float y1) {
    int worst = 0;
    for (auto y = static_cast<int32_t>(y0); y < static_cast<int32_t>(y1); ++y)
        for (auto x = static_cast<int32_t>(x0); x < static_cast<int32_t>(x1); ++x) {
            const uint32_t p = a.at(static_cast<float>(x), static_cast<float>(y));
            const uint32_t q = b.at(static_cast<float>(x), static_cast<float>(y));
            for (int shift = 0; shift < 24; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((p >> shift) & 0xff) - static_cast<int>((q >> shift) & 0xff)));
        }
    return worst;
}

// Lines the logging library's default logger writes while it lives.
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(out_)) {
        app::default_log().sinks().push_back(sink_);
    }
    ~LogCapture() {
        auto& sinks = app::default_log().sinks();
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    std::string text() const { return out_.str(); }

private:
    std::ostringstream out_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

// A Launcher showing the chat (or the home view), over the test's own models folder.
class ChatTest : public LauncherTest {
protected:
    void prepare() override {
        home->env()
            .set("KESTOVA_MODELS_DIR", models_dir())
            .set("KESTOVA_DISABLE_OLLAMA", "1")
            .unset("KSTV_LLM_MODEL")
            .unset("KESTOVA_OLLAMA_MODEL")
            .set("KSTV_SHELL_VIEW", start_view());
        fs::create_directories(models_dir());
        fixtures();
        reset_runner();
        kstv_models_refresh();
    }
    void TearDown() override {
        LauncherTest::TearDown();
        reset_runner();
    }
    // Files the test wants before the launcher starts.
    virtual void fixtures() {}
    virtual std::string start_view() const { return "chat"; }
    std::string models_dir() const { return home->at("models"); }

    ChatWindow& chat() { return *launcher->chat; }
    // A left click that opens a popup menu, answered by the keys.
    void click_menu(float x, float y, std::initializer_list<int32_t> keys) {
        const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
        kstv_ui_test_mouse_button(launcher->window, KSTV_TEST_BUTTON_LEFT, 1, xi, yi, 0, 0);
        kstv_ui_test_mouse_button(launcher->window, KSTV_TEST_BUTTON_LEFT, 0, xi, yi, 0, 1);
        for (int32_t k : keys) {
            kstv_ui_test_key(nullptr, k, 1, 0, 0);
            kstv_ui_test_key(nullptr, k, 0, 0, 0);
        }
        frame();
    }
    // A paint after the test changed the chat's state directly.
    void redraw() {
        kstv_ui_request_repaint(launcher->window);
        frame();
    }
    void type(const std::string& text) {
        kstv_ui_test_text(launcher->window, text.c_str(), 0);
        frame();
    }
    void key(int32_t keycode, uint16_t modifiers = 0) {
        kstv_ui_test_key(launcher->window, keycode, 1, modifiers, 0);
        kstv_ui_test_key(launcher->window, keycode, 0, modifiers, 0);
        frame();
    }
    // Pumps frames until the reply has ended.
    bool wait_idle(int ms = 20000) {
        return poll_until(
            [&] {
                frame();
                return !chat().busy;
            },
            std::chrono::milliseconds(ms));
    }
    const std::string& reply() { return chat().messages.back().text; }
};

}  // namespace kestova::shell::test
