// Fixtures of the shell's tests: private home, data and temporary folders, the runtime and the
// toolkit (offscreen), editor windows made by the window manager, and scripted answers to the
// dialogs a command opens.
#pragma once

#include <SDL.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <functional>
#include <string>
#include <vector>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "output_system.hpp"
#include "support/build_paths.hpp"
#include "support/poll.hpp"
#include "support/runtime_env.hpp"
#include "support/temp_dir.hpp"
#include "window_manager.hpp"

namespace kestova::writer::test {

using kstv::test::source_resources;

inline void press(kstv_ui_window* window, int32_t key, uint16_t mods = 0) {
    kstv_ui_test_key(window, key, 1, mods, 0);
    kstv_ui_test_key(window, key, 0, mods, 0);
}

// Answers the dialogs opened from now on, one step per dialog in order; dialogs beyond the steps
// are cancelled with Escape. Every dialog's "class|title" is kept.
class DialogScript {
public:
    using Step = std::function<void(kstv_ui_window* dialog)>;
    explicit DialogScript(std::vector<Step> steps) : steps_(std::move(steps)) { kstv_ui_test_on_next_dialog(&seen_cb, this); }
    // Afterwards every dialog is cancelled, so a dialog no test expected cannot wait forever.
    ~DialogScript() { cancel_every_dialog(); }
    static void cancel_every_dialog() { kstv_ui_test_on_next_dialog(&cancel_cb, nullptr); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    const std::vector<std::string>& seen() const { return seen_; }

    // Row `row` of a list dialog (the first is selected when it opens).
    static Step choose_row(int row) {
        return [row](kstv_ui_window* d) {
            for (int i = 0; i < row; ++i) press(d, SDLK_DOWN);
            press(d, SDLK_RETURN);
        };
    }
    // Typed into a prompt over its initial text, then Return.
    static Step type_and_accept(const std::string& text) {
        return [text](kstv_ui_window* d) {
            press(d, SDLK_a, KMOD_LCTRL);
            kstv_ui_test_text(d, text.c_str(), 0);
            press(d, SDLK_RETURN);
        };
    }
    static Step accept() {
        return [](kstv_ui_window* d) { press(d, SDLK_RETURN); };
    }
    static Step cancel() {
        return [](kstv_ui_window* d) { press(d, SDLK_ESCAPE); };
    }

private:
    static void cancel_cb(kstv_ui_window* dialog, const char*, const char*, void*) {
        kstv_ui_test_on_next_dialog(&cancel_cb, nullptr);
        press(dialog, SDLK_ESCAPE);
    }
    static void seen_cb(kstv_ui_window* dialog, const char* class_name, const char* title, void* user) {
        auto* self = static_cast<DialogScript*>(user);
        self->seen_.push_back(std::string(class_name) + "|" + (title != nullptr ? title : ""));
        kstv_ui_test_on_next_dialog(&seen_cb, self);  // nested and later dialogs too
        if (self->next_ < self->steps_.size()) self->steps_[self->next_++](dialog);
        else press(dialog, SDLK_ESCAPE);
    }
    std::vector<Step> steps_;
    size_t next_ = 0;
    std::vector<std::string> seen_;
};

// Private folders, the runtime and the toolkit for one test; every window closed afterwards.
class ShellTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", home.str().c_str(), 1);
        setenv("USERPROFILE", home.str().c_str(), 1);
        setenv("TMPDIR", temp.str().c_str(), 1);
        setenv("KESTOVA_LANG", "en", 1);
        kstv_init_options options{"writer", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
        kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), KSTV_OK);
        drain();
        DialogScript::cancel_every_dialog();
        // No test reaches a real printer or the desktop's opener unless it stands its own in.
        saved_output_ = output_system();
        output_system().print_file = [](const std::string&, const std::string&, std::string*) { return 0; };
        output_system().open = [](const std::string&) { return true; };
    }
    void TearDown() override {
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
        WindowManager::instance().close_all();
        output_system() = saved_output_;
        kstv_ui_shutdown();
        kstv_shutdown();
        kstv::test::restore_temp_env();
        unsetenv("KESTOVA_LANG");
    }
    // A destroyed window leaves a quit message queued, which would stop every later pump.
    static void drain() {
        while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
    }
    MainWindow* open_window(const std::string& lang = "en", const std::string& resources = source_resources()) {
        MainWindow* w = WindowManager::instance().new_window(lang, resources);
        EXPECT_NE(w, nullptr);
        kstv_ui_test_pump(10);
        return w;
    }
    std::vector<std::string> paragraphs(const MainWindow& w) const {
        std::vector<std::string> out;
        for (int32_t p = 0; p < w.editor->paragraph_count(); ++p) out.push_back(w.editor->read_paragraph(p));
        return out;
    }

    kstv::test::LogRoot logs;
    kstv::test::TempDir home, temp;
    OutputSystem saved_output_;
};

}  // namespace kestova::writer::test
