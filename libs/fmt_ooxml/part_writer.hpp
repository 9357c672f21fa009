// What every package writer of the library shares: the text form of a part, XML escaping, adding
// a finished part to the archive and the UTC timestamp of document properties.
//
// A part is one complete UTF-8 text: kXmlDeclaration (which ends in CR LF), then the root element
// with no other line breaks or indentation. Attribute values stand in double quotes, elements
// without content are self-closing, and every caller or document text placed in a part goes
// through xml_escape first; fixed names and numbers are written as they are.
#pragma once

#include <string>
#include <string_view>

#include "kstv_io.h"

namespace kestova::ooxml {

inline constexpr std::string_view kXmlDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n";

// Compression level of every part.
inline constexpr int kPartCompressionLevel = 6;

// A copy of `text` with &, <, >, " and ' replaced by their five entities, made a valid XML 1.0
// text: C0 control bytes other than tab, line feed and carriage return are dropped, as are U+FFFE
// and U+FFFF; each byte that does not belong to a well-formed UTF-8 sequence (overlong forms and
// encoded surrogates included) becomes U+FFFD. Every other byte passes unchanged. One rule for
// content and attributes.
std::string xml_escape(std::string_view text);
// A NUL-terminated text; null gives "".
std::string xml_escape(const char* text);
// Appends the escaped text to `out`.
void append_xml_escaped(std::string& out, std::string_view text);

// Adds the whole text as one entry named `part_name` (no leading slash) at level 6. True when the
// zip writer took it; its message is then in `error` (which may be null) otherwise.
bool add_zip_part(kstv_zip_writer* writer, const char* part_name, std::string_view text,
                  kstv_error* error = nullptr);

// The current time in UTC as "%Y-%m-%dT%H:%M:%SZ", e.g. 2026-01-31T09:05:00Z.
std::string utc_timestamp_now();

}  // namespace kestova::ooxml
