// Quantizers of the writer: float rows into the stored block formats.
#pragma once

#include <cstdint>
#include <vector>

namespace kstv_llm::tooling {

// Appends the stored form of n values (n a whole number of blocks) of the type to out; false
// for a type without a quantizer or a partial block.
bool quantize_row(int32_t type, const float* x, int32_t n, std::vector<uint8_t>& out);

}  // namespace kstv_llm::tooling
