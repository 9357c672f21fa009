// A text watermark as a header holds it: a VML text-path shape behind the page's text, centred
// on the margins, named the way Word names its watermarks ("PowerPlusWaterMarkObject...").
#pragma once

#include <pugixml.hpp>

#include <cstdint>
#include <string>
#include <string_view>

namespace kestova::ooxml::docx {

// What a header holds as watermark: its text when it is a text-path shape, and whether it holds
// one of another kind (a picture).
struct HeaderWatermark {
    bool text_found = false;
    std::string text;
    bool other = false;
};
HeaderWatermark find_watermark(pugi::xml_node header_root);

// A header part with its text watermark made `text` (none when empty): the part as given when it
// already shows that text, else with its text watermarks taken out and the new one put in its
// first paragraph. `number` keeps the shape's id apart from those of other headers. A part that
// does not parse is given back unchanged.
std::string with_watermark(const std::string& header_xml, std::string_view text, int32_t number);

}  // namespace kestova::ooxml::docx
