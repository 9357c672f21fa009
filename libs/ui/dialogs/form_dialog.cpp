// The form dialog ("KestovaDialogWindow"): labelled text, check box and choice rows drawn by the
// form itself above OK and Cancel, its focus cycle, and the write-back of an accepted form.
#include <algorithm>
#include <cstring>

#include "../guarded.hpp"
#include "../utf_text.hpp"
#include "../x11_window.hpp"
#include "choice_list.hpp"
#include "dialog_text.hpp"
#include "dialog_window.hpp"
#include "draw_text.hpp"
#include "kstv_ui.h"

namespace kestova::ui::internal {

namespace {

constexpr uint32_t kFormBackground = 0xFF1E1E1E, kFieldFill = 0xFF2D2D30, kFieldBorder = 0xFF3F3F46;
constexpr uint32_t kBoxBorder = 0xFF5A5A5F, kFocus = 0xFF0E76FF, kLight = 0xFF3D8DFF, kCancelHover = 0xFF333337;
constexpr uint32_t kValueText = 0xFFEBEBEB, kLabelText = 0xFFA0A0A0;

// The choices of a ";"-separated list; empty pieces count, only an empty list has none.
std::vector<std::u32string> split_choices(const char* list) {
    std::vector<std::u32string> out;
    const std::u32string all = to_chars(list);
    // Without this return the loop would turn an empty list into one empty choice.
    if (all.empty()) return out;
    std::size_t start = 0;
    // "a;;b" gives three choices and "a;" gives two. Keeping the empty pieces keeps each index in
    // step with the caller's selected number.
    for (;;) {
        const std::size_t end = all.find(U';', start);
        out.push_back(all.substr(start, end == std::u32string::npos ? std::u32string::npos : end - start));
        if (end == std::u32string::npos) break;
        start = end + 1;
    }
    return out;
}

Palette form_palette() {
    Palette p;
    p.background = kFormBackground;
    p.edit_background = kFieldFill;
    p.border = kFieldBorder;
    p.focus = kFocus;
    p.text = kValueText;
    p.title_bar = 0xFF2B2B2E;
    return p;
}

// One form row, where kind is 0 for text, 1 for a check box and 2 for a choice. Only text rows own
// an edit, so kind has to be tested before edit is dereferenced. The source pointer is borrowed
// from the caller's array, which must stay in place until write_back has run.
struct Row {
    int32_t kind = 0;
    std::u32string label;
    std::unique_ptr<TextEdit> edit;  // text rows
    bool checked = false;
    std::vector<std::u32string> choices;
    int32_t choice = 0;
    kstv_ui_form_field* source = nullptr;
};

// The four strips lie inside the rectangle, so a thicker border grows inwards and never covers a
// neighbour.
void frame_rect(kstv_canvas* c, const Rect& r, float t, uint32_t color) {
    const float x = static_cast<float>(r.x), y = static_cast<float>(r.y);
    const float w = static_cast<float>(r.w), h = static_cast<float>(r.h);
    kstv_canvas_fill_rect(c, x, y, w, t, color);
    kstv_canvas_fill_rect(c, x, y + h - t, w, t, color);
    kstv_canvas_fill_rect(c, x, y, t, h, color);
    kstv_canvas_fill_rect(c, x + w - t, y, t, h, color);
}

// Single-line text cut with an ellipsis to `width`.
std::u32string ellipsized(const std::u32string& text, float width, float size) {
    if (measure_chars(text, size) <= width) return text;
    std::u32string cut = text;
    // Characters are dropped from the end one at a time, measuring with the ellipsis included. The
    // last pass tries the ellipsis alone, and if even that is too wide the result is empty.
    while (!cut.empty()) {
        cut.pop_back();
        if (measure_chars(cut + U"\u2026", size) <= width) return cut + U"\u2026";
    }
    return U"";
}

// The constructor copies the caller's records into rows_ and computes the whole layout. Input then
// changes only those copies, and write_back is the one place that stores into the records, so a
// cancelled form leaves them as they were. Keyboard focus is held in stop_, kind_ and focus_row_,
// which move_to_stop keeps in agreement; other code should change focus through it.
class FormDialog final : public DialogWindow {
public:
    FormDialog(std::string title, const Style& s, kstv_ui_form_field* fields, int32_t count)
        : DialogWindow("KestovaDialogWindow", std::move(title), s) {
        const Style& st = style();
        // These sizes must be set before the loop below, because row_rect uses them to place each
        // text editor.
        margin_ = st.px(14);
        row_h_ = st.px(26);
        gap_ = st.px(10);
        label_w_ = st.px(130);
        // Margin, label column and gap add up to the left edge of the controls: 14 + 130 + 10 =
        // 154 in unscaled units.
        control_left_ = st.px(130) + st.px(14) + st.px(10);
        control_w_ = st.px(220);
        width_ = st.px(14) + st.px(14) + st.px(220) + st.px(130) + st.px(10);
        for (int32_t i = 0; i < count; ++i) {
            kstv_ui_form_field& f = fields[i];
            Row r;
            // Any kind other than 1 or 2 becomes a text row, but the initial text is read only
            // when the caller's kind is exactly 0.
            r.kind = f.kind == 1 || f.kind == 2 ? f.kind : 0;
            r.label = to_chars(f.label);
            r.source = &f;
            if (r.kind == 0) {
                TextEdit::Options o;
                o.font_size = st.large_font;
                r.edit = std::make_unique<TextEdit>(*this, 2000 + i, o);
                r.edit->rect = row_rect(i);
                if (f.kind == 0 && f.text != nullptr) r.edit->set_text(to_chars(f.text));
                // An empty selection at the end of the text puts the caret after the last
                // character.
                r.edit->set_selection(r.edit->text().size(), r.edit->text().size());
            } else if (r.kind == 1) {
                r.checked = f.checked != 0;
            } else {
                r.choices = split_choices(f.choices);
                const int32_t n = static_cast<int32_t>(r.choices.size());
                // With three choices, a selected value of 7 becomes 2 and -1 becomes 0. The empty
                // list is handled apart because std::clamp needs an upper bound that is not below
                // the lower one.
                r.choice = n == 0 ? 0 : std::clamp(f.selected, 0, n - 1);
            }
            rows_.push_back(std::move(r));
        }
        const int32_t n = count;
        // Gaps lie only between rows. Three rows in unscaled units give 14 + 3 * 26 + 2 * 10 + 18
        // = 130, and the height below becomes 130 + 28 + 14 = 172.
        buttons_top_ = margin_ + n * row_h_ + (n > 0 ? (n - 1) * gap_ : 0) + st.px(18);
        height_ = buttons_top_ + st.px(28) + st.px(14);
        // The buttons are laid out from the right edge: with a width of 388, Cancel starts at 388
        // - 88 - 14 = 286 and OK at 286 - 8 - 88 = 190.
        cancel_ = {width_ - st.px(88) - st.px(14), buttons_top_, st.px(88), st.px(28)};
        ok_ = {cancel_.x - st.px(8) - st.px(88), buttons_top_, st.px(88), st.px(28)};
        // This has to follow the filling of rows_, since stops are counted from its size. A form
        // without rows starts on OK.
        move_to_stop(0);
    }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

