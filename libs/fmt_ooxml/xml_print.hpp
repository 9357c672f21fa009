// A parsed node, or a whole document, as XML text again: no indentation, no added declaration.
#pragma once

#include <pugixml.hpp>

#include <string>

namespace kestova::ooxml {

inline std::string printed_xml(const pugi::xml_node& node) {
    struct Writer : pugi::xml_writer {
        std::string out;
        void write(const void* data, size_t size) override { out.append(static_cast<const char*>(data), size); }
    } writer;
    node.print(writer, "", pugi::format_raw | pugi::format_no_declaration);
    return writer.out;
}

}  // namespace kestova::ooxml
