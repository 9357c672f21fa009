// MacroEngine: a macro is a named list of command ids. The engine records the ids the dispatcher
// runs while recording is on, keeps each macro as one JSON file {"name", "steps"} in
// home/.kestova/writer_macros, lists, loads, edits and deletes them, and plays a macro by handing
// its ids one by one to a command runner. One engine per editor window.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace kestova::writer {

struct Macro {
    std::string name;
    std::vector<std::string> steps;
};

// The folder (created on every use), "" when there is no home folder or it cannot be made.
std::string macro_folder();

// The file stem of a name: ASCII letters, digits, space, "-" and "_" kept, every other byte "_",
// spaces trimmed from both ends, "macro" when nothing is left.
std::string macro_file_stem(const std::string& name);

// folder/stem.json, "" without a folder.
std::string macro_file_path(const std::string& name);

class MacroEngine {
public:
    struct StopResult {
        size_t steps = 0;
        bool saved = false;
    };

    void start_recording(const std::string& name);  // "Macro1" for an empty name
    void record_step(const std::string& id);        // while recording; empty ids are ignored
    StopResult stop_recording();                    // saves a recording of at least one step

    bool is_recording() const { return recording_; }
    bool is_playing() const { return playing_; }

    // The sorted, unique names of the stored macros (a file that does not load: its stem).
    std::vector<std::string> list() const;

    // Reads the macro file of `name`: its "name" (else `name`) and its string steps.
    bool load(const std::string& name, Macro& out) const;

    // Writes the macro's file through a sibling renamed over it. When the file holds a macro of
    // another name (the two names share a stem), confirm_replace is asked first and a refusal
    // writes nothing; without confirm_replace such a file is not replaced.
    bool save(const Macro& macro);

    bool remove(const std::string& name);

    // Runs every step through the runner; the step count, -1 when the macro cannot be loaded, 0
    // while a macro is already playing.
    int play(const std::string& name, const std::function<void(const std::string&)>& runner);

    bool steps_of(const std::string& name, std::vector<std::string>& steps) const;
    bool edit(const std::string& name, const std::vector<std::string>& steps);

    // Asked with the stored macro's name and the incoming one; true replaces.
    std::function<bool(const std::string& stored_name, const std::string& new_name)> confirm_replace;

private:
    bool recording_ = false;
    bool playing_ = false;
    std::string name_;
    std::vector<std::string> steps_;
};

// The lines of an edited macro as steps: text from "#" on dropped, blanks, tabs and carriage
// returns trimmed, empty lines skipped. False at the first line that still holds a blank or tab
// or that `valid` rejects, with its 1-based number and text; the steps before it stay in `steps`.
bool parse_macro_steps(const std::string& text, const std::function<bool(const std::string&)>& valid,
                       std::vector<std::string>& steps, int32_t* line_number, std::string* rejected);

// The macro editor's message for a rejected line: 'Line 3: "font bold" is not a valid command.'
// (at most 255 bytes).
std::string invalid_step_message(int32_t line, const std::string& step, bool spanish);

// "Font: bold" for "font.bold" (the area's label in the language); the id itself when it has no
// known area or nothing before or after its first dot.
std::string macro_step_label(const std::string& id, bool spanish);

}  // namespace kestova::writer
