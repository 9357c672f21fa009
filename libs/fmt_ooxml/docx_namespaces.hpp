// Namespace and relationship-type texts of the .docx parts.
#pragma once

#include <string_view>

namespace kestova::ooxml::docx {

inline constexpr std::string_view kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr std::string_view kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kNsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr std::string_view kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
inline constexpr std::string_view kNsContentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view kNsPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";

// Relationship types of the officeDocument family end in "/" plus their name.
inline constexpr std::string_view kRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
inline constexpr std::string_view kRelCoreProperties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

}  // namespace kestova::ooxml::docx
