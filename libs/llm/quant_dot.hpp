// Integer products of q4_0 and q8_0 rows with activations quantized to 8 bits.
//
// The matrix products of the backend quantize each activation vector once per product into
// blocks of 32 codes with one float scale, then form every block's dot product of weight codes
// and activation codes in 32-bit integers, scaled once by the weight's and the activation's
// scale. Weights are read as stored (one byte or half a byte per element) and the integer
// multiply-adds (VNNI, or AVX2 byte multiply-adds) replace the decoding to floats. The result
// differs from the float product only by the rounding of the activations to 8 bits: at most
// half an activation scale per element.
#pragma once

#include <cstdint>
#include <vector>

namespace kstv_llm {

constexpr int32_t q8_block_elems = 32;

// Byte layout of a row of blocks. With group 1 the codes lie in element order, block after
// block. With group G > 1 the row is cut into groups of G blocks and each group is stored four
// bytes at a time across its blocks: bytes 4m..4m+3 of blocks 0..G−1, then bytes 4m+4..4m+7,
// and so on. A 32-bit lane of a multiply-add over G·4 bytes then collects one block, and the
// lanes hold whole block sums after eight steps. With group q8_halves the row is cut into pairs
// of blocks stored half by half: elements 0..15 of both blocks, then elements 16..31 of both,
// so that the two halves of a 256-bit register serve the two blocks (as the 16 bytes of a q4_0
// block give the low nibbles of elements 0..15 and the high ones of 16..31). Rows are padded
// with zero blocks to whole groups.
constexpr int32_t q8_halves = 0;

inline int32_t q8_group_blocks(int32_t group) { return group == q8_halves ? 2 : (group < 1 ? 1 : group); }

inline int64_t q8_code_offset(int32_t group, int32_t block, int32_t i) {
    if (group == q8_halves)
        return static_cast<int64_t>(block / 2) * 64 + (i / 16) * 32 + (block % 2) * 16 + i % 16;
    const int32_t g = block / group, k = block % group;
    return static_cast<int64_t>(g) * group * q8_block_elems + (i / 4) * (group * 4) + k * 4 + i % 4;
}

// Rows of activations quantized in blocks of 32. Per block: scale d = max|x| / 127, codes
// round(x / d) (ties to even) in −127..127, and the sum of the codes. A block of zeros has
// scale 0 and codes 0; a block holding a NaN or an infinity has a NaN scale and codes 0, so
// every product with it is NaN. Padding blocks have scale 0, codes 0 and sum 0.
class Q8Rows {
public:
    // Quantizes count rows of n floats laid back to back; n a positive multiple of 32.
    void quantize(const float* x, int32_t n, int32_t count, int32_t group = 1);
    // The same in two steps, so that rows can be quantized on several threads: shape the
    // buffers, then quantize each row t from its n floats (disjoint rows may run at once).
    void prepare(int32_t n, int32_t count, int32_t group) { shape(n / q8_block_elems, count, group); }
    void quantize_row(int32_t t, const float* x);
    // Rows given as ready codes (element order), scales and sums (for tests): blocks·32 codes,
    // blocks scales and sums per row, back to back. Codes must lie in −127..127 and sums must
    // match them.
    void assign(const int8_t* codes, const float* scales, const int32_t* sums, int32_t blocks, int32_t count,
                int32_t group = 1);

    int32_t blocks() const { return blocks_; }
    // Blocks per row including the padding.
    int32_t stride() const { return stride_; }
    int32_t group() const { return group_; }
    int32_t count() const { return count_; }
    const int8_t* codes(int32_t row) const { return qs_.data() + static_cast<int64_t>(row) * stride_ * q8_block_elems; }
    const float* scales(int32_t row) const { return d_.data() + static_cast<int64_t>(row) * stride_; }
    const int32_t* sums(int32_t row) const { return sum_.data() + static_cast<int64_t>(row) * stride_; }
    // With q8_halves, per pair of blocks the values for the eight 32-bit lanes of one register
    // (lanes 0..3 block 2p, lanes 4..7 block 2p + 1): the block's scale in each of its lanes, and
    // the offset of q4_0 codes (nibble − 8) for each lane: −8 times the sum of the eight codes
    // that lane k collects, elements 4k..4k+3 and 16+4k..16+4k+3 of its block.
    const float* pair_scales(int32_t row) const { return pair_d_.data() + static_cast<int64_t>(row) * stride_ * 4; }
    const int32_t* pair_offsets(int32_t row) const { return pair_off_.data() + static_cast<int64_t>(row) * stride_ * 4; }

private:
    void shape(int32_t blocks, int32_t count, int32_t group);
    // Writes the 32 codes of block b of row t into the layout.
    void place(int32_t t, int32_t b, const int8_t* block_codes);
    void pad(int32_t t);
    void spread_pairs(int32_t t);

