// The parts of a .docx written from presets and the caller's texts: the styles preset, and the
// header and footer parts of the caller's texts.
#pragma once

#include <string>
#include <string_view>

namespace kestova::ooxml::docx {

// The manuscript preset (Times New Roman 12 pt, double spacing, no space between paragraphs):
// Normal, Title, Heading1 to Heading5 and Quote; the same bytes for every nonzero preset.
std::string build_styles_xml();
// One heading style element of the preset.
std::string build_heading_style(std::string_view id, std::string_view name, int outline_level,
                                std::string_view justification, bool bold, bool italic, bool indented);
// `root` is "w:hdr" or "w:ftr". Each non-empty line of `text` becomes a paragraph; with
// `page_field` a paragraph with a PAGE field follows, right-aligned when `right_aligned`. A part
// that would hold no paragraph holds one empty paragraph.
std::string build_header_footer_part(std::string_view root, std::string_view text, bool page_field,
                                     bool right_aligned);

}  // namespace kestova::ooxml::docx