    // The accepted values into the caller's records.
    void write_back() {
        for (Row& r : rows_) {
            kstv_ui_form_field& f = *r.source;
            if (r.kind == 1) {
                f.checked = r.checked ? 1 : 0;
            } else if (r.kind == 2) {
                f.selected = r.choice;
            } else if (f.text != nullptr && f.text_capacity > 0) {
                const std::u32string& value = r.edit->text();
                // The capacity is in bytes and includes the terminator, hence the minus one. The
                // cut is made on whole characters before encoding, so no UTF-8 sequence is split,
                // and the copy below relies on these n characters encoding to no more than that
                // many bytes.
                const std::size_t n = chars_fitting(value, static_cast<std::size_t>(f.text_capacity) - 1);
                const std::string utf8 = to_utf8(std::u32string_view(value).substr(0, n));
                std::memcpy(f.text, utf8.data(), utf8.size());
                f.text[utf8.size()] = '\0';
            }
        }
    }

    // The bounds test matters because focus_row_ holds the largest size_t value until a row gains
    // focus, which never happens in a form without rows.
    bool blinking() const override { return kind_ == 0 && focus_row_ < rows_.size() && rows_[focus_row_].kind == 0; }

protected:
    void key_down(const KeyInput& k) override {
        // The pointer is null while a button has focus, even though focus_row_ still remembers the
        // last row.
        Row* row = kind_ == 0 && focus_row_ < rows_.size() ? &rows_[focus_row_] : nullptr;
        switch (k.key) {
        case SDLK_TAB:
            move_to_stop(stop_ + (k.shift ? -1 : 1));
            invalidate_content(true);
            return;
        // Space returns in every case and never reaches the editor's key handler. On a text row
        // the character itself comes in through text_input.
        case SDLK_SPACE:
            if (kind_ == 1) finish(true);
            else if (kind_ == 2) finish(false);
            else if (row != nullptr && row->kind == 1) toggle(*row);
            else if (row != nullptr && row->kind == 2) open_choices(focus_row_);
            return;
        default: break;
        }
        if (row != nullptr && row->kind == 0) row->edit->key(k);
    }

