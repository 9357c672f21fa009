// Fixtures of the insert commands' tests: the program's editor window with scripted answers for
// its prompts, lists, grids, forms and file dialogs, the default logger's lines, and pixel hashes.
#pragma once

#include <spdlog/sinks/ostream_sink.h>

#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app_shell/default_log.hpp"
#include "shell_support.hpp"
#include "support/log_capture.hpp"

namespace kestova::writer::test {

// FNV-1a over the pixel values, lowest byte first.
inline uint64_t pixel_hash(const uint32_t* pixels, size_t count) {
    uint64_t h = 0xCBF29CE484222325ull;
    for (size_t i = 0; i < count; ++i)
        for (int b = 0; b < 4; ++b) {
            h ^= (pixels[i] >> (8 * b)) & 0xFFu;
            h *= 0x100000001B3ull;
        }
    return h;
}

using LogCapture = kstv::test::ProgramLogCapture;

using Step = DialogScript::Step;

// Typed in place of a prompt's initial text (in pieces a text event carries), then Return.
inline Step type(const std::string& text) {
    return [text](kstv_ui_window* d) {
        press(d, SDLK_a, KMOD_LCTRL);
        press(d, SDLK_BACKSPACE);
        for (size_t i = 0; i < text.size();) {
            size_t n = std::min<size_t>(24, text.size() - i);
            while (n > 0 && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) --n;
            kstv_ui_test_text(d, text.substr(i, n).c_str(), 0);
            i += n;
        }
        press(d, SDLK_RETURN);
    };
}

// A path typed into a file dialog; Escape closes it should it stay open.
inline Step pick_file(const std::string& path) {
    return [path](kstv_ui_window* d) {
        type(path)(d);
        press(d, SDLK_ESCAPE);
    };
}

// Cell `cell` of a two-column grid.
inline Step grid_cell(int cell) {
    return [cell](kstv_ui_window* d) {
        for (int i = 0; i < cell / 2; ++i) press(d, SDLK_DOWN);
        if (cell % 2 == 1) press(d, SDLK_RIGHT);
        press(d, SDLK_RETURN);
    };
}

// One row of a form: a text typed over the field's text, a check box toggled, a choice picked
// by its index, or the row left as it is.
struct Field {
    enum Kind { keep, text, toggle, choice } kind = keep;
    std::string value;
    int index = 0;
};
inline Field keep() { return {}; }
inline Field typed(const std::string& value) { return {Field::text, value, 0}; }
inline Field toggle() { return {Field::toggle, {}, 0}; }
inline Field choice(int index) { return {Field::choice, {}, index}; }

// Fills the form's rows in order (Tab between them) and accepts it.
inline Step form(std::vector<Field> fields) {
    return [fields](kstv_ui_window*) {
        for (size_t i = 0; i < fields.size(); ++i) {
            const Field& f = fields[i];
            if (i > 0) press(nullptr, SDLK_TAB);
            switch (f.kind) {
            case Field::text:
                press(nullptr, SDLK_a, KMOD_LCTRL);
                press(nullptr, SDLK_BACKSPACE);
                for (size_t at = 0; at < f.value.size(); at += 24)
                    kstv_ui_test_text(nullptr, f.value.substr(at, 24).c_str(), 0);
                break;
            case Field::toggle: press(nullptr, SDLK_SPACE); break;
            case Field::choice:
                press(nullptr, SDLK_SPACE);
                for (int k = 0; k < f.index; ++k) press(nullptr, SDLK_DOWN);
                press(nullptr, SDLK_RETURN);
                break;
            case Field::keep: break;
            }
        }
        press(nullptr, SDLK_RETURN);
    };
}

// The program's editor window in English on private folders, its menus answered by id.
class InsertWindowTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        w = open_window("en");
        ASSERT_NE(w, nullptr);
        e = w->editor.get();
        e->show_context_menu = &answer_menu;
        menu_answers().clear();
        menus().clear();
    }
    void TearDown() override {
        menu_answers().clear();
        ShellTest::TearDown();
    }
    // The document replaced by these paragraphs, caret at the end of the last.
    void text(const std::vector<std::string>& paras) {
        e->new_document();
        std::string joined;
        for (size_t i = 0; i < paras.size(); ++i) joined += (i ? "\n" : "") + paras[i];
        e->insert_text(joined);
        e->sync_para_fmts();
    }
    void styles(const std::vector<int32_t>& values) {
        e->sync_para_fmts();
        for (size_t i = 0; i < values.size(); ++i) e->para_fmts[i].style = values[i];
    }
    void caret_at(int32_t p, int32_t o) {
        e->clear_selection();
        e->set_caret(p, o);
    }
    void select(int32_t ap, int32_t ao, int32_t cp, int32_t co) {
        e->anchor_para = ap;
        e->anchor_offset = ao;
        e->set_caret(cp, co);
    }
    std::vector<std::string> paras() const { return paragraphs(*w); }
    // Runs the command with the dialogs answered in order; the dialogs' "class|title" seen.
    std::vector<std::string> run(const char* command, std::vector<Step> steps = {}) {
        DialogScript script(std::move(steps));
        w->on_command(command);
        kstv_ui_test_pump(0);
        return script.seen();
    }
    // The menus shown from now on answer these ids in order (0 when they run out).
    static std::vector<int32_t>& menu_answers() {
        static std::vector<int32_t> answers;
        return answers;
    }
    struct Menu {
        int32_t x = 0, y = 0;
        std::vector<std::string> labels;
        std::vector<bool> checked;
    };
    static std::vector<Menu>& menus() {
        static std::vector<Menu> shown;
        return shown;
    }
    static int32_t answer_menu(kstv_ui_window*, const kstv_ui_menu_item* items, int32_t count, int32_t x, int32_t y) {
        Menu m{x, y, {}, {}};
        for (int32_t i = 0; i < count; ++i) {
            m.labels.emplace_back(items[i].label != nullptr ? items[i].label : "");
            m.checked.push_back((items[i].flags & KSTV_MENU_CHECKED) != 0);
        }
        menus().push_back(m);
        if (menu_answers().empty()) return 0;
        const int32_t id = menu_answers().front();
        menu_answers().erase(menu_answers().begin());
        return id;
    }

    MainWindow* w = nullptr;
    TextEditor* e = nullptr;
};

}  // namespace kestova::writer::test
