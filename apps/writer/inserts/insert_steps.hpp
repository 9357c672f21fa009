// The steps the insert commands share: replacing the selection, walking a block of text into
// paragraphs, the local clock, and the file links, names and extensions of picked files.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

#include "text_editor.hpp"

namespace kestova::writer::inserts {

// The selection deleted when there is one (the caret then stands at its start).
void replace_selection(TextEditor& e);

// Inserts `text` at the caret (nothing for an empty text); the caret ends after it.
void insert_at_caret(TextEditor& e, const std::string& text);

// `text` inserted at the caret as one undo step (a selection stays), then a repaint.
void insert_as_one_step(TextEditor& e, const std::string& text);

// Walks `block` piece by piece, cutting at each line feed: a non-empty piece is inserted at the
// caret, and after every line feed the paragraph is split at the caret. Answers the number of
// splits made.
int32_t insert_block(TextEditor& e, const std::string& block);

// `block` walked in at the start of the document; the paragraphs it makes are plain ones and the
// former first paragraph keeps its own format.
void insert_block_at_start(TextEditor& e, const std::string& block);

// The selection replaced and the caret paragraph split at the caret, as one undo step, with `text`
// (when not empty) at the start of the new paragraph. Answers the paragraph that was split.
int32_t split_at_caret(TextEditor& e, const std::string& text = {});

// Splits at the caret and again at the start of the new paragraph, as one undo step, so that an
// empty paragraph follows the caret's and the text after the caret the empty one. A selection
// stays. Answers the paragraph that was split.
int32_t open_empty_paragraph(TextEditor& e);

// Appends `title` as a new last paragraph in Heading 1 and each entry as a paragraph after it;
// the caret ends after the last entry.
void append_titled_list(TextEditor& e, const std::string& title, const std::vector<std::string>& entries);

// The format of paragraph `p` after synchronising; null beyond the document.
TextEditor::ParaFmt* para_fmt(TextEditor& e, int32_t p);

// Paragraph `p` alone takes Heading 1 through the paragraph command (one formatting undo step),
// the caret at its end.
void make_heading_1(TextEditor& e, int32_t p);

// The leading integer of a text (blanks and a "+" skipped), clamped to 32 bits; `fallback`
// without one.
int32_t leading_int(const std::string& text, int32_t fallback);

// Selects [from, to) of the paragraph: anchor at `from`, caret at `to`.
void select_in_paragraph(TextEditor& e, int32_t paragraph, int32_t from, int32_t to);

// The editor's wall clock as local time.
std::tm local_now(const TextEditor& e);
std::string format_date(const std::tm& t);       // dd/mm/yyyy
std::string format_time(const std::tm& t);       // hh:mm, 24 hours
std::string format_date_time(const std::tm& t);  // dd/mm/yyyy hh:mm

// "file://" and the absolute path, every byte but A-Z a-z 0-9 - . _ ~ and "/" percent-encoded
// (upper-case digits); a relative path is taken from the working folder.
std::string file_link(const std::string& path);

// The text after the last "/" (the whole path without one).
std::string file_name_of(const std::string& path);

// The ASCII lower-case text after the last "." of the file name; empty without one.
std::string extension_of(const std::string& path);

// png, jpg, jpeg, bmp, gif, tif and tiff.
bool is_picture_extension(const std::string& extension);

}  // namespace kestova::writer::inserts
