// What the content dialog tests share: a real main window in a private home, its dialogs answered
// in order through the toolkit's test seam (a form filled row by row, a list row picked, a popup
// menu answered by keys queued before it opens), what each dialog was given (content_record.hpp),
// and boxes, pictures and selections set up on the current slide.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content_record.hpp"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "slides/files/files_support.hpp"
#include "support/scoped_env.hpp"

namespace kestova::slides::test {

// One row of a form: kept, a text typed over the field's text, a check box toggled, or a
// choice picked by its index.
struct Field {
    enum Kind { keep, text, toggle, choice } kind = keep;
    std::string value;
    int index = 0;
};
inline Field keep() { return {}; }
inline Field typed(const std::string& value) { return {Field::text, value, 0}; }
inline Field toggled() { return {Field::toggle, {}, 0}; }
inline Field chosen(int index) { return {Field::choice, {}, index}; }

// Fills the form's rows in order (Tab between them) and accepts it with Return.
inline Answer form(std::vector<Field> fields) {
    return [fields](kstv_ui_window* d) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            if (i > 0) press(d, SDLK_TAB);
            switch (f.kind) {
            case Field::text:
                press(d, SDLK_a, KMOD_LCTRL);
                press(d, SDLK_BACKSPACE);
                type_text(d, f.value);
                break;
            case Field::toggle: press(d, SDLK_SPACE); break;
            case Field::choice:
                press(d, SDLK_SPACE);
                for (int k = 0; k < 4; ++k) press(nullptr, SDLK_UP);
                for (int k = 0; k < f.index; ++k) press(nullptr, SDLK_DOWN);
                press(nullptr, SDLK_RETURN);
                break;
            case Field::keep: break;
            }
        }
        press(d, SDLK_RETURN);
    };
}

// A prompt emptied and accepted.
inline Answer cleared() {
    return [](kstv_ui_window* d) {
        press(d, SDLK_a, KMOD_LCTRL);
        press(d, SDLK_BACKSPACE);
        press(d, SDLK_RETURN);
    };
}

class ContentWindow : public ::testing::Test {
protected:
    virtual std::string lang() const { return "en"; }

    void SetUp() override {
        fs::create_directories(home.path() / "tmp");
        env.set("HOME", home.str())
            .unset("USERPROFILE")
            .set("TMPDIR", (home.path() / "tmp").string())
            .set("KESTOVA_LANG", lang());
        kstv_init_options options{"slides", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
        kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), KSTV_OK);
        // An earlier test's shutdown leaves a quit message queued per window; take each at once.
        while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
        ASSERT_TRUE(w.create(lang(), false, source_resources()));
        w.deck.slides[0].boxes.clear();  // a slide without the layout's placeholders
        kstv_ui_test_pump(10);
        shown().clear();
    }
    void TearDown() override {
        w.finish_saves(true);
        kstv_task_scheduler_shutdown();
        kstv_ui_shutdown();
        kstv_shutdown();
    }

    std::string at(const std::string& name) const { return (home.path() / name).string(); }
    Slide& slide() { return w.deck.slides[w.current_slide]; }

    // A box of the current slide holding `text`; its index.
    int32_t add_box(const std::string& text, bool title = false) {
        const float y = 0.1f + 0.1f * static_cast<float>(slide().boxes.size() % 8);
        TextBox box = text_box_at(0.1f, y, 0.6f, 0.08f, text);
        box.is_title = title;
        slide().boxes.push_back(box);
        return static_cast<int32_t>(slide().boxes.size() - 1);
    }
    // Edits box `box` with the caret at `caret` (and the selection from `anchor`).
    TextBox& edit(int32_t box, uint64_t caret = 0, int64_t anchor = -1) {
        w.selected_box = box;
        w.caret = caret;
        w.selection_anchor = anchor;
        return slide().boxes[static_cast<size_t>(box)];
    }
    TextBox& box(int32_t i = 0) { return slide().boxes[static_cast<size_t>(i)]; }

    // Runs the command with the dialogs answered in order; what they were given.
    const std::vector<Shown>& run(const char* id, std::vector<Answer> answers = {}) {
        dialogs.clear();
        shown().clear();
        for (Answer& a : answers) dialogs.queue(std::move(a));
        w.on_command(id);
        kstv_ui_test_pump(10);
        return shown();
    }
    // The texts of the message boxes shown by the last run.
    static std::vector<std::string> messages() {
        std::vector<std::string> out;
        for (const Shown& s : shown())
            if (s.kind == "message") out.push_back(s.title + ": " + s.text);
        return out;
    }
    // Keys for the popup menu that opens next: Down `steps` times and Return, so item `steps`
    // counted from 1 without separators; -1 the last item (Up from none); 0 Escape.
    static void queue_menu(int steps) {
        if (steps == 0) {
            press(nullptr, SDLK_ESCAPE);
            return;
        }
        if (steps < 0) press(nullptr, SDLK_UP);
        for (int i = 0; i < steps; ++i) press(nullptr, SDLK_DOWN);
        press(nullptr, SDLK_RETURN);
    }

    kstv::test::TempDir home;
    kstv::test::ScopedEnv env;
    Dialogs dialogs;
    MainWindow w;
};

class SpanishContentWindow : public ContentWindow {
protected:
    std::string lang() const override { return "es"; }
};

}  // namespace kestova::slides::test
