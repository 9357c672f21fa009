// The slide master's forms (background, title and body sizes, placeholder rectangles), which are
// re-applied to every slide once confirmed; the master layouts, placeholder inserts, the notes
// master's header and footer, and Reset Slide.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "dialog_fields.hpp"
#include "main_window.hpp"

namespace kestova::slides {

namespace master_form {

// Edits the slide master and the boxes that follow from it. A form is a list of text rows:
// run_master_form adds the rows its Parts ask for, shows them, and after OK reads each one back by
// the index it got when added. Sizes and rectangles are compared with the text first shown, so
// rounding for display does not alter an untouched value. The layout, placeholder and notes
// commands use list and prompt dialogs instead. Changes to the deck come after push_undo, and
// commands that re-lay slides then drop the selection, whose indices may no longer fit.
constexpr size_t kColorCapacity = 8;
constexpr size_t kNumberCapacity = 16;

// One text row of a master form with its own buffer and the text it was filled with.
struct Row {
    // The row owns a copy of its label, so the caller's pointer need not outlive the call to add.
    std::string label;
    std::vector<char> text;
    std::string shown;
};

// Rows are addressed by the index add returns. They are only appended, so an index stays valid for
// the life of the form.
struct Form {
    std::vector<Row> rows;

    size_t add(const char* label, size_t capacity, const std::string& shown) {
        Row r;
        r.label = label;
        r.text.assign(capacity, '\0');
        ::slides::fill_field(r.text.data(), capacity, shown);
        // Taken from the buffer rather than from the argument, so that edited compares with what
        // the user really saw in the field.
        r.shown = r.text.data();
        rows.push_back(std::move(r));
        return rows.size() - 1;
    }
    bool run(kstv_ui_window* window, const char* title) {
        // The fields point into the rows' labels and buffers. They are built here, after the last
        // add, because a growing vector moves its rows and could leave such pointers dangling. The
        // dialog writes the typed text straight into those buffers.
        std::vector<kstv_ui_form_field> fields;
        for (Row& r : rows)
            fields.push_back({0, r.label.c_str(), r.text.data(), static_cast<int32_t>(r.text.size()), 0, nullptr, 0});
        return kstv_ui_form_dialog(window, title, fields.data(), static_cast<int32_t>(fields.size())) == 1;
    }
    const char* text(size_t row) const { return rows[row].text.data(); }
    bool edited(size_t row) const { return ::slides::field_edited(rows[row].text.data(), rows[row].shown); }
};

std::string background_text(uint32_t background) {
    // A zero top byte means no background and is shown as an empty field, which background_of
    // turns back into 0. 0xFF2E74B5 is shown as 2E74B5.
    if (background <= 0x00FFFFFFu) return {};
    char text[16];
    std::snprintf(text, sizeof text, "%06X", background & 0x00FFFFFFu);
    return text;
}

// Six hexadecimal digits give the opaque colour; anything else, the empty text included, none.
uint32_t background_of(const char* text) {
    // The length is checked before strtoul, which would otherwise accept a shorter number, a sign
    // or a 0x prefix. "2E74B5" gives 0xFF2E74B5; "2E7" gives 0.
    if (std::strlen(text) != 6) return 0;
    for (int i = 0; i < 6; ++i)
        if (std::isxdigit(static_cast<unsigned char>(text[i])) == 0) return 0;
    return static_cast<uint32_t>(std::strtoul(text, nullptr, 16)) | 0xFF000000u;
}

// A stored size of 0 or less stands for the automatic one, so the form shows the number in effect.
float shown_size(float size, float automatic) { return size > 0 ? size : automatic; }

std::string size_text(float size) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(size));
    return text;
}

// A size row after OK: untouched it keeps the shown size exactly; typed, 0 or less (or no
// number) falls back to the shown size; then 8..96.
float size_after(const Form& f, size_t row, float stored, float automatic) {
    // With 0 stored and 34 automatic, an untouched row stores 34, so the size is fixed from then
    // on. Typed 200 becomes 96, typed 4 becomes 8, and typed -5 goes back to 34.
    const float shown = shown_size(stored, automatic);
    float value = shown;
    if (f.edited(row)) {
        value = static_cast<float>(::slides::field_number(f.text(row), -1e9, 1e9));
        if (value <= 0) value = shown;
    }
    return std::clamp(value, 8.0f, 96.0f);
}

std::string rect_text(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", static_cast<double>(v));
    return text;
}

// Index of the first of four consecutive rows, in the order x, y, w, h. read_rect relies on that
// order, so add_rect must not put other rows in between.
struct RectRows {
    size_t first = 0;
};

RectRows add_rect(Form& f, const char* const labels[4], const Rect& r) {
    RectRows rows;
    rows.first = f.add(labels[0], kNumberCapacity, rect_text(r.x));
    f.add(labels[1], kNumberCapacity, rect_text(r.y));
    f.add(labels[2], kNumberCapacity, rect_text(r.w));
    f.add(labels[3], kNumberCapacity, rect_text(r.h));
    return rows;
}

