// row_dot and row_dot_batch: the scalar reference set, the shared batch protocol, and the
// choice of kernel set from the processor's features.
#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kernel_parts.hpp"
#include "kernels.hpp"
#include "tensor_types.hpp"

namespace kstv_llm {

namespace detail {

// Exponent bits all ones and the top mantissa bit set: a quiet NaN. It answers for an unusable
// type or length, and it spreads through later sums instead of passing for a number.
float quiet_nan() { return std::bit_cast<float>(0x7FC00000u); }

// True means the caller must compute the product; false means result already holds the final
// answer. The type is checked before the length, so an unknown type gives NaN even for an empty
// row, while a known type gives 0.
bool row_dot_prologue(int32_t type, int32_t n, float& result) {
    const TensorTypeInfo info = tensor_type_info(type);
    if (info.block_elems == 0) {
        result = quiet_nan();
        return false;
    }
    if (n <= 0) {
        result = 0.0f;
        return false;
    }
    // A partial block cannot be decoded: with blocks of 32, n = 40 gives NaN, not the product of
    // the first 32 elements.
    if (info.block_elems > 1 && n % info.block_elems != 0) {
        result = quiet_nan();
        return false;
    }
    return true;
}

// Reference product over nb whole blocks, decoded one at a time into stack buffers. A format must
// therefore keep to 256 elements and 16 groups per block.
float dot_blocks_scalar(const BlockFormat& f, const uint8_t* row, const float* x, int32_t nb) {
    float codes[256], scales[16], offsets[16];
    const int32_t groups = f.elems / f.group;
    float total = 0.0f;
    for (int32_t b = 0; b < nb; ++b) {
        f.decode(row + static_cast<int64_t>(b) * f.bytes, codes, scales, offsets);
        const float* xb = x + static_cast<int64_t>(b) * f.elems;
        // A prescaled format decodes to finished weights, so its scales and offsets are not read.
        if (f.prescaled) {
            for (int32_t i = 0; i < f.elems; ++i) total += codes[i] * xb[i];
            continue;
        }
        for (int32_t g = 0; g < groups; ++g) {
            const float* c = codes + g * f.group;
            const float* xg = xb + g * f.group;
            // With weight = scale·code + offset, a group's product is scale·Σcode·x + offset·Σx,
            // so both factors are applied once per group instead of once per element.
            total += scales[g] * vec_dot_scalar(c, xg, f.group);
            if (f.has_offset) total += offsets[g] * vec_sum_scalar(xg, f.group);
        }
    }
    return total;
}

namespace {

// Types whose batch decodes the row once; the others run the single kernel per vector.
bool batch_decodes(int32_t type) {
    switch (type) {
    case TYPE_Q4_0: case TYPE_Q5_0: case TYPE_Q8_0: case TYPE_MXFP4: case TYPE_Q4_1: case TYPE_Q5_1:
    case TYPE_Q4_K: case TYPE_Q5_K: case TYPE_Q6_K: return true;
    default: return false;
    }
}

void convert_16bit(const uint8_t* row, int32_t type, int32_t n, float* out) {
    for (int32_t i = 0; i < n; ++i) {
        // Putting the value together from two bytes, low byte first, lets the row start at any
        // address.
        const uint16_t h = static_cast<uint16_t>(row[2 * i] | (row[2 * i + 1] << 8));
        out[i] = type == TYPE_F16 ? fp16_to_f32(h) : bf16_to_f32(h);
    }
}

}  // namespace

// Results of one vector lie together: row r with vector t goes to out[t·ldo + r], so ldo must be
// at least rows or the vectors overwrite each other.
void rows_tile_scalar(const float* w, int32_t rows, const float* x, int32_t count, int32_t n, float* out,
                      int64_t ldo) {
    for (int32_t t = 0; t < count; ++t)
        for (int32_t r = 0; r < rows; ++r)
            out[t * ldo + r] = vec_dot_scalar(w + static_cast<int64_t>(r) * n, x + static_cast<int64_t>(t) * n, n);
}

void vec_dot_tile_scalar(const float* w, const float* xs, int32_t n, int32_t count, float* out) {
    for (int32_t j = 0; j < count; ++j) out[j] = vec_dot_scalar(w, xs + static_cast<int64_t>(j) * n, n);
}

// Decodes the row once into scratch, then reuses it for every vector; dot, sum, tile and single
// come from the calling kernel set. Scratch holds n floats, and for grouped formats the factors
// behind them: n = 512 in blocks of 256 with groups of 16 and offsets adds 2·16·2 = 64 floats.
void batch_rows(const uint8_t* row, int32_t type, const float* xs, int32_t n, int32_t n_vec, float* out,
                float* scratch, VecDotFn dot, VecSumFn sum, VecDotTileFn tile, RowDotFn single) {
    if (n_vec < 1 || n < 1) return;
    const TensorTypeInfo info = tensor_type_info(type);
    // An unknown type, with block size 0, passes this test and ends at the single kernel below,
    // which in the scalar set answers NaN.
    if (info.block_elems > 1 && n % info.block_elems != 0) {
        for (int32_t j = 0; j < n_vec; ++j) out[j] = quiet_nan();
        return;
    }
    auto vec = [&](int32_t j) { return xs + static_cast<int64_t>(j) * n; };
    if (type == TYPE_F32) {
        const float* w = reinterpret_cast<const float*>(row);
        // The mapped row may not be 4-byte aligned; decode through memcpy when it is not.
        if (reinterpret_cast<uintptr_t>(row) % alignof(float) != 0) {
            std::memcpy(scratch, row, static_cast<size_t>(n) * sizeof(float));
            w = scratch;
        }
        for (int32_t j = 0; j < n_vec; ++j) out[j] = dot(w, vec(j), n);
        return;
    }
    if (type == TYPE_F16 || type == TYPE_BF16) {
        convert_16bit(row, type, n, scratch);
        for (int32_t j = 0; j < n_vec; ++j) out[j] = dot(scratch, vec(j), n);
        return;
    }
    if (type == TYPE_Q4_0 || type == TYPE_Q8_0) {
        dequantize_row(row, type, scratch, n);
        // The last tile may be narrower: at a width of 4, six vectors go as 4 and then 2.
        for (int32_t j = 0; j < n_vec; j += dot_tile_width)
            tile(scratch, vec(j), n, std::min(dot_tile_width, n_vec - j), out + j);
        return;
    }
    const BlockFormat* f = batch_decodes(type) ? block_format(type) : nullptr;
    if (f == nullptr) {
        for (int32_t j = 0; j < n_vec; ++j) out[j] = single(row, type, vec(j), n);
        return;
    }
    // Codes in scratch[0, n), then the factors: scale (and offset) per group.
    const int32_t nb = n / f->elems;
    const int32_t groups = f->elems / f->group;
    const int32_t per_group = f->has_offset ? 2 : 1;
    float* factors = scratch + n;
    float scales[16], offsets[16];
    for (int32_t b = 0; b < nb; ++b) {
        f->decode(row + static_cast<int64_t>(b) * f->bytes, scratch + static_cast<int64_t>(b) * f->elems, scales,
                  offsets);
        if (f->prescaled) continue;
        for (int32_t g = 0; g < groups; ++g) {
            // Factors lie in group order across blocks. With 16 groups and offsets, group 2 of
            // block 1 starts at (1·16 + 2)·2 = 36.
            float* slot = factors + (static_cast<int64_t>(b) * groups + g) * per_group;
            slot[0] = scales[g];
            if (f->has_offset) slot[1] = offsets[g];
        }
    }
    for (int32_t j = 0; j < n_vec; ++j) {
        const float* x = vec(j);
        if (f->prescaled) {
            out[j] = dot(scratch, x, n);
            continue;
        }
        float total = 0.0f;
        const int32_t total_groups = nb * groups;
        // Groups fill their blocks without gaps, so one running index finds the codes, the vector
        // elements and the factors without regard to block bounds.
        for (int32_t g = 0; g < total_groups; ++g) {
            const float* slot = factors + static_cast<int64_t>(g) * per_group;
            const int64_t at = static_cast<int64_t>(g) * f->group;
            total += slot[0] * dot(scratch + at, x + at, f->group);
            if (f->has_offset) total += slot[1] * sum(x + at, f->group);
        }
        out[j] = total;
    }
}

}  // namespace detail

namespace {

using namespace detail;

float row_dot_scalar(const void* row, int32_t type, const float* x, int32_t n) {
    float result = 0.0f;
    if (!row_dot_prologue(type, n, result)) return result;
    const auto* r = static_cast<const uint8_t*>(row);
    switch (type) {
    case TYPE_F32: {
        if (reinterpret_cast<uintptr_t>(r) % alignof(float) == 0)
            return dot_f32_scalar(reinterpret_cast<const float*>(r), x, n);
        // An unaligned row is read through memcpy, one weight at a time, since this entry point
        // has no scratch buffer.
        float s = 0.0f;
        for (int32_t i = 0; i < n; ++i) {
            float w;
            std::memcpy(&w, r + 4 * static_cast<int64_t>(i), 4);
            s += w * x[i];
        }
        return s;
    }
    case TYPE_F16: return dot_f16_scalar(r, x, n);
    case TYPE_BF16: return dot_bf16_scalar(r, x, n);
    default: {
        // A type that has a size but no block format also ends as NaN. The division by f->elems is
        // exact for block sizes the prologue has checked.
        const BlockFormat* f = block_format(type);
        return f == nullptr ? quiet_nan() : dot_blocks_scalar(*f, r, x, n / f->elems);
    }
    }
}

void row_dot_batch_scalar(const void* row, int32_t type, const float* xs, int32_t n, int32_t n_vec, float* out,
                          float* scratch) {
    batch_rows(static_cast<const uint8_t*>(row), type, xs, n, n_vec, out, scratch, vec_dot_scalar, vec_sum_scalar,
               vec_dot_tile_scalar, row_dot_scalar);
}

// The last argument, the rows expected next, is ignored here: it affects no result.
void row_dot_rows_scalar(const void* rows, int64_t stride, int32_t type, const float* x, int32_t n, int32_t count,
                         float* out, const void*) {
    each_row(rows, stride, count, out, [&](const uint8_t* r) { return row_dot_scalar(r, type, x, n); });
}

// The scalar row kernels read plain floats, so preparing a vector is a copy whatever the weight
// type.
void rows_vector_scalar(int32_t, const float* x, int32_t n, float* out) {
    std::memcpy(out, x, static_cast<size_t>(n) * sizeof(float));
}

// The initialisers are positional and must follow the field order of KernelSet.
constexpr KernelSet scalar_row_set{"scalar", row_dot_scalar, row_dot_batch_scalar, rows_tile_scalar,
                                   rows_vector_scalar, row_dot_rows_scalar};

const KernelSet& choose_kernels() {
    const char* want = std::getenv("KSTV_LLM_KERNELS");
    // getenv returns null for an unset variable, and a std::string must not be built from null.
    const std::string limit = want != nullptr ? want : "";
    if (limit == "scalar") return scalar_row_set;
    // Only "scalar" and "avx2" narrow the choice; other values are ignored. "avx2" is an upper
    // limit, not a demand: without AVX2 support the scalar set is used.
    if (limit != "avx2" && avx512_kernels() != nullptr) return *avx512_kernels();
    if (avx2_kernels() != nullptr) return *avx2_kernels();
    return scalar_row_set;
}

}  // namespace

const KernelSet& scalar_kernels() { return scalar_row_set; }

const KernelSet& active_kernels() {
    // Chosen on the first call and kept, so later changes to the environment variable have no
    // effect. Initialisation of a local static is thread-safe.
    static const KernelSet& chosen = choose_kernels();
    return chosen;
}

float row_dot(const void* row, int32_t type, const float* x, int32_t n) {
    return active_kernels().row_dot(row, type, x, n);
}

void row_dot_batch(const void* row, int32_t type, const float* xs, int32_t n, int32_t n_vec, float* out,
                   float* scratch) {
    active_kernels().row_dot_batch(row, type, xs, n, n_vec, out, scratch);
}

void rows_vector(int32_t type, const float* x, int32_t n, float* out) { active_kernels().rows_vector(type, x, n, out); }

void row_dot_rows(const void* rows, int64_t stride, int32_t type, const float* x, int32_t n, int32_t count,
                  float* out, const void* ahead) {
    active_kernels().row_dot_rows(rows, stride, type, x, n, count, out, ahead);
}

// Writes n floats, or returns false and leaves out untouched. For a known type n = 0 succeeds.
bool dequantize_row(const void* row, int32_t type, float* out, int32_t n) {
    const TensorTypeInfo info = tensor_type_info(type);
    // The test for block size 0 must come first, as it keeps the remainder from dividing by zero.
    if (info.block_elems == 0 || n < 0 || n % info.block_elems != 0) return false;
    const auto* r = static_cast<const uint8_t*>(row);
    if (type == TYPE_F32) {
        std::memcpy(out, r, static_cast<size_t>(n) * 4);
        return true;
    }
    if (type == TYPE_F16 || type == TYPE_BF16) {
        convert_16bit(r, type, n, out);
        return true;
    }
    // The two common formats decode straight from their bytes: the same values as the general
    // path (an fp16 scale times a code), in a loop the compiler vectorises.
    if (type == TYPE_Q4_0) {
        // 18 bytes per block: a 16-bit scale and 16 bytes of two codes. The low nibble belongs to
        // element j, the high one to j + 16: byte 0xA3 gives 3 − 8 = −5 and 10 − 8 = 2, each times
        // d.
        for (int32_t b = 0; b < n / 32; ++b, r += 18, out += 32) {
            const float d = fp16_to_f32(static_cast<uint16_t>(r[0] | (r[1] << 8)));
            for (int32_t j = 0; j < 16; ++j) {
                out[j] = d * static_cast<float>((r[2 + j] & 15) - 8);
                out[j + 16] = d * static_cast<float>((r[2 + j] >> 4) - 8);
            }
        }
        return true;
    }
    if (type == TYPE_Q8_0) {
        // 34 bytes per block: a 16-bit scale and 32 signed codes. The cast to int8_t restores the
        // sign, so byte 0xFF counts as −1, not 255.
        for (int32_t b = 0; b < n / 32; ++b, r += 34, out += 32) {
            const float d = fp16_to_f32(static_cast<uint16_t>(r[0] | (r[1] << 8)));
            for (int32_t j = 0; j < 32; ++j) out[j] = d * static_cast<float>(static_cast<int8_t>(r[2 + j]));
        }
        return true;
    }
    const BlockFormat* f = block_format(type);
    float scales[16], offsets[16];
    for (int32_t b = 0; b < n / f->elems; ++b) {
        float* o = out + static_cast<int64_t>(b) * f->elems;
        // The codes are decoded straight into the output and scaled there in place, so no second
        // buffer is needed; prescaled values are already final.
        f->decode(r + static_cast<int64_t>(b) * f->bytes, o, scales, offsets);
        if (f->prescaled) continue;
        for (int32_t i = 0; i < f->elems; ++i) {
            // Elements share factors by group: with groups of 16, element 35 takes scale and
            // offset 2.
            const int32_t g = i / f->group;
            o[i] = scales[g] * o[i] + (f->has_offset ? offsets[g] : 0.0f);
        }
    }
    return true;
}

}  // namespace kstv_llm
