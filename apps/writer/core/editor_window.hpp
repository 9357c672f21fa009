// An editor in a toolkit window: the window's paint, char, key, mouse and scroll callbacks go to
// the editor, with the editor as the user pointer.
#pragma once

#include <string>
#include <unordered_map>

#include "kstv_ui.h"
#include "text_editor.hpp"

namespace kestova::writer {

// Registers the editor's handlers with the window and gives the editor the window. KSTV_OK, or
// what the toolkit answered for the first callback it refused.
kstv_result attach_editor(TextEditor& editor, kstv_ui_window* window);

// The "context_menu" texts of the UI-string file `dir`/i18n/writer/`lang`.json, by key; empty when
// the file is missing or unusable (the reason logged on the default logger).
std::unordered_map<std::string, std::string> load_context_menu_texts(const std::string& dir, const std::string& lang);
// The texts of the save warning, likewise.
std::unordered_map<std::string, std::string> load_save_warning_texts(const std::string& dir, const std::string& lang);

}  // namespace kestova::writer
