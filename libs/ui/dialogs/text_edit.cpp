// TextEdit: caret, selection, editing keys, clipboard, one-level undo, scrolling and painting of
// the single- and multi-line edit boxes.
#include <algorithm>
#include <cmath>

#include "../utf_text.hpp"
#include "dialog_text.hpp"
#include "draw_text.hpp"
#include "widgets.hpp"

namespace kestova::ui::internal {

namespace {

// Implements the edit box on a UTF-32 string in which caret_ is the moving end of the selection
// and anchor_ the fixed one. Typing, pasting and deleting go through edit, which applies the
// length limit, takes the undo snapshot and calls changed_content to drop the line index, scroll
// and notify the host. Caret moves go through move_to instead. The line index is rebuilt when next
// needed, and geometry, hit testing and painting all read it. Password boxes measure and draw
// bullets and refuse to copy.
constexpr char32_t kMask = 0x2022;  // the bullet a password box shows for every character
constexpr int32_t kWheelLines = 3;

// Only blanks and line breaks separate words, so punctuation belongs to the word it touches.
bool word_char(char32_t c) { return c != U' ' && c != U'\t' && c != U'\n'; }

}  // namespace

TextEdit::TextEdit(WidgetHost& host, int32_t id, Options options) : Widget(host, id), opt_(options) {
    tab_stop = true;
    // A password box keeps one allocation for its life, so no copy of the text is left behind in
    // memory that a reallocation freed.
    if (opt_.password) {
        text_.reserve(256);
        undo_.text.reserve(256);
    }
}

TextEdit::~TextEdit() {
    // The characters are overwritten while the strings still own their memory; after this body
    // their destructors release it.
    if (opt_.password) {
        wipe(text_);
        wipe(undo_.text);
    }
}

// A size in the options wins over the dialog's font; zero or less means the dialog's.
float TextEdit::font_size() const { return opt_.font_size > 0 ? opt_.font_size : style().font; }

// Replaces everything and forgets the undo state, so undo cannot bring back the earlier text. The
// input is filtered and cut to max_chars, where 0 means no limit, and the caret goes to the start.
// The host is told of the change as it is for typing.
void TextEdit::set_text(std::u32string_view text) {
    const std::u32string clean = filtered(text);
    // A shorter new text would overwrite just the front of the buffer, so the old one is erased
    // first.
    if (opt_.password) wipe(text_);
    text_.assign(clean, 0, opt_.max_chars > 0 ? std::min(clean.size(), opt_.max_chars) : clean.size());
    caret_ = anchor_ = 0;
    has_undo_ = false;
    typing_run_ = false;
    scroll_x_ = 0;
    first_line_ = 0;
    changed_content();
}

void TextEdit::set_selection(std::size_t anchor, std::size_t caret) {
    // Both ends are limited to the text. They may come in either order, since sel_begin and
    // sel_end sort out which is first.
    anchor_ = std::min(anchor, text_.size());
    caret_ = std::min(caret, text_.size());
    typing_run_ = false;
    keep_caret_visible();
    host_.invalidate_content(true);
}

// Brings outside text into the form the box stores. In a multi-line box CR LF, CR and LF all
// become one line feed. A single-line box stops at the first break and turns tabs into spaces.
// Other control characters are dropped.
std::u32string TextEdit::filtered(std::u32string_view in) const {
    std::u32string out;
    out.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        char32_t c = in[i];
        if (c == U'\r' || c == U'\n') {
            if (!opt_.multiline) break;  // a single line takes the text up to its first line break
            // Skips the line feed of a pair, so "a", CR, LF, "b" is stored with one line break
            // rather than two.
            if (c == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n') ++i;
            c = U'\n';
        } else if (c == U'\t') {
            if (!opt_.multiline) c = U' ';
        } else if (c < 32 || c == 127) {
            continue;
        }
        // Applied last, so a digits box also drops the spaces, tabs and line breaks that passed
        // the checks above.
        if (opt_.digits_only && (c < U'0' || c > U'9')) continue;
        out.push_back(c);
    }
    return out;
}

// Replaces the range from..to, with from not above to, and leaves the caret after the inserted
// text. The typing flag lets consecutive keystrokes share one undo step.
void TextEdit::edit(std::size_t from, std::size_t to, std::u32string_view with, bool typing) {
    std::u32string insert(with);
    if (opt_.max_chars > 0) {
        // The limit applies to the text as it will be after the removal. With max_chars 10 and 9
        // characters, replacing 2 keeps 7 and leaves room for 3; a longer insertion is cut. The
        // comparison keeps the unsigned subtraction from wrapping.
        const std::size_t kept = text_.size() - (to - from);
        const std::size_t room = opt_.max_chars > kept ? opt_.max_chars - kept : 0;
        if (insert.size() > room) insert.resize(room);
    }
    // Skipped so that an edit without effect does not overwrite the undo snapshot. An empty
    // insertion over a range is a deletion and goes on.
    if (from == to && insert.empty()) return;
    // Typing "abc" keeps the snapshot taken before the "a", so one undo removes all three. A caret
    // move, a selection or any edit that is not typing ends the run.
    const bool continues = typing && typing_run_ && from == to && from == caret_;
    if (!continues) {
        if (opt_.password) wipe(undo_.text);
        undo_.text = text_;
        // The caret and anchor are saved before they change, so undo restores the selection along
        // with the text.
        undo_.caret = caret_;
        undo_.anchor = anchor_;
        has_undo_ = true;
    }
    typing_run_ = typing;
    text_.replace(from, to - from, insert);
    caret_ = anchor_ = from + insert.size();
    if (opt_.password) wipe(insert);
    changed_content();
}

void TextEdit::replace_selection(std::u32string_view text) {
    // Text from the program obeys the same filter as typed text, and passing false below makes it
    // an undo step of its own.
    const std::u32string clean = filtered(text);
    edit(sel_begin(), sel_end(), clean, false);
}

void TextEdit::undo() {
    if (!has_undo_) return;
    // Undo of an undo brings the change back, as the native edit box does.
    std::swap(undo_.text, text_);
    std::swap(undo_.caret, caret_);
    std::swap(undo_.anchor, anchor_);
    caret_ = std::min(caret_, text_.size());
    anchor_ = std::min(anchor_, text_.size());
    // The next typed character then takes a new snapshot instead of joining a run from before the
    // undo.
    typing_run_ = false;
    changed_content();
}

// The index must be marked stale first, because keep_caret_visible reads line positions and would
// otherwise use those of the old text.
void TextEdit::changed_content() {
    lines_valid_ = false;
    keep_caret_visible();
    host_.changed(id());
    host_.invalidate_content(true);
}

// Limits the position to the text, so callers may pass one past the end, as the Right key does.
// Without extend the anchor follows and the selection collapses. Any move ends the typing run.
void TextEdit::move_to(std::size_t pos, bool extend) {
    caret_ = std::min(pos, text_.size());
    if (!extend) anchor_ = caret_;
    typing_run_ = false;
    keep_caret_visible();
    host_.invalidate_content(true);
}

// Skips separators to the left, then the word before them. In "ab  cd" position 4 first goes back
// to 2 and then to 0.
std::size_t TextEdit::word_left(std::size_t pos) const {
    while (pos > 0 && !word_char(text_[pos - 1])) --pos;
    while (pos > 0 && word_char(text_[pos - 1])) --pos;
    return pos;
}

// Skips the rest of the word, then the separators after it, so it stops at the start of the next
// word: in "ab  cd" position 0 goes to 4.
std::size_t TextEdit::word_right(std::size_t pos) const {
    while (pos < text_.size() && word_char(text_[pos])) ++pos;
    while (pos < text_.size() && !word_char(text_[pos])) ++pos;
    return pos;
}

void TextEdit::copy_selection() const {
    // The clipboard is left untouched for a password box or an empty selection, so the user keeps
    // what was there.
    if (opt_.password || caret_ == anchor_) return;
    const std::string u = to_utf8(std::u32string_view(text_).substr(sel_begin(), sel_end() - sel_begin()));
    SDL_SetClipboardText(u.c_str());
}

void TextEdit::paste() {
    if (SDL_HasClipboardText() != SDL_TRUE) return;
    char* raw = SDL_GetClipboardText();
    if (raw == nullptr) return;
    const std::u32string chars = to_chars(std::string_view(raw));
    // SDL hands over ownership of the clipboard string, which has to be released with SDL_free.
    // The characters were converted before that.
    SDL_free(raw);
    edit(sel_begin(), sel_end(), filtered(chars), false);
}

// Returns true if the key was used. False leaves it to the dialog, which is how Enter reaches the
// default button from a single-line box.
bool TextEdit::key(const KeyInput& k) {
    const bool sel = caret_ != anchor_;
    // Ctrl with Shift skips this block, so Ctrl+Shift+Left goes on to the movement keys and
    // extends the selection by a word. Ctrl keys not listed here fall through as well.
    if (k.ctrl && !k.shift) {
        switch (k.key) {
        case SDLK_a: select_all(); return true;
        case SDLK_c:
        case SDLK_INSERT: copy_selection(); return true;
        case SDLK_x:
            // In a password box the cut key is consumed but does nothing, since removing text that
            // was not copied would lose it.
            if (!opt_.password && sel) {
                copy_selection();
                edit(sel_begin(), sel_end(), {}, false);
            }
            return true;
        case SDLK_v: paste(); return true;
        case SDLK_z: undo(); return true;
        default: break;
        }
    }
    switch (k.key) {
    case SDLK_LEFT:
        // With a selection, a plain arrow goes to its near edge instead of moving one character on
        // from the caret.
        if (sel && !k.shift) move_to(sel_begin(), false);
        else move_to(k.ctrl ? word_left(caret_) : (caret_ > 0 ? caret_ - 1 : 0), k.shift);
        return true;
    case SDLK_RIGHT:
        if (sel && !k.shift) move_to(sel_end(), false);
        else move_to(k.ctrl ? word_right(caret_) : caret_ + 1, k.shift);
        return true;
    case SDLK_HOME:
        // In a multi-line box Home goes to the start of the caret's line, and with Ctrl to the
        // start of the text. line_of refreshes the line index before the lookup.
        move_to(k.ctrl || !opt_.multiline ? 0 : line_starts_[line_of(caret_)], k.shift);
        return true;
    case SDLK_END:
        move_to(k.ctrl || !opt_.multiline ? text_.size() : line_end(line_of(caret_)), k.shift);
        return true;
    case SDLK_UP:
    case SDLK_DOWN:
    case SDLK_PAGEUP:
    case SDLK_PAGEDOWN: {
        // A single line has nowhere to go up or down, so these keys are left to the dialog.
        if (!opt_.multiline) return false;
        const std::size_t line = line_of(caret_);
        // A page is the number of fully visible lines, at least one.
        const std::size_t step = (k.key == SDLK_UP || k.key == SDLK_DOWN) ? 1 : static_cast<std::size_t>(std::max(1, visible_lines()));
        const bool up = k.key == SDLK_UP || k.key == SDLK_PAGEUP;
        const std::size_t last = line_count() - 1;
        const std::size_t target = up ? (line > step ? line - step : 0) : std::min(last, line + step);
        // The caret's horizontal distance is taken on the old line, and pos_in_line finds the
        // nearest boundary to it on the new one. This keeps the caret in place visually even if
        // characters differ in width.
        const float x = width_of(line_starts_[line], caret_);
        // Scrolls by as many lines as the caret moves, so the caret stays at the same height in
        // the box. keep_caret_visible limits the result afterwards.
        if (!up && k.key == SDLK_PAGEDOWN) first_line_ += static_cast<int32_t>(target - line);
        if (up && k.key == SDLK_PAGEUP) first_line_ -= static_cast<int32_t>(line - target);
        move_to(pos_in_line(target, x), k.shift);
        return true;
    }
    case SDLK_BACKSPACE:
        // A selection is deleted as a whole, whether or not Ctrl is held; without one, Ctrl
        // removes back to the start of the word.
        if (sel) edit(sel_begin(), sel_end(), {}, false);
        else if (caret_ > 0) edit(k.ctrl ? word_left(caret_) : caret_ - 1, caret_, {}, false);
        return true;
    case SDLK_DELETE:
        // Shift+Delete is the older cut key and follows the same password rule as Ctrl+X.
        if (k.shift) {
            if (!opt_.password && sel) {
                copy_selection();
                edit(sel_begin(), sel_end(), {}, false);
            }
        } else if (sel) {
            edit(sel_begin(), sel_end(), {}, false);
        } else if (caret_ < text_.size()) {
            edit(caret_, k.ctrl ? word_right(caret_) : caret_ + 1, {}, false);
        }
        return true;
    case SDLK_INSERT:
        if (k.shift) paste();
        // Insert without Shift is reported as unused.
        return k.shift;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        if (!opt_.multiline) return false;
        // Counted as typing, so a line break joins the surrounding characters in one undo step.
        edit(sel_begin(), sel_end(), U"\n", true);
        return true;
    default: return false;
    }
}

void TextEdit::text(std::u32string_view typed) {
    std::u32string clean = filtered(typed);
    if (!opt_.multiline || typed.find(U'\n') == std::u32string_view::npos) {
        // Passing an empty text on to edit would delete the selection, so a keystroke that was
        // filtered away stops here.
        if (clean.empty()) return;
    }
    edit(sel_begin(), sel_end(), clean, true);
    if (opt_.password) wipe(clean);
}

// ---- Lines and geometry

void TextEdit::index_lines() const {
    // Cheap when nothing changed: the index is rebuilt after changed_content has cleared the flag,
    // however many callers ask for it.
    if (lines_valid_) return;
    line_starts_.clear();
    // There is at least one line, starting at 0, even for empty text. For "ab", a line feed and
    // "cde" the starts are 0 and 3, and the widest line has 3 characters.
    line_starts_.push_back(0);
    widest_line_ = 0;
    std::size_t start = 0;
    if (opt_.multiline) {
        for (std::size_t i = 0; i < text_.size(); ++i) {
            if (text_[i] != U'\n') continue;
            widest_line_ = std::max(widest_line_, i - start);
            start = i + 1;
            line_starts_.push_back(start);
        }
    }
    // The last line has no line feed to close it, so it is counted after the loop. In a
    // single-line box this is the whole text.
    widest_line_ = std::max(widest_line_, text_.size() - start);
    lines_valid_ = true;
}

std::size_t TextEdit::line_of(std::size_t pos) const {
    index_lines();
    const auto it = std::upper_bound(line_starts_.begin(), line_starts_.end(), pos);
    return static_cast<std::size_t>(it - line_starts_.begin()) - 1;
}

std::size_t TextEdit::line_end(std::size_t line) const {
    index_lines();
    return line + 1 < line_starts_.size() ? line_starts_[line + 1] - 1 : text_.size();
}

float TextEdit::width_of(std::size_t from, std::size_t to) const {
    if (to <= from) return 0;
    const float size = font_size();
    // Each hidden character is as wide as one bullet, so the caret, the selection and clicks match
    // the bullets that paint draws.
    if (opt_.password) return measure_chars(std::u32string(1, kMask), size, opt_.family) * static_cast<float>(to - from);
    return measure_chars(std::u32string_view(text_).substr(from, to - from), size, opt_.family);
}

std::size_t TextEdit::pos_in_line(std::size_t line, float x) const {
    index_lines();
    const std::size_t start = line_starts_[line], end = line_end(line);
    if (x <= 0) return start;
    // Advances add up (no kerning), so the characters can be walked one at a time; the caret
    // lands on the nearer character boundary.
    float left = 0;
    for (std::size_t i = start; i < end; ++i) {
        const float w = width_of(i, i + 1);
        // With a character 8 wide that starts at 10, an x of 13 is nearer to its left side and
        // gives i, while 14, the exact middle, gives i + 1.
        if (x < left + w) return x - left < left + w - x ? i : i + 1;
        left += w;
    }
    return end;
}

// The area for text inside the one-pixel frame and padding; a multi-line box also gives up a strip
// for each scroll bar. At scale 1 a box of 200 by 100 at the origin has a text area of 190 by 98
// from (5, 1), or 178 by 84 from (5, 3) if multi-line.
Rect TextEdit::text_area() const {
    const Style& s = style();
    const int32_t pad = std::max(1, s.px(4));
    Rect r{rect.x + 1 + pad, rect.y + 1, rect.w - 2 - 2 * pad, rect.h - 2};
    if (opt_.multiline) {
        const int32_t bar = std::max(8, s.px(12));
        r.y += s.px(2);
        r.w -= bar;
        r.h -= bar + s.px(2);
    }
    // A very small box still has an area of one pixel, so later divisions and clip rectangles get
    // positive sizes.
    r.w = std::max(r.w, 1);
    r.h = std::max(r.h, 1);
    return r;
}

// Rounded up so each line is the same whole number of pixels high and lines do not drift against
// the pixel grid.
float TextEdit::line_height() const { return std::ceil(line_metrics(font_size()).height()); }

int32_t TextEdit::visible_lines() const {
    // Counts complete lines: 84 pixels at a line height of 16 hold 5. The minimum of one keeps
    // paging and scrolling moving in a very low box.
    return std::max(1, static_cast<int32_t>(static_cast<float>(text_area().h) / line_height()));
}

// Both bars are there whether or not the text overflows, so text_area can reserve their space
// without knowing the content.
bool TextEdit::vbar() const { return opt_.multiline; }
bool TextEdit::hbar() const { return opt_.multiline; }

std::size_t TextEdit::pos_at(int32_t x, int32_t y) const {
    const Rect a = text_area();
    std::size_t line = 0;
    if (opt_.multiline) {
        // A point above the area must give -1, since the division would round a small negative
        // offset to 0. Dragging above the box then selects the line before the first visible one
        // and scrolls up to it.
        const int32_t row = y < a.y ? -1 : static_cast<int32_t>(static_cast<float>(y - a.y) / line_height());
        const int64_t l = static_cast<int64_t>(first_line_) + row;
        line = static_cast<std::size_t>(std::clamp<int64_t>(l, 0, static_cast<int64_t>(line_count()) - 1));
    }
    // Adding the scroll offset turns a distance from the left edge of the box into one from the
    // start of the line.
    return pos_in_line(line, static_cast<float>(x - a.x) + scroll_x_);
}

void TextEdit::keep_caret_visible() {
    const Rect a = text_area();
    index_lines();
    const std::size_t line = line_of(caret_);
    const float cx = width_of(line_starts_[line], caret_);
    // Two pixels are held back so that a caret at the right end is still inside the clip
    // rectangle.
    const float room = static_cast<float>(a.w) - 2;
    // Scrolls a third of the width further than needed, so the view does not shift on each
    // character. With a room of 90, a caret at 100 sets the offset to 100 - 90 + 30 = 40 and
    // appears at 60.
    if (cx < scroll_x_) scroll_x_ = std::max(0.0f, cx - room / 3);
    else if (cx > scroll_x_ + room) scroll_x_ = cx - room + room / 3;
    if (!opt_.multiline) {
        const float full = width_of(0, text_.size());
        // After a deletion the offset may be larger than the shorter text needs; this pulls the
        // text back to the right edge. If the text fits, the offset becomes 0.
        scroll_x_ = std::clamp(scroll_x_, 0.0f, std::max(0.0f, full - room));
        return;
    }
    const int32_t vis = visible_lines();
    const int32_t l = static_cast<int32_t>(line);
    if (l < first_line_) first_line_ = l;
    else if (l >= first_line_ + vis) first_line_ = l - vis + 1;
    // Also applies if lines were removed, so the view does not stay below the end of the text.
    first_line_ = std::clamp(first_line_, 0, std::max(0, static_cast<int32_t>(line_count()) - vis));
}

// ---- Mouse

void TextEdit::press(int32_t x, int32_t y, bool shift, int32_t clicks) {
    const Rect a = text_area();
    // The area right of or below the text belongs to the scroll bars, which the text area leaves
    // free.
    if (opt_.multiline && (x >= a.right() || y >= a.bottom() + style().px(2))) {
        // A press on a scroll bar pages in its direction.
        const int32_t vis = visible_lines();
        const int32_t lines = static_cast<int32_t>(line_count());
        if (x >= a.right()) {
            const int32_t thumb_top = a.y + (lines > vis ? a.h * first_line_ / lines : 0);
            first_line_ += y < thumb_top ? -vis : vis;
            first_line_ = std::clamp(first_line_, 0, std::max(0, lines - vis));
        } else {
            // The left half of the bottom bar scrolls left by half a width and the right half
            // scrolls right.
            scroll_x_ = std::max(0.0f, scroll_x_ + static_cast<float>(a.w) * (x < a.x + a.w / 2 ? -0.5f : 0.5f));
        }
        host_.invalidate_content(false);
        // Returns without setting dragging_, so moving the mouse after a press on a bar does not
        // select text.
        return;
    }
    const std::size_t pos = pos_at(x, y);
    // A double click selects a word. In a password box it acts as a single press, so it does not
    // show where the hidden words begin and end.
    if (clicks >= 2 && !opt_.password) {
        // Looks from one past the clicked position, so a click on the first letter finds its own
        // word. In "ab cd" a click at 3 gives word_left(4) = 3, whereas word_left(3) would go back
        // to 0.
        anchor_ = word_left(std::min(pos + 1, text_.size()));
        if (anchor_ > pos) anchor_ = pos;
        std::size_t end = pos;
        while (end < text_.size() && word_char(text_[end])) ++end;
        caret_ = end;
        typing_run_ = false;
        host_.invalidate_content(true);
        return;
    }
    // With Shift the anchor stays, so the press extends the existing selection to the pointer.
    move_to(pos, shift);
    dragging_ = true;
}

void TextEdit::drag(int32_t x, int32_t y) {
    // Extends from the anchor set by the press. Positions outside the box are clamped by pos_at,
    // and move_to scrolls to follow.
    if (dragging_) move_to(pos_at(x, y), true);
}

void TextEdit::release(int32_t, int32_t) { dragging_ = false; }

void TextEdit::wheel(int32_t notches) {
    if (!opt_.multiline) return;
    const int32_t vis = visible_lines();
    // Moves the view without the caret, which may leave the visible lines until the next caret
    // move or edit brings it back.
    first_line_ = std::clamp(first_line_ - notches * kWheelLines, 0,
                             std::max(0, static_cast<int32_t>(line_count()) - vis));
    host_.invalidate_content(false);
}

// ---- Painting

void TextEdit::paint(kstv_canvas* c, bool focused, bool caret_on) {
    const Style& s = style();
    const Palette& p = s.palette;
    const float x = static_cast<float>(rect.x), y = static_cast<float>(rect.y);
    const float w = static_cast<float>(rect.w), h = static_cast<float>(rect.h);
    // The frame is a full fill with a smaller one on top, which leaves one pixel visible on each
    // side; its colour shows the focus.
    kstv_canvas_fill_rect(c, x, y, w, h, focused ? p.focus : p.border);
    kstv_canvas_fill_rect(c, x + 1, y + 1, w - 2, h - 2, p.edit_background);
    const Rect a = text_area();
    const float size = font_size();
    const LineMetrics m = line_metrics(size);
    const float lh = line_height();
    // Needed before line_starts_ is read directly below, since the text may have changed since the
    // last lookup.
    index_lines();

    kstv_canvas_save(c);
    kstv_canvas_clip_rect(c, static_cast<float>(a.x), static_cast<float>(a.y), static_cast<float>(a.w),
                          static_cast<float>(a.h));
    const std::size_t lines = line_starts_.size();
    const std::size_t first = opt_.multiline ? static_cast<std::size_t>(first_line_) : 0;
    // One line more than fits completely, so a line cut by the bottom edge is drawn too and the
    // clip rectangle trims it.
    const std::size_t count = opt_.multiline ? static_cast<std::size_t>(visible_lines()) + 1 : 1;
    const std::size_t sb = sel_begin(), se = sel_end();
    for (std::size_t line = first; line < lines && line < first + count; ++line) {
        const std::size_t start = line_starts_[line], end = line_end(line);
        const float top = opt_.multiline ? static_cast<float>(a.y) + lh * static_cast<float>(line - first)
                                         : std::floor(static_cast<float>(a.y) + (static_cast<float>(a.h) - lh) / 2);
        const float baseline = std::floor(top + m.ascent);
        const float left = static_cast<float>(a.x) - scroll_x_;
        // The selection is hidden while the box lacks the focus. The comparisons include both
        // ends, so an empty line inside the selection is also marked.
        if (focused && sb != se && sb <= end && se >= start) {
            // Cuts the selection to this line. With 1 to 5 selected in "ab", line feed, "cde", the
            // first line is marked from 1 to 2 plus the line break, and the second from 3 to 5.
            const float x0 = left + width_of(start, std::max(sb, start));
            float x1 = left + width_of(start, std::min(se, end));
            if (se > end) x1 += std::max(2.0f, m.height() / 4);  // the line break is selected too
            kstv_canvas_fill_rect(c, x0, top, x1 - x0, lh, p.selection);
        }
        if (end > start) {
            if (opt_.password) {
                // Just the number of characters reaches the canvas; the password itself is not
                // passed to it.
                const std::u32string mask(end - start, kMask);
                draw_chars(c, mask, left, baseline, size, p.text, opt_.family);
            } else {
                draw_chars(c, std::u32string_view(text_).substr(start, end - start), left, baseline, size, p.text,
                           opt_.family);
            }
        }
        // The end position belongs to the line before its line feed and the next line starts one
        // later, so the caret is drawn on one line alone.
        if (focused && caret_on && caret_ >= start && caret_ <= end)
            kstv_canvas_fill_rect(c, std::floor(left + width_of(start, caret_)), top, std::max(1.0f, s.scale),
                                  lh, p.text);
    }
    kstv_canvas_restore(c);

    if (opt_.multiline) {
        // Has to be the same width as in text_area, or the bars would overlap the text or leave a
        // gap.
        const int32_t bar = std::max(8, s.px(12));
        const float vx = static_cast<float>(rect.right() - 1 - bar), vy = y + 1;
        const float vh = h - 2 - static_cast<float>(bar);
        const float hx = x + 1, hy = static_cast<float>(rect.bottom() - 1 - bar);
        const float hw = w - 2 - static_cast<float>(bar);
        kstv_canvas_fill_rect(c, vx, vy, static_cast<float>(bar), vh, p.scroll_track);
        kstv_canvas_fill_rect(c, hx, hy, hw, static_cast<float>(bar), p.scroll_track);
        const int32_t vis = visible_lines();
        // Counts at least the visible lines, so the thumb is no longer than its track if the text
        // is short.
        const float total = static_cast<float>(std::max<std::size_t>(lines, static_cast<std::size_t>(vis)));
        const float th = std::max(static_cast<float>(bar), vh * static_cast<float>(vis) / total);
        // The position is the scrolled share of the possible scroll distance. If all lines fit,
        // that distance is 0 or less, so the thumb stays at the top and no division takes place.
        const float ty = vy + (vh - th) * (lines > static_cast<std::size_t>(vis)
                                               ? static_cast<float>(first_line_) / static_cast<float>(lines - vis)
                                               : 0.0f);
        kstv_canvas_fill_rect(c, vx + 2, ty, static_cast<float>(bar - 4), th, p.scroll_thumb);
        // The content width is an estimate: the character count of the longest line times the
        // width of an M. This avoids measuring each line on every paint.
        const float content = std::max(static_cast<float>(a.w),
                                       static_cast<float>(widest_line_) * measure_chars(U"M", size, opt_.family));
        const float tw = std::max(static_cast<float>(bar), hw * static_cast<float>(a.w) / content);
        const float room = content - static_cast<float>(a.w);
        // The true scroll offset can exceed what the estimate allows, so the share is held to 1
        // and the thumb stays within its track.
        const float tx = hx + (hw - tw) * (room > 0 ? std::min(1.0f, scroll_x_ / room) : 0.0f);
        kstv_canvas_fill_rect(c, tx, hy + 2, tw, static_cast<float>(bar - 4), p.scroll_thumb);
    }
}

}  // namespace kestova::ui::internal
