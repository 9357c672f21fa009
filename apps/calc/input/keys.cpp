// Keyboard and character input: the Ctrl and plain key tables (Windows virtual-key codes, as the
// toolkit delivers them), the Escape order, and typed characters appended to the edit as UTF-8.
#include <algorithm>
#include <iterator>

#include "cell_grid.hpp"
#include "file_commands.hpp"
#include "kstv_platform/utf8.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

using KeyAction = void (*)(CellGrid& g, bool shift);

struct KeyBinding {
    int32_t virtual_key;
    KeyAction run;
    bool repaint;  // a repaint request after the action; the others repaint through what they call
};

void ctrl_end(CellGrid& g, bool shift) {
    g.commit_edit();
    const CellRect used = g.used_rect();
    const int32_t col = std::max(0, used.last_col), row = std::max(0, used.last_row);
    if (shift) g.extend_selection_to(col, row);
    else g.set_active_cell(col, row);
}

void ctrl_home(CellGrid& g, bool shift) {
    g.commit_edit();
    if (g.editing && g.edit_rejected) return;  // a refused entry stays open on its own cell
    if (!shift) g.anchor_col = g.anchor_row = 0;
    g.cursor_col = g.cursor_row = 0;
    g.ensure_cursor_visible();
}

// End and Home: the row's last or first column, the anchor following without Shift.
void row_end(CellGrid& g, bool shift, int32_t col) {
    g.commit_edit();
    if (g.editing && g.edit_rejected) return;
    g.cursor_col = col;
    g.cursor_row = std::clamp(g.cursor_row, 0, kMaxRow);
    if (!shift) {
        g.anchor_col = g.cursor_col;
        g.anchor_row = g.cursor_row;
    }
    g.ensure_cursor_visible();
}

void backspace(CellGrid& g, bool) {
    if (!g.editing) {
        g.run_command_action("edit.clear");
        return;
    }
    // The last character: its continuation bytes (10xxxxxx) and then its lead byte.
    std::string& text = g.edit_text;
    while (!text.empty() && (static_cast<unsigned char>(text.back()) & 0xC0) == 0x80) text.pop_back();
    if (!text.empty()) text.pop_back();
    g.point_ref_len = 0;  // the reference typed by arrows last is no longer whole
}

void accept_completion(CellGrid& g) { g.accept_autocomplete(); }

void escape(CellGrid& g, bool) {
    if (g.painter_active) {
        g.painter_active = false;
        g.set_status(ui_text(g.spanish, "format_painter_cancelled"));
    }
    if (g.full_screen && !g.editing) {
        g.toggle_fullscreen();
        return;
    }
    g.cancel_edit();
    g.request_repaint();
}

void delete_key(CellGrid& g, bool) {
    if (g.selected_object >= 0) g.delete_selected_object();
    else if (g.selected_chart >= 0) g.delete_selected_chart();
    else if (!g.editing) g.run_command_action("edit.clear");
}

#define KEY(body) [](CellGrid& g, bool shift) { (void)shift; body; }

const KeyBinding kCtrlKeys[] = {
    {33, KEY(g.switch_sheet_by(-1)), false},  // Page Up
    {34, KEY(g.switch_sheet_by(1)), false},   // Page Down
    {35, &ctrl_end, true},
    {36, &ctrl_home, true},
    {37, KEY(g.jump_to_data_edge(-1, 0, shift)), true},
    {38, KEY(g.jump_to_data_edge(0, -1, shift)), true},
    {39, KEY(g.jump_to_data_edge(1, 0, shift)), true},
    {40, KEY(g.jump_to_data_edge(0, 1, shift)), true},
    {'1', KEY(g.run_command_action("format.cells")), false},
    {'A', KEY(g.select_all()), false},
    {'C', KEY(g.run_command_action("edit.copy")), false},
    {'D', KEY(g.fill_down()), true},
    {'G', KEY(g.run_command_action("nav.goto")), false},
    {'H', KEY(g.run_command_action("edit.replace")), false},
    {'O', KEY(g.run_command_action("file.openxlsx")), false},
    {'P', KEY(g.run_command_action("file.print")), false},
    {'R', KEY(g.fill_right()), true},
    {'S', KEY(save_shortcut(g, shift)), false},
    {'V', KEY(if (shift) g.paste(1); else g.run_command_action("edit.paste")), false},
    {'X', KEY(g.run_command_action("edit.cut")), false},
    {'Z', KEY(if (shift) g.redo(); else g.undo()), true},
    {'Y', KEY(g.redo()), true},
    {114, KEY(g.run_command_action("name.manager")), false},                                   // F3
    {186, KEY(if (shift) g.insert_now(); else g.insert_today()), true},                      // ; (VK_OEM_1)
};

