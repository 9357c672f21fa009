// The colour picker's fixed palette and its hexadecimal box rule.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kestova::ui::internal {

// 50 colours 0x00RRGGBB, 5 rows of 10: the base colours, 40 % and 70 % toward white, 35 % darker,
// then ten greys from black to white.
const std::array<uint32_t, 50>& picker_swatches();

// Exactly six hexadecimal digits (either case) after one optional "#"; false for anything else.
bool parse_hex_colour(std::u32string_view text, uint32_t& rgb);

}  // namespace kestova::ui::internal
