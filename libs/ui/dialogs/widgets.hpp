// The dialogs' widget kit, drawn on the canvas: label, push button, single- and multi-line edit,
// scroll list. A dialog owns its widgets, lays them out once (client pixels of its content
// area) and routes input to them; the same rectangles serve painting and hit testing.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>
#include <vector>

#include "../canvas.hpp"

namespace kestova::ui::internal {

struct Rect {
    int32_t x = 0, y = 0, w = 0, h = 0;
    bool contains(int32_t px, int32_t py) const { return px >= x && px < x + w && py >= y && py < y + h; }
    int32_t right() const { return x + w; }
    int32_t bottom() const { return y + h; }
};

// Colours (0xAARRGGBB) of one dialog.
struct Palette {
    uint32_t background = 0xFF1E1E20;
    uint32_t edit_background = 0xFF2A2A30;
    uint32_t text = 0xFFF0F0F4;
    uint32_t primary = 0xFF4A6FB0, primary_pressed = 0xFF3C5C96;
    uint32_t secondary = 0xFF3A3A42, secondary_pressed = 0xFF4A4A54;
    uint32_t primary_caption = 0xFFFFFFFF;
    uint32_t border = 0xFF4A4A54;
    uint32_t focus = 0xFF0E76FF;
    uint32_t selection = 0xFF264F78;
    uint32_t selected_text = 0xFFFFFFFF;
    uint32_t title_bar = 0xFF2B2B2E;
    uint32_t close_hover = 0xFFC42B1C;
    uint32_t scroll_track = 0xFF232329, scroll_thumb = 0xFF4A4A54;
    uint32_t placeholder = 0xFFA0A0A0;
};

// The dark palette of the prompts, picker and editor; the editor's light one.
Palette dark_palette();
Palette light_palette();

// Scale and fonts of one dialog, fixed when it opens.
struct Style {
    float scale = 1.0f;
    float font = 12.0f;        // (int)(12 s): labels, buttons, edit boxes
    float large_font = 14.0f;  // (int)(14 s): the form and its drop-down
    Palette palette;
    // A logical length in device pixels, truncated.
    int32_t px(float logical) const { return static_cast<int32_t>(logical * scale); }
};
Style make_style(float scale, const Palette& palette);

// The fixed-pitch family that stands for "Consolas".
inline constexpr const char* kMonoFamily = "DejaVu Sans Mono";

struct KeyInput {
    SDL_Keycode key = 0;
    bool shift = false;
    bool ctrl = false;
};

// What widgets tell their dialog.
class WidgetHost {
public:
    virtual ~WidgetHost() = default;
    virtual const Style& style() const = 0;
    // A button was clicked (or Space pressed on it).
    virtual void command(int32_t id) = 0;
    // A widget's value changed (edit text, list selection).
    virtual void changed(int32_t id) { (void)id; }
    // A list item was double-clicked.
    virtual void activated(int32_t id) { (void)id; }
    // Something needs painting; the caret shows again from now on.
    virtual void invalidate_content(bool caret_reset) = 0;
};

class Widget {
public:
    Widget(WidgetHost& host, int32_t id) : host_(host), id_(id) {}
    virtual ~Widget() = default;
    Widget(const Widget&) = delete;
    Widget& operator=(const Widget&) = delete;

    int32_t id() const { return id_; }
    Rect rect;
    bool tab_stop = false;

    virtual void paint(kstv_canvas* c, bool focused, bool caret_on) = 0;
    // A key for the focused widget; true when it used it.
    virtual bool key(const KeyInput&) { return false; }
    virtual void text(std::u32string_view) {}
    // clicks: 1 a press, 2 the press of a double click.
    virtual void press(int32_t x, int32_t y, bool shift, int32_t clicks) { (void)x, (void)y, (void)shift, (void)clicks; }
    virtual void drag(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void release(int32_t x, int32_t y) { (void)x, (void)y; }
    virtual void wheel(int32_t notches) { (void)notches; }
    virtual bool has_caret() const { return false; }

protected:
    WidgetHost& host_;
    const Style& style() const { return host_.style(); }

private:
    int32_t id_;
};

// Static text. With `wrap` the text breaks at spaces (and inside words longer than a line) and at
// line breaks; with `mnemonics` "&" marks are hidden as a label's are.
class Label final : public Widget {
public:
    Label(WidgetHost& host, int32_t id, std::u32string text, bool wrap, bool mnemonics);
    void set_text(std::u32string text) {
        text_ = std::move(text);
        host_.invalidate_content(false);
    }
    using Widget::text;  // typed text, which a label ignores
    const std::u32string& text() const { return text_; }
    void paint(kstv_canvas* c, bool focused, bool caret_on) override;
    // The wrapped lines of `text` within `width` pixels at `size`.
    static std::vector<std::u32string> wrap_lines(const std::u32string& text, float width, float size);
    // Height of the wrapped text: lines times the line height.
    static int32_t wrapped_height(const std::u32string& text, float width, float size);

private:
    std::u32string text_;
    bool wrap_;
};

// A push button. Primary and secondary buttons take the palette's fills; plain ones the neutral
// look of the list dialog. The command goes out on a release over the button or on Space.
class Button final : public Widget {
public:
    enum class Kind { primary, secondary, plain };
    Button(WidgetHost& host, int32_t id, std::u32string caption, Kind kind);
    void paint(kstv_canvas* c, bool focused, bool caret_on) override;
    bool key(const KeyInput& k) override;
    void press(int32_t x, int32_t y, bool shift, int32_t clicks) override;
    void drag(int32_t x, int32_t y) override;
    void release(int32_t x, int32_t y) override;
    bool pressed() const { return pressed_ && over_; }

private:
    std::u32string caption_;
    Kind kind_;
    bool pressed_ = false;
    bool over_ = false;
};

// Text entry. Single-line edits scroll sideways to keep the caret in view; multi-line edits add
// scroll bars, Up and Down, Page keys and the wheel. Every change keeps one level of undo.
class TextEdit final : public Widget {
public:
    struct Options {
        bool multiline = false;
        bool password = false;     // shows a mask, refuses copy and cut, wipes its buffers
        bool digits_only = false;  // typed and pasted characters other than 0-9 are dropped
        std::size_t max_chars = 0; // 0: no limit; also cuts pastes
        const char* family = nullptr;  // null: the UI typeface
        float font_size = 0;           // 0: the style's font
    };
    TextEdit(WidgetHost& host, int32_t id, Options options);
    ~TextEdit() override;

