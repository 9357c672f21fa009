// Editor services of the documents area: replace next and replace all, the page setup form and
// page geometry, the "Emphasis" character style, and the typing aids (autocorrect, autoformat)
// with their per-user settings file writer.cfg.
#pragma once

#include <cstdint>
#include <string>

#include "text_editor.hpp"

namespace kestova::writer {

// Every occurrence of the find text replaced (one erase and one insert each, each its own undo
// record); text a replacement inserted is not searched again. The count; the find bar says it.
int32_t replace_all(TextEditor& editor);
// Replaces the selected occurrence and selects the next one, or only selects the next one.
bool replace_next(TextEditor& editor);

// "lay.pagesetup": paper size, orientation and margins in one form.
void page_setup(TextEditor& editor);
// The portrait width and height in pixels of the editor's paper size (any value but 1 and 2 is
// Letter).
void paper_size_px(const TextEditor& editor, int32_t* width, int32_t* height);

// The 1-based index of the character style named exactly "Emphasis", appended (italic) when
// missing.
int32_t ensure_emphasis_style(TextEditor& editor);

// Called before a typed character is inserted; true when it changed the text itself.
bool autocorrect_on_char(TextEditor& editor, uint32_t code_point);
// Called on Enter; true when it handled the key.
bool autoformat_on_enter(TextEditor& editor);

// home/.kestova/writer.cfg, the folder created when missing; "" when there is no home.
std::string writer_settings_path();
// Reads writer.cfg once per editor ("1", "true" or "on" is on; no file leaves both on). A file
// above 64 KiB, or a FIFO or folder in its place, is not read and leaves both as they were.
void load_settings(TextEditor& editor);
// Writes both switches.
void save_settings(const TextEditor& editor);
// "tool.autocorrect" and "tool.autoformat": flip, save and say so.
void toggle_autocorrect(TextEditor& editor);
void toggle_autoformat(TextEditor& editor);

}  // namespace kestova::writer
