// The HTML writer: print paragraphs as an HTML body (headings, paragraphs with their alignment,
// lists, runs with bold, italic, underline, strike, colour and highlight), the complete HTML5
// document with its fixed style sheet, and the two commands that write it. EPUB export uses the
// body in its XHTML form.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer {

// Text for HTML and XML: & < > " ' as entities; C0 controls other than tab and line feed left
// out; malformed UTF-8, U+FFFE and U+FFFF as U+FFFD. Every other byte as it is.
std::string escape_html(std::string_view text);

// The body elements of the paragraphs; `xhtml` only changes the form of an empty paragraph.
std::string build_html_body(const std::vector<TextEditor::PrintPara>& paragraphs, bool xhtml);

// The complete HTML file of the editor's document under `title`.
std::string build_html_document(TextEditor& editor, const std::string& title);

// The title of an exported document: the path's stem, else "Document" / "Documento".
std::string export_title(const TextEditor& editor);

// "file.exporthtml": asks for a path and exports to it.
void export_html(TextEditor& editor);

// Writes the HTML file to `path` atomically and says how it went.
void export_html_to(TextEditor& editor, const std::string& path);

// "file.saveas": a menu of .docx (a save under a new name) and HTML (written like the export).
void save_as(TextEditor& editor);

}  // namespace kestova::writer
