// Character and key input, routed to whatever has it: the assistant's input box, the find bar,
// the current table cell or the document text; and the editor's key bindings.
#include <algorithm>

#include "text_bytes.hpp"
#include "text_editor.hpp"
#include "virtual_keys.hpp"

namespace kestova::writer {

namespace {

bool is_high_surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Cuts at the first byte of the last character, so a two-byte "é" goes whole and no broken UTF-8
// is left.
void drop_last_char(std::string& text) {
    text.resize(text_bytes::previous_char_start(text, text.size()));
}

}  // namespace

// One UTF-16 unit per call: the two halves of a character beyond U+FFFF are joined into one code
// point, and a half without its partner is dropped, so nothing downstream sees a surrogate.
void TextEditor::on_char(uint32_t unit) {
    if (doc == nullptr) return;
    if (is_high_surrogate(unit)) {
        pending_high_surrogate_ = unit;  // a high half before it had no partner
        return;
    }
    // The stored half is taken and cleared by whatever unit follows, so it can pair only with a
    // low half that comes directly after it.
    const uint32_t high = pending_high_surrogate_;
    pending_high_surrogate_ = 0;
    if (is_low_surrogate(unit)) {
        // Each half carries ten bits. D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        if (high != 0) type_code_point(0x10000 + ((high - 0xD800) << 10) + (unit - 0xDC00));
        return;
    }
    type_code_point(unit);
}

// Offers the character to each possible taker in turn; the first to return true ends the chain,
// and the document gets what is left.
void TextEditor::type_code_point(uint32_t cp) {
    // Control codes are dropped except tab (9). Backspace and Return also arrive as keys, and
    // on_key does their editing.
    if (cp <= 8 || (cp >= 10 && cp <= 31) || cp == 127) return;
    if (composer_on_char(cp)) return;
    if (find_bar_open && find_bar_char(cp)) return;
    if (current_table >= 0 && services.table_on_char && services.table_on_char(cp)) return;
    if (autocorrect && services.autocorrect_on_char && services.autocorrect_on_char(cp)) return;
    // The selection goes first because deleting it can move the caret, which is read afterwards
    // for the insertion point.
    if (has_selection()) delete_selection();
    const std::string bytes = text_bytes::utf8_of(cp);
    int32_t p = 0, o = 0;
    caret(&p, &o);
    do_insert(p, o, bytes.data(), static_cast<int32_t>(bytes.size()));
    anchor_para = -1;
    repaint();
}

void TextEditor::on_key(int32_t key, bool ctrl, bool shift) {
    if (doc == nullptr) return;
    if (composer_on_key(key)) return;
    if (key == kEscape && read_mode) {
        exit_fullscreen();
        return;
    }
    if (key == kEscape && full_screen) return toggle_full_screen();
    // These shortcuts are tested before the table cell and the find bar get the key, so they work
    // from either.
    if (ctrl && key == 'F') return toggle_find_bar();
    if (ctrl && key == 'H') {
        show_replace_dialog();
        return;
    }
    // Has to come before on_ctrl_key, whose 'V' case ignores shift and would do a plain paste.
    if (ctrl && shift && key == 'V') {
        if (services.paste_special) services.paste_special();
        return;
    }
    if (key == kF3 && !ctrl) {
        if (find_text.empty()) return toggle_find_bar();
        if (!find_next_match()) find_status = tr("no_matches");
        if (highlight_all) find_collect_matches();
        repaint();
        return;
    }
    if (current_table >= 0 && services.table_on_key && services.table_on_key(key, ctrl, shift)) return;
    if (find_bar_open && on_find_bar_key(key, ctrl)) return;
    // Ctrl combinations end here whether or not on_ctrl_key knows them, so Ctrl+Left never reaches
    // the caret movement in on_edit_key.
    if (ctrl) {
        on_ctrl_key(key, shift);
        return;
    }
    on_edit_key(key, shift);
}

bool TextEditor::on_find_bar_key(int32_t key, bool ctrl) {
    // A changed option can change which text matches, so the old status is cleared and the
    // highlighted matches are collected again.
    auto toggle = [&](bool& option) {
        option = !option;
        find_status.clear();
        if (highlight_all) find_collect_matches();
    };
    if (ctrl) {
        if (key == 'I') toggle(match_case);
        else if (key == 'W') toggle(whole_word);
        else if (key == 'L') {
            if (services.replace_all) services.replace_all();
        } else if (key == 'R') {
            if (services.replace_next) services.replace_next();
        } else {
            return false;
        }
        repaint();
        return true;
    }
    switch (key) {
    case kBack:
        drop_last_char(find_focus == 1 ? replace_text : find_text);
        // Only the search text decides the matches; an edit to the replacement (find_focus 1)
        // leaves them valid.
        if (find_focus != 1 && highlight_all) find_collect_matches();
        break;
    case kTab: find_focus = find_focus == 1 ? 0 : 1; break;
    case kReturn:
        if (find_focus == 1) {
            if (services.replace_next) services.replace_next();
        } else if (!find_next_match()) {
            find_status = "Sin coincidencias";
        }
        break;
    case kEscape: toggle_find_bar(); return true;
    default: return false;
    }
    repaint();
    return true;
}

bool TextEditor::on_ctrl_key(int32_t key, bool shift) {
    switch (key) {
    case 'A': select_all(); return true;
    case 'B': apply_sel_toggle(records::kBold); return true;
    case 'C': clipboard_copy(); return true;
    case 'I': apply_sel_toggle(records::kItalic); return true;
    case 'P':
        if (services.print_document) services.print_document();
        return true;
    case 'S':
        if (services.request_background_save) services.request_background_save();
        repaint();
        return true;
    case 'U': apply_sel_toggle(records::kUnderline); return true;
    case 'V': clipboard_paste(); return true;
    case 'X': clipboard_cut(); return true;
    // Undo and redo can change the text under the anchor, so the selection is dropped instead of
    // pointing at old offsets.
    case 'Y':
        redo();
        anchor_para = -1;
        repaint();
        return true;
    case 'Z':
        undo();
        anchor_para = -1;
        repaint();
        return true;
    default: return false;
    }
}

// Offsets count bytes. With "aé" and the caret at 3, the previous character starts at 1 and two
// bytes are erased. At offset 0 the paragraph joins the one before it; at the start of the first
// paragraph nothing happens.
void TextEditor::erase_at_caret_before() {
    int32_t p = 0, o = 0;
    caret(&p, &o);
    if (o == 0) {
        if (p > 0) do_merge(p - 1);
        return;
    }
    const std::string text = read_paragraph(p);
    const auto start = static_cast<int32_t>(text_bytes::previous_char_start(text, static_cast<size_t>(o)));
    erase_with_notes(p, start, o - start);
}

void TextEditor::erase_at_caret_after() {
    int32_t p = 0, o = 0;
    caret(&p, &o);
    const std::string text = read_paragraph(p);
    if (o < static_cast<int32_t>(text.size())) {
        // At least one byte is taken, so Delete still advances if the length comes back as 0.
        const auto n = static_cast<int32_t>(std::max<size_t>(1, text_bytes::char_length_at(text, static_cast<size_t>(o))));
        erase_with_notes(p, o, n);
    } else if (p + 1 < paragraph_count()) {
        do_merge(p);
    }
}

void TextEditor::on_edit_key(int32_t key, bool shift) {
    // The range test relies on the four arrow codes being consecutive, from kLeft to kDown.
    const bool navigation = key == kEnd || key == kHome || (key >= kLeft && key <= kDown);
    if (navigation) {
        // The anchor is set before the caret moves, so it marks where the selection began. Further
        // Shift presses keep it and extend from there; moving without Shift drops it.
        if (!shift) anchor_para = -1;
        else if (anchor_para == -1) set_anchor();
    }
    int32_t p = 0, o = 0;
    caret(&p, &o);
    switch (key) {
    case kBack:
        if (has_selection()) delete_selection();
        else erase_at_caret_before();
        anchor_para = -1;
        break;
    case kReturn:
        // The selection is removed before autoformat is asked, and a true answer means Return is
        // already dealt with. Otherwise the caret is read again, since the p and o from above may
        // be out of date after the deletion.
        if (has_selection()) delete_selection();
        if (autoformat && services.autoformat_on_enter && services.autoformat_on_enter()) return;
        caret(&p, &o);
        do_split(p, o);
        anchor_para = -1;
        break;
    case kEnd: set_caret(p, paragraph_length(p)); break;
    case kHome: set_caret(p, 0); break;
    case kLeft: move_caret(0, -1); break;
    case kUp: move_caret(-1, 0); break;
    case kRight: move_caret(0, 1); break;
    case kDown: move_caret(1, 0); break;
    case kDelete:
        if (has_selection()) delete_selection();
        else erase_at_caret_after();
        anchor_para = -1;
        break;
    // Other keys leave without a repaint; printable ones bring their text through on_char.
    default: return;
    }
    repaint();
}

void TextEditor::char_callback(uint32_t code_unit, void* user) { static_cast<TextEditor*>(user)->on_char(code_unit); }

void TextEditor::key_callback(int32_t key, int32_t ctrl, int32_t shift, void* user) {
    static_cast<TextEditor*>(user)->on_key(key, ctrl != 0, shift != 0);
}

}  // namespace kestova::writer