const KeyBinding kPlainKeys[] = {
    {8, &backspace, true},
    {9, KEY(accept_completion(g); g.move_cursor(shift ? -1 : 1, 0)), false},
    {13, KEY(accept_completion(g); g.move_cursor(0, shift ? -1 : 1)), false},
    {27, &escape, false},
    {35, KEY(row_end(g, shift, kMaxCol)), true},
    {36, KEY(row_end(g, shift, 0)), true},
    {37, KEY(g.arrow_key(-1, 0, shift)), false},
    {38, KEY(g.arrow_key(0, -1, shift)), false},
    {39, KEY(g.arrow_key(1, 0, shift)), false},
    {40, KEY(g.arrow_key(0, 1, shift)), false},
    {46, &delete_key, false},
    {113, KEY(if (!g.editing) g.begin_edit(g.cell_input(g.cursor_col, g.cursor_row))), true},  // F2
    {115, KEY(g.repeat_last_action()), false},                                                   // F4
    {120, KEY(g.recalculate()), true},                                                           // F9
    {122, KEY(g.toggle_fullscreen()), false},                                                    // F11
};

#undef KEY

template <size_t N>
const KeyBinding* find_key(const KeyBinding (&table)[N], int32_t vk) {
    const auto it =
        std::find_if(std::begin(table), std::end(table), [vk](const KeyBinding& b) { return b.virtual_key == vk; });
    return it != std::end(table) ? it : nullptr;
}

using kstv::platform::append_utf8;

constexpr uint32_t kReplacement = 0xFFFD;
bool is_high_surrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool is_low_surrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

void CellGrid::on_key(int32_t vk, bool ctrl, bool shift) {
    drain_assist_command();
    const KeyBinding* binding = ctrl ? find_key(kCtrlKeys, vk) : nullptr;
    if (binding == nullptr) binding = find_key(kPlainKeys, vk);  // Ctrl+Enter acts as Enter
    if (binding == nullptr) return;                               // no binding: no repaint either
    binding->run(*this, shift);
    if (binding->repaint) request_repaint();
}

void CellGrid::on_char(uint32_t unit) {
    drain_assist_command();
    if (unit < 0x20 || unit == 0x7F) return;  // control characters arrive as keys
    // A character outside the basic plane comes as two units; they are joined into one code point,
    // and a half without its partner becomes U+FFFD, so the buffer always holds valid UTF-8.
    std::string bytes;
    if (is_high_surrogate(unit)) {
        const bool orphan = pending_surrogate != 0;
        pending_surrogate = unit;
        if (!orphan) return;
        append_utf8(bytes, kReplacement);
    } else if (is_low_surrogate(unit)) {
        const uint32_t joined = 0x10000 + ((pending_surrogate - 0xD800) << 10) + (unit - 0xDC00);
        append_utf8(bytes, pending_surrogate != 0 ? joined : kReplacement);
        pending_surrogate = 0;
    } else {
        if (pending_surrogate != 0) append_utf8(bytes, kReplacement);
        pending_surrogate = 0;
        append_utf8(bytes, unit);
    }
    if (editing) edit_text += bytes;
    else begin_edit(bytes);
    point_ref_len = 0;
    request_repaint();
}

}  // namespace kestova::calc