    void text_input(std::u32string_view text) override {
        // Characters typed while a button, check box or choice has focus are dropped.
        if (kind_ == 0 && focus_row_ < rows_.size() && rows_[focus_row_].kind == 0) rows_[focus_row_].edit->text(text);
    }

    void content_press(int32_t x, int32_t y, int32_t clicks) override {
        if (clicks >= 2) return;  // the second press of a double click does nothing
        if (ok_.contains(x, y)) return finish(true);
        if (cancel_.contains(x, y)) return finish(false);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            Rect hit = row_rect(static_cast<int32_t>(i));
            if (rows_[i].kind == 1) {
                // A check box also reacts to presses in the empty label column on its left. The
                // width must grow before x changes: from x 154 and width 220 the area becomes x 14
                // and width 360, with the right edge still at 374.
                hit.w += hit.x - margin_;
                hit.x = margin_;
            }
            if (!hit.contains(x, y)) continue;
            // Focus moves before the row acts, so an opened choice list is shown with its own row
            // already framed as focused.
            move_to_stop(static_cast<int32_t>(i));
            Row& r = rows_[i];
            if (r.kind == 1) toggle(r);
            else if (r.kind == 2) open_choices(i);
            else r.edit->press(x, y, false, 1);
            invalidate_content(true);
            return;
        }
    }

    void content_move(int32_t x, int32_t y) override {
        const bool ok = ok_.contains(x, y), cancel = cancel_.contains(x, y);
        // A repaint is requested only when the pointer enters or leaves a button, not on every
        // motion event.
        if (ok != hover_ok_ || cancel != hover_cancel_) {
            hover_ok_ = ok;
            hover_cancel_ = cancel;
            invalidate_content(false);
        }
    }

