// What the language and assistant tests share: a real main window in a private home (data,
// temporary and model folders of its own, no cloud key, no model, no daemon unless a test starts
// its stand-in), its dialogs answered in order through the toolkit's test seam, clicks on the
// assistant panel's buttons, and a paint that takes a streamed answer.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "dialog_record.hpp"
#include "kstv_cloud_test.h"
#include "kstv_task.h"
#include "main_window.hpp"
#include "slides/files/files_support.hpp"
#include "support/scoped_env.hpp"

namespace kestova::slides::test {

class LanguageWindow : public ::testing::Test {
protected:
    // The UI language of the window, and what a test sets before it is created.
    virtual std::string lang() const { return "en"; }
    virtual void before_create() {}

    void SetUp() override {
        fs::create_directories(home.path() / "tmp");
        fs::create_directories(home.path() / "data");
        fs::create_directories(home.path() / "models");
        env.set("HOME", home.str())
            .unset("USERPROFILE")
            .unset("LOCALAPPDATA")
            .set("XDG_DATA_HOME", at("data"))
            .set("TMPDIR", at("tmp"))
            .set("KESTOVA_LANG", lang())
            .set("KESTOVA_MODELS_DIR", at("models"))
            .unset("KSTV_LLM_MODEL")
            .unset("KESTOVA_CLOUD_AI_KEY")
            .set("KESTOVA_OLLAMA_PORT", "1")  // no daemon unless a test starts its stand-in
            .unset("KESTOVA_OLLAMA_HOST")
            .unset("KESTOVA_OLLAMA_MODEL")
            .unset("KESTOVA_DISABLE_OLLAMA")
            .unset("KSTV_AI_PANEL")
            .unset("KSTV_AI_ATTACH")
            .unset("KSTV_AI_ASK");
        kstv_init_options options{"slides", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
        kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), KSTV_OK);
        // An earlier test's shutdown leaves a quit message queued per window; take each at once.
        while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
        shown_dialogs().clear();
        before_create();
        ASSERT_TRUE(w.create(lang(), false, source_resources()));
        w.deck.slides[0].boxes.clear();  // a slide without the layout's placeholders
        kstv_ui_test_pump(10);
    }
    void TearDown() override {
        w.cancel_assist(10000);
        kstv_cloud_test_use_loopback(0, nullptr);
        kstv_ui_shutdown();
        kstv_shutdown();
    }

    std::string at(const std::string& name) const { return (home.path() / name).string(); }

    Slide& slide() { return w.deck.slides[w.current_slide]; }
    // A box of the current slide holding `text` (the title box with `title`); its index.
    int32_t add_box(const std::string& text, bool title = false) {
        const float y = 0.1f + 0.1f * static_cast<float>(slide().boxes.size() % 8);
        TextBox box = text_box_at(0.1f, y, 0.6f, 0.08f, text);
        box.is_title = title;
        slide().boxes.push_back(box);
        return static_cast<int32_t>(slide().boxes.size() - 1);
    }
    // Edits box `box` with the caret at `caret`.
    void edit(int32_t box, uint64_t caret, int64_t anchor = -1) {
        w.selected_box = box;
        w.caret = caret;
        w.selection_anchor = anchor;
    }
    // A frame of the window: a streamed answer is taken, the panel's buttons placed.
    void paint() {
        w.request_repaint();
        kstv_ui_test_pump(10);
    }
    // A click at the middle of the panel's button `id` (as the last paint placed it); false when
    // the panel shows no such button.
    bool click_panel(int32_t id) {
        for (const AssistHit& hit : w.assist_hits) {
            if (hit.id != id) continue;
            const auto x = static_cast<int32_t>((hit.left + hit.right) / 2), y = static_cast<int32_t>((hit.top + hit.bottom) / 2);
            kstv_ui_test_mouse_button(w.window, KSTV_TEST_BUTTON_LEFT, 1, x, y, 0, clock_ms += 700);
            kstv_ui_test_mouse_button(w.window, KSTV_TEST_BUTTON_LEFT, 0, x, y, 0, clock_ms += 10);
            kstv_ui_test_pump(10);
            return true;
        }
        return false;
    }
    // Paints until `done` holds (at most `limit`).
    bool paint_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
        return kstv::test::poll_until(
            [&] {
                paint();
                return done();
            },
            limit);
    }

    kstv::test::TempDir home;
    kstv::test::ScopedEnv env;
    Dialogs dialogs;
    uint32_t clock_ms = 10000;
    MainWindow w;
};

class SpanishWindow : public LanguageWindow {
protected:
    std::string lang() const override { return "es"; }
};

}  // namespace kestova::slides::test
