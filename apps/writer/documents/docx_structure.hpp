// The document structure of a .docx exchange beside the paragraphs: list levels, sections with
// their page settings, headers and footers with their fields, comments, the parts kept as read
// and what the file held that the document cannot keep; read from a document tree into the
// editor and written back into one.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kstv_format.h"
#include "text_editor.hpp"

namespace kestova::writer::docx_structure {

// One level of a list as the editor draws it.
struct ListLevel {
    int32_t format = KSTV_LIST_DECIMAL;
    int32_t start = 1;
    std::string text, font;
    int32_t indent_left = 0, hanging = 0;  // twentieths of a point
};

// The list levels of a tree by number and level.
class ListLevels {
public:
    explicit ListLevels(const kstv_doctree* tree);
    const ListLevel* find(int32_t num_id, int32_t level) const;

private:
    std::map<std::pair<int32_t, int32_t>, ListLevel> levels_;
};

// A paragraph's list kind, label and first number from its level (a bulleted paragraph without
// one).
void list_format_into(const ListLevel* level, records::ParaFmt& f);
// The bullet a level draws: the label text, with the private-use code points of the Symbol and
// Wingdings fonts (U+F0B7 ...) as the Unicode characters they show.
std::string bullet_text(std::string_view text, std::string_view font);

// Sections, stories and the header and footer texts, comments, kept parts and what was not kept,
// from the tree into the editor (the paragraphs, tables and pictures are read already).
void read_structure(TextEditor& e, const kstv_doctree* tree);

// The character flags a .docx run carries, between the editor's bits and the tree's run flags.
uint32_t char_flags_of_run(kstv_run_flags run);
kstv_run_flags run_flags_of_char(uint32_t flags);

// Page sizes of the size presets in twentieths of a point (portrait): Letter, A4, Legal; and the
// preset of a page (either orientation), Letter for any other size.
void preset_page_twips(int32_t preset, int32_t* width, int32_t* height);
int32_t page_preset_of(int32_t width, int32_t height);
// The margins of the margin presets (left and right, top and bottom) in twentieths of a point.
void preset_margin_twips(int32_t preset, int32_t* horizontal, int32_t* vertical);

// The editor's last section as written: the file's while orientation, page size and margins
// stay as they were read, else from the presets, with its headers and footers.
records::PageSection written_body_section(const TextEditor& e);
// The last section's page border as written: the file's while the editor's border stays as it
// was read, else the editor's line all around the page (none when it has no border).
records::PageBorder written_page_border(const TextEditor& e);
// True when the border as written leaves out sides or lines of the file's that one line all
// around cannot show (the editor's border was changed).
bool page_border_simplified(const TextEditor& e);
// The sections into the tree: every section that ends at a paragraph (in order), then the last
// with the given stories as its default header and footer (-1: as it names them); the paragraph
// each of the first ends at is marked after the paragraphs are added (mark_sections).
void add_sections(const TextEditor& e, kstv_doctree* tree, int32_t header_story, int32_t footer_story);
void mark_sections(const TextEditor& e, kstv_doctree* tree, const std::vector<int32_t>& tree_paragraph_of);
// The stories into the tree: the editor's, with the header and footer texts in theirs (a story
// written from text once its text changed), and new ones for a header or footer the file did not
// have. Sets which stories the last section's header and footer are.
void add_stories(const TextEditor& e, kstv_doctree* tree, int32_t* header_story, int32_t* footer_story);
// Comments, the kept parts, the default size, the watermark and the bookmarks into the tree.
void add_comments_and_parts(const TextEditor& e, kstv_doctree* tree, const std::vector<int32_t>& tree_paragraph_of);

// The field marks of a header or footer text shown as "{PAGE}" for the header dialog, and back.
std::string fields_for_editing(std::string_view text);
std::string fields_from_editing(std::string_view text);
// The text of a header or footer as drawn: each field as its result, PAGE and NUMPAGES as the
// page's number and the page count, a line per paragraph or line break.
// Header, footer, note and comment texts hold their paragraphs apart by line feeds and their line
// breaks as KSTV_LINE_BREAK; breaks_as_lines gives both as line feeds, a line each as drawn.
std::string fields_drawn(std::string_view text, int32_t page, int32_t pages);
std::string breaks_as_lines(std::string_view text);
bool has_page_field(std::string_view text);

}  // namespace kestova::writer::docx_structure
