// The .docx package writer behind every export entry point.
#pragma once

#include <string_view>

#include "docx_write_settings.hpp"
#include "kstv_common.h"
#include "kstv_format.h"
#include "kstv_io.h"

namespace kestova::ooxml::docx {

// Stores one finished part; true when the archive took it. The default is add_zip_part; tests
// pass their own to make a part fail.
using PartAdder = bool (*)(kstv_zip_writer* writer, const char* part_name, std::string_view text, void* context);

// Builds the body, then adds [Content_Types].xml, _rels/.rels, word/document.xml, the property
// parts, the document relationships with the pictures, styles, numbering, header and footer, in
// this order, each only when the one before went in; the archive is closed in every case. The
// zip writer publishes the package at `path` only on a complete close, so a failure leaves the
// previous file as it was. Results as for kstv_ooxml_export_docx_v4.
kstv_result write_docx_package(const kstv_doctree* tree, const char* path, DocxWriteSettings& settings,
                               kstv_error* error, PartAdder adder = nullptr, void* adder_context = nullptr);

}  // namespace kestova::ooxml::docx
