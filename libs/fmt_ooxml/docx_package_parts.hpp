// The package-level parts of a .docx: [Content_Types].xml, _rels/.rels and the two document
// property parts. Each builder gives the whole text of its part.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestova::ooxml::docx {

// Document properties as copied from the caller; absent texts are empty.
struct CoreProps {
    std::string title, creator, subject, keywords, category, content_status, created, modified;
};

// A picture type other than PNG used by the package: its part extension and content type.
struct MediaType {
    std::string extension;
    std::string content_type;
};

// A part of the word folder and its content type, for an Override.
struct PartType {
    std::string part;  // "/word/styles.xml"
    std::string content_type;
};

// The content type of the word-processing parts by their kind ("styles", "numbering", "header",
// "footnotes", ...).
std::string wordprocessing_type(std::string_view kind);

// Defaults for rels, xml and png, one Default per extra picture type (in the order given, after
// png), the main document, then the overrides of the parts given, then the property parts.
std::string build_content_types(const std::vector<PartType>& parts, bool core_props,
                                const std::vector<MediaType>& extra_media = {});
// rId1 for the main document; with core properties also rId2 (core) and rId3 (app).
std::string build_package_rels(bool core_props);
// Empty timestamps become the current UTC time, each from its own reading of the clock.
std::string build_core_xml(const CoreProps& props);
std::string build_app_xml();

}  // namespace kestova::ooxml::docx
