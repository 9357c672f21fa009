// Straightforward quantizers: per-group scales from the extreme values, codes by rounding.
// They aim at a faithful round trip within each format's resolution, not at the lowest error.
#include "quantize.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tensor_types.hpp"

namespace kstv_llm::tooling {

namespace {

using Out = std::vector<uint8_t>;

// Low byte first whatever the host's byte order: 0x1234 is appended as 34 12.
void put16(Out& o, uint16_t v) {
    o.push_back(static_cast<uint8_t>(v & 0xFF));
    o.push_back(static_cast<uint8_t>(v >> 8));
}
void put_f16(Out& o, float v) { put16(o, f32_to_fp16(v)); }
void put_f32(Out& o, float v) {
    // memcpy copies the float's bytes as they are, so nothing is rounded here, unlike in put_f16.
    uint8_t b[4];
    std::memcpy(b, &v, 4);
    o.insert(o.end(), b, b + 4);
}

// The element of largest magnitude, with its sign.
float signed_max(const float* x, int n) {
    // With a start of zero and a strict comparison, an all-zero group returns 0 and a tie keeps
    // the earlier element: {3, -3} gives 3.
    float m = 0.0f;
    for (int i = 0; i < n; ++i)
        if (std::fabs(x[i]) > std::fabs(m)) m = x[i];
    return m;
}

// The super-block scale of `count` group scales: the largest magnitude over `top` (the largest
// stored scale), rounded through f16 as the block stores it.
float super_scale(const float* s, int count, float top) {
    // The result is the decoded f16 value, not the exact quotient, so callers compute group codes
    // against the number a reader will decode. Scales that are all zero give zero, which round_div
    // then turns into zero codes.
    float smax = 0.0f;
    for (int k = 0; k < count; ++k) smax = std::max(smax, std::fabs(s[k]));
    return fp16_to_f32(f32_to_fp16(smax / top));
}

int clampi(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }
// A zero divisor gives 0, so groups of zeros need no special case in the callers. Halves round
// away from zero: 2.5 becomes 3 and -2.5 becomes -3.
int round_div(float v, float d) { return d == 0.0f ? 0 : static_cast<int>(std::lround(v / d)); }

// Codes q with value d·(q − bias), d chosen so the largest magnitude maps to −bias.
void symmetric_codes(const float* x, int n, int bias, int max_code, float& d, int* q) {
    // Dividing by -bias gives the step the sign that sends the extreme value to code 0. With bias
    // 8 and extreme 4, d is -0.5 and 4 gets -8 + 8 = 0; a -4 in the same block would get 16, is
    // clamped to 15 and reads back as -3.5.
    d = fp16_to_f32(f32_to_fp16(signed_max(x, n) / static_cast<float>(-bias)));
    for (int i = 0; i < n; ++i) q[i] = clampi(round_div(x[i], d) + bias, 0, max_code);
}

// Codes q with value d·q + m over [min, max].
void affine_codes(const float* x, int n, int max_code, float& d, float& m, int* q) {
    // x[0] seeds both ends, so n must be at least 1.
    float lo = x[0], hi = x[0];
    for (int i = 1; i < n; ++i) {
        lo = std::min(lo, x[i]);
        hi = std::max(hi, x[i]);
    }
    // For values from -1 to 2 and max_code 15, d is about 0.2 and the value 1 gets (1 + 1) / 0.2 =
    // 10. A constant block has d = 0: its codes are 0 and m alone carries the value.
    d = fp16_to_f32(f32_to_fp16((hi - lo) / static_cast<float>(max_code)));
    m = fp16_to_f32(f32_to_fp16(lo));
    for (int i = 0; i < n; ++i) q[i] = clampi(round_div(x[i] - m, d), 0, max_code);
}

void pack_nibbles(Out& o, const int* q) {
    // Byte j pairs element j (low half) with element j + 16 (high half). The mask drops bit 4 of a
    // five-bit code, which high_bits keeps: code 21 leaves 5 here and a 1 there.
    for (int j = 0; j < 16; ++j) o.push_back(static_cast<uint8_t>((q[j] & 15) | ((q[j + 16] & 15) << 4)));
}

uint32_t high_bits(const int* q) {
    uint32_t qh = 0;
    for (int j = 0; j < 32; ++j) qh |= static_cast<uint32_t>((q[j] >> 4) & 1) << j;
    return qh;
}

// An 18-byte block: the f16 step, then 16 bytes of nibbles whose codes 0 to 15 stand for -8 to 7
// steps.
void q4_0(const float* x, Out& o) {
    int q[32];
    float d;
    symmetric_codes(x, 32, 8, 15, d, q);
    put_f16(o, d);
    pack_nibbles(o, q);
}

// A 20-byte block: step, minimum, nibbles. The minimum is stored with its sign, unlike the negated
// one of group_range.
void q4_1(const float* x, Out& o) {
    int q[32];
    float d, m;
    affine_codes(x, 32, 15, d, m, q);
    put_f16(o, d);
    put_f16(o, m);
    pack_nibbles(o, q);
}

void q5_0(const float* x, Out& o) {
    int q[32];
    float d;
    symmetric_codes(x, 32, 16, 31, d, q);
    put_f16(o, d);
    // The fifth bits go between the step and the nibbles, as the four bytes of the word in host
    // order; the block is 22 bytes.
    const uint32_t qh = high_bits(q);
    o.insert(o.end(), reinterpret_cast<const uint8_t*>(&qh), reinterpret_cast<const uint8_t*>(&qh) + 4);
    pack_nibbles(o, q);
}

// q4_1 with twice the codes: 24 bytes, the fifth bits again placed before the nibbles.
void q5_1(const float* x, Out& o) {
    int q[32];
    float d, m;
    affine_codes(x, 32, 31, d, m, q);
    put_f16(o, d);
    put_f16(o, m);
    const uint32_t qh = high_bits(q);
    o.insert(o.end(), reinterpret_cast<const uint8_t*>(&qh), reinterpret_cast<const uint8_t*>(&qh) + 4);
    pack_nibbles(o, q);
}

void int8_block(const float* x, int n, float d, Out& o, int* sum = nullptr) {
    int s = 0;
    for (int i = 0; i < n; ++i) {
        // The clamp at -127 keeps the code range symmetric, so -128 is not produced.
        const int q = clampi(round_div(x[i], d), -127, 127);
        s += q;
        // The cast through int8_t keeps the two's complement byte: -1 is stored as 0xFF.
        o.push_back(static_cast<uint8_t>(static_cast<int8_t>(q)));
    }
    if (sum) *sum = s;
}

float absmax(const float* x, int n) { return std::fabs(signed_max(x, n)); }

void q8_0(const float* x, Out& o) {
    // The step is rounded through f16 before coding, so the codes match the step that put_f16
    // stores.
    const float d = fp16_to_f32(f32_to_fp16(absmax(x, 32) / 127.0f));
    put_f16(o, d);
    int8_block(x, 32, d, o);
}

void q8_1(const float* x, Out& o) {
    const float d = fp16_to_f32(f32_to_fp16(absmax(x, 32) / 127.0f));
    put_f16(o, d);
    // The sum is known only after the codes are written, so two bytes are reserved and filled in
    // later. An index is kept rather than a pointer because appending can reallocate the vector.
    const size_t s_at = o.size();
    put16(o, 0);
    int sum = 0;
    int8_block(x, 32, d, o, &sum);
    // The stored sum is in value units, step times code sum, not the bare integer.
    const uint16_t s = f32_to_fp16(d * static_cast<float>(sum));
    o[s_at] = static_cast<uint8_t>(s & 0xFF);
    o[s_at + 1] = static_cast<uint8_t>(s >> 8);
}

// Scale and (non-negative) minimum of a group for codes 0..max_code: value ≈ scale·q − min.
void group_range(const float* x, int n, int max_code, float& scale, float& min) {
    // lo starts at 0, not at x[0], which keeps min non-negative. A group from 2 to 5 gets min 0
    // and scale 5 / max_code; a group from -4 to -1 gets min 4 and scale 3 / max_code.
    float lo = 0.0f, hi = x[0];
    for (int i = 0; i < n; ++i) {
        lo = std::min(lo, x[i]);
        hi = std::max(hi, x[i]);
    }
    min = -lo;
    scale = (hi - lo) / static_cast<float>(max_code);
}

// An 84-byte block for 256 elements in 16 groups: group scales and minimums, two-bit codes, then
// the two f16 steps they are multiples of.
void q2_k(const float* x, Out& o) {
    float scale[16], min[16];
    for (int g = 0; g < 16; ++g) group_range(x + 16 * g, 16, 3, scale[g], min[g]);
    // Dividing by 15 gives the largest group scale the four-bit code 15; dmin does the same for
    // the minimums.
    const float d = fp16_to_f32(f32_to_fp16(*std::max_element(scale, scale + 16) / 15.0f));
    const float dmin = fp16_to_f32(f32_to_fp16(*std::max_element(min, min + 16) / 15.0f));
    uint8_t sc[16], qs[64] = {};
    for (int g = 0; g < 16; ++g) {
        const int s = clampi(round_div(scale[g], d), 0, 15);
        const int m = clampi(round_div(min[g], dmin), 0, 15);
        sc[g] = static_cast<uint8_t>(s | (m << 4));
        // The element codes use the step and offset rebuilt from the rounded four-bit codes, so
        // they make up for part of that rounding.
        const float step = d * static_cast<float>(s), off = dmin * static_cast<float>(m);
        // Element 128h + 32k + 16g' + l sits in qs[32h + 16g' + l] at bits 2k.
        for (int l = 0; l < 16; ++l) {
            const int e = 16 * g + l;
            // Element 200 (g = 12, l = 8) has h = 1, k = 2 and gg = 0, so its code lands in qs[40]
            // at bits 4 and 5.
            const int h = e / 128, k = (e % 128) / 32, gg = (e % 32) / 16;
            const int q = clampi(round_div(x[e] + off, step), 0, 3);
            qs[32 * h + 16 * gg + l] |= static_cast<uint8_t>(q << (2 * k));
        }
    }
    o.insert(o.end(), sc, sc + 16);
    o.insert(o.end(), qs, qs + 64);
    put_f16(o, d);
    put_f16(o, dmin);
}

// A 110-byte block: 32 bytes of third bits, 64 of low bit pairs, 12 of packed six-bit group scales
// and the f16 super-block scale.
void q3_k(const float* x, Out& o) {
    float s[16];
    // The codes run from -4 to 3, so the extreme value is placed at -4, the longer side; the group
    // scale takes whatever sign that needs.
    for (int g = 0; g < 16; ++g) s[g] = signed_max(x + 16 * g, 16) / -4.0f;
    const float d = super_scale(s, 16, 31.0f);
    uint8_t hmask[32] = {}, qs[64] = {}, scales[12] = {};
    for (int n = 0; n < 16; ++n) {
        const int sc = clampi(round_div(s[n], d), -32, 31);
        // The offset of 32 turns the signed scale code into 0 to 63 for packing. The elements
        // below still use the signed sc.
        const int stored = sc + 32;
        if (n < 8) scales[n] |= static_cast<uint8_t>(stored & 15);
        else scales[n - 8] |= static_cast<uint8_t>((stored & 15) << 4);
        // Bytes 0 to 7 hold the low four bits of groups n and n + 8, bytes 8 to 11 the top two
        // bits. For n = 6 and sc = 9, stored is 41: 9 goes into scales[6] and 2 into scales[10] at
        // bits 2 and 3.
        scales[8 + n % 4] |= static_cast<uint8_t>(((stored >> 4) & 3) << (2 * (n / 4)));
        const float step = d * static_cast<float>(sc);
        for (int l = 0; l < 16; ++l) {
            const int e = 16 * n + l;
            const int h = e / 128, k = (e % 128) / 32, g = (e % 32) / 16;
            const int u = clampi(round_div(x[e], step), -4, 3) + 4;
            qs[32 * h + 16 * g + l] |= static_cast<uint8_t>((u & 3) << (2 * k));
            // u is 0 to 7, so u >= 4 is its third bit. Element 200 (h = 1, k = 2) keeps it in bit
            // 6 of hmask[8].
            if (u >= 4) hmask[16 * g + l] |= static_cast<uint8_t>(1 << (4 * h + k));
        }
    }
    o.insert(o.end(), hmask, hmask + 32);
    o.insert(o.end(), qs, qs + 64);
    o.insert(o.end(), scales, scales + 12);
    put_f16(o, d);
}

// Shared by q4_K and q5_K: eight sub-blocks of 32 with 6-bit scales and minimums.
void k_scales(const float* x, int max_code, float& d, float& dmin, int* sc, int* mn, uint8_t* packed) {
    float scale[8], min[8];
    for (int j = 0; j < 8; ++j) group_range(x + 32 * j, 32, max_code, scale[j], min[j]);
    d = fp16_to_f32(f32_to_fp16(*std::max_element(scale, scale + 8) / 63.0f));
    dmin = fp16_to_f32(f32_to_fp16(*std::max_element(min, min + 8) / 63.0f));
    // The bytes are built with |=, so they must start at zero.
    std::memset(packed, 0, 12);
    for (int j = 0; j < 8; ++j) {
        sc[j] = clampi(round_div(scale[j], d), 0, 63);
        mn[j] = clampi(round_div(min[j], dmin), 0, 63);
        // Sub-blocks 0 to 3 leave the top two bits of their bytes free, and sub-blocks 4 to 7 put
        // their own top bits there. For j = 5 with sc 50 and mn 20, packed[9] becomes 0x42,
        // packed[1] gains 0xC0 and packed[5] gains 0x40.
        if (j < 4) {
            packed[j] |= static_cast<uint8_t>(sc[j]);
            packed[j + 4] |= static_cast<uint8_t>(mn[j]);
        } else {
            packed[j + 4] = static_cast<uint8_t>((sc[j] & 15) | ((mn[j] & 15) << 4));
            packed[j - 4] |= static_cast<uint8_t>((sc[j] >> 4) << 6);
            packed[j] |= static_cast<uint8_t>((mn[j] >> 4) << 6);
        }
    }
}

// Needs the steps and codes that k_scales returned for the same x and max_code. A sub-block whose
// scale code is 0 has step 0 and gets codes 0.
void k_codes(const float* x, int max_code, float d, float dmin, const int* sc, const int* mn, int* q) {
    for (int j = 0; j < 8; ++j) {
        const float step = d * static_cast<float>(sc[j]), off = dmin * static_cast<float>(mn[j]);
        for (int l = 0; l < 32; ++l) q[32 * j + l] = clampi(round_div(x[32 * j + l] + off, step), 0, max_code);
    }
}

void pack_k_nibbles(Out& o, const int* q) {
    // The pairs here are 32 elements apart, not 16 as in pack_nibbles. For p = 1 and l = 3, byte
    // 35 holds element 67 low and element 99 high.
    for (int p = 0; p < 4; ++p)
        for (int l = 0; l < 32; ++l)
            o.push_back(static_cast<uint8_t>((q[64 * p + l] & 15) | ((q[64 * p + 32 + l] & 15) << 4)));
}

// A 144-byte block: two f16 steps, 12 packed bytes, 128 bytes of nibbles.
void q4_k(const float* x, Out& o) {
    float d, dmin;
    int sc[8], mn[8], q[256];
    uint8_t packed[12];
    k_scales(x, 15, d, dmin, sc, mn, packed);
    k_codes(x, 15, d, dmin, sc, mn, q);
    put_f16(o, d);
    put_f16(o, dmin);
    o.insert(o.end(), packed, packed + 12);
    pack_k_nibbles(o, q);
}

void q5_k(const float* x, Out& o) {
    float d, dmin;
    int sc[8], mn[8], q[256];
    uint8_t packed[12], qh[32] = {};
    k_scales(x, 31, d, dmin, sc, mn, packed);
    k_codes(x, 31, d, dmin, sc, mn, q);
    // Byte l gathers the fifth bits of the elements at offset l in the eight sub-blocks: element
    // 100 (j = 3, l = 4) uses bit 3 of qh[4].
    for (int j = 0; j < 8; ++j)
        for (int l = 0; l < 32; ++l) qh[l] |= static_cast<uint8_t>(((q[32 * j + l] >> 4) & 1) << j);
    put_f16(o, d);
    put_f16(o, dmin);
    o.insert(o.end(), packed, packed + 12);
    o.insert(o.end(), qh, qh + 32);
    pack_k_nibbles(o, q);
}

// A 210-byte block: low nibbles, upper bit pairs, 16 signed scale bytes and the f16 super-block
// scale.
void q6_k(const float* x, Out& o) {
    float s[16];
    for (int g = 0; g < 16; ++g) s[g] = signed_max(x + 16 * g, 16) / -32.0f;
    const float d = super_scale(s, 16, 127.0f);
    uint8_t ql[128] = {}, qh[64] = {};
    int8_t sc[16];
    for (int g = 0; g < 16; ++g) sc[g] = static_cast<int8_t>(clampi(round_div(s[g], d), -128, 127));
    for (int h = 0; h < 2; ++h)
        for (int t = 0; t < 4; ++t)
            for (int l = 0; l < 32; ++l) {
                const int e = 128 * h + 32 * t + l;
                // The scale index equals e / 16, one scale for 16 elements.
                const float step = d * static_cast<float>(sc[8 * h + 2 * t + l / 16]);
                const int u = clampi(round_div(x[e], step), -32, 31) + 32;
                // Runs t and t + 2 share bytes, the earlier one in the low nibble. Element 200 (h
                // = 1, t = 2, l = 8) goes to the high nibble of ql[72] and to bits 4 and 5 of
                // qh[40].
                uint8_t& dst = ql[64 * h + l + 32 * (t & 1)];
                dst |= static_cast<uint8_t>(t < 2 ? (u & 15) : ((u & 15) << 4));
                qh[32 * h + l] |= static_cast<uint8_t>((u >> 4) << (2 * t));
            }
    o.insert(o.end(), ql, ql + 128);
    o.insert(o.end(), qh, qh + 64);
    o.insert(o.end(), reinterpret_cast<uint8_t*>(sc), reinterpret_cast<uint8_t*>(sc) + 16);
    put_f16(o, d);
}

void q8_k(const float* x, Out& o) {
    // This step stays a full f32 and is not rounded through f16 as in q8_0.
    const float d = absmax(x, 256) / 127.0f;
    put_f32(o, d);
    int8_t q[256];
    for (int i = 0; i < 256; ++i) {
        q[i] = static_cast<int8_t>(clampi(round_div(x[i], d), -127, 127));
        o.push_back(static_cast<uint8_t>(q[i]));
    }
    // After the codes come the sums of 16 codes at a time; they reach at most 16 * 127 = 2032 in
    // magnitude, well within int16_t.
    for (int g = 0; g < 16; ++g) {
        int s = 0;
        for (int l = 0; l < 16; ++l) s += q[16 * g + l];
        put16(o, static_cast<uint16_t>(static_cast<int16_t>(s)));
    }
}

// A linear search over the 16 levels; on a tie the lower index stays.
int nearest_level(float v) {
    int best = 0;
    for (int k = 1; k < 16; ++k)
        if (std::fabs(static_cast<float>(iq4_levels[k]) - v) < std::fabs(static_cast<float>(iq4_levels[best]) - v))
            best = k;
    return best;
}

void iq4_codes(const float* x, float step, int* q) {
    // A zero step would divide by zero, so such a group takes the level nearest to 0 throughout.
    for (int i = 0; i < 32; ++i) q[i] = step == 0.0f ? nearest_level(0.0f) : nearest_level(x[i] / step);
}

void iq4_nl(const float* x, Out& o) {
    // The negative divisor places the extreme value at -127 in units of the step, before the
    // nearest level is chosen.
    const float d = fp16_to_f32(f32_to_fp16(signed_max(x, 32) / -127.0f));
    int q[32];
    iq4_codes(x, d, q);
    put_f16(o, d);
    pack_nibbles(o, q);
}

void iq4_xs(const float* x, Out& o) {
    float s[8];
    for (int j = 0; j < 8; ++j) s[j] = signed_max(x + 32 * j, 32) / -127.0f;
    const float d = super_scale(s, 8, 31.0f);
    uint16_t scales_h = 0;
    uint8_t scales_l[4] = {};
    // The scale fields precede the codes in the block but are found in the same loop, so the codes
    // wait in a buffer.
    Out qs;
    for (int j = 0; j < 8; ++j) {
        const int ls = clampi(round_div(s[j], d), -32, 31);
        const int stored = ls + 32;
        scales_l[j / 2] |= static_cast<uint8_t>((stored & 15) << (4 * (j % 2)));
        // With j = 3 and stored 41, the low part 9 goes to the high nibble of scales_l[1] and the
        // top part 2 to bits 6 and 7 of scales_h.
        scales_h |= static_cast<uint16_t>(((stored >> 4) & 3) << (2 * j));
        int q[32];
        iq4_codes(x + 32 * j, d * static_cast<float>(ls), q);
        pack_nibbles(qs, q);
    }
    put_f16(o, d);
    put16(o, scales_h);
    o.insert(o.end(), scales_l, scales_l + 4);
    o.insert(o.end(), qs.begin(), qs.end());
}

int nearest_e2m1(float v) {
    int best = 0;
    for (int k = 1; k < 16; ++k) {
        // Bit 3 of the code is the sign and the low three bits index the magnitude.
        const float level = (k & 8) ? -e2m1_magnitudes[k & 7] : e2m1_magnitudes[k & 7];
        const float cur = (best & 8) ? -e2m1_magnitudes[best & 7] : e2m1_magnitudes[best & 7];
        if (std::fabs(level - v) < std::fabs(cur - v)) best = k;
    }
    return best;
}

void mxfp4(const float* x, Out& o) {
    const float amax = absmax(x, 32);
    // The smallest power of two that brings the largest magnitude within 6.
    int e = 1;
    // For amax 10, log2(10 / 6) is about 0.74, rounded up to 1, so e is 128 and 10 / 2 = 5 fits
    // within 6. A block of zeros skips the logarithm and keeps e = 1.
    if (amax > 0.0f) e = clampi(static_cast<int>(std::ceil(std::log2(amax / 6.0f))) + 127, 1, 254);
    const float scale = mxfp4_scale(static_cast<uint8_t>(e));
    o.push_back(static_cast<uint8_t>(e));
    int q[32];
    for (int i = 0; i < 32; ++i) q[i] = nearest_e2m1(x[i] / scale);
    pack_nibbles(o, q);
}

using BlockQuantizer = void (*)(const float*, Out&);

// The plain float types are not listed because quantize_row writes them itself.
BlockQuantizer block_quantizer(int32_t type) {
    switch (type) {
    case TYPE_Q4_0: return q4_0;
    case TYPE_Q4_1: return q4_1;
    case TYPE_Q5_0: return q5_0;
    case TYPE_Q5_1: return q5_1;
    case TYPE_Q8_0: return q8_0;
    case TYPE_Q8_1: return q8_1;
    case TYPE_Q2_K: return q2_k;
    case TYPE_Q3_K: return q3_k;
    case TYPE_Q4_K: return q4_k;
    case TYPE_Q5_K: return q5_k;
    case TYPE_Q6_K: return q6_k;
    case TYPE_Q8_K: return q8_k;
    case TYPE_IQ4_NL: return iq4_nl;
    case TYPE_IQ4_XS: return iq4_xs;
    case TYPE_MXFP4: return mxfp4;
    default: return nullptr;
    }
}

}  // namespace

bool quantize_row(int32_t type, const float* x, int32_t n, Out& out) {
    const TensorTypeInfo info = tensor_type_info(type);
    // The checks come before anything is appended, so a refused call leaves out as it was. Testing
    // block_elems for 0 first also protects the modulo.
    if (info.block_elems == 0 || n < 0 || n % info.block_elems != 0) return false;
    switch (type) {
    case TYPE_F32:
        for (int32_t i = 0; i < n; ++i) put_f32(out, x[i]);
        return true;
    case TYPE_F16:
        for (int32_t i = 0; i < n; ++i) put16(out, f32_to_fp16(x[i]));
        return true;
    case TYPE_BF16:
        for (int32_t i = 0; i < n; ++i) put16(out, f32_to_bf16(x[i]));
        return true;
    default: break;
    }
    const BlockQuantizer q = block_quantizer(type);
    // Blocks are independent and appended in order; with n = 0 nothing is written and the call
    // still succeeds.
    for (int32_t b = 0; b < n / info.block_elems; ++b) q(x + static_cast<int64_t>(b) * info.block_elems, out);
    return true;
}

}  // namespace kstv_llm::tooling
