// Typed characters: into the edited box at the caret (joining the run that ends there) or onto the
// end of the speaker notes, with the autocorrect pass after a word's delimiter. A character
// outside the basic plane arrives as two UTF-16 units: a high surrogate waits for the low one
// that follows it, and a surrogate without its partner is dropped, so only valid UTF-8 is stored.
#include <cstring>

#include "kstv_platform/utf8.hpp"
#include "main_window.hpp"
#include "text_offsets.hpp"

namespace kestova::slides {

namespace {

struct Typo {
    const char* typed;
    const char* correction;
};

// The left-hand entries must be in small letters, since they are compared with the lowered word.
constexpr Typo kTypos[] = {
    {"teh", "the"},         {"adn", "and"},         {"recieve", "receive"},       {"seperate", "separate"},
    {"occured", "occurred"}, {"definately", "definitely"}, {"wich", "which"},    {"thier", "their"},
    {"alot", "a lot"},      {"becuase", "because"}, {"acheive", "achieve"},       {"goverment", "government"},
    {"wierd", "weird"},     {"untill", "until"},
};

bool ascii_upper(unsigned char b) { return b >= 'A' && b <= 'Z'; }
bool ascii_lower(unsigned char b) { return b >= 'a' && b <= 'z'; }

// Digits count, so "3rd" is one word, and so does every byte of a multi-byte character, which
// keeps accented words whole.
bool word_byte(unsigned char b) {
    return (b >= '0' && b <= '9') || ascii_upper(b) || ascii_lower(b) || b >= 0x80;
}

std::string lower_ascii(std::string s) {
    for (char& c : s)
        if (ascii_upper(static_cast<unsigned char>(c))) c = static_cast<char>(c + 0x20);
    return s;
}

}  // namespace

void MainWindow::on_char(uint32_t unit) {
    // Joining UTF-16 halves: a high surrogate is held; a low one completes it or is dropped.
    uint32_t cp = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // A second high half simply replaces the one being held.
        pending_high_surrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        if (pending_high_surrogate == 0) return;
        // Each half carries ten bits: D83D then DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp = 0x10000 + ((pending_high_surrogate - 0xD800) << 10) + (unit - 0xDC00);
    }
    // Cleared for ordinary characters too, so a held half cannot join a low one that arrives
    // later.
    pending_high_surrogate = 0;
    // Control characters end here, line feed and tab among them, so they never enter the text by
    // this path.
    if (cp < 32 || cp == 127) return;
    std::string bytes;
    kstv::platform::append_utf8(bytes, cp);

    if (notes_editing) {
        if (current() == nullptr) return;
        push_pending_undo();
        current()->notes += bytes;
        request_repaint();
        return;
    }
    TextBox* box = active_text_box();
    if (box == nullptr) return;
    push_pending_undo();
    // Fetched again after the history step rather than relying on the earlier pointer.
    box = active_text_box();
    // Has to come before the caret is used: it moves the caret to where the removed text began,
    // and the new character goes there.
    delete_selection();
    caret = clamp_to_char_start(box->text, caret);
    caret = box->insert_text(caret, bytes);
    selection_anchor = -1;
    // A one-byte string is ASCII, and NUL was turned away above, so strchr cannot match its own
    // terminator. The delimiter is already in the text, just before the caret, as
    // apply_autocorrect expects.
    if (bytes.size() == 1 && std::strchr(" !,.:;?", bytes[0]) != nullptr) caret = apply_autocorrect(*box, caret);
    request_repaint();
}

// Corrects the word that ends just before the delimiter at `at - 1` and returns the new caret. The
// steps build on each other: typo first, then a doubled capital, then the capital at a start. The
// box is written once, at the end.
uint64_t MainWindow::apply_autocorrect(TextBox& box, uint64_t at) {
    if (!(ac_cap_first || ac_fix_caps || ac_cap_sentence || ac_replace_typos)) return at;
    const std::string& text = box.text;
    if (at == 0 || at > text.size()) return at;
    const uint64_t d = at - 1;
    uint64_t start = d;
    while (start > 0 && word_byte(static_cast<unsigned char>(text[start - 1]))) --start;
    // No word stands before the delimiter, as with the second of two spaces.
    if (start == d) return at;
    const std::string typed = text.substr(start, d - start);
    std::string word = typed;

    if (ac_replace_typos) {
        const std::string lowered = lower_ascii(word);
        for (const Typo& t : kTypos) {
            if (lowered != t.typed) continue;
            word = t.correction;
            // The correction takes on a leading capital only: "Teh" and "TEH" both become "The".
            if (ascii_upper(static_cast<unsigned char>(typed[0])) && ascii_lower(static_cast<unsigned char>(word[0])))
                word[0] = static_cast<char>(word[0] - 0x20);
            break;
        }
    }
    // The small third letter marks a slip of the shift key: "THe" becomes "The", while "USA" is
    // left alone.
    if (ac_fix_caps && word.size() > 2 && ascii_upper(static_cast<unsigned char>(word[0])) &&
        ascii_upper(static_cast<unsigned char>(word[1])) && ascii_lower(static_cast<unsigned char>(word[2])))
        word[1] = static_cast<char>(word[1] + 0x20);
    if ((ac_cap_first || ac_cap_sentence) && ascii_lower(static_cast<unsigned char>(word[0]))) {
        // Steps back over blanks and line feeds to what precedes the word. In "Hi. you " the word
        // starts at 4, `k` stops at 3 and the byte before it is ".", so "You" is written. A line
        // feed alone starts no sentence. The NUL tests are needed because strchr also finds the
        // terminator.
        uint64_t k = start;
        while (k > 0 && std::strchr(" \t\n\r", text[k - 1]) != nullptr && text[k - 1] != '\0') --k;
        const bool capitalise = k == 0 ? ac_cap_first
                                       : ac_cap_sentence && std::strchr(".!?", text[k - 1]) != nullptr &&
                                             text[k - 1] != '\0';
        if (capitalise) word[0] = static_cast<char>(word[0] - 0x20);
    }
    if (word == typed) return at;
    box.erase_text(start, d);
    box.insert_text(start, word);
    // One past the delimiter, wherever the new length has moved it: "alot " becomes "a lot ", and
    // the caret goes from 5 to 6.
    return std::min<uint64_t>(box.text.size(), start + word.size() + 1);
}

