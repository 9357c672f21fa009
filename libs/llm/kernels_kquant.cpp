// The 256-element super-block formats: q2_K, q3_K, q4_K, q5_K, q6_K, q8_K and IQ4_XS.
#include <cstring>

#include "block_formats.hpp"
#include "tensor_types.hpp"

namespace kstv_llm {

namespace {

// q2_K: scales[16], qs[64], d, dmin. Sixteen groups of 16.
void decode_q2_k(const uint8_t* b, float* codes, float* scales, float* offsets) {
    const uint8_t* sc = b;
    const uint8_t* qs = b + 16;
    // The factors follow 16 scale bytes and 64 code bytes, hence 80 and 82, which makes the 84
    // bytes given in the table.
    const float d = load_f16(b + 80);
    const float dmin = load_f16(b + 82);
    for (int h = 0; h < 2; ++h)
        for (int k = 0; k < 4; ++k)
            for (int g = 0; g < 2; ++g) {
                // Each code byte holds four elements 32 apart, one per bit pair k. With h = 1, k =
                // 2, g = 1 this is group 13: elements 208..223, read from bits 4 and 5 of
                // qs[48..63].
                const int n = 8 * h + 2 * k + g;  // group index = element index / 16
                const uint8_t s = sc[n];
                scales[n] = d * static_cast<float>(s & 15);
                // The high nibble is an amount to subtract, so it goes out negated: s = 0x35 gives
                // scale 5d and offset -3dmin.
                offsets[n] = -(dmin * static_cast<float>(s >> 4));
                for (int l = 0; l < 16; ++l)
                    codes[16 * n + l] = static_cast<float>((qs[32 * h + 16 * g + l] >> (2 * k)) & 3);
            }
}

// q3_K: hmask[32], qs[64], scales[12], d. Sixteen groups of 16 with signed 6-bit scales.
void decode_q3_k(const uint8_t* b, float* codes, float* scales, float*) {
    const uint8_t* hmask = b;
    const uint8_t* qs = b + 32;
    const uint8_t* sc = b + 96;
    const float d = load_f16(b + 108);
    for (int n = 0; n < 16; ++n) {
        // Groups n and n + 8 share a byte for their low four bits; the top two bits are packed
        // four groups to a byte in sc[8..11]. Group 13 takes the high nibble of sc[5] and bits 6
        // and 7 of sc[9].
        const int low = n < 8 ? (sc[n] & 15) : (sc[n - 8] >> 4);
        const int high = (sc[8 + n % 4] >> (2 * (n / 4))) & 3;
        // The joined value 0..63 is recentred to -32..31, so a scale can be negative.
        scales[n] = d * static_cast<float>((low | (high << 4)) - 32);
    }
    for (int h = 0; h < 2; ++h)
        for (int k = 0; k < 4; ++k)
            for (int g = 0; g < 2; ++g) {
                const int n = 8 * h + 2 * k + g;
                for (int l = 0; l < 16; ++l) {
                    int q = (qs[32 * h + 16 * g + l] >> (2 * k)) & 3;
                    // A clear mask bit moves the two-bit value 0..3 down to -4..-1, and a set bit
                    // leaves it. Bit 4h + k of one mask byte serves eight elements 32 apart, in
                    // step with n.
                    if (((hmask[16 * g + l] >> (4 * h + k)) & 1) == 0) q -= 4;
                    codes[16 * n + l] = static_cast<float>(q);
                }
            }
}

// The 6-bit scale and minimum of sub-block j of q4_K and q5_K.
void k_scale_min(const uint8_t* sc, int j, int& scale, int& min) {
    // Sub-blocks 0..3 keep their six bits whole in the low part of sc[0..7]. The spare top two
    // bits of those bytes complete sub-blocks 4..7, whose low nibbles are in sc[8..11]. For j = 5,
    // sc[9] = 0xA7 with top bits 2 in sc[1] and 1 in sc[5] gives scale 7 + 32 = 39 and minimum 10
    // + 16 = 26.
    if (j < 4) {
        scale = sc[j] & 63;
        min = sc[j + 4] & 63;
    } else {
        scale = (sc[j + 4] & 15) | ((sc[j - 4] >> 6) << 4);
        min = (sc[j + 4] >> 4) | ((sc[j] >> 6) << 4);
    }
}

// Both formats open with the same 16 bytes: two half floats, then twelve packed bytes. All eight
// scales and offsets are written here, so the callers only unpack codes.
void k_factors(const uint8_t* b, float* scales, float* offsets) {
    const float d = load_f16(b);
    const float dmin = load_f16(b + 2);
    for (int j = 0; j < 8; ++j) {
        int sc = 0, mn = 0;
        k_scale_min(b + 4, j, sc, mn);
        scales[j] = d * static_cast<float>(sc);
        offsets[j] = -(dmin * static_cast<float>(mn));
    }
}

// q4_K: d, dmin, scales[12], qs[128]. Eight sub-blocks of 32.
void decode_q4_k(const uint8_t* b, float* codes, float* scales, float* offsets) {
    k_factors(b, scales, offsets);
    const uint8_t* qs = b + 16;
    for (int j = 0; j < 8; ++j)
        for (int l = 0; l < 32; ++l) {
            // Sub-blocks 2m and 2m + 1 share 32 bytes, the even one in the low nibbles. Sub-block
            // 5 reads the high nibbles of qs[64..95].
            const uint8_t byte = qs[32 * (j / 2) + l];
            codes[32 * j + l] = static_cast<float>((j & 1) ? (byte >> 4) : (byte & 15));
        }
}

// q5_K: d, dmin, scales[12], qh[32], qs[128]; bit j of qh[l] is bit 4 of element 32j + l.
void decode_q5_k(const uint8_t* b, float* codes, float* scales, float* offsets) {
    k_factors(b, scales, offsets);
    const uint8_t* qh = b + 16;
    const uint8_t* qs = b + 48;
    for (int j = 0; j < 8; ++j)
        for (int l = 0; l < 32; ++l) {
            const uint8_t byte = qs[32 * (j / 2) + l];
            // The extra bit adds 16, so codes run 0..31: nibble 9 with its bit set is 25.
            const int q = ((j & 1) ? (byte >> 4) : (byte & 15)) | (((qh[l] >> j) & 1) << 4);
            codes[32 * j + l] = static_cast<float>(q);
        }
}

// q6_K: ql[128], qh[64], int8 scales[16], d. Codes come out fully scaled.
void decode_q6_k(const uint8_t* b, float* codes, float*, float*) {
    const float d = load_f16(b + 208);
    for (int h = 0; h < 2; ++h) {
        const uint8_t* ql = b + 64 * h;
        const uint8_t* qh = b + 128 + 32 * h;
        // These scales are signed bytes; read as unsigned, a negative one would come out as a
        // large positive.
        const int8_t* sc = reinterpret_cast<const int8_t*>(b + 192 + 8 * h);
        for (int l = 0; l < 32; ++l)
            for (int t = 0; t < 4; ++t) {
                // The low bit of t picks the 32-byte run and its high bit the nibble: t = 3 takes
                // the high nibble of ql[32 + l] and bits 6 and 7 of qh[l].
                const uint8_t src = ql[l + 32 * (t & 1)];
                const int nib = t < 2 ? (src & 15) : (src >> 4);
                // Six bits less 32 give -32..31: nibble 5 with high bits 2 is 37, so q is 5.
                const int q = (nib | (((qh[l] >> (2 * t)) & 3) << 4)) - 32;
                const float factor = d * static_cast<float>(sc[2 * t + l / 16]);
                // The scale changes every 16 elements and is multiplied in here, so no separate
                // scales are written. That goes with the table entry's single group of 256 and its
                // last flag, which the other formats leave false.
                codes[128 * h + 32 * t + l] = factor * static_cast<float>(q);
            }
    }
}

// q8_K: f32 d, int8 qs[256], bsums (not read). One group of 256.
void decode_q8_k(const uint8_t* b, float* codes, float* scales, float*) {
    // The scale is a full float here, copied bytewise because the block need not be aligned.
    std::memcpy(&scales[0], b, 4);
    for (int i = 0; i < 256; ++i) codes[i] = static_cast<float>(static_cast<int8_t>(b[4 + i]));
}

// IQ4_XS: d, scales_h, scales_l[4], qs[128]. Eight sub-blocks of 32 on the non-linear levels.
void decode_iq4_xs(const uint8_t* b, float* codes, float* scales, float*) {
    const float d = load_f16(b);
    const int scales_h = b[2] | (b[3] << 8);
    const uint8_t* scales_l = b + 4;
    const uint8_t* qs = b + 8;
    for (int j = 0; j < 8; ++j) {
        // Four low bits come from a nibble of scales_l and two high bits from scales_h. For j = 5
        // these are the high nibble of scales_l[2] and bits 10 and 11; with values 3 and 2, ls is
        // 35 and the scale 3d.
        const int ls = ((scales_l[j / 2] >> (4 * (j % 2))) & 15) | (((scales_h >> (2 * j)) & 3) << 4);
        scales[j] = d * static_cast<float>(ls - 32);
        for (int l = 0; l < 16; ++l) {
            // Both nibbles of a byte stay in one sub-block, 16 elements apart, unlike q4_K, where
            // they belong to neighbouring sub-blocks.
            codes[32 * j + l] = static_cast<float>(iq4_levels[qs[16 * j + l] & 15]);
            codes[32 * j + l + 16] = static_cast<float>(iq4_levels[qs[16 * j + l] >> 4]);
        }
    }
}

// The numbers are elements per block, bytes per block and elements per group. The first flag is
// true exactly where the decoder writes offsets. Sizes must match the offsets the decoders use:
// q5_K is 4 + 12 + 32 + 128 = 176.
constexpr BlockFormat formats[] = {
    {TYPE_Q2_K, 256, 84, 16, true, false, decode_q2_k},
    {TYPE_Q3_K, 256, 110, 16, false, false, decode_q3_k},
    {TYPE_Q4_K, 256, 144, 32, true, false, decode_q4_k},
    {TYPE_Q5_K, 256, 176, 32, true, false, decode_q5_k},
    {TYPE_Q6_K, 256, 210, 256, false, true, decode_q6_k},
    {TYPE_Q8_K, 256, 292, 256, false, false, decode_q8_k},
    {TYPE_IQ4_XS, 256, 136, 32, false, false, decode_iq4_xs},
};

}  // namespace

// The result points into the static table, so the caller doesn't own it; an unlisted type gives
// null.
const BlockFormat* block_format_k(int32_t type) {
    for (const BlockFormat& f : formats)
        if (f.type == type) return &f;
    return nullptr;
}

// Tries the 32-element table first, then this one. Null means that neither lists the type, so
// callers must check.
const BlockFormat* block_format(int32_t type) {
    const BlockFormat* f = block_format_q32(type);
    return f != nullptr ? f : block_format_k(type);
}

}  // namespace kstv_llm
