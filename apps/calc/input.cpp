// The window's callbacks other than paint and the mouse: keys and characters for navigation and
// typing, the wheel, and the command ids the model itself carries out.
#include <algorithm>
#include <cmath>

#include "cell_grid.hpp"
#include "text_helpers.hpp"

namespace kestova::calc {

namespace {

// Virtual-key codes of the keys handled here.
constexpr int32_t kVkBack = 0x08, kVkTab = 0x09, kVkReturn = 0x0D, kVkEscape = 0x1B;
constexpr int32_t kVkPrior = 0x21, kVkNext = 0x22, kVkEnd = 0x23, kVkHome = 0x24;
constexpr int32_t kVkLeft = 0x25, kVkUp = 0x26, kVkRight = 0x27, kVkDown = 0x28, kVkDelete = 0x2E;
constexpr int32_t kVkF2 = 0x71, kVkF9 = 0x78;

// The size of the code point picks the sequence length; the lead byte holds the top bits and each
// following byte six more. U+20AC becomes E2 82 AC. Surrogate halves must be joined before the
// call, since they are not checked for here.
void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Drops bytes from the end up to and including the first that is not a continuation byte, so E2 82
// AC goes in three passes and an empty text stays empty.
void pop_utf8(std::string& text) {
    while (!text.empty()) {
        const unsigned char c = static_cast<unsigned char>(text.back());
        text.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}

}  // namespace

void CellGrid::request_repaint() const {
    if (window != nullptr) kstv_ui_request_repaint(window);
}

void CellGrid::on_key(int32_t vk, bool ctrl, bool shift) {
    // Cases that return leave repainting to what they call; those that break reach the request at
    // the end.
    switch (vk) {
        case kVkLeft: case kVkRight: case kVkUp: case kVkDown: {
            const int32_t dc = vk == kVkLeft ? -1 : vk == kVkRight ? 1 : 0;
            const int32_t dr = vk == kVkUp ? -1 : vk == kVkDown ? 1 : 0;
            if (ctrl) jump_to_data_edge(dc, dr, shift);
            else arrow_key(dc, dr, shift);
            return;
        }
        case kVkReturn: move_cursor(0, shift ? -1 : 1); return;
        case kVkTab: move_cursor(shift ? -1 : 1, 0); return;
        case kVkEscape: cancel_edit(); break;
        // An edit already open is left alone, because begin_edit would overwrite the typed text.
        case kVkF2: if (!editing) begin_edit(cell_input(cursor_col, cursor_row)); break;
        case kVkF9: recalculate(); return;
        case kVkBack:
            if (editing) {
                pop_utf8(edit_text);
                point_ref_len = 0;
            }
            break;
        case kVkDelete:
            if (!editing && sheet != nullptr && !sheet_protected) {
                record_undo();
                // The cells are gathered before the first write, so the sheet does not change
                // during the walk, and one undo record precedes all the writes.
                std::vector<std::pair<int32_t, int32_t>> filled;
                for_each_selected_cell([&](int32_t c, int32_t r) { filled.emplace_back(c, r); });
                for (const auto& [c, r] : filled) kstv_sheet_set_cell(sheet, c, r, "", nullptr);
            }
            break;
        case kVkHome:
            // Commit comes before the move because commit_edit writes to the cursor's cell.
            commit_edit();
            set_active_cell(0, ctrl ? 0 : cursor_row);
            break;
        case kVkEnd:
            if (ctrl) {
                commit_edit();
                const CellRect used = used_rect();
                // A negative last column or row is raised to 0, giving the first cell.
                set_active_cell(std::max(0, used.last_col), std::max(0, used.last_row));
            }
            break;
        case kVkPrior: case kVkNext:
            if (ctrl) switch_sheet_by(vk == kVkNext ? 1 : -1);
            else move_cursor(0, (vk == kVkNext ? 1 : -1) * std::max(1, visible_rows - frozen_rows - 1));
            // With 30 visible and 2 frozen rows a page is 27 rows; the minimum of 1 keeps the key
            // moving in a very short view.
            return;
        case 'A':
            if (ctrl) {
                select_all();
                return;
            }
            break;
        default: break;
    }
    request_repaint();
}

void CellGrid::on_char(uint32_t ch) {
    if (ch < 0x20 || ch == 0x7F) return;  // control characters arrive as keys
    uint32_t cp = ch;
    if (ch >= 0xD800 && ch <= 0xDBFF) {
        // Nothing is typed until the second half arrives.
        pending_surrogate = ch;
        return;
    }
    if (ch >= 0xDC00 && ch <= 0xDFFF) {
        if (pending_surrogate == 0) return;
        // Each half carries ten bits: D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
        cp = 0x10000 + ((pending_surrogate - 0xD800) << 10) + (ch - 0xDC00);
    }
    // Cleared after ordinary characters too, so a stale first half cannot join a later second one.
    pending_surrogate = 0;
    if (!editing) begin_edit("");
    append_utf8(edit_text, cp);
    point_ref_len = 0;
    request_repaint();
}

void CellGrid::on_scroll(int32_t horizontal, int32_t vertical) {
    reveal_cursor = false;  // the wheel moves the view, not the active cell
    // A positive step moves up three rows: from row 10, a step of 2 gives row 4, or 5 with five
    // frozen rows. The 64-bit sum cannot overflow before it is clamped.
    if (vertical != 0)
        scroll_row = static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(scroll_row) - 3LL * vertical, frozen_rows, kMaxRow));
    if (horizontal != 0)
        scroll_col = static_cast<int32_t>(
            std::clamp<int64_t>(static_cast<int64_t>(scroll_col) + horizontal, frozen_cols, kMaxCol));
    request_repaint();
}

void CellGrid::on_context_menu(int32_t, int32_t) {}

void CellGrid::on_drop_files(const char* const*, int32_t) {}

void CellGrid::dispatch(const std::string& command) {
    // Stored before the lookup, so unavailable commands are remembered too.
    last_command = command;
    if (command == "fx.recalc") {
        recalculate();
    } else if (command == "font.grow") {
        step_font_size(1);
    } else if (command == "font.shrink") {
        step_font_size(-1);
    } else {
        set_status(std::string(spanish ? "Comando no disponible: " : "Command not available: ") + command);
        request_repaint();
    }
}

}  // namespace kestova::calc