// Only a typed value in 0..1 replaces the stored one, so a value shown rounded to three places
// stays exact when it is left alone.
void read_rect(const Form& f, RectRows rows, Rect& r) {
    // Same order as the rows added by add_rect. A stored 0.33333 is shown as 0.333 and keeps its
    // exact value unless edited; a typed 1.2 is out of range and leaves the old value.
    float* parts[4] = {&r.x, &r.y, &r.w, &r.h};
    for (size_t i = 0; i < 4; ++i) {
        if (!f.edited(rows.first + i)) continue;
        const double v = ::slides::field_number(f.text(rows.first + i), -1e9, 1e9);
        if (v >= 0 && v <= 1) *parts[i] = static_cast<float>(v);
    }
}

struct Labels {
    const char* title[4];
    const char* body[4];
    const char* subtitle[4];
};

// The pointers come from the string table in the x, y, w, h order that add_rect expects.
Labels rect_labels(const MainWindow& w) {
    return {{w.tr("title_x"), w.tr("title_y"), w.tr("title_w"), w.tr("title_h")},
            {w.tr("body_x"), w.tr("body_y"), w.tr("body_w"), w.tr("body_h")},
            {w.tr("subtitle_x"), w.tr("subtitle_y"), w.tr("subtitle_w"), w.tr("subtitle_h")}};
}

// Which parts a master form shows.
struct Parts {
    bool background = false, sizes = false, title_body = false, subtitle = false;
};

}  // namespace master_form

namespace {

// The master form of `parts`; after OK one undo entry, the typed values, and every slide
// through its layout again.
void run_master_form(MainWindow& w, const char* title, master_form::Parts parts) {
    using namespace master_form;
    if (w.window == nullptr) return;
    SlideMaster& m = w.deck.master;
    Form f;
    const Labels labels = rect_labels(w);
    // These indices mean something only when the matching flag in parts is set. The blocks after
    // OK test the same flags, so a default 0 is never read as a row.
    size_t bg = 0, title_size = 0, body_size = 0;
    RectRows title_rect, body_rect, subtitle_rect;
    if (parts.background)
        bg = f.add(w.tr("master_background_hex"),
                   kColorCapacity, background_text(m.background));
    if (parts.sizes) {
        title_size = f.add(w.tr("title_size_pt"), kNumberCapacity,
                           size_text(shown_size(m.title_size, 34)));
        body_size = f.add(w.tr("body_size_pt"), kNumberCapacity,
                          size_text(shown_size(m.body_size, 20)));
    }
    if (parts.title_body) {
        title_rect = add_rect(f, labels.title, m.title_rect);
        body_rect = add_rect(f, labels.body, m.body_rect);
    }
    if (parts.subtitle) subtitle_rect = add_rect(f, labels.subtitle, m.subtitle_rect);
    if (!f.run(w.window, title)) return;

    w.push_undo();
    SlideMaster& target = w.deck.master;
    if (parts.background) target.background = background_of(f.text(bg));
    if (parts.sizes) {
        target.title_size = size_after(f, title_size, target.title_size, 34);
        target.body_size = size_after(f, body_size, target.body_size, 20);
    }
    if (parts.title_body) {
        read_rect(f, title_rect, target.title_rect);
        read_rect(f, body_rect, target.body_rect);
    }
    if (parts.subtitle) read_rect(f, subtitle_rect, target.subtitle_rect);
    // Runs after all master values are in place, since each slide is laid out from the master.
    for (Slide& s : w.deck.slides) w.deck.apply_layout(&s);
    w.clear_deck_editing_state();
    w.request_repaint();
}

struct PlaceholderRow {
    const char* key;  // the names and prompts are keys of the string table
    int32_t kind;
    const char* prompt;
};

// The order is that of the list dialog, whose index picks the row. The kind is stored in the box
// as placeholder_kind.
constexpr PlaceholderRow kPlaceholderRows[] = {
    {"title", 0, "master_prompt_title"},
    {"subtitle", 1, "master_prompt_subtitle"},
    {"body", 2, "placeholder.body"},
    {"slide_number_title", 3, "number_prompt"},
};

constexpr size_t kNotesAnswerCapacity = 256;

}  // namespace

// Sets every selection index to -1, meaning nothing selected. Called after layouts, resets and
// macros, when an old index could name another item or lie past the end of its list.
void MainWindow::clear_deck_editing_state() {
    selected_box = -1;
    selected_shape = -1;
    selected_shapes.clear();
    selected_picture = -1;
    text_press_box = -1;
}

// The flags follow the order of Parts: background, sizes, title and body rectangles, subtitle
// rectangle. This form has three rows.
void MainWindow::prompt_master_design() {
    run_master_form(*this, tr("slide_master_design"), {true, true, false, false});
}

