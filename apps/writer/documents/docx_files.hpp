// The word processor's .docx exchange: the editor's document to a document tree and a package
// (export_docx), a package back into the editor (load_docx, load_from_doctree), the character
// formats of another package as new character styles (load_styles), and the plain-text readers
// of other packages (read_docx_paragraphs, read_docx_text).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kstv_format.h"
#include "text_editor.hpp"

namespace kestova::writer {

// Writes the document as a .docx package at the UTF-8 path; true when it was written. Without a
// text document nothing is written. Pictures are encoded in memory.
bool export_docx(TextEditor& editor, const std::string& path);

// The PNG bytes of a width x height ARGB picture; empty when it cannot be encoded.
std::vector<uint8_t> encode_png(const uint32_t* pixels, int32_t width, int32_t height);

// Replaces the document with the package at `path`; false (editor untouched) when it cannot be
// read. A package read only in part is loaded, and its "partial import: ..." message is kept in
// editor.partial_import (empty after a whole read).
bool load_docx(TextEditor& editor, const std::string& path);

// Rebuilds the text document and the formatting model from a tree; nothing for a null tree.
void load_from_doctree(TextEditor& editor, const kstv_doctree* tree);

// "style.loadstyles": asks for a .docx and adds its distinct character formats (at most 24) as
// character styles; its first font family becomes the default font family.
void load_styles(TextEditor& editor);
// The same without the dialog; the number of styles added, -1 when the package cannot be read.
int32_t import_styles_from(TextEditor& editor, const std::string& path, std::string* body_font);

// The paragraph texts of a package; false and an empty list when it cannot be read.
bool read_docx_paragraphs(const std::string& path, std::vector<std::string>& out);

// The paragraphs of a package, each followed by a line feed, cut to at most 24000 bytes at a
// character boundary; empty when it cannot be read.
std::string read_docx_text(const std::string& path);

}  // namespace kestova::writer
