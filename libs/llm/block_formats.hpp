// Decoding of the block formats into integer codes and per-group factors.
//
// Every block type is described the same way: a block of `elems` elements falls into groups of
// `group` elements; each element has a code (a small integer, a level of a table, or an E2M1
// value) and each group a scale and, for the formats with a minimum, a signed offset, so that
// element value = scale·code + offset. Dot products factor scale and offset out of each group.
#pragma once

#include <cstdint>

namespace kstv_llm {

struct BlockFormat {
    int32_t type;
    int32_t elems;
    int32_t bytes;
    int32_t group;
    bool has_offset;  // offset term per group: + m·Σx or − dmin·mn·Σx
    bool prescaled;   // codes already hold the full value (q6_K); scales are unused
    // Writes elems codes, elems/group scales and (when has_offset) elems/group offsets.
    void (*decode)(const uint8_t* block, float* codes, float* scales, float* offsets);
};

// The format of a block type; null for f32, f16, BF16 and unknown ids.
const BlockFormat* block_format(int32_t type);

// The formats of the 32-element families and of the 256-element super-blocks.
const BlockFormat* block_format_q32(int32_t type);
const BlockFormat* block_format_k(int32_t type);

// Little-endian f16 at p.
float load_f16(const uint8_t* p);

}  // namespace kstv_llm