    int32_t blocks_ = 0, stride_ = 0, group_ = 1, count_ = 0;
    std::vector<int8_t> qs_;
    std::vector<float> d_;
    std::vector<int32_t> sum_;
    std::vector<float> pair_d_;
    std::vector<int32_t> pair_off_;
};

// Quantizes one block of 32 floats: the scale is returned, codes and their sum are written.
float quantize_q8_block(const float* x, int8_t* codes, int32_t& sum);

// Stored q4_0 or q8_0 rows unpacked for the tile product: one unsigned byte per element,
// code − bias being the signed value (q4_0: the nibble, bias 8; q8_0: the code + 128, bias 128),
// in the byte layout of Q8Rows, and the block scales as floats.
struct U8Rows {
    // Unpacks rows first .. first + rows − 1 of n elements from data (row r at r·row_bytes);
    // false for a type other than q4_0 and q8_0 or n not a multiple of 32.
    // Groups above max_group blocks are cut to max_group.
    bool unpack(const uint8_t* data, int64_t row_bytes, int32_t type, int32_t first, int32_t rows, int32_t n,
                int32_t group = 1);
    static constexpr int32_t max_group = 16;
    const uint8_t* row_codes(int32_t r) const { return codes.data() + static_cast<int64_t>(r) * stride * q8_block_elems; }
    const float* row_scales(int32_t r) const { return scales.data() + static_cast<int64_t>(r) * stride; }

    int32_t rows = 0, blocks = 0, stride = 0, group = 1, bias = 0;
    std::vector<uint8_t> codes;
    std::vector<float> scales;
};

// One implementation of the integer products.
struct QuantKernelSet {
    const char* name;
    // Σ over the blocks of (d_w·d_x)·(Σ w·a over the block): a stored q4_0 or q8_0 row against
    // activation row t of x, laid out with dot_group. 0 for any other type.
    float (*dot)(const uint8_t* row, int32_t type, const Q8Rows& x, int32_t t);
    // out[t·ldo + r] = the same product of unpacked row r with activation row t0 + t, for
    // r < w.rows and t < count. w and x are laid out with tile_group and have equal strides.
    void (*tile)(const U8Rows& w, const Q8Rows& x, int32_t t0, int32_t count, float* out, int64_t ldo);
    int32_t tile_group;
    int32_t dot_group;
};

// Whether the integer products serve a weight type (q4_0 and q8_0).
bool quant_dot_type(int32_t type);

// Whether matrix products over q4_0 and q8_0 weights quantize their activations to 8 bits and run
// the integer products (faster; each element rounded by up to half its block's step). Off by
// default, when every product takes float activations; KSTV_LLM_INT8_ACTIVATIONS=1 turns it on
// for the process, set_activation_quantization for the caller (tests and benchmarks).
bool activation_quantization();
void set_activation_quantization(bool on);
// Sets the switch for its lifetime and puts back the state it found.
class ScopedActivationQuantization {
public:
    explicit ScopedActivationQuantization(bool on) : before_(activation_quantization()) {
        set_activation_quantization(on);
    }
    ~ScopedActivationQuantization() { set_activation_quantization(before_); }
    ScopedActivationQuantization(const ScopedActivationQuantization&) = delete;
    ScopedActivationQuantization& operator=(const ScopedActivationQuantization&) = delete;

private:
    bool before_;
};
// True when the products of this weight type over rows of n_in take the integer path.
inline bool integer_product(int32_t type, int32_t n_in) {
    return activation_quantization() && quant_dot_type(type) && n_in % q8_block_elems == 0;
}

const QuantKernelSet& scalar_quant_kernels();
// Null when the processor lacks AVX2, FMA or F16C.
const QuantKernelSet* avx2_quant_kernels();
// Null when the processor also lacks AVX-VNNI.
const QuantKernelSet* avxvnni_quant_kernels();
// Null when the processor lacks AVX-512 F, BW, VL or VNNI (or AVX2, FMA, F16C).
const QuantKernelSet* avx512vnni_quant_kernels();
// The widest set available, chosen once; KSTV_LLM_KERNELS=scalar or avx2 narrows the choice
// as for the float kernels.
const QuantKernelSet& active_quant_kernels();

// The scalar integer reference of one block: Σ (code − bias)·a over 32 unpacked codes.
int32_t block_isum_u8(const uint8_t* codes, int32_t bias, const int8_t* a);

}  // namespace kstv_llm
