// word/styles.xml of an export, always written: the part the document was read with (kept as it
// was when it defines every style id the body uses), else the manuscript preset or a plain part
// of the document's default size, each with a definition added for every used id it lacks, so no
// paragraph names a style that is not there.
#pragma once

#include <set>
#include <string>
#include <string_view>

#include "kstv_format.h"

namespace kestova::ooxml::docx {

std::string build_styles_part(const kstv_doctree* tree, int32_t style_preset, const std::set<std::string>& used);

// The definition written for a style id the part lacks: a built-in style (Normal, Title,
// Subtitle, Heading1 to Heading6, Quote, IntenseQuote, ListParagraph) as its own, any other as a
// paragraph style of that name based on Normal.
std::string style_definition(std::string_view id);

}  // namespace kestova::ooxml::docx
