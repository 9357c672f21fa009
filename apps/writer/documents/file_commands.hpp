// The file commands: opening by extension (with the warning for a file read only in part),
// "file.open", "file.save", Ctrl+S and "file.saveastemplate", and the wiring of the document
// services into an editor window.
#pragma once

#include <string>

#include "main_window.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

// The lower-case extension of the path's file name with its dot; "" without one (also for a
// name whose only dot is its first character).
std::string path_extension(const std::string& path);

// .rtf, .odt and .doc through their readers, .docx and any other extension through the .docx
// reader; a file of another extension it cannot read is refused with "Unsupported file format.".
// True when the document was replaced.
bool load_by_extension(TextEditor& editor, const std::string& path);

// Loads the file into the editor by its extension (.rtf, .odt and .doc by their readers, else
// as .docx) and nothing more; true when the document was replaced.
bool load_any(TextEditor& editor, const std::string& path);

// Opens the file into the window's editor: .rtf, .odt and .doc by their readers, anything else
// as .docx. The path becomes the document's path (saving never writes another format over it).
// A package read only in part is opened with a warning. True when the document was replaced;
// otherwise the document stays as it was and *reason (when given) says why, in one or two
// sentences of the UI language: not found, a folder, unreadable, empty, or not a document of its
// type (with the reader's own words when it gave some).
bool open_path(MainWindow& window, const std::string& path, std::string* reason = nullptr);

// open_path, and on failure the "Open" message with the reason. File > Open and a path named on
// the command line both come here.
bool open_or_report(MainWindow& window, const std::string& path);

// "file.open": unsaved changes are asked about first, then the chooser of every readable format.
void open_document(MainWindow& window);

// "file.save": writes a .docx at the document's path when it ends in exactly ".docx" or ".DOCX"
// and the file was read whole, else asks for a .docx name first. A failed save keeps the
// document dirty and says so.
void save_file(TextEditor& editor);

// Ctrl+S: nothing (false) for a new, clean document or without the task scheduler; a .docx path
// is written at once; a .txt path gets the plain text from a task (TextEditor::start_text_save);
// any other path, or a file read only in part, goes to save_file.
bool request_background_save(TextEditor& editor);

// The per-user templates folder (home/.kestova/templates), created when missing; "" when it
// cannot be made.
std::string templates_dir();

// The template file name for a typed name: `"*/:<>?\|` become "_", ".docx" added unless present.
std::string template_file_name(const std::string& name);

// "file.saveastemplate".
void save_as_template(TextEditor& editor);

// Fills the process's document services with the real readers and writers where a test has not
// put its own, and gives the window's editor its file, replace, page and typing services.
void attach_documents(MainWindow& window);

}  // namespace kestova::writer
