// The body of word/document.xml read into a document tree: paragraphs with their runs, inline
// pictures as image blocks, tables of plain cell texts; and the numbering kinds, header and
// footer texts the import's callbacks report.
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

#include "kstv_fmt_ooxml.h"
#include "package_reader.hpp"

namespace kestova::ooxml::docx {

// No table keeps more than this many cells (rows times columns); further rows are dropped.
inline constexpr uint64_t kTableCellCap = 1000000;

using RelationshipMap = std::unordered_map<std::string, std::string>;  // Id -> Target
using NumberingMap = std::unordered_map<std::string, int32_t>;         // numId -> list kind

struct BodyReader {
    kstv_doctree* tree = nullptr;
    Package* package = nullptr;
    const RelationshipMap* rels = nullptr;
    const NumberingMap* numbering = nullptr;
    kstv_docx_list_fn on_list = nullptr;
    void* user = nullptr;
    // What was added.
    int32_t paragraphs = 0;
    int32_t tables = 0;
    int32_t images = 0;
};

// Every block of `body` in document order: paragraphs (or image blocks) and tables, also those
// inside content controls, custom XML and insertions.
void read_body(pugi::xml_node body, BodyReader& reader);

// A relationship target as a part name: "/x" names "x", anything else is taken under "word/".
std::string docx_part_path(std::string_view target);
RelationshipMap read_relationship_map(Package& package, const std::string& rels_part);
NumberingMap read_numbering_kinds(Package& package);

struct SectionTexts {
    bool header_found = false, footer_found = false;
    std::string header, footer;
    bool has_page_field = false;
};
SectionTexts read_section_texts(pugi::xml_node body, Package& package, const RelationshipMap& rels);

// Value rules, exposed for the tests.
int32_t paragraph_style_code(std::string_view style_id);
int32_t alignment_code(std::string_view value);
uint32_t highlight_colour_of(std::string_view name);
uint32_t colour_value(std::string_view hex);  // 0xFF000000 plus six hex digits; 0 otherwise
bool is_on(pugi::xml_node toggle);             // w:b, w:i, w:u, w:strike inside w:rPr
bool is_page_instruction(std::string_view instruction);

}  // namespace kestova::ooxml::docx
