// The recorded macro: capture while recording, stop and save, replay through the dispatcher, and
// the text editor that checks every line against the known commands.
#include <cstdio>

#include "command_table.hpp"
#include "macro_text.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

namespace {

constexpr size_t kUnknownShown = 8;

// The carriage return in the set lets text with CRLF line ends parse like plain LF text.
std::string trim(const std::string& line) {
    const auto first = line.find_first_not_of(" \t\r");
    // A line of blanks alone must leave here, since substr throws when it starts at npos.
    if (first == std::string::npos) return {};
    // For "  ab " first is 2 and the last kept byte is 3, so the length is 3 - 2 + 1 = 2.
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

// Sorts each line into name, steps or unknown without stopping at a bad one, so the editor can
// list the unknown lines together. The step limit is not checked here; macro_editor does that.
MacroText parse_macro_text(const std::string& text) {
    MacroText out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = trim(text.substr(at, end - at));
        // Steps over the line feed. For a last line without one, such as "ab", end is 2 and at
        // becomes 3, which ends the loop.
        at = end + 1;
        if (line.empty()) continue;
        if (line[0] == '#') {
            const auto name_at = line.find_first_not_of(" \t", 1);
            // A bare "#" does not use up the name, so a later comment can still give it. Only one
            // "#" is removed: "## x" names the macro "# x".
            if (out.name.empty() && name_at != std::string::npos) out.name = line.substr(name_at);
            continue;
        }
        (is_known_command(line) ? out.steps : out.unknown).push_back(line);
    }
    return out;
}

std::string macro_error_text(const std::vector<std::string>& unknown, bool spanish) {
    std::string error;
    if (!unknown.empty()) {
        error = ui_text(spanish, "macro_unknown_commands") + "\n";
        for (size_t i = 0; i < unknown.size() && i < kUnknownShown; ++i) error += "  " + unknown[i] + "\n";
        if (unknown.size() > kUnknownShown) error += "  \xE2\x80\xA6\n";
    } else {
        // An empty list is read as too many steps, so call this only after a parse was refused.
        error = fill_ui_text(ui_text(spanish, "macro_too_many_steps"), {{"max", std::to_string(kMacroLimit)}}) + "\n";
    }
    error += ui_text(spanish, "macro_fix_lines");
    return error;
}

// Does not look at macro_recording, so the caller decides when to capture. Macro commands are left
// out, which keeps a replay from starting or stopping macros; past 512 steps further commands are
// dropped without ending the recording.
void MainWindow::macro_capture_command(const std::string& id) {
    if (id.empty() || is_macro_command(id)) return;
    if (macro_steps.size() >= kMacroLimit) return;
    macro_steps.push_back(id);
}

void MainWindow::toggle_macro_recording() {
    if (window == nullptr || macro_playing) return;
    if (macro_recording) {
        macro_recording = false;
        saved_macro = std::move(macro_steps);
        // A moved-from vector has an unspecified content, so it is emptied explicitly.
        macro_steps.clear();
        // A name given earlier, for instance in the editor, survives a new recording.
        if (macro_name.empty()) macro_name = "Macro1";
        save_settings();
        slides_log().info("slides: macro recording stopped ({} steps)", saved_macro.size());
        message(tr("record_macro"),
                tr_fill("macro_recording_stopped", {{"count", std::to_string(saved_macro.size())}}));
    } else {
        macro_steps.clear();
        macro_recording = true;
        slides_log().info("slides: macro recording started");
        message(tr("record_macro"), tr("macro_recording_started"));
    }
    request_repaint();
}

void MainWindow::run_macro() {
    if (window == nullptr || macro_playing) return;
    if (macro_recording) {
        message(tr("run_macro"), tr("stop_recording_to_run"));
        return;
    }
    if (saved_macro.empty()) {
        message(tr("run_macro"), tr("no_macro_recorded"));
        return;
    }
    // Taken before the first step, while the deck is still as it was before the replay.
    push_undo();
    // While this is set, recording, running and editing return at once, so a step that leads back
    // here cannot nest a replay.
    macro_playing = true;
    // The loop walks a copy, so a command that changes saved_macro cannot invalidate it.
    const std::vector<std::string> steps = saved_macro;
    for (const std::string& id : steps) on_command(id.c_str());
    macro_playing = false;
    slides_log().info("slides: macro replayed ({} steps)", steps.size());
    message(tr("run_macro"), tr_fill("macro_replayed", {{"count", std::to_string(steps.size())}}));
    request_repaint();
}

void MainWindow::macro_editor() {
    if (window == nullptr || macro_playing) return;
    const char* title = tr("macro_editor");
    if (macro_recording) {
        message(tr("macro_editor"), tr("stop_recording_to_edit"));
        return;
    }
    if (kstv_ui_abi_version() < 8) {
        message(tr("macro_editor"), tr("macro_editor_needs_newer_toolkit"));
        return;
    }
    const std::string shown = macro_name.empty() ? "Macro1" : macro_name;
    const size_t n = saved_macro.size();
    std::vector<std::string> items;
    // Row 0 edits in both cases and row 1 runs; without steps there is no row 1 to choose.
    if (n == 0) {
        items.emplace_back(tr("new_macro_edit"));
    } else {
        const std::string count = std::to_string(n);
        items.push_back(tr_fill("macro_edit_row", {{"name", shown}, {"count", count}}));
        items.push_back(tr_fill("macro_run_row", {{"name", shown}, {"count", count}}));
    }
    // These pointers borrow from items, so the list must be complete first: growing it afterwards
    // could move the strings.
    std::vector<const char*> item_ptrs;
    for (const std::string& item : items) item_ptrs.push_back(item.c_str());
    const int32_t choice =
        kstv_ui_list_dialog(window, title, item_ptrs.data(), static_cast<int32_t>(item_ptrs.size()), 0, nullptr);
    if (choice == 1) {
        run_macro();
        return;
    }
    if (choice != 0) return;

    // Written in the form parse_macro_text reads, so unchanged text gives back the same name and
    // steps.
    std::string text = "# " + shown + "\n";
    for (const std::string& id : saved_macro) text += id + "\n";
    for (;;) {
        size_t length = 0;
        // This call passes no buffer and takes only the length; the one below fills a string of
        // that size.
        if (kstv_ui_edit_text(window, title, text.c_str(), nullptr, &length) == 0 && length == 0) return;
        std::string edited(length, '\0');
        size_t capacity = length;
        if (kstv_ui_edit_text(window, title, text.c_str(), edited.data(), &capacity) == 0) return;
        // Cuts at the first NUL. If 12 bytes were reserved and 8 written, the four zeros left over
        // would otherwise count as part of the last line.
        edited.resize(edited.find('\0') == std::string::npos ? edited.size() : edited.find('\0'));

        MacroText parsed = parse_macro_text(edited);
        // Nothing is stored until the whole text passes; exactly 512 steps are still accepted.
        if (parsed.unknown.empty() && parsed.steps.size() <= kMacroLimit) {
            // Deleting the comment line therefore keeps the name shown before.
            macro_name = parsed.name.empty() ? shown : parsed.name;
            saved_macro = std::move(parsed.steps);
            save_settings();
            slides_log().info("slides: macro edited ({} steps)", saved_macro.size());
            if (saved_macro.empty()) {
                message(tr("macro_editor"), tr("macro_saved_empty"));
                return;
            }
            char ask[96];
            if (spanish) std::snprintf(ask, sizeof ask, "Guardada: %zu pasos. ¿Ejecutar ahora?", saved_macro.size());
            else std::snprintf(ask, sizeof ask, "Saved: %zu steps. Run it now?", saved_macro.size());
            const char* const choices[] = {tr("run_now"), tr("close")};
            if (kstv_ui_list_dialog(window, ask, choices, 2, 0, nullptr) == 0) run_macro();
            return;
        }
        const std::string error = macro_error_text(parsed.unknown, spanish);
        kstv_ui_message_box(window, title, error.c_str());
        text = edited;  // what the user typed comes back
    }
}

}  // namespace kestova::slides
