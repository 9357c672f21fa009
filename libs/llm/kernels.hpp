// Dot products of stored weight rows with float vectors: the primitive under every product.
#pragma once

#include <cstdint>

namespace kstv_llm {

// Σ value(row, i)·x[i] over i < n. A quiet NaN when n is not a whole number of blocks or the
// type has no kernel; 0 when n is 0.
float row_dot(const void* row, int32_t type, const float* x, int32_t n);

// out[j] = dot of the row with xs[j·n .. j·n + n − 1] for j < n_vec, decoding the row once.
// scratch holds at least n + n/8 floats. Nothing is written when n or n_vec is below 1.
void row_dot_batch(const void* row, int32_t type, const float* xs, int32_t n, int32_t n_vec, float* out,
                   float* scratch);

// The vector of row_dot_rows: x (n floats) written into out in the order in which the kernels
// read it for rows of `type`. Some kernels take each block's activations in the order their
// decode leaves the codes in, which saves a shuffle per block; the copy, made once per product,
// also gives the vector the alignment of `out`.
void rows_vector(int32_t type, const float* x, int32_t n, float* out);

// out[i] = row_dot(rows + i·stride, type, x, n) for i < count, where v is x as rows_vector wrote
// it for this type: the same value per row as row_dot, to the bit, with the checks of the type
// and length made once for all the rows. `ahead` is where the rows the caller goes on with end:
// the kernels may ask for memory before it ahead of their reads (null: the end of these rows).
void row_dot_rows(const void* rows, int64_t stride, int32_t type, const float* v, int32_t n, int32_t count,
                  float* out, const void* ahead = nullptr);

// Decodes n elements of a row into floats (n a whole number of blocks); false for an unknown
// type or a partial block.
bool dequantize_row(const void* row, int32_t type, float* out, int32_t n);

// One implementation of the two kernels. The scalar set is the reference and runs everywhere;
// the AVX2 set needs AVX2, FMA and F16C, the AVX-512 set also AVX-512 F, BW and VL.
struct KernelSet {
    const char* name;
    float (*row_dot)(const void* row, int32_t type, const float* x, int32_t n);
    void (*row_dot_batch)(const void* row, int32_t type, const float* xs, int32_t n, int32_t n_vec, float* out,
                          float* scratch);
    // out[t·ldo + r] = Σ w[r·n + i]·x[t·n + i] over i < n, for r < rows and t < count: float rows
    // times float vectors, register-blocked so that each load serves several rows and vectors.
    // n is a multiple of 32.
    void (*rows_tile)(const float* w, int32_t rows, const float* x, int32_t count, int32_t n, float* out,
                      int64_t ldo);
    // rows_vector and row_dot_rows: count rows stride bytes apart against one vector, given as
    // this set's rows_vector wrote it.
    void (*rows_vector)(int32_t type, const float* x, int32_t n, float* out);
    void (*row_dot_rows)(const void* rows, int64_t stride, int32_t type, const float* v, int32_t n, int32_t count,
                         float* out, const void* ahead);
};

const KernelSet& scalar_kernels();
// Null when the processor lacks AVX2, FMA or F16C.
const KernelSet* avx2_kernels();
// Null when the processor lacks any of those or AVX-512 F, BW or VL.
const KernelSet* avx512_kernels();
// The set row_dot and row_dot_batch use, chosen once from the processor's features (the widest
// available; KSTV_LLM_KERNELS=scalar, avx2 or avx512 narrows the choice).
const KernelSet& active_kernels();

}  // namespace kstv_llm
