// The body of an ODT document as a document tree: paragraphs and headings with their runs,
// lists with their levels, tables with their spans, notes.
#pragma once

#include <pugixml.hpp>

#include "kstv_format.h"
#include "odt_styles.hpp"

namespace kestova::writer::odt {

// Columns of a table beyond this are dropped, and rows beyond a million cells.
inline constexpr int32_t kMaxTableCols = 1000;
inline constexpr int64_t kMaxTableCells = 1000000;
// Spaces one file may add through space elements' counts.
inline constexpr int64_t kMaxRepeatedSpaces = 1 << 20;

// Appends the blocks of `text` (office:text, or an office:body without one) to the tree.
void read_body(kstv_doctree* tree, const Styles& styles, pugi::xml_node text);

}  // namespace kestova::writer::odt