    void paint_content(kstv_canvas* c) override {
        const Style& st = style();
        // The scale is cut to a whole number for line thickness and kept at 1 or more, so 1.5
        // draws lines of 1 and 2 draws lines of 2.
        const float t = std::max(1.0f, static_cast<float>(static_cast<int32_t>(st.scale)));
        const float size = st.large_font;
        kstv_canvas_fill_rect(c, 0, 0, static_cast<float>(width_), static_cast<float>(height_), kFormBackground);
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            const Row& r = rows_[i];
            const bool focused = kind_ == 0 && focus_row_ == i;
            const Rect rr = row_rect(static_cast<int32_t>(i));
            if (r.kind == 1) {
                // The square keeps 3 pixels free above and below, so a row 26 high gets a box of
                // 20.
                const int32_t b = rr.h - 6;
                const Rect box{rr.x, rr.y + 3, b, b};
                kstv_canvas_fill_rect(c, static_cast<float>(box.x), static_cast<float>(box.y), static_cast<float>(b),
                                      static_cast<float>(b), kFieldFill);
                frame_rect(c, box, t, focused ? kFocus : kBoxBorder);
                if (r.checked) {
                    const float l = static_cast<float>(box.x), tp = static_cast<float>(box.y);
                    const float rt = static_cast<float>(box.right()), bt = static_cast<float>(box.bottom());
                    // The tick runs from the left side down to a low point and up to the right.
                    // For a box of 20 the points are (4, 10), (9, 15) and (17, 4) from its top
                    // left corner.
                    const float pts[] = {l + static_cast<float>(b / 5), tp + static_cast<float>(b / 2),
                                         l + static_cast<float>(b / 2 - 1), bt - static_cast<float>(b / 4),
                                         rt - static_cast<float>(b / 6), tp + static_cast<float>(b / 5)};
                    kstv_canvas_draw_polygon(c, pts, 3, 0, 0, kLight,
                                             static_cast<float>(std::max(2, st.px(2))), 1);
                }
                // A check box label goes to the right of the box and is cut to what is left of the
                // control's width.
                const float lx = static_cast<float>(box.right() + 8);
                text_in(c, r.label, lx, rr, static_cast<float>(rr.right()) - lx, kValueText, size);
                continue;
            }
            text_in(c, r.label, static_cast<float>(margin_), rr, static_cast<float>(label_w_), kLabelText, size);
            if (r.kind == 2) {
                kstv_canvas_fill_rect(c, static_cast<float>(rr.x), static_cast<float>(rr.y), static_cast<float>(rr.w),
                                      static_cast<float>(rr.h), kFieldFill);
                frame_rect(c, rr, t, focused ? kFocus : kFieldBorder);
                // With no choices, r.choice is 0 but out of range, so the field is drawn without
                // text.
                if (r.choice >= 0 && r.choice < static_cast<int32_t>(r.choices.size()))
                    text_in(c, r.choices[static_cast<std::size_t>(r.choice)], static_cast<float>(rr.x + 6), rr,
                            static_cast<float>(rr.w - 12 - rr.h), kValueText, size);
                // The arrow is centred in a square as wide as the row is high, at the right end.
                // The text width above leaves out that square: 220 - 12 - 26 = 182.
                const float a = static_cast<float>(std::max(3, st.px(4)));
                const float ax = static_cast<float>(rr.right()) - static_cast<float>(rr.h) / 2;
                const float ay = static_cast<float>(rr.y) + static_cast<float>(rr.h) / 2;
                const float tri[] = {ax - a, ay - a / 2, ax + a, ay - a / 2, ax, ay + a / 2};
                kstv_canvas_draw_polygon(c, tri, 3, 1, kLabelText, kLabelText, 1, 1);
            } else {
                r.edit->paint(c, focused, caret_on());
            }
        }
        const float size_b = size;
        kstv_canvas_fill_rect(c, static_cast<float>(ok_.x), static_cast<float>(ok_.y), static_cast<float>(ok_.w),
                              static_cast<float>(ok_.h), hover_ok_ ? kLight : kFocus);
        // The unfocused frame has the same colour as the fill without hover, so OK shows a visible
        // border only when exactly one of hover and keyboard focus applies.
        frame_rect(c, ok_, t, kind_ == 1 ? kLight : kFocus);
        centred(c, U"OK", ok_, 0xFFFFFFFF, size_b);
        kstv_canvas_fill_rect(c, static_cast<float>(cancel_.x), static_cast<float>(cancel_.y),
                              static_cast<float>(cancel_.w), static_cast<float>(cancel_.h),
                              hover_cancel_ ? kCancelHover : kFieldFill);
        frame_rect(c, cancel_, t, kind_ == 2 ? kLight : kBoxBorder);
        centred(c, U"Cancel", cancel_, kValueText, size_b);
        // The outer frame is drawn last so that no row or button can paint over it.
        frame_rect(c, {0, 0, width_, height_}, t, kBoxBorder);
    }

private:
    // Painting, hit testing, editor placement and the choice list anchor all take their geometry
    // from here, which keeps them aligned. Row 2 starts at 14 + 2 * (26 + 10) = 86 in unscaled
    // units.
    Rect row_rect(int32_t i) const { return {control_left_, margin_ + i * (row_h_ + gap_), control_w_, row_h_}; }

    void text_in(kstv_canvas* c, const std::u32string& text, float x, const Rect& row, float width, uint32_t color,
                 float size) {
        if (text.empty() || width <= 0) return;
        draw_chars(c, ellipsized(text, width, size), x,
                   centred_baseline(static_cast<float>(row.y), static_cast<float>(row.h), size), size, color);
    }

    void centred(kstv_canvas* c, std::u32string_view text, const Rect& r, uint32_t color, float size) {
        const float w = measure_chars(text, size);
        draw_chars(c, text, static_cast<float>(r.x) + (static_cast<float>(r.w) - w) / 2,
                   centred_baseline(static_cast<float>(r.y), static_cast<float>(r.h), size), size, color);
    }

