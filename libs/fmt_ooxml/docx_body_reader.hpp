// The body of word/document.xml read into a document tree: paragraphs with their runs (style
// ids, lists, page breaks, note references, tracked changes), inline pictures as image blocks,
// tables with their grid, spans and fills, sections with their headers and footers, and the
// notes and comments the body refers to; and the numbering kinds, header and footer texts the
// import's callbacks report.
//
// Elements are matched by their qualified names with Word's prefixes ("w:", "a:", "wp:", "r:").
// Every walk over the XML keeps its own stack or follows parent links, so nesting depth costs
// memory, never recursion.
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "docx_story_reader.hpp"
#include "docx_style_reader.hpp"
#include "kstv_fmt_ooxml.h"
#include "package_reader.hpp"

namespace kestova::ooxml::docx {

// No table keeps more than this many cells (rows times columns); further rows are dropped.
inline constexpr uint64_t kTableCellCap = 1000000;

using RelationshipMap = std::unordered_map<std::string, std::string>;  // Id -> Target

// Where a comment's range starts or ends, or where its reference stands.
struct CommentAnchor {
    int32_t paragraph = -1, offset = 0;
};

// A bookmark met in the body: its name and where it starts and ends.
struct BookmarkRange {
    std::string name;
    CommentAnchor start, end;
};

struct BodyReader {
    kstv_doctree* tree = nullptr;
    Package* package = nullptr;
    const RelationshipMap* rels = nullptr;
    StyleSheet* styles = nullptr;
    NumberingDefs* numbering = nullptr;
    kstv_docx_list_fn on_list = nullptr;
    void* user = nullptr;
    bool revisions = false;  // deleted text read as deleted runs
    // The notes of the package by their ids, and the tree's index of each one referred to.
    std::unordered_map<int32_t, NoteText> footnotes, endnotes;
    std::unordered_map<int32_t, int32_t> footnote_index, endnote_index;
    // Comment anchors by comment id.
    std::unordered_map<int32_t, CommentAnchor> comment_starts, comment_ends, comment_refs;
    // Bookmarks in the order they start; those still open by their ids (an index into bookmarks).
    std::vector<BookmarkRange> bookmarks;
    std::unordered_map<int32_t, size_t> open_bookmarks;
    // Header stories holding a text watermark, with its text.
    std::unordered_map<int32_t, std::string> watermarks;
    // Header and footer parts read so far: part name -> story index.
    std::unordered_map<std::string, int32_t> stories;
    std::unordered_set<int32_t> used_lists;
    bool page_break_pending = false;  // a page break ended the paragraph before
    // What was added.
    int32_t paragraphs = 0;
    int32_t tables = 0;
    int32_t images = 0;
};

// Every block of `body` in document order: paragraphs (or image blocks) and tables, also those
// inside content controls, custom XML and insertions; then the section of the body itself.
void read_body(pugi::xml_node body, BodyReader& reader);

// A w:bookmarkStart or w:bookmarkEnd standing at `at`. A start whose id is still open closes the
// earlier bookmark where it began; an end without an open start is ignored.
void read_bookmark_mark(BodyReader& reader, pugi::xml_node mark, CommentAnchor at);
// The bookmarks into the tree: those left open end where they start, and places past the last
// paragraph stand at its end.
void add_bookmarks(BodyReader& reader);

// A relationship target as a part name: "/x" names "x", anything else is taken under "word/".
std::string docx_part_path(std::string_view target);
RelationshipMap read_relationship_map(Package& package, const std::string& rels_part);

struct SectionTexts {
    bool header_found = false, footer_found = false;
    std::string header, footer;
    bool has_page_field = false;
};
SectionTexts read_section_texts(pugi::xml_node body, Package& package, const RelationshipMap& rels);

// Value rules, exposed for the tests.
int32_t paragraph_style_code(std::string_view style_id);  // by id alone
int32_t alignment_code(std::string_view value);
uint32_t highlight_colour_of(std::string_view name);
uint32_t colour_value(std::string_view hex);  // 0xFF000000 plus six hex digits; 0 otherwise
bool is_on(pugi::xml_node toggle);             // a toggle (w:b, w:u, w:smallCaps ...) inside w:rPr
bool is_page_instruction(std::string_view instruction);

}  // namespace kestova::ooxml::docx
