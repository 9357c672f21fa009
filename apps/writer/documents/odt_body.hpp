// The body of an ODT document as a document tree: paragraphs and headings with their runs,
// lists with their levels, tables with their spans, notes.
#pragma once

#include <pugixml.hpp>

#include <functional>
#include <string>

#include "kstv_format.h"
#include "odt_styles.hpp"

namespace kestova::writer::odt {

// Columns of a table beyond this are dropped, and rows beyond a million cells.
inline constexpr int32_t kMaxTableCols = 1000;
inline constexpr int64_t kMaxTableCells = 1000000;
// Spaces one file may add through space elements' counts.
inline constexpr int64_t kMaxRepeatedSpaces = 1 << 20;

// The bytes of a package entry ("Pictures/a.png"); false when there is none or it is too large.
using PartReader = std::function<bool(const std::string& name, std::string& out)>;

// Pictures beyond these are dropped (the save names them as not kept).
inline constexpr int32_t kMaxPictures = 1000;
inline constexpr int64_t kMaxPictureBytes = 256ll << 20;

// Appends the blocks of `text` (office:text, or an office:body without one) to the tree; the
// pictures of frames come through `parts` when it is given, each after its paragraph.
void read_body(kstv_doctree* tree, const Styles& styles, pugi::xml_node text, const PartReader* parts = nullptr);

// The header and footer of the first master page of styles.xml (`styles_root`, its root) as
// stories of the tree; none for a story that is not shown or holds no text.
void read_master_stories(kstv_doctree* tree, pugi::xml_node styles_root);

}  // namespace kestova::writer::odt
