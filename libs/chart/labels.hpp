// Texts of ticks and legend entries, bounded by their 64-byte fields.
#pragma once

#include <string_view>

namespace kestova::chart::internal {

constexpr std::size_t kLabelSize = 64;

// The tick label of a value: the whole number ("%.0f"), or a short "%g" form when the whole
// number would not fit; a value that is not finite prints as 0.
void format_tick_label(double value, char (&out)[kLabelSize]);

// Copies at most 63 bytes of `text`, cut at a UTF-8 character boundary, NUL-terminated.
void copy_label(std::string_view text, char (&out)[kLabelSize]);

}  // namespace kestova::chart::internal
