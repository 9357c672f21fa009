// The text every loader reads: a leading byte-order mark dropped, malformed UTF-8 repaired.
#pragma once

#include <string>
#include <string_view>

namespace kestova::query {

// `raw` with every byte of a malformed UTF-8 sequence (a stray or missing continuation byte, an
// overlong form, an encoded surrogate, a value above U+10FFFF) replaced by U+FFFD, one per byte,
// as the platform's strict decoder reads it. Well-formed text comes back as it is.
std::string repair_utf8(std::string_view raw);

// The text to parse: `raw` without a leading EF BB BF when `drop_bom` is set, repaired as above.
// Points into `raw` when nothing had to change, else into `storage`.
std::string_view loadable_text(std::string_view raw, bool drop_bom, std::string& storage);

}  // namespace kestova::query
