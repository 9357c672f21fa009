// EPUB 2 export: the document as one XHTML chapter with an OPF 2.0 package, an NCX table of
// contents and the OCF container, in a zip archive that replaces the chosen file only once it is
// complete.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer {

// The five entries of the book in archive order: name and content ("mimetype" first).
std::vector<std::pair<std::string, std::string>> epub_entries(TextEditor& editor, const std::string& title);

// "file.exportepub": asks for a path and exports to it.
void export_epub(TextEditor& editor);

// Writes the book to `path` and says how it went; a failed entry or close leaves the file that
// was there as it was.
void export_epub_to(TextEditor& editor, const std::string& path);

}  // namespace kestova::writer
