// What one .docx export knows beyond the tree: filled by the entry point, then completed by the
// body writer with what the body turned out to need.
#pragma once

#include <cstdint>
#include <string>

#include "docx_package_parts.hpp"

namespace kestova::ooxml::docx {

struct DocxWriteSettings {
    const int32_t* list_kinds = nullptr;  // borrowed for the call; one kind per paragraph index
    int32_t list_kind_count = 0;
    std::string header_text;
    std::string footer_text;
    bool page_numbers = false;
    // Set by the body writer.
    bool bullets_used = false;
    bool numbers_used = false;
    int32_t numbering_rel = 0;  // relationship numbers; 0 means the part is absent
    int32_t header_rel = 0;
    int32_t footer_rel = 0;
    int32_t style_preset = 0;
    int32_t styles_rel = 0;
    bool page_number_in_header = false;
    bool core_props_present = false;
    CoreProps core;
};

}  // namespace kestova::ooxml::docx
