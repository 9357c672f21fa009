// Recorded macros: starting and stopping a recording, the Macros dialog, the macro editor (one
// command id per line) and playback. While a macro plays, none of the macro commands runs, so a
// macro cannot start itself, another macro or a recording.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cell_grid.hpp"
#include "command_table.hpp"
#include "edit_routines.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Turns recorded command ids into named entries of macros and plays them back by handing each id
// to dispatch. toggle_record_macro starts from an empty macro_steps and on the next call stores
// the steps under a prompted name. The two dialogs pick an entry by its index in macros, which
// run_macro replays and the text editor rewrites. macro_recording also steers the dialogs: Macros
// then stops the recording, and Edit Macro only shows a message.
constexpr size_t kMacroNameBytes = 63;
constexpr size_t kDescriptionColumn = 26;

std::string steps_label(const CellGrid& g, const Macro& m) {
    return m.name + " (" + std::to_string(m.steps.size()) + ui_text_c(g.spanish, "steps_paren");
}

// The buffer size bounds the message: snprintf cuts a long name short instead of writing past the
// end.
void show_saved(CellGrid& g, const Macro& m, size_t buffer) {
    std::vector<char> text(buffer);
    // The translated text is the format string, so in each language it must take the name first
    // and then an int.
    std::snprintf(text.data(), text.size(), ui_text_c(g.spanish, "macro_saved"),
                  m.name.c_str(), static_cast<int>(m.steps.size()));
    g.set_status(text.data());
}

}  // namespace

void CellGrid::toggle_record_macro() {
    if (macro_playing) return;
    if (!macro_recording) {
        // Steps may remain from a recording stopped without a window, and they must not lead the
        // new macro.
        macro_steps.clear();
        macro_recording = true;
        set_status(ui_text(spanish, "recording_macro_run_again"));
        request_repaint();
        return;
    }
    // Cleared ahead of the early returns, so recording is off whether the macro is saved,
    // discarded or empty.
    macro_recording = false;
    if (macro_steps.empty()) {
        set_status(ui_text(spanish, "empty_macro_nothing_recorded"));
        request_repaint();
        return;
    }
    // Without a window the steps stay in macro_steps for the caller.
    if (window == nullptr) return;
    // The number comes from the present count: with two macros stored the proposal is Macro3.
    // Names are not checked for duplicates, since macros are addressed by index.
    std::string proposal = "Macro" + std::to_string(macros.size() + 1);
    proposal.resize(std::min(proposal.size(), kMacroNameBytes));
    // One byte beyond the name limit, for the terminator.
    char name[kMacroNameBytes + 1] = {};
    int32_t length = 0;
    const kstv_result asked = kstv_ui_prompt_text(window, ui_text_c(spanish, "save_macro"),
                                                  ui_text_c(spanish, "macro_name"), proposal.c_str(),
                                                  name, static_cast<int32_t>(sizeof name), &length);
    // A cancelled prompt and an empty name both throw the recorded steps away.
    if (asked != KSTV_OK || length <= 0) {
        set_status(ui_text(spanish, "recording_discarded"));
        macro_steps.clear();
        request_repaint();
        return;
    }
    // The length is capped so that the string is never built from more than the 63 name bytes.
    // macro_steps is copied here and emptied on the next line.
    macros.push_back({std::string(name, std::min(static_cast<size_t>(length), kMacroNameBytes)), macro_steps});
    macro_steps.clear();
    show_saved(*this, macros.back(), 96);
    request_repaint();
}

void CellGrid::macros_dialog() {
    if (macro_playing || window == nullptr) return;
    // During a recording this command acts as the stop button and leads to the name prompt.
    if (macro_recording) {
        toggle_record_macro();
        return;
    }
    if (macros.empty()) {
        kstv_ui_message_box(window, "Macros", ui_text_c(spanish, "no_macros_recorded_yet"));
        return;
    }
    std::vector<std::string> labels;
    for (const Macro& m : macros) labels.push_back(steps_label(*this, m));
    // The pointers are taken only after labels is complete; a later push_back could move the
    // strings and leave them dangling.
    std::vector<const char*> items;
    for (const std::string& label : labels) items.push_back(label.c_str());
    const int32_t chosen = kstv_ui_list_dialog(window, ui_text_c(spanish, "run_macro"), items.data(),
                                               static_cast<int32_t>(items.size()), 0, nullptr);
    // The list has the order of macros, so the chosen row is the macro's index; a negative result
    // runs nothing.
    if (chosen >= 0) run_macro(chosen);
}