    void set_text(std::u32string_view text);
    const std::u32string& text() const { return text_; }
    std::size_t caret() const { return caret_; }
    std::size_t anchor() const { return anchor_; }
    void set_selection(std::size_t anchor, std::size_t caret);
    void select_all() { set_selection(0, text_.size()); }
    // Replaces the selection (undoable); the caret lands after the new text.
    void replace_selection(std::u32string_view text);
    void undo();
    int32_t first_line() const { return first_line_; }
    float scroll_x() const { return scroll_x_; }

    void paint(kstv_canvas* c, bool focused, bool caret_on) override;
    bool key(const KeyInput& k) override;
    void text(std::u32string_view typed) override;
    void press(int32_t x, int32_t y, bool shift, int32_t clicks) override;
    void drag(int32_t x, int32_t y) override;
    void release(int32_t x, int32_t y) override;
    void wheel(int32_t notches) override;
    bool has_caret() const override { return true; }

private:
    struct Snapshot {
        std::u32string text;
        std::size_t caret = 0, anchor = 0;
    };
    float font_size() const;
    std::size_t sel_begin() const { return std::min(caret_, anchor_); }
    std::size_t sel_end() const { return std::max(caret_, anchor_); }
    std::u32string filtered(std::u32string_view in) const;
    void edit(std::size_t from, std::size_t to, std::u32string_view with, bool typing);
    void move_to(std::size_t pos, bool extend);
    std::size_t word_left(std::size_t pos) const;
    std::size_t word_right(std::size_t pos) const;
    void copy_selection() const;
    void paste();
    // Layout of the text: line starts, widest line in characters.
    void index_lines() const;
    std::size_t line_of(std::size_t pos) const;
    std::size_t line_end(std::size_t line) const;
    std::size_t line_count() const { index_lines(); return line_starts_.size(); }
    // Width of the characters [from, to) as shown (masked for passwords).
    float width_of(std::size_t from, std::size_t to) const;
    std::size_t pos_in_line(std::size_t line, float x) const;
    std::size_t pos_at(int32_t x, int32_t y) const;
    Rect text_area() const;
    float line_height() const;
    int32_t visible_lines() const;
    bool vbar() const;
    bool hbar() const;
    void keep_caret_visible();
    void changed_content();

    Options opt_;
    std::u32string text_;
    std::size_t caret_ = 0, anchor_ = 0;
    Snapshot undo_;
    bool has_undo_ = false;
    bool typing_run_ = false;  // consecutive typing shares one undo step
    bool dragging_ = false;
    float scroll_x_ = 0;
    int32_t first_line_ = 0;
    mutable std::vector<std::size_t> line_starts_;
    mutable std::size_t widest_line_ = 0;
    mutable bool lines_valid_ = false;
};

// A list of texts in rows, or in a grid of `columns` cells per row, with a selection, a scroll
// position and a thumb. Moving keys follow the list and grid dialog's table.
class ScrollList final : public Widget {
public:
    ScrollList(WidgetHost& host, int32_t id, std::vector<std::string> items, int32_t columns, int32_t cell_width,
               int32_t row_height, int32_t visible_rows);
    void set_items(std::vector<std::string> items);
    const std::vector<std::string>& items() const { return items_; }
    int32_t current() const { return items_.empty() ? -1 : current_; }
    void set_current(int32_t index);
    int32_t first_row() const { return first_row_; }
    int32_t visible_rows() const { return visible_rows_; }
    int32_t rows() const;
    int32_t item_at(int32_t x, int32_t y) const;
    // Colours of the list and grid dialog.
    uint32_t area_color = 0xFF2D2D30, item_color = 0xFFEBEBEB, placeholder_color = 0xFFA0A0A0;
    uint32_t thumb_color = 0xFF6E6E6E, selection_color = 0xFF0E76FF, border_color = 0xFF3F3F46;
    std::string placeholder = "(no items)";

    void paint(kstv_canvas* c, bool focused, bool caret_on) override;
    bool key(const KeyInput& k) override;
    void press(int32_t x, int32_t y, bool shift, int32_t clicks) override;
    void wheel(int32_t notches) override;

private:
    void select_rule();
    void clamp_first_row();

    std::vector<std::string> items_;
    int32_t columns_;
    int32_t cell_width_;
    int32_t row_height_;
    int32_t visible_rows_;
    int32_t current_ = 0;
    int32_t first_row_ = 0;
};

}  // namespace kestova::ui::internal