void MainWindow::prompt_slide_master() {
    run_master_form(*this, tr("slide_master"), {false, true, false, false});
}

// Eleven rows: one for the background, two sizes, and four each for the title and body rectangles.
void MainWindow::prompt_slide_master_page() {
    run_master_form(*this, tr("slide_master"), {true, true, true, false});
}

// Twelve rows, four for each of the three rectangles.
void MainWindow::prompt_master_geometry() {
    run_master_form(*this, tr("master_placeholder_geometry"), {false, false, true, true});
}

void MainWindow::prompt_master_layouts() {
    if (window == nullptr || deck.slides.empty()) return;
    // The list index is passed to set_layout as the layout number, so the order of these entries
    // matters.
    const char* layouts[] = {tr("title"), tr("title_content"), tr("layout.blank")};
    const int32_t layout = kstv_ui_list_dialog(window, tr("master_layouts"), layouts, 3, 0, nullptr);
    if (layout < 0 || layout > 2) return;
    const char* scopes[] = {tr("apply_to_this_slide"), tr("apply_to_all_slides")};
    const int32_t scope = kstv_ui_list_dialog(window, tr("scope"), scopes, 2, 0, nullptr);
    if (scope < 0 || scope > 1) return;
    push_undo();
    if (scope == 0) {
        deck.set_layout(current_slide, layout);
    } else {
        for (uint64_t i = 0; i < deck.slides.size(); ++i) deck.set_layout(i, layout);
    }
    clear_deck_editing_state();
    request_repaint();
}

void MainWindow::prompt_insert_placeholder() {
    if (window == nullptr || current() == nullptr) return;
    const char* items[4];
    for (size_t i = 0; i < 4; ++i) items[i] = tr(kPlaceholderRows[i].key);
    int32_t choice = kstv_ui_list_dialog(window, tr("insert_placeholder"), items, 4, 0, nullptr);
    if (choice < 0) return;
    if (choice > 3) choice = 2;
    const PlaceholderRow& row = kPlaceholderRows[choice];
    const SlideMaster& m = deck.master;
    // Used for the slide number, the one kind here that takes no rectangle from the master.
    Rect r{0.82f, 0.92f, 0.15f, 0.06f};
    if (row.kind == 0) r = m.title_rect;
    else if (row.kind == 1) r = m.subtitle_rect;
    else if (row.kind == 2) r = m.body_rect;
    TextBox box;
    box.x = r.x;
    box.y = r.y;
    box.w = r.w;
    box.h = r.h;
    box.is_placeholder = true;
    box.placeholder_kind = row.kind;
    box.is_title = row.kind == 0;
    // The prompt is kept apart from the text, which stays empty until the user types; that is why
    // the caret starts at 0.
    box.prompt = tr(row.prompt);
    push_undo();
    Slide* s = current();
    s->boxes.push_back(std::move(box));
    selected_box = static_cast<int32_t>(s->boxes.size() - 1);
    caret = 0;
    selection_anchor = -1;
    // The new box becomes the sole selection, so shape and picture selections are dropped.
    selected_shape = -1;
    selected_shapes.clear();
    selected_picture = -1;
    request_repaint();
}

void MainWindow::prompt_notes_master() {
    if (window == nullptr) return;
    const NotesMaster& nm = deck.master.notes_master;
    const char* title = tr("notes_master");
    char header[kNotesAnswerCapacity] = {};
    char footer[kNotesAnswerCapacity] = {};
    // One buffer supplies the initial text of both prompts and is refilled with the footer before
    // the second.
    std::vector<char> initial(kNotesAnswerCapacity);
    ::slides::fill_field(initial.data(), initial.size(), nm.header);
    if (kstv_ui_prompt_text(window, title, tr("header"), initial.data(), header, sizeof header,
                            nullptr) != KSTV_OK) {
        set_view(3);
        return;
    }
    ::slides::fill_field(initial.data(), initial.size(), nm.footer);
    if (kstv_ui_prompt_text(window, title, tr("footer"), initial.data(), footer, sizeof footer,
                            nullptr) != KSTV_OK)
        footer[0] = '\0';
    const char* items[] = {"Show page number", "Hide page number"};
    const int32_t choice = kstv_ui_list_dialog(window, tr("page_number"), items, 2, 0, nullptr);
    push_undo();
    NotesMaster& target = deck.master.notes_master;
    target.header = header;
    target.footer = footer;
    // Any other result of the list leaves the page number setting as it was, while the header and
    // footer are still stored.
    if (choice == 0) target.show_page_number = true;
    else if (choice == 1) target.show_page_number = false;
    set_view(3);
    request_repaint();
}

void MainWindow::reset_slide() {
    if (window == nullptr || current() == nullptr) return;
    push_undo();
    deck.reset_slide(current_slide);
    clear_deck_editing_state();
    request_repaint();
}

}  // namespace kestova::slides
