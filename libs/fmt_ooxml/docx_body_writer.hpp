// word/document.xml from a document tree, and the parts that depend on what the body refers to:
// word/_rels/document.xml.rels and the pictures under word/media/.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "docx_write_settings.hpp"
#include "kstv_format.h"

namespace kestova::ooxml::docx {

struct NumberingPlan;

struct WrittenPicture {
    int32_t image = 0;  // the tree's image index
    int32_t rel = 0;    // relationship number; also the picture's drawing id
    std::string extension;     // of its part name, from its bytes
    std::string content_type;
    std::string part_name() const;  // "word/media/image<rel>.<extension>"
};

struct WrittenLink {
    int32_t rel = 0;
    std::string target;
};

struct DocumentBody {
    std::string xml;
    std::vector<WrittenPicture> pictures;
    std::vector<WrittenLink> links;
};

// What the body writer carries from paragraph to paragraph.
struct BodyContext {
    DocxWriteSettings& settings;
    NumberingPlan* numbering = nullptr;
    DocumentBody body;
    int32_t next_rel = 1;
    int32_t next_revision = 1;
    std::set<int32_t> sections_written;  // sections a paragraph ended
};

// Builds the body in one pass over the blocks. Relationship numbers start at 1: pictures and
// link groups take them in document order, then the numbering, styles, notes and comments
// parts; headers and footers have ids of their own ("rIdHeader1"). Records the style ids used
// and the lists of the list-kind array into `settings`.
DocumentBody build_document_xml(const kstv_doctree* tree, DocxWriteSettings& settings, NumberingPlan& numbering);

// Pictures, links, then styles, numbering, notes, comments, headers and footers, as far as they
// are present.
std::string build_document_rels(const DocumentBody& body, const DocxWriteSettings& settings);

// A section's w:sectPr: header and footer references, how it starts, page size, margins, the
// page border (none when border is NULL), columns and a first page of its own.
std::string build_section_props(const kstv_doctree_section& section, const kstv_doctree_page_border* border,
                                const DocxWriteSettings& settings, bool last);

// Helpers, exposed for the tests.
std::string_view paragraph_style_id(int32_t style);   // "" for none
std::string_view alignment_name(int32_t alignment);   // "" for none
std::string hex_colour(uint32_t colour);              // six upper-case digits of the low 24 bits
std::string_view nearest_highlight_name(uint32_t colour);
// Appends a run's text as w:t pieces, tabs as w:tab and line feeds as w:br, in place; the same
// as w:delText pieces for deleted text.
void append_run_text(std::string& out, std::string_view text);
void append_deleted_text(std::string& out, std::string_view text);

}  // namespace kestova::ooxml::docx
