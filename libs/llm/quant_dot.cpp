// Quantization of activations, unpacking of stored rows, the scalar integer reference, and the
// choice of integer kernel set.
#include "quant_dot.hpp"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "tensor_types.hpp"

namespace kstv_llm {

float quantize_q8_block(const float* x, int8_t* codes, int32_t& sum) {
    float amax = 0.0f;
    bool finite = true;
    for (int32_t i = 0; i < q8_block_elems; ++i) {
        const float a = std::fabs(x[i]);
        if (!(a <= FLT_MAX)) finite = false;
        else if (a > amax) amax = a;
    }
    sum = 0;
    const float d = amax / 127.0f;
    if (!finite || d == 0.0f) {
        std::memset(codes, 0, q8_block_elems);
        return finite ? 0.0f : std::numeric_limits<float>::quiet_NaN();
    }
    for (int32_t i = 0; i < q8_block_elems; ++i) {
        float q = std::nearbyint(x[i] / d);
        q = q > 127.0f ? 127.0f : (q < -127.0f ? -127.0f : q);
        codes[i] = static_cast<int8_t>(q);
        sum += codes[i];
    }
    return d;
}

void Q8Rows::shape(int32_t blocks, int32_t count) {
    blocks_ = blocks;
    stride_ = blocks + (blocks & 1);
    count_ = count;
    const size_t nblocks = static_cast<size_t>(stride_) * static_cast<size_t>(count);
    if (qs_.size() < nblocks * q8_block_elems) qs_.resize(nblocks * q8_block_elems);
    if (d_.size() < nblocks) {
        d_.resize(nblocks);
        sum_.resize(nblocks);
    }
}

void Q8Rows::quantize(const float* x, int32_t n, int32_t count) {
    shape(n / q8_block_elems, count);
    for (int32_t t = 0; t < count; ++t) {
        int8_t* qs = qs_.data() + static_cast<int64_t>(t) * stride_ * q8_block_elems;
        float* d = d_.data() + static_cast<int64_t>(t) * stride_;
        int32_t* s = sum_.data() + static_cast<int64_t>(t) * stride_;
        const float* xt = x + static_cast<int64_t>(t) * n;
        for (int32_t b = 0; b < blocks_; ++b)
            d[b] = quantize_q8_block(xt + static_cast<int64_t>(b) * q8_block_elems, qs + b * q8_block_elems, s[b]);
        if (stride_ > blocks_) {
            std::memset(qs + blocks_ * q8_block_elems, 0, q8_block_elems);
            d[blocks_] = 0.0f;
            s[blocks_] = 0;
        }
    }
}

void Q8Rows::assign(const int8_t* codes, const float* scales, const int32_t* sums, int32_t blocks, int32_t count) {
    shape(blocks, count);
    for (int32_t t = 0; t < count; ++t) {
        int8_t* qs = qs_.data() + static_cast<int64_t>(t) * stride_ * q8_block_elems;
        float* d = d_.data() + static_cast<int64_t>(t) * stride_;
        int32_t* s = sum_.data() + static_cast<int64_t>(t) * stride_;
        std::memcpy(qs, codes + static_cast<int64_t>(t) * blocks * q8_block_elems,
                    static_cast<size_t>(blocks) * q8_block_elems);
        std::memcpy(d, scales + static_cast<int64_t>(t) * blocks, static_cast<size_t>(blocks) * sizeof(float));
        std::memcpy(s, sums + static_cast<int64_t>(t) * blocks, static_cast<size_t>(blocks) * sizeof(int32_t));
        if (stride_ > blocks_) {
            std::memset(qs + blocks_ * q8_block_elems, 0, q8_block_elems);
            d[blocks_] = 0.0f;
            s[blocks_] = 0;
        }
    }
}

bool quant_dot_type(int32_t type) { return type == TYPE_Q4_0 || type == TYPE_Q8_0; }

bool U8Rows::unpack(const uint8_t* data, int64_t row_bytes, int32_t type, int32_t first, int32_t n_rows,
                    int32_t n) {
    if (!quant_dot_type(type) || n <= 0 || n % q8_block_elems != 0 || n_rows < 0) return false;
    rows = n_rows;
    blocks = n / q8_block_elems;
    stride = blocks + (blocks & 1);
    bias = type == TYPE_Q4_0 ? 8 : 128;
    const size_t nblocks = static_cast<size_t>(stride) * static_cast<size_t>(n_rows);
    if (codes.size() < nblocks * q8_block_elems) codes.resize(nblocks * q8_block_elems);
    if (scales.size() < nblocks) scales.resize(nblocks);
    const int32_t bb = type == TYPE_Q4_0 ? 18 : 34;
    for (int32_t r = 0; r < n_rows; ++r) {
        const uint8_t* src = data + (static_cast<int64_t>(first) + r) * row_bytes;
        uint8_t* c = codes.data() + static_cast<int64_t>(r) * stride * q8_block_elems;
        float* s = scales.data() + static_cast<int64_t>(r) * stride;
        for (int32_t b = 0; b < blocks; ++b, src += bb, c += q8_block_elems) {
            s[b] = fp16_to_f32(static_cast<uint16_t>(src[0] | (src[1] << 8)));
            if (type == TYPE_Q4_0) {
                for (int32_t j = 0; j < 16; ++j) {
                    c[j] = src[2 + j] & 15;
                    c[j + 16] = src[2 + j] >> 4;
                }
            } else {
                for (int32_t j = 0; j < 32; ++j) c[j] = static_cast<uint8_t>(src[2 + j] ^ 0x80);
            }
        }
        if (stride > blocks) {
            // Zero codes with bias 8 or 128 are not zero values, but the zero scale and the
            // zero activation block of the padding make the product 0.
            std::memset(c, 0, q8_block_elems);
            s[blocks] = 0.0f;
        }
    }
    return true;
}

int32_t block_isum_u8(const uint8_t* codes, int32_t bias, const int8_t* a) {
    int32_t s = 0;
    for (int32_t i = 0; i < q8_block_elems; ++i) s += (static_cast<int32_t>(codes[i]) - bias) * a[i];
    return s;
}

namespace {

float dot_scalar(const uint8_t* row, int32_t type, const int8_t* qs, const float* d, const int32_t*, int32_t nb) {
    if (!quant_dot_type(type)) return 0.0f;
    float total = 0.0f;
    for (int32_t b = 0; b < nb; ++b) {
        const int8_t* a = qs + static_cast<int64_t>(b) * q8_block_elems;
        int32_t s = 0;
        if (type == TYPE_Q4_0) {
            const uint8_t* blk = row + static_cast<int64_t>(b) * 18;
            for (int32_t j = 0; j < 16; ++j) {
                s += ((blk[2 + j] & 15) - 8) * a[j];
                s += ((blk[2 + j] >> 4) - 8) * a[j + 16];
            }
            total += fp16_to_f32(static_cast<uint16_t>(blk[0] | (blk[1] << 8))) * d[b] * static_cast<float>(s);
        } else {
            const uint8_t* blk = row + static_cast<int64_t>(b) * 34;
            for (int32_t j = 0; j < 32; ++j) s += static_cast<int8_t>(blk[2 + j]) * a[j];
            total += fp16_to_f32(static_cast<uint16_t>(blk[0] | (blk[1] << 8))) * d[b] * static_cast<float>(s);
        }
    }
    return total;
}

void tile_scalar(const U8Rows& w, const Q8Rows& x, int32_t t0, int32_t count, float* out, int64_t ldo) {
    for (int32_t t = 0; t < count; ++t) {
        const int8_t* a = x.codes(t0 + t);
        const float* dx = x.scales(t0 + t);
        for (int32_t r = 0; r < w.rows; ++r) {
            const uint8_t* c = w.row_codes(r);
            const float* dw = w.row_scales(r);
            float total = 0.0f;
            for (int32_t b = 0; b < w.blocks; ++b)
                total += dw[b] * dx[b] *
                         static_cast<float>(block_isum_u8(c + b * q8_block_elems, w.bias, a + b * q8_block_elems));
            out[t * ldo + r] = total;
        }
    }
}

constexpr QuantKernelSet scalar_set{"scalar", dot_scalar, tile_scalar};

const QuantKernelSet& choose() {
    const char* want = std::getenv("KSTV_LLM_KERNELS");
    const std::string limit = want != nullptr ? want : "";
    if (limit == "scalar") return scalar_set;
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
    static const QuantKernelSet& chosen = choose();
    return chosen;
}

}  // namespace kstv_llm
