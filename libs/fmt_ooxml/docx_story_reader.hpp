// The texts of the stories beside the body: headers and footers (with their fields in place),
// footnotes, endnotes and comments. A story's paragraphs are joined by line feeds and its line
// breaks are KSTV_LINE_BREAK (a comment's are line feeds too); a field stands
// in its text as KSTV_FIELD_BEGIN, the instruction, KSTV_FIELD_SEPARATE, the shown result and
// KSTV_FIELD_END.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "package_reader.hpp"

namespace kestova::ooxml::docx {

struct StoryText {
    std::string text;
    bool formatted = false;  // runs with properties, pictures or tables that the text leaves out
};

// The text of the paragraphs (and the cells of tables, a line per cell paragraph) under `root`.
StoryText story_text(pugi::xml_node root);

// True when the paragraph holds what its plain text leaves out: run properties that change how
// text looks, an alignment, pictures or embedded objects.
bool paragraph_formatted(pugi::xml_node paragraph);

// A footnote, endnote or comment by its w:id.
struct NoteText {
    std::string text;
    bool formatted = false;
};
struct CommentText {
    std::string author, initials, date, text;
    bool formatted = false;
    std::string para_id;  // w14:paraId of its last paragraph, which commentsExtended.xml names it by
};

// The notes of word/footnotes.xml or word/endnotes.xml (element "w:footnote" or "w:endnote"),
// separators left out; the mark each note begins with, and one space after it, are not text.
std::unordered_map<int32_t, NoteText> read_notes(Package& package, const std::string& part, const char* element);
// The comments of a comments part, in document order.
std::vector<std::pair<int32_t, CommentText>> read_comments(Package& package, const std::string& part);
// The paragraph ids a commentsExtended part marks as done (resolved).
std::unordered_set<std::string> read_done_comments(Package& package, const std::string& part);

}  // namespace kestova::ooxml::docx
