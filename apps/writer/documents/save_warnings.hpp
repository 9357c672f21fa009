// What a .docx save leaves out, named to the user instead of dropped in silence: what the opened
// file held that the document cannot keep (content controls, fields of the body text,
// floating drawings, formatting inside headers, footers, notes and comments, a watermark that is
// not text), and what the editor made that the file does not carry (charts).
#pragma once

#include <string>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer {

// The keys of what a save of the document leaves out, in a fixed order; empty: nothing.
std::vector<std::string> dropped_on_save(const TextEditor& e);

// The warning naming them: the intro, then one line per key, from the editor's texts
// (`save_warning_texts`, of the start language) or the built-in ones of the language in use.
std::string save_warning_text(const TextEditor& e, const std::vector<std::string>& keys);
std::string save_warning_title(const TextEditor& e);

// The built-in text of one key ("" for an unknown key).
std::string builtin_save_warning(const std::string& key, bool spanish);

// After a successful save: the warning, when something was left out and it is not the warning the
// document gave last (a repeated save does not ask again), in a message box on the editor's window;
// logged and kept in `last_save_warning` either way.
void warn_what_was_dropped(TextEditor& e);

}  // namespace kestova::writer
