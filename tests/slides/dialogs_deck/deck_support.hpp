// What the deck-dialog tests share: the file tests' real main window in a private home, every
// dialog's texts recorded, forms filled row by row, and a saved package read back through the
// OOXML library.
#pragma once

#include <optional>

#include "kstv_fmt_pptx.h"
#include "slides/files/files_support.hpp"
#include "slides/language/dialog_record.hpp"

namespace kestova::slides::test {

// A form's rows in order: a text replaces the row's text, nullopt leaves the row alone.
inline Answer fill_form(std::vector<std::optional<std::string>> rows) {
    return [rows](kstv_ui_window* d) {
        for (size_t i = 0; i < rows.size(); ++i) {
            if (i > 0) press(d, SDLK_TAB);
            if (!rows[i]) continue;
            press(d, SDLK_a, KMOD_LCTRL);
            press(d, SDLK_BACKSPACE);
            type_text(d, *rows[i]);
        }
        press(d, SDLK_RETURN);
    };
}

// A path typed into the file dialog's name field; Escape after it, so a refused name cannot
// leave the dialog open.
inline Answer pick_file(const std::string& path) {
    return [path](kstv_ui_window* d) {
        type_and_enter(path)(d);
        press(d, SDLK_ESCAPE);
    };
}

class DeckDialogs : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        shown_dialogs().clear();
        // One slide without the layout's placeholders, an empty history.
        w.deck.slides[0].boxes.clear();
        w.undo_stack.clear();
        w.dirty = false;
    }

    // Runs the command with the answers given in order; the dialogs it showed.
    std::vector<ShownDialog> run(const std::string& id, std::vector<Answer> answers = {}) {
        shown_dialogs().clear();
        Dialogs d;
        for (Answer& a : answers) d.queue(std::move(a));
        w.on_command(id.c_str());
        return shown_dialogs();
    }

    Slide& slide(size_t i = 0) { return w.deck.slides.at(i); }

    int32_t add_box(const std::string& text, size_t s = 0) {
        slide(s).boxes.push_back(text_box_at(0.1f, 0.1f, 0.6f, 0.1f, text));
        return static_cast<int32_t>(slide(s).boxes.size() - 1);
    }
};

// What kstv_fmt_import_pptx_geom reads back from a saved package.
struct ReadBack {
    std::vector<std::vector<std::string>> boxes;  // texts by slide
    int slides = 0;
    int64_t width = 0, height = 0;
    bool ok = false;
};

inline ReadBack read_back(const std::string& path) {
    ReadBack r;
    kstv_pptx_notes_master_info notes{};
    kstv_error err{};
    const auto on_box = [](const kstv_pptx_box* b, void* user) {
        auto* out = static_cast<ReadBack*>(user);
        if (b == nullptr || b->slide < 0) return;
        if (out->boxes.size() <= static_cast<size_t>(b->slide)) out->boxes.resize(static_cast<size_t>(b->slide) + 1);
        out->boxes[static_cast<size_t>(b->slide)].emplace_back(b->text != nullptr ? b->text : "");
    };
    const auto on_shape = [](const kstv_pptx_shape*, const kstv_pptx_shape_geom*, void*) {};
    const auto on_picture = [](const kstv_pptx_picture*, const kstv_pptx_picture_crop*, void*) {};
    const auto on_slide = [](const kstv_pptx_slide*, void*) {};
    r.ok = kstv_fmt_import_pptx_geom(path.c_str(), on_box, on_shape, on_picture, on_slide, &r, &r.slides, &r.width,
                                     &r.height, &notes, &err) == KSTV_OK;
    return r;
}

}  // namespace kestova::slides::test
