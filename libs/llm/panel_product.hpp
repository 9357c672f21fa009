// Decoded weight rows times many tokens at once: the product under the batched projections.
//
// The tokens of a product are packed once into groups of sixteen: a group holds element i of
// its sixteen tokens side by side (group[16·i + j] = element i of token j), zeros past the last
// token. A block of 48 weight rows, as floats, then meets the groups in register tiles of six
// rows by four groups (64 tokens): each weight is broadcast once to a vector and multiplies
// sixteen tokens per instruction, and the 24 sums of a tile stay in registers over a stretch of
// 128 elements, which serves every token before the next stretch is taken (q4_0 and q8_0 rows
// are decoded a stretch at a time). The groups are thus read from beyond the core's caches once
// per 48 rows. Every output is a sum in element order.
#pragma once

#include <cstdint>

namespace kstv_llm {

struct PanelKernels {
    const char* name;
    // Packs the count tokens (1 ≤ count ≤ 16) at x, token-major rows of n floats, into one
    // group of 16·n floats at out; lanes past count are zero.
    void (*pack_group)(const float* x, int32_t count, int32_t n, float* out);
    // Decodes rows q4_0 or q8_0 rows of n elements (n a multiple of 32) stored row_bytes apart
    // into floats back to back, the values dequantize_row gives; false for any other type.
    bool (*decode_rows)(const uint8_t* first, int64_t row_bytes, int32_t type, int32_t rows, int32_t n, float* out);
    // out[t·ldo + r] = Σ w[r·n + i]·(element i of token t) over i < n, for r < rows and
    // t < count, the tokens read from the groups at `groups` (ceil(count / 16) of them, 16·n
    // floats each). w holds rows rows of n floats.
    void (*product)(const float* w, int32_t rows, const float* groups, int32_t count, int32_t n, float* out,
                    int64_t ldo);
    // product for rows q4_0 or q8_0 rows stored row_bytes apart, decoded (as decode_rows does)
    // a stretch of elements at a time, so the decoded weights never leave the core's caches; the
    // same results as decode_rows followed by product. False for any other type.
    bool (*product_stored)(const uint8_t* first, int64_t row_bytes, int32_t type, int32_t rows, const float* groups,
                           int32_t count, int32_t n, float* out, int64_t ldo);
    // product and product_stored with the results in the group layout, ready to be the tokens of
    // a following product: the result of row r for token 16·g + j at out[g·ldg + 16·r + j], all
    // sixteen lanes of each of the ceil(count / 16) groups written (lanes past count hold the
    // sums over the zero lanes). The same values as product and product_stored.
    void (*product_groups)(const float* w, int32_t rows, const float* groups, int32_t count, int32_t n, float* out,
                           int64_t ldg);
    bool (*product_stored_groups)(const uint8_t* first, int64_t row_bytes, int32_t type, int32_t rows,
                                  const float* groups, int32_t count, int32_t n, float* out, int64_t ldg);
};

// The AVX-512 panel kernels; null unless the AVX-512 set is the active kernel set.
const PanelKernels* panel_kernels();

// Tokens per group, and the byte alignment the groups' storage should have for full-speed loads.
inline constexpr int32_t kPanelGroup = 16;
inline constexpr int32_t kPanelAlign = 64;

}  // namespace kstv_llm
