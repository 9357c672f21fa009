// Quantization of activations, unpacking of stored rows, the scalar integer reference, and the
// choice of integer kernel set.
#include "quant_dot.hpp"

#include <emmintrin.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tensor_types.hpp"

namespace kstv_llm {

// Turns float activations into blocks of signed 8-bit codes with a scale and a code sum per block,
// and unpacks stored Q4_0 or Q8_0 rows into unsigned codes with a bias. A dot product is then an
// integer sum per block times the two block scales. Q8Rows and U8Rows pad rows to whole groups of
// blocks and interleave them in four-byte slices or halves for the kernels. Q8Rows must be shaped
// before rows are written, and within a row padding comes before spread_pairs.
// active_quant_kernels chooses the kernel set once per process.
float quantize_q8_block(const float* x, int8_t* codes, int32_t& sum) {
    // Branch-free loops the compiler vectorises.
    float amax = 0.0f;
    // Tracked apart from amax, because a NaN fails a > amax and would leave no trace there.
    bool finite = true;
    for (int32_t i = 0; i < q8_block_elems; ++i) {
        const float a = std::fabs(x[i]);
        finite = finite & (a <= FLT_MAX);  // false for NaN and infinities
        amax = a > amax ? a : amax;
    }
    sum = 0;
    const float d = amax / 127.0f;
    // d can be 0 even when amax is not, if a tiny value underflows in the division, so testing d
    // also prevents dividing by zero below. For non-finite input the NaN scale makes each product
    // with the block NaN, even though its codes are 0.
    if (!finite || d == 0.0f) {
        std::memset(codes, 0, q8_block_elems);
        return finite ? 0.0f : std::numeric_limits<float>::quiet_NaN();
    }
    // x / d lies within ±127.5; adding and removing 1.5·2^23 rounds it to the nearest integer,
    // ties to even, as nearbyint does in the default rounding mode.
    constexpr float round_magic = 12582912.0f;
    int32_t s = 0;
    for (int32_t i = 0; i < q8_block_elems; ++i) {
        float q = (x[i] / d + round_magic) - round_magic;
        // Keeps the codes symmetric, so -128 does not occur. With amax = 2.54, d is 0.02 and an
        // input of -1.0 becomes -50.
        q = q > 127.0f ? 127.0f : (q < -127.0f ? -127.0f : q);
        codes[i] = static_cast<int8_t>(static_cast<int32_t>(q));
        s += codes[i];
    }
    sum = s;
    return d;
}

void Q8Rows::shape(int32_t blocks, int32_t count, int32_t group) {
    blocks_ = blocks;
    // q8_halves is a layout marker and not a block count, so it is tested before the clamp to at
    // least 1.
    group_ = group == q8_halves ? q8_halves : (group < 1 ? 1 : group);
    const int32_t unit = q8_group_blocks(group_);
    // Rounds up to whole units: 5 blocks with a unit of 4 give a stride of 8, three of them
    // padding.
    stride_ = (blocks + unit - 1) / unit * unit;
    count_ = count;
    const size_t nblocks = static_cast<size_t>(stride_) * static_cast<size_t>(count);
    // Storage only grows and is not cleared, so a reused object can hold codes of an earlier shape
    // until rows are written again. sum_ is resized together with d_ and relies on the same size
    // check.
    if (qs_.size() < nblocks * q8_block_elems) qs_.resize(nblocks * q8_block_elems);
    if (d_.size() < nblocks) {
        d_.resize(nblocks);
        sum_.resize(nblocks);
    }
    if (group_ == q8_halves && pair_d_.size() < nblocks * 4) {
        pair_d_.resize(nblocks * 4);
        pair_off_.resize(nblocks * 4);
    }
}

// Prepares the q8_halves layout: for each block, four copies of its scale and four offsets. Offset
// k covers elements 4k to 4k + 3 and the same four in the upper half. Since the sum of (c - 8) * a
// equals the sum of c * a minus 8 times the sum of a, -8 * s corrects for unsigned 4-bit codes
// with bias 8; eight codes of 3 give -192. It reads up to stride_, so the padding must already be
// in place.
void Q8Rows::spread_pairs(int32_t t) {
    if (group_ != q8_halves) return;
    const int8_t* qs = codes(t);
    const float* d = scales(t);
    float* pd = pair_d_.data() + static_cast<int64_t>(t) * stride_ * 4;
    int32_t* po = pair_off_.data() + static_cast<int64_t>(t) * stride_ * 4;
    for (int32_t b = 0; b < stride_; ++b) {
        for (int32_t k = 0; k < 4; ++k) {
            int32_t s = 0;
            for (int32_t i = 4 * k; i < 4 * k + 4; ++i)
                s += qs[q8_code_offset(q8_halves, b, i)] + qs[q8_code_offset(q8_halves, b, i + 16)];
            pd[4 * b + k] = d[b];
            po[4 * b + k] = -8 * s;
        }
    }
}

void Q8Rows::place(int32_t t, int32_t b, const int8_t* block_codes) {
    int8_t* qs = qs_.data() + static_cast<int64_t>(t) * stride_ * q8_block_elems;
    if (group_ == 1) {
        std::memcpy(qs + static_cast<int64_t>(b) * q8_block_elems, block_codes, q8_block_elems);
        return;
    }
    if (group_ == q8_halves) {
        std::memcpy(qs + q8_code_offset(group_, b, 0), block_codes, 16);
        std::memcpy(qs + q8_code_offset(group_, b, 16), block_codes + 16, 16);
        return;
    }
    // Four-byte slices of one block lie group_ * 4 bytes apart, with the other blocks of the group
    // in between. In a group of 4, the slices of block 0 start at bytes 0, 16, 32 and so on.
    int8_t* dst = qs + q8_code_offset(group_, b, 0);
    for (int32_t m = 0; m < q8_block_elems; m += 4, dst += group_ * 4) std::memcpy(dst, block_codes + m, 4);
}

// Overwrites whatever earlier use left in the padding blocks; zero codes and a zero scale make
// them add nothing to a product.
void Q8Rows::pad(int32_t t) {
    const int8_t zeros[q8_block_elems] = {};
    for (int32_t b = blocks_; b < stride_; ++b) {
        place(t, b, zeros);
        d_[static_cast<size_t>(t) * stride_ + b] = 0.0f;
        sum_[static_cast<size_t>(t) * stride_ + b] = 0;
    }
}

void Q8Rows::quantize_row(int32_t t, const float* x) {
    int8_t codes[q8_block_elems];
    float* d = d_.data() + static_cast<int64_t>(t) * stride_;
    int32_t* s = sum_.data() + static_cast<int64_t>(t) * stride_;
    for (int32_t b = 0; b < blocks_; ++b) {
        d[b] = quantize_q8_block(x + static_cast<int64_t>(b) * q8_block_elems, codes, s[b]);
        place(t, b, codes);
    }
    pad(t);
    spread_pairs(t);
}

// n should be a multiple of the block size: the division drops a remainder, while the rows of x
// are still read n floats apart.
void Q8Rows::quantize(const float* x, int32_t n, int32_t count, int32_t group) {
    shape(n / q8_block_elems, count, group);
    for (int32_t t = 0; t < count; ++t) quantize_row(t, x + static_cast<int64_t>(t) * n);
}

void Q8Rows::assign(const int8_t* codes, const float* scales, const int32_t* sums, int32_t blocks, int32_t count,
                    int32_t group) {
    shape(blocks, count, group);
    for (int32_t t = 0; t < count; ++t) {
        // The source is packed with blocks entries per row, while the destination rows are stride_
        // apart, so the two need separate indices.
        const int64_t at = static_cast<int64_t>(t) * blocks;
        for (int32_t b = 0; b < blocks; ++b) {
            place(t, b, codes + (at + b) * q8_block_elems);
            d_[static_cast<size_t>(t) * stride_ + b] = scales[at + b];
            sum_[static_cast<size_t>(t) * stride_ + b] = sums[at + b];
        }
        pad(t);
        spread_pairs(t);
    }
}

bool quant_dot_type(int32_t type) { return type == TYPE_Q4_0 || type == TYPE_Q8_0; }

namespace {

std::atomic<int> activation_quantization_state{-1};  // -1: not read from the environment yet

}  // namespace

bool activation_quantization() {
    int state = activation_quantization_state.load(std::memory_order_relaxed);
    if (state < 0) {
        const char* want = std::getenv("KSTV_LLM_INT8_ACTIVATIONS");
        state = want != nullptr && std::strcmp(want, "1") == 0 ? 1 : 0;
        int unread = -1;
        // Stores the value read from the environment only if the state is still unread. A
        // set_activation_quantization call that came in between wins, and the reload returns its
        // value.
        activation_quantization_state.compare_exchange_strong(unread, state);
        state = activation_quantization_state.load(std::memory_order_relaxed);
    }
    return state == 1;
}

void set_activation_quantization(bool on) { activation_quantization_state.store(on ? 1 : 0); }

bool U8Rows::unpack(const uint8_t* data, int64_t row_bytes, int32_t type, int32_t first, int32_t n_rows, int32_t n,
                    int32_t layout_group) {
    // Rejected input returns before any member changes, so an earlier unpacked state stays as it
    // was.
    if (!quant_dot_type(type) || n <= 0 || n % q8_block_elems != 0 || n_rows < 0) return false;
    rows = n_rows;
    blocks = n / q8_block_elems;
    // The upper clamp keeps a group within the natural buffer, which holds max_group blocks.
    group = layout_group < 1 ? 1 : (layout_group > max_group ? max_group : layout_group);
    stride = (blocks + group - 1) / group * group;
    bias = type == TYPE_Q4_0 ? 8 : 128;
    const size_t nblocks = static_cast<size_t>(stride) * static_cast<size_t>(n_rows);
    if (codes.size() < nblocks * q8_block_elems) codes.resize(nblocks * q8_block_elems);
    if (scales.size() < nblocks) scales.resize(nblocks);
    // Bytes per stored block: a two-byte half-precision scale, then 16 bytes of packed 4-bit codes
    // or 32 bytes of 8-bit codes.
    const int32_t bb = type == TYPE_Q4_0 ? 18 : 34;
    const __m128i mask = _mm_set1_epi8(15);
    // Flipping the top bit adds 128 to a signed code, matching the bias of 128: -128 becomes 0 and
    // 5 becomes 133.
    const __m128i flip = _mm_set1_epi8(static_cast<char>(0x80));
    // A group's blocks in element order, then moved into the grouped layout at once.
    alignas(64) uint8_t natural[max_group * q8_block_elems];
    for (int32_t r = 0; r < n_rows; ++r) {
        const uint8_t* row = data + (static_cast<int64_t>(first) + r) * row_bytes;
        uint8_t* c = codes.data() + static_cast<int64_t>(r) * stride * q8_block_elems;
        float* s = scales.data() + static_cast<int64_t>(r) * stride;
        for (int32_t b = 0; b < stride; ++b) {
            const int32_t k = b % group;
            uint8_t* block = group == 1 ? c + static_cast<int64_t>(b) * q8_block_elems : natural + k * q8_block_elems;
            if (b >= blocks) {
                // Zero codes with bias 8 or 128 are not zero values, but the zero scale and the
                // zero activation block of the padding make the product 0.
                std::memset(block, 0, q8_block_elems);
                s[b] = 0.0f;
            } else {
                const uint8_t* src = row + static_cast<int64_t>(b) * bb;
                s[b] = fp16_to_f32(static_cast<uint16_t>(src[0] | (src[1] << 8)));
                if (type == TYPE_Q4_0) {
                    // Low nibbles are elements 0 to 15, high nibbles 16 to 31. The byte 0xA3
                    // yields 3 and 10, which stand for -5 and 2 after the bias of 8. The shift
                    // works on 16-bit lanes and pulls in bits of the neighbouring byte, so the
                    // high half needs the mask too.
                    const __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(block), _mm_and_si128(q, mask));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(block + 16), _mm_and_si128(_mm_srli_epi16(q, 4), mask));
                } else {
                    for (int32_t h = 0; h < 32; h += 16)
                        _mm_storeu_si128(reinterpret_cast<__m128i*>(block + h),
                                         _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 + h)), flip));
                }
            }
            // Copies only once the group is full. The stride is a multiple of group, so the last
            // group is completed by its padding blocks.
            if (group == 1 || k != group - 1) continue;
            uint8_t* dst = c + static_cast<int64_t>(b - k) * q8_block_elems;
            // Block j of the group: four bytes into each of the eight four-byte columns.
            for (int32_t j = 0; j < group; ++j)
                for (int32_t m = 0; m < q8_block_elems; m += 4)
                    std::memcpy(dst + m * group + j * 4, natural + j * q8_block_elems + m, 4);
        }
    }
    return true;
}

