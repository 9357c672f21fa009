// The ODT reader: content.xml and styles.xml of the package, parsed whole, as a document tree
// that replaces the editor's document only once it is complete.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kstv_format.h"

namespace kestova::writer {

// Why a package could not be read.
enum class OdtFailure { none, not_package, not_text, no_content, too_large, not_well_formed };

// The bytes of a package entry; false when there is none or it is too large.
using OdtParts = std::function<bool(const std::string& name, std::string& out)>;

// The document of content.xml with the styles of styles.xml (may be empty or bad: the document
// then reads without them) as a new tree the caller destroys, its pictures read through `parts`
// when given; null with the reason and, for XML that is not well-formed, the byte offset of the
// fault.
kstv_doctree* build_odt_tree(std::string_view content_xml, std::string_view styles_xml, OdtFailure* why,
                             int64_t* offset = nullptr, const OdtParts* parts = nullptr);

// The package at the path as a tree; null with the reason.
kstv_doctree* read_odt_package(const std::string& path, OdtFailure* why, int64_t* offset = nullptr);

// The message the open command shows for a failure, in the language.
std::string odt_failure_text(OdtFailure why, int64_t offset, bool spanish);

}  // namespace kestova::writer
