/*
 * Carries out the macro commands (record, run, edit and delete) by linking the toolkit's dialogs
 * to the window's MacroEngine, which holds the recording and the stored macros. Every command
 * first checks that the window is usable, then asks for a name or a choice, calls the engine and
 * reports the outcome in a message box. Recording is a toggle: the same command starts it and,
 * when called again, stops and saves it, and running or editing is refused in between. The
 * question about replacing a stored macro is handed to the engine as a callback before recording
 * or editing can save.
 */
#include "macro_commands.hpp"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "command_table.hpp"
#include "main_window.hpp"

namespace kestova::writer {

namespace {

constexpr int32_t kNameBytes = 64;
constexpr int32_t kEditorAbi = 8;  // the text editor dialog came with this toolkit version
// The list dialog's result when its second button was used; the row then comes back through the
// separate output argument.
constexpr int32_t kSecondaryAction = -2;

// The editor is tested here, so commands may dereference w.editor after this check. Refusing while
// a macro plays keeps a played step from starting another recording, run or edit.
bool usable(const MainWindow& w) { return w.editor && w.window != nullptr && !w.macros.is_playing(); }

void message(MainWindow& w, const char* title, const char* text) { kstv_ui_message_box(w.window, title, text); }

// A list dialog over the names; the chosen index, or -1.
int32_t choose(MainWindow& w, const char* title, const std::vector<std::string>& names, bool secondary) {
    std::vector<const char*> rows;
    for (const std::string& name : names) rows.push_back(name.c_str());
    int32_t second = -1;
    int32_t chosen = kstv_ui_list_dialog(w.window, title, rows.data(), static_cast<int32_t>(rows.size()),
                                         secondary ? 1 : 0, secondary ? &second : nullptr);
    // Both buttons lead to the same kind of result. With three names, a result of 1 gives 1, and
    // -2 with second set to 2 gives 2. If second is still -1, the range check below gives -1, as
    // for a cancelled dialog.
    if (secondary && chosen == kSecondaryAction) chosen = second;
    return chosen >= 0 && chosen < static_cast<int32_t>(names.size()) ? chosen : -1;
}

// The engine asks before a save replaces a macro stored under another name with the same file.
void arm_replace_question(MainWindow& w) {
    TextEditor& e = *w.editor;
    // The callback outlives this call and holds references to the window and its current editor,
    // so each record or edit command sets it again for the editor of that moment.
    w.macros.confirm_replace = [&w, &e](const std::string& stored, const std::string& incoming) {
        const std::string title = std::string(e.tr("replace_macro")) + stored + "\"";
        const std::string keep = std::string(e.tr("keep")) + stored + "\"";
        const std::string take = std::string(e.tr("replace")) + incoming + "\"";
        const char* rows[2] = {keep.c_str(), take.c_str()};
        // Only row 1, the replacing one, answers yes. Keeping the stored macro and closing the
        // dialog both answer no, so nothing is overwritten without an explicit choice.
        return kstv_ui_list_dialog(w.window, title.c_str(), rows, 2, 0, nullptr) == 1;
    };
}

// Writes one step per line with its readable label after "# ", the labels aligned in a column. For
// steps of 4 and 12 bytes, width is 12 and the padding is 10 and 2 spaces, so both labels start at
// the same place. As width is the largest size, the subtraction cannot wrap below zero.
std::string editor_text(const std::vector<std::string>& steps, bool spanish) {
    size_t width = 0;
    for (const std::string& s : steps) width = std::max(width, s.size());
    std::string text;
    for (const std::string& s : steps)
        text += s + std::string(width + 2 - s.size(), ' ') + "# " + macro_step_label(s, spanish) + "\n";
    return text;
}

// The text editor dialog's result: false when cancelled.
bool edit_text(MainWindow& w, const std::string& title, const std::string& initial, std::string& result) {
    // The first call passes no buffer and only learns the length of the text; the second fetches
    // it. The buffer has one byte more than that length and at least two, so an empty text works
    // too.
    size_t length = 0;
    if (kstv_ui_edit_text(w.window, title.c_str(), initial.c_str(), nullptr, &length) != 1) return false;
    std::vector<char> buffer(std::max<size_t>(length, 1) + 1, '\0');
    size_t got = buffer.size();
    if (kstv_ui_edit_text(w.window, title.c_str(), initial.c_str(), buffer.data(), &got) != 1) return false;
    // got goes in as the capacity and comes back as the length; the min keeps the copy within the
    // buffer, short of its last byte. On either failed call result keeps its old value.
    result.assign(buffer.data(), std::min(got, buffer.size() - 1));
    return true;
}

}  // namespace

// Stops and saves when a recording is running, otherwise asks for a name and starts one.
void macro_record(MainWindow& w) {
    if (!usable(w)) return;
    TextEditor& e = *w.editor;
    const char* title = e.tr("record_macro");
    // Has to come before stop_recording, which saves and may need the answer.
    arm_replace_question(w);
    if (w.macros.is_recording()) {
        const MacroEngine::StopResult stop = w.macros.stop_recording();
        if (stop.steps > 0)
            message(w, title, stop.saved ? e.tr("macro_saved")
                                         : e.tr("could_not_save_macro"));
        else
            message(w, title, e.tr("no_actions_were"));
    } else {
        char name[kNameBytes] = {};
        int32_t length = 0;
        // A cancelled prompt or an empty name starts nothing. "Macro1" is the suggested name.
        if (kstv_ui_prompt_text(w.window, title, e.tr("macro_name_label"), "Macro1", name,
                                kNameBytes, &length) != KSTV_OK ||
            length < 1)
            return;
        w.macros.start_recording(std::string(name, static_cast<size_t>(length)));
        message(w, title, e.tr("recording_trigger_ribbon"));
    }
    kstv_ui_request_repaint(w.window);
}

void macro_run(MainWindow& w) {
    if (!usable(w)) return;
    TextEditor& e = *w.editor;
    const char* title = e.tr("run_macro");
    if (w.macros.is_recording()) {
        message(w, title, e.tr("finish_recording_before"));
        return;
    }
    const std::vector<std::string> names = w.macros.list();
    if (names.empty()) {
        message(w, title, e.tr("no_saved_macros"));
        return;
    }
    const int32_t chosen = choose(w, title, names, false);
    if (chosen < 0) return;
    // Copied before play runs the steps, so the repaint goes to the window the macro was started
    // from even if a step changes w.window.
    kstv_ui_window* window = w.window;
    if (w.macros.play(names[static_cast<size_t>(chosen)], e.run_command) < 0)
        message(w, title, e.tr("could_not_load"));
    kstv_ui_request_repaint(window);
}

void macro_edit(MainWindow& w) {
    if (!usable(w)) return;
    TextEditor& e = *w.editor;
    const char* title = e.tr("edit_macro");
    if (w.macros.is_recording()) {
        message(w, title, e.tr("finish_recording_before_editing"));
        return;
    }
    if (kstv_ui_abi_version() < kEditorAbi) {
        message(w, title, e.tr("macro_editor_not"));
        return;
    }
    const std::vector<std::string> names = w.macros.list();
    if (names.empty()) {
        message(w, title, e.tr("no_saved_macros"));
        return;
    }
    // With a single stored macro there is nothing to choose, so its text opens directly.
    const int32_t chosen = names.size() == 1 ? 0 : choose(w, title, names, false);
    if (chosen < 0) return;
    const std::string name = names[static_cast<size_t>(chosen)];
    std::vector<std::string> steps;
    if (!w.macros.steps_of(name, steps)) {
        message(w, title, e.tr("could_not_load"));
        return;
    }
    const std::string dialog_title = std::string(e.tr("edit_macro_lead")) + name;
    std::string text = editor_text(steps, e.is_spanish());
    arm_replace_question(w);
    // Repeats until the text gives at least one valid step or the user cancels; a cancel returns
    // without changing the stored macro.
    for (;;) {
        std::string result;
        if (!edit_text(w, dialog_title, text, result)) return;
        int32_t line = 0;
        std::string rejected;
        std::vector<std::string> parsed;
        // If the editor has no is_command set, every step name is accepted.
        const auto valid = [&e](const std::string& id) { return !e.is_command || e.is_command(id); };
        if (!parse_macro_steps(result, valid, parsed, &line, &rejected)) {
            message(w, title, invalid_step_message(line, rejected, e.is_spanish()).c_str());
            text = result;  // the dialog opens again with what the user wrote
            continue;
        }
        if (parsed.empty()) {
            message(w, title, e.tr("macro_needs_least"));
            text = result;
            continue;
        }
        message(w, title, w.macros.edit(name, parsed) ? e.tr("macro_saved")
                                                       : e.tr("could_not_save_macro"));
        return;
    }
}

// While recording, the menu is skipped and the call goes straight to macro_record, which stops the
// recording.
void macros_menu(MainWindow& w) {
    if (!usable(w)) return;
    TextEditor& e = *w.editor;
    if (w.macros.is_recording()) {
        macro_record(w);
        return;
    }
    const char* rows[4] = {e.tr("record_new_macro"), e.tr("run_macro"), e.tr("edit_macro"), e.tr("delete_macro")};
    const int32_t chosen = kstv_ui_list_dialog(w.window, "Macros", rows, 4, 0, nullptr);
    if (chosen == 0) return macro_record(w);
    if (chosen == 1) return macro_run(w);
    if (chosen == 2) return macro_edit(w);
    if (chosen != 3) return;
    const std::vector<std::string> names = w.macros.list();
    if (names.empty()) {
        message(w, "Macros", e.tr("no_saved"));
        return;
    }
    // The list has a second button here, and choose treats both buttons alike: either one deletes
    // the selected row.
    const int32_t doomed = choose(w, e.tr("delete_macro"), names, true);
    if (doomed >= 0 && w.macros.remove(names[static_cast<size_t>(doomed)]))
        message(w, "Macros", e.tr("macro_deleted"));
}

}  // namespace kestova::writer
