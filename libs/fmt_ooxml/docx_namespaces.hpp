// Namespace and relationship-type texts of the .docx parts.
#pragma once

#include <string_view>

namespace kestova::ooxml::docx {

// The namespace of the "w:" elements; build_numbering_part declares it on the root of the part it
// writes.
inline constexpr std::string_view kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
// For attributes such as r:id that point at a relationship from inside a part. The .rels parts
// themselves use kNsPackageRels.
inline constexpr std::string_view kNsR = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr std::string_view kNsWp = "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing";
inline constexpr std::string_view kNsA = "http://schemas.openxmlformats.org/drawingml/2006/main";
inline constexpr std::string_view kNsPic = "http://schemas.openxmlformats.org/drawingml/2006/picture";
// This namespace and the next are Microsoft extensions to the standard "w" vocabulary.
inline constexpr std::string_view kNsW14 = "http://schemas.microsoft.com/office/word/2010/wordml";
inline constexpr std::string_view kNsW15 = "http://schemas.microsoft.com/office/word/2012/wordml";
// Holds the Ignorable attribute, by which a part names the extension prefixes a reader may skip if
// it doesn't know them.
inline constexpr std::string_view kNsMc = "http://schemas.openxmlformats.org/markup-compatibility/2006";
inline constexpr std::string_view kNsVml = "urn:schemas-microsoft-com:vml";
inline constexpr std::string_view kNsOffice = "urn:schemas-microsoft-com:office:office";
inline constexpr std::string_view kNsWord10 = "urn:schemas-microsoft-com:office:word";
// The default namespace of the package's content type list, written by build_content_types.
inline constexpr std::string_view kNsContentTypes = "http://schemas.openxmlformats.org/package/2006/content-types";
inline constexpr std::string_view kNsPackageRels = "http://schemas.openxmlformats.org/package/2006/relationships";

// Relationship types of the officeDocument family end in "/" plus their name.
inline constexpr std::string_view kRelTypeBase = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
// Whether comments are resolved lives in a part of a later family.
inline constexpr std::string_view kRelCommentsExtended =
    "http://schemas.microsoft.com/office/2011/relationships/commentsExtended";
// Belongs to the package family, not the officeDocument one, so it can't be formed by adding a
// name to kRelTypeBase.
inline constexpr std::string_view kRelCoreProperties =
    "http://schemas.openxmlformats.org/package/2006/relationships/metadata/core-properties";

}  // namespace kestova::ooxml::docx
