// What the dialog tests of this folder share: the file tests' real main window and answer queue,
// form answers filled row by row, popup menus answered by keys queued before they open, and a
// slide of shapes and boxes to work on.
#pragma once

#include <string>
#include <vector>

#include "slides/files/files_support.hpp"
#include "slides/language/dialog_record.hpp"

namespace kestova::slides::test {

// A 20-byte answer, for the numeric tables.
inline const std::string k20Bytes = "12345678901234567890";

// One row of a form: left as it is, a text typed over the field's text, a check box toggled, or
// a choice picked by its index.
struct Row {
    enum Kind { keep, text, toggle, choice } kind = keep;
    std::string value;
    int index = 0;
};
inline Row keep() { return {}; }
inline Row typed(const std::string& value) { return {Row::text, value, 0}; }
inline Row toggle() { return {Row::toggle, {}, 0}; }
inline Row choice(int index) { return {Row::choice, {}, index}; }

// Fills the form's rows in order (Tab between them) and accepts it.
inline Answer form(std::vector<Row> rows) {
    return [rows](kstv_ui_window*) {
        for (size_t i = 0; i < rows.size(); ++i) {
            const Row& f = rows[i];
            if (i > 0) press(nullptr, SDLK_TAB);
            switch (f.kind) {
            case Row::text:
                press(nullptr, SDLK_a, KMOD_LCTRL);
                press(nullptr, SDLK_BACKSPACE);
                type_text(nullptr, f.value);
                break;
            case Row::toggle: press(nullptr, SDLK_SPACE); break;
            case Row::choice:
                press(nullptr, SDLK_SPACE);
                press(nullptr, SDLK_HOME);
                for (int k = 0; k < f.index; ++k) press(nullptr, SDLK_DOWN);
                press(nullptr, SDLK_RETURN);
                break;
            case Row::keep: break;
            }
        }
        press(nullptr, SDLK_RETURN);
    };
}

// Delete on row `index` of a list dialog.
inline Answer delete_row(int index) {
    return [index](kstv_ui_window* d) {
        for (int i = 0; i < index; ++i) press(d, SDLK_DOWN);
        press(d, SDLK_DELETE);
    };
}

// A popup menu's item `index` (separators not counted by the keys), queued before it opens.
inline void queue_menu_item(int index) {
    for (int i = 0; i <= index; ++i) press(nullptr, SDLK_DOWN);
    press(nullptr, SDLK_RETURN);
}

class DialogWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w.deck.slides[0].boxes.clear();
        w.current_slide = 0;
        shown_dialogs().clear();
    }
    Slide& slide() { return w.deck.slides[w.current_slide]; }
    Shape& shape(size_t i) { return slide().shapes[i]; }
    // A shape of `kind` at the rectangle; its index.
    int32_t add_shape(float x, float y, float wd, float ht, int32_t kind = 0) {
        Shape s;
        s.kind = kind;
        s.x = x, s.y = y, s.w = wd, s.h = ht;
        slide().shapes.push_back(s);
        return static_cast<int32_t>(slide().shapes.size() - 1);
    }
    int32_t add_box(const std::string& text) {
        slide().boxes.push_back(text_box_at(0.1f, 0.1f, 0.5f, 0.1f, text));
        return static_cast<int32_t>(slide().boxes.size() - 1);
    }
    void select_shapes(std::vector<int32_t> indices) {
        w.selected_shapes = indices;
        w.selected_shape = indices.empty() ? -1 : indices.front();
        w.selected_box = -1;
    }
    // Runs the command with the queued answers and pumps the window afterwards.
    void run(const char* id) {
        w.on_command(id);
        kstv_ui_test_pump(5);
    }
    // The dialogs recorded with the wrapped toolkit calls, of `kind`.
    std::vector<ShownDialog> shown(const std::string& kind) const {
        std::vector<ShownDialog> out;
        for (const ShownDialog& d : shown_dialogs())
            if (d.kind == kind) out.push_back(d);
        return out;
    }
    Dialogs dialogs;
};

}  // namespace kestova::slides::test
