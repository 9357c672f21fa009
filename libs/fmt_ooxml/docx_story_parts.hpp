// The story parts of an export: headers and footers from a story's text (fields in their
// places), footnotes and endnotes, and comments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kstv_format.h"

namespace kestova::ooxml::docx {

// Paragraphs of a story text (line feeds between them, tabs, fields marked as in the tree) as
// w:p elements; an empty text gives one empty paragraph.
std::string story_paragraphs(std::string_view text, std::string_view first_run = {});
// word/header<n>.xml or word/footer<n>.xml of a story text.
std::string build_story_part(bool header, std::string_view text);
// word/footnotes.xml (kind KSTV_NOTE_FOOTNOTE) or word/endnotes.xml: the two separators, then
// each note of the kind under its id from `ids` (by the tree's note index), starting with its
// mark.
std::string build_notes_part(const kstv_doctree* tree, int32_t kind, const std::vector<int32_t>& ids);
// word/comments.xml: each comment under its index as id, with author, initials and date.
std::string build_comments_part(const kstv_doctree* tree);
// word/commentsExtended.xml: each comment's resolved state, by the id of its last paragraph.
std::string build_comments_extended_part(const kstv_doctree* tree);

}  // namespace kestova::ooxml::docx