// Makes the box the only selected object and leaves notes editing and the drawing tool. A bad
// index changes nothing.
void MainWindow::begin_text_edit(int32_t index, uint64_t offset) {
    Slide* s = current();
    if (s == nullptr || index < 0 || static_cast<size_t>(index) >= s->boxes.size()) return;
    selected_box = index;
    selected_shape = selected_picture = -1;
    selected_shapes.clear();
    notes_editing = draw_tool_armed = false;
    // Only marks a history step as due; on_char calls push_pending_undo before it changes the
    // text.
    undo_pending = true;
    caret = clamp_to_char_start(s->boxes[static_cast<size_t>(index)].text, offset);
    selection_anchor = -1;
    request_repaint();
}

// True only when selected text was removed. It records no history itself, so a caller that wants
// the step undoable must do that first, as on_char does.
bool MainWindow::delete_selection() {
    TextBox* box = active_text_box();
    if (box == nullptr) {
        selection_anchor = -1;
        return false;
    }
    if (!has_text_selection()) return false;
    // Both ends are read before the erase and before the caret and anchor change.
    const uint64_t lo = selection_start(), hi = selection_end();
    box->erase_text(lo, hi);
    caret = std::min<uint64_t>(lo, box->text.size());
    selection_anchor = -1;
    return true;
}

// While a box is edited, selects its text from anchor 0 to a caret at the end. Otherwise it
// selects every shape on the slide, with the last one as the single selected shape, or the first
// picture when there are no shapes.
void MainWindow::select_all() {
    if (TextBox* box = active_text_box(); box != nullptr) {
        if (box->text.empty()) return;
        selection_anchor = 0;
        caret = box->text.size();
        request_repaint();
        return;
    }
    notes_editing = false;
    selected_box = selected_shape = selected_picture = -1;
    selected_shapes.clear();
    const Slide* s = current();
    if (s != nullptr && !s->shapes.empty()) {
        for (size_t i = 0; i < s->shapes.size(); ++i) selected_shapes.push_back(static_cast<int32_t>(i));
        selected_shape = selected_shapes.back();
    } else if (s != nullptr && !s->pictures.empty()) {
        selected_picture = 0;
    }
    request_repaint();
}

void MainWindow::caret_left() {
    if (TextBox* box = active_text_box(); box != nullptr) {
        caret = prev_char_start(box->text, caret);
        request_repaint();
    }
}

void MainWindow::caret_right() {
    if (TextBox* box = active_text_box(); box != nullptr) {
        // Clamped first, so the step starts from a whole character.
        caret = next_char_start(box->text, clamp_to_char_start(box->text, caret));
        request_repaint();
    }
}

void MainWindow::caret_line_start() {
    if (TextBox* box = active_text_box(); box != nullptr) {
        caret = line_start_offset(box->text, caret);
        request_repaint();
    }
}

void MainWindow::caret_line_end() {
    if (TextBox* box = active_text_box(); box != nullptr) {
        caret = line_end_offset(box->text, caret);
        request_repaint();
    }
}

// Keeps the column, counted in bytes from the line's start, and stops at the end of a shorter
// line. In "abcdef\nxy" a caret at 4 aims for 7 + 4 = 11 and lands on 9. On the last line it goes
// to the end of the text.
void MainWindow::caret_down() {
    TextBox* box = active_text_box();
    if (box == nullptr) return;
    const std::string& text = box->text;
    const uint64_t at = std::min<uint64_t>(caret, text.size());
    const uint64_t col = at - line_start_offset(text, at);
    const uint64_t end = line_end_offset(text, at);
    if (end < text.size()) {
        const uint64_t next = end + 1;
        // A byte column can fall inside a multi-byte character, so the result is moved back to
        // that character's start.
        caret = clamp_to_char_start(text, std::min(next + col, line_end_offset(text, next)));
    } else {
        caret = text.size();
    }
    request_repaint();
}

// The mirror of caret_down; on the first line it goes to 0.
void MainWindow::caret_up() {
    TextBox* box = active_text_box();
    if (box == nullptr) return;
    const std::string& text = box->text;
    const uint64_t at = std::min<uint64_t>(caret, text.size());
    const uint64_t start = line_start_offset(text, at);
    const uint64_t col = at - start;
    if (start > 0) {
        // `start - 1` is the line feed that ends the previous line, and so also the furthest the
        // caret may go there. In "ab\nwxyz" a caret at 6 has column 3 and lands on 2.
        const uint64_t previous = line_start_offset(text, start - 1);
        caret = clamp_to_char_start(text, std::min(previous + col, start - 1));
    } else {
        caret = 0;
    }
    request_repaint();
}

}  // namespace kestova::slides
