// The shared-string table of a workbook and the text of rich-text elements.
#pragma once

#include <pugixml.hpp>

#include <string>
#include <vector>

#include "package_reader.hpp"

namespace kestova::ooxml {

inline constexpr std::size_t kMaxSharedStrings = 4000000;

// The texts of xl/sharedStrings.xml in order, at most kMaxSharedStrings (more is logged once and
// noted as a partial import, as is a refused or malformed part).
std::vector<std::string> read_shared_strings(Package& package);
// The `t` children of an `si` or `is` element, then the `t` of each `r` run, joined; whitespace kept.
std::string rich_text(pugi::xml_node element);

}  // namespace kestova::ooxml