    // Stops: rows 0..n-1, OK n, Cancel n+1, wrapping both ways.
    void move_to_stop(int32_t k) {
        const int32_t n = static_cast<int32_t>(rows_.size());
        const int32_t m = n + 2;
        // The % operator keeps the sign of a negative number, so m is added and the remainder
        // taken again. With three rows m is 5: stepping back from 0 gives -1, which becomes 4
        // (Cancel), and stepping on from 4 gives 5, which becomes 0.
        stop_ = ((k % m) + m) % m;
        if (stop_ == n) kind_ = 1;
        else if (stop_ == n + 1) kind_ = 2;
        else {
            // This must be worked out before kind_ is reset. Coming back from a button counts as
            // gaining focus even for the same row, and then the caret goes to the end; pressing
            // the row that already has focus leaves the selection alone here.
            const bool gained = kind_ != 0 || focus_row_ != static_cast<std::size_t>(stop_);
            kind_ = 0;
            if (gained) {
                focus_row_ = static_cast<std::size_t>(stop_);
                Row& r = rows_[focus_row_];
                if (r.kind == 0) r.edit->set_selection(r.edit->text().size(), r.edit->text().size());
            }
        }
    }

    void toggle(Row& r) {
        r.checked = !r.checked;
        invalidate_content(false);
    }

    void open_choices(std::size_t i) {
        Row& r = rows_[i];
        if (r.choices.empty()) return;
        invalidate_content(false);
        // Painting at once puts the current focus frame on screen before run_choice_list takes
        // over, as it returns only with the result.
        paint();
        const Rect rr = row_rect(static_cast<int32_t>(i));
        int32_t wx = 0, wy = 0;
        client_screen_origin(sdl_window(), wx, wy);
        // Row rectangles are measured from below the title bar, so its height is added along with
        // the window's origin to get screen coordinates.
        const ScreenRect anchor{wx + rr.x, wy + title_height() + rr.y, rr.w, rr.h};
        const int32_t picked = run_choice_list(*this, r.choices, r.choice, anchor);
        // A negative result means nothing was picked, and the earlier choice stays.
        if (picked >= 0) r.choice = picked;
        invalidate_content(true);
    }

    std::vector<Row> rows_;
    int32_t margin_ = 14, row_h_ = 26, gap_ = 10, label_w_ = 130, control_left_ = 154, control_w_ = 220;
    int32_t width_ = 0, height_ = 0, buttons_top_ = 0;
    Rect ok_, cancel_;
    int32_t stop_ = 0;
    int32_t kind_ = 0;  // 0 a row, 1 OK, 2 Cancel
    // No row has this index, so the first move_to_stop onto row 0 counts as gaining focus.
    std::size_t focus_row_ = static_cast<std::size_t>(-1);
    bool hover_ok_ = false, hover_cancel_ = false;
};

}  // namespace

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

// Returns 1 only when the form was accepted and its values were written back. Bad arguments, a
// window that fails to open and a cancelled form all return 0 with the records untouched.
KSTV_API int32_t kstv_ui_form_dialog(kstv_ui_window* window, const char* title, kstv_ui_form_field* fields,
                                     int32_t count) {
    return guarded<int32_t>(0, [&]() -> int32_t {
        // A null fields pointer is allowed when count is 0, which gives a form with just the two
        // buttons.
        if (count < 0 || (count > 0 && fields == nullptr)) return 0;
        const OwnerInfo owner = resolve_owner(window);
        // The style needs the owner's scale and must exist before the dialog, whose constructor
        // derives the window size from it for open.
        const Style style = make_style(dialog_scale(owner), form_palette());
        auto dialog = std::make_shared<FormDialog>(title == nullptr ? std::string("Dialog") : sanitize_utf8(title),
                                                   style, fields, count);
        if (!dialog->open(owner, dialog->width(), dialog->height())) return 0;
        run_modal(dialog, owner);
        if (!dialog->accepted()) return 0;
        // The values are still read from the dialog's rows after the modal loop has ended, so the
        // shared pointer has to live up to this call.
        dialog->write_back();
        return 1;
    });
}