void CellGrid::run_macro(int32_t index) {
    if (macro_playing || index < 0 || index >= static_cast<int32_t>(macros.size())) return;
    commit_edit();
    // Taken before the first step, so the state ahead of the playback is on record.
    record_undo();
    // A copy, so the loop and the status text stay valid even if a dispatched command changes
    // macros.
    const Macro played = macros[static_cast<size_t>(index)];
    // Raised only around the loop; the macro commands in this file test it and return, which keeps
    // a step from starting playback again.
    macro_playing = true;
    for (const std::string& step : played.steps) dispatch(step);
    macro_playing = false;
    std::vector<char> text(96);
    std::snprintf(text.data(), text.size(), ui_text_c(spanish, "macro_run"),
                  played.name.c_str());
    set_status(text.data());
    request_repaint();
}

void CellGrid::edit_macro() {
    if (macro_playing || window == nullptr) return;
    const char* title = ui_text_c(spanish, "edit_macro");
    if (macro_recording) {
        kstv_ui_message_box(window, title, ui_text_c(spanish, "macro_recording_in_progress"));
        return;
    }
    if (macros.empty()) {
        kstv_ui_message_box(window, title, ui_text_c(spanish, "no_macros_recorded_yet_use"));
        return;
    }
    // The text editor is used from interface version 8 on; with an older one the command ends
    // here.
    if (kstv_ui_abi_version() <= 7) {
        kstv_ui_message_box(window, title, ui_text_c(spanish, "macro_editor_needs_kstv"));
        return;
    }
    int32_t chosen = -1;
    // The list opens again after each deletion, with labels rebuilt from the macros that are left.
    while (true) {
        std::vector<std::string> labels;
        for (const Macro& m : macros) labels.push_back(steps_label(*this, m));
        std::vector<const char*> items;
        for (const std::string& label : labels) items.push_back(label.c_str());
        int32_t deleted = -1;
        chosen = kstv_ui_list_dialog(window, ui_text_c(spanish, "edit_macro_del_removes"),
                                     items.data(), static_cast<int32_t>(items.size()), 1, &deleted);
        // -2 reports a deletion, with the row in deleted. It takes effect at once, and the range
        // check keeps erase within the vector.
        if (chosen == -2) {
            if (deleted >= 0 && deleted < static_cast<int32_t>(macros.size())) macros.erase(macros.begin() + deleted);
            if (macros.empty()) return;
            continue;
        }
        break;
    }
    // A cancelled list ends the command here; macros already deleted stay deleted.
    if (chosen < 0 || chosen >= static_cast<int32_t>(macros.size())) return;
    const size_t index = static_cast<size_t>(chosen);
    {
        const Macro& m = macros[index];
        const std::string run = std::string(ui_text_c(spanish, "run_paren")) + std::to_string(m.steps.size()) +
                                ui_text_c(spanish, "steps_paren");
        const char* actions[] = {run.c_str(), ui_text_c(spanish, "edit_steps")};
        const std::string action_title = fill_ui_text(ui_text(spanish, "macro_named"), {{"name", m.name}});
        const int32_t action = kstv_ui_list_dialog(window, action_title.c_str(), actions, 2, 0, nullptr);
        if (action == 0) {
            run_macro(chosen);
            return;
        }
        if (action != 1) return;
    }
    std::string text = ui_text_c(spanish, "one_command_per_line");
    for (const std::string& step : macros[index].steps) {
        // An id without a label is written bare. The notes after # are handed to the parser with
        // the rest of the edited text.
        const auto label = command_labels.find(step);
        if (label == command_labels.end()) {
            text += step + "\n";
            continue;
        }
        std::string line = step;
        // Pads short ids so that the notes line up: dat.sort has 8 characters and gets 18 blanks,
        // which puts # at offset 28. A longer id is kept whole and pushes its own note to the
        // right.
        if (line.size() < kDescriptionColumn) line.resize(kDescriptionColumn, ' ');
        text += line + "  # " + label->second + "\n";
    }
    while (true) {
        // The first call shows the editor and gives the length + 1; the second copies the text.
        size_t length = 0;
        if (kstv_ui_edit_text(window, title, text.c_str(), nullptr, &length) != 1 || length <= 1) return;
        std::string edited(length, '\0');
        // A separate variable, because the call may change it, while length must keep the buffer's
        // size for strnlen below.
        size_t io = length;
        if (kstv_ui_edit_text(window, title, text.c_str(), edited.data(), &io) != 1) return;
        // Cuts the buffer at the terminator, so no zero bytes reach the parser.
        edited.resize(strnlen(edited.data(), length));
        if (edited.empty()) return;
        // Parsed into a local list: the macro is replaced only once the whole text is accepted, so
        // a bad line leaves its old steps in place.
        std::vector<std::string> steps;
        std::string unknown;
        const int32_t bad_line = parse_macro_text(edited, &is_command_id, &steps, &unknown);
        if (bad_line > 0) {
            kstv_ui_message_box(window, title, macro_line_error(bad_line, unknown, spanish).c_str());
            text = edited;  // the editor opens again with the user's text
            continue;
        }
        macros[index].steps = std::move(steps);
        show_saved(*this, macros[index], 128);
        request_repaint();
        return;
    }
}

}  // namespace kestova::calc
