// The 32-element block formats: q4_0, q4_1, q5_0, q5_1, q8_0, q8_1, IQ4_NL and MXFP4.
// In the nibble formats element j (0..15) is the low nibble of qs[j] and element j + 16 the high.
#include <cstring>

#include "block_formats.hpp"
#include "tensor_types.hpp"

namespace kstv_llm {

// Joining the bytes by hand, low one first, works at any address and in any host byte order.
float load_f16(const uint8_t* p) { return fp16_to_f32(static_cast<uint16_t>(p[0] | (p[1] << 8))); }

namespace {

// A copy rather than a cast, because the word starts at byte 2 of a q5_0 block and need not be
// aligned.
uint32_t load_u32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// The bias recentres the codes: 8 gives -8..7 for q4_0, and 0 keeps 0..15 for q4_1, which has an
// offset instead. With bias 8, byte 0x3C yields 4 at j and -5 at j + 16.
void nibbles(const uint8_t* qs, int bias, float* codes) {
    for (int j = 0; j < 16; ++j) {
        codes[j] = static_cast<float>((qs[j] & 15) - bias);
        codes[j + 16] = static_cast<float>((qs[j] >> 4) - bias);
    }
}

void five_bits(const uint8_t* qs, uint32_t qh, int bias, float* codes) {
    for (int j = 0; j < 16; ++j) {
        // Bit j of qh is the fifth bit of element j, for all 32 elements. With bias 16, nibble 9
        // becomes 9 if its bit is set and -7 if not.
        const int lo = (qs[j] & 15) | static_cast<int>(((qh >> j) & 1) << 4);
        const int hi = (qs[j] >> 4) | static_cast<int>(((qh >> (j + 16)) & 1) << 4);
        codes[j] = static_cast<float>(lo - bias);
        codes[j + 16] = static_cast<float>(hi - bias);
    }
}

void decode_q4_0(const uint8_t* b, float* codes, float* scales, float*) {
    scales[0] = load_f16(b);
    nibbles(b + 2, 8, codes);
}

void decode_q4_1(const uint8_t* b, float* codes, float* scales, float* offsets) {
    scales[0] = load_f16(b);
    offsets[0] = load_f16(b + 2);
    nibbles(b + 4, 0, codes);
}

void decode_q5_0(const uint8_t* b, float* codes, float* scales, float*) {
    scales[0] = load_f16(b);
    // The fifth bits sit between the scale and the nibbles: 2 + 4 + 16 bytes make the 22 in the
    // table.
    five_bits(b + 6, load_u32(b + 2), 16, codes);
}

void decode_q5_1(const uint8_t* b, float* codes, float* scales, float* offsets) {
    scales[0] = load_f16(b);
    offsets[0] = load_f16(b + 2);
    five_bits(b + 8, load_u32(b + 4), 0, codes);
}

// The cast through int8_t keeps the sign: byte 0xFF becomes -1, not 255.
void int8_codes(const uint8_t* qs, int n, float* codes) {
    for (int i = 0; i < n; ++i) codes[i] = static_cast<float>(static_cast<int8_t>(qs[i]));
}

void decode_q8_0(const uint8_t* b, float* codes, float* scales, float*) {
    scales[0] = load_f16(b);
    int8_codes(b + 2, 32, codes);
}

// The s field (b + 2) is not read.
void decode_q8_1(const uint8_t* b, float* codes, float* scales, float*) {
    scales[0] = load_f16(b);
    int8_codes(b + 4, 32, codes);
}

void decode_iq4_nl(const uint8_t* b, float* codes, float* scales, float*) {
    scales[0] = load_f16(b);
    for (int j = 0; j < 16; ++j) {
        // The nibble is an index into the level table, so no bias is subtracted.
        codes[j] = static_cast<float>(iq4_levels[b[2 + j] & 15]);
        codes[j + 16] = static_cast<float>(iq4_levels[b[2 + j] >> 4]);
    }
}

// Bit 3 is the sign and the low three bits index the magnitudes: code 11 gives
// -e2m1_magnitudes[3].
float e2m1(int code) { return (code & 8) ? -e2m1_magnitudes[code & 7] : e2m1_magnitudes[code & 7]; }

void decode_mxfp4(const uint8_t* b, float* codes, float* scales, float*) {
    // The scale takes a single byte here, so codes start at byte 1 and a block is 17 bytes.
    scales[0] = mxfp4_scale(b[0]);
    for (int j = 0; j < 16; ++j) {
        codes[j] = e2m1(b[1 + j] & 15);
        codes[j + 16] = e2m1(b[1 + j] >> 4);
    }
}

constexpr BlockFormat formats[] = {
    {TYPE_Q4_0, 32, 18, 32, false, false, decode_q4_0},
    {TYPE_Q4_1, 32, 20, 32, true, false, decode_q4_1},
    {TYPE_Q5_0, 32, 22, 32, false, false, decode_q5_0},
    {TYPE_Q5_1, 32, 24, 32, true, false, decode_q5_1},
    {TYPE_Q8_0, 32, 34, 32, false, false, decode_q8_0},
    {TYPE_Q8_1, 32, 36, 32, false, false, decode_q8_1},
    {TYPE_IQ4_NL, 32, 18, 32, false, false, decode_iq4_nl},
    {TYPE_MXFP4, 32, 17, 32, false, false, decode_mxfp4},
};

}  // namespace

// Null is an ordinary answer here: block_format then goes on to block_format_k.
const BlockFormat* block_format_q32(int32_t type) {
    for (const BlockFormat& f : formats)
        if (f.type == type) return &f;
    return nullptr;
}

}  // namespace kstv_llm