// The sum fits easily in 32 bits: 32 products of at most 128 * 128 in size stay within 524288.
int32_t block_isum_u8(const uint8_t* codes, int32_t bias, const int8_t* a) {
    int32_t s = 0;
    for (int32_t i = 0; i < q8_block_elems; ++i) s += (static_cast<int32_t>(codes[i]) - bias) * a[i];
    return s;
}

namespace {

// Works on the stored row directly, without U8Rows, and asks q8_code_offset for each activation
// code, so it accepts any layout of x. Padding blocks are not visited, and an unsupported type
// gives 0.
float dot_scalar(const uint8_t* row, int32_t type, const Q8Rows& x, int32_t t) {
    if (!quant_dot_type(type)) return 0.0f;
    const int8_t* qs = x.codes(t);
    const float* d = x.scales(t);
    float total = 0.0f;
    for (int32_t b = 0; b < x.blocks(); ++b) {
        auto a = [&](int32_t i) { return static_cast<int32_t>(qs[q8_code_offset(x.group(), b, i)]); };
        int32_t s = 0;
        if (type == TYPE_Q4_0) {
            const uint8_t* blk = row + static_cast<int64_t>(b) * 18;
            for (int32_t j = 0; j < 16; ++j) {
                s += ((blk[2 + j] & 15) - 8) * a(j);
                s += ((blk[2 + j] >> 4) - 8) * a(j + 16);
            }
            total += fp16_to_f32(static_cast<uint16_t>(blk[0] | (blk[1] << 8))) * d[b] * static_cast<float>(s);
        } else {
            const uint8_t* blk = row + static_cast<int64_t>(b) * 34;
            for (int32_t j = 0; j < 32; ++j) s += static_cast<int8_t>(blk[2 + j]) * a(j);
            total += fp16_to_f32(static_cast<uint16_t>(blk[0] | (blk[1] << 8))) * d[b] * static_cast<float>(s);
        }
    }
    return total;
}

// Each block is copied back to element order through its own side's group, so w and x may be laid
// out differently here. x needs at least w.blocks blocks per row. Results for activation row t0 +
// t start at out[t * ldo], with one float for each row of w.
void tile_scalar(const U8Rows& w, const Q8Rows& x, int32_t t0, int32_t count, float* out, int64_t ldo) {
    uint8_t wc[q8_block_elems];
    int8_t ac[q8_block_elems];
    for (int32_t t = 0; t < count; ++t) {
        const int8_t* a = x.codes(t0 + t);
        const float* dx = x.scales(t0 + t);
        for (int32_t r = 0; r < w.rows; ++r) {
            const uint8_t* c = w.row_codes(r);
            const float* dw = w.row_scales(r);
            float total = 0.0f;
            for (int32_t b = 0; b < w.blocks; ++b) {
                for (int32_t i = 0; i < q8_block_elems; ++i) {
                    wc[i] = c[q8_code_offset(w.group, b, i)];
                    ac[i] = a[q8_code_offset(x.group(), b, i)];
                }
                total += dw[b] * dx[b] * static_cast<float>(block_isum_u8(wc, w.bias, ac));
            }
            out[t * ldo + r] = total;
        }
    }
}

constexpr QuantKernelSet scalar_set{"scalar", dot_scalar, tile_scalar, 1, 1};

const QuantKernelSet& choose() {
    const char* want = std::getenv("KSTV_LLM_KERNELS");
    const std::string limit = want != nullptr ? want : "";
    if (limit == "scalar") return scalar_set;
    // The value avx2 skips the two VNNI sets. An unknown value acts like an unset variable, and a
    // null set passes the choice on to the next one, ending at scalar.
    if (limit != "avx2") {
        if (avx512vnni_quant_kernels() != nullptr) return *avx512vnni_quant_kernels();
        if (avxvnni_quant_kernels() != nullptr) return *avxvnni_quant_kernels();
    }
    if (avx2_quant_kernels() != nullptr) return *avx2_quant_kernels();
    return scalar_set;
}

}  // namespace

const QuantKernelSet& scalar_quant_kernels() { return scalar_set; }

const QuantKernelSet& active_quant_kernels() {
    // Initialised on the first call, which C++ makes thread-safe; later changes to the environment
    // variable have no effect.
    static const QuantKernelSet& chosen = choose();
    return chosen;
}

}  // namespace kstv_llm
