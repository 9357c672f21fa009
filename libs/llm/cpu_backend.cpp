/*
 * Runs the forward-pass arithmetic on the CPU: weight products are spread over a thread pool,
 * while normalisation, rotation, softmax and element-wise work run on whichever thread calls them.
 * A product first checks that the tensor can hold the requested rows, then has x written into a
 * buffer in the form for its weight type, and only then lets threads claim row ranges and write
 * disjoint parts of the output. mat_mul_batch bypasses that buffer and gives each range its own
 * scratch. The buffer belongs to the backend, so products that use it must not overlap on one
 * instance.
 */
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "backend.hpp"
#include "kernels.hpp"
#include "kstv_platform/system_info.hpp"
#include "row_claims.hpp"
#include "tensor_types.hpp"
#include "thread_pool.hpp"
#include "vector_math.hpp"

namespace kstv_llm {

// From five processors on, two are left free: 8 gives 6, and 5 gives 3, fewer than the 4 threads
// that four processors give.
int resolve_thread_count(int requested, int processors) {
    if (requested > 0) return requested;
    if (processors >= 5) return processors - 2;
    if (processors >= 1) return processors;
    return 1;
}

// The processors of this process's affinity mask stand in for the hardware-concurrency query.
CpuBackend::CpuBackend(int n_threads)
    : n_threads_(resolve_thread_count(n_threads, kstv::platform::processor_count())),
      pool_(std::make_unique<ThreadPool>(n_threads_)) {}

// Members are destroyed in reverse order, which would free vectors_ before the pool. Resetting the
// pool first ends it while the buffer its tasks read still exists.
CpuBackend::~CpuBackend() { pool_.reset(); }

void CpuBackend::parallel_tasks(int n, const std::function<void(int, int)>& fn) { pool_->parallel_for(n, fn); }

namespace {

// Bytes per row, or 0 when the tensor cannot hold n_out rows of n_in elements.
uint64_t usable_row_bytes(const Tensor& w, int n_in, int n_out) {
    const TensorTypeInfo info = tensor_type_info(w.type);
    if (info.block_elems <= 0 || n_in <= 0) return 0;
    // Only whole blocks count: with 32-element blocks, n_in = 40 gives one block and n_in = 31
    // gives rb = 0, which the next test rejects before dividing by it.
    const uint64_t rb = static_cast<uint64_t>(n_in / info.block_elems) * static_cast<uint64_t>(info.block_bytes);
    // Dividing nbytes avoids a product rb · n_out that could overflow. n_out must not be negative,
    // as the cast would make it huge; callers rule that out first.
    if (rb == 0 || w.nbytes / rb < static_cast<uint64_t>(n_out)) return 0;
    return rb;
}

// The smallest range of rows of rb bytes: about 8 KB, so that a claim is never dearer than the
// rows it hands out, while the last blocks of a product, which the threads that finish first
// wait for, stay short.
int claim_step(uint64_t rb) {
    const uint64_t rows = (8192 + rb - 1) / rb;
    // Rows of 1000 bytes give a step of 9; rows of 100 bytes give 82, cut to 64, and rows of 4096
    // bytes give 2, raised to 4.
    return rows < 4 ? 4 : rows > 64 ? 64 : static_cast<int>(rows);
}

}  // namespace

// Each vector starts on a 64-byte line, so that no vector load of the kernels splits a line.
void CpuBackend::product_vectors(const int32_t* types, int count, const float* x, int n, const float** vectors) {
    constexpr size_t line = 64 / sizeof(float);
    // Rounds n up to whole lines of 16 floats, so 100 elements take 112.
    const size_t stride = (static_cast<size_t>(n) + line - 1) / line * line;
    // The extra line pays for moving the start up to a 64-byte boundary, which skips at most 63
    // bytes.
    const size_t need = stride * static_cast<size_t>(count) + line;
    // Growing can move the storage, so pointers handed out by an earlier call do not outlive this
    // one.
    if (vectors_.size() < need) vectors_.resize(need);
    const uintptr_t base = reinterpret_cast<uintptr_t>(vectors_.data());
    float* const room = reinterpret_cast<float*>((base + 63) & ~uintptr_t{63});
    for (int i = 0; i < count; ++i) {
        vectors[i] = nullptr;
        // Equal types share one copy: for types {a, b, a} the third entry points at the first
        // vector and its own slot stays unused.
        for (int j = 0; j < i && vectors[i] == nullptr; ++j)
            if (types[j] == types[i]) vectors[i] = vectors[j];
        if (vectors[i] != nullptr) continue;
        float* v = room + stride * static_cast<size_t>(i);
        rows_vector(types[i], x, n, v);
        vectors[i] = v;
    }
}

void CpuBackend::mat_mul(float* y, const Tensor& w, const float* x, int n_in, int n_out) {
    if (n_out <= 0) return;
    const uint64_t rb = usable_row_bytes(w, n_in, n_out);
    if (rb == 0) {
        std::fill(y, y + n_out, 0.0f);
        return;
    }
    const uint8_t* data = w.data;
    const int32_t type = w.type;
    const float* v;
    product_vectors(&type, 1, x, n_in, &v);
    // The vector is complete before any row is claimed, so the threads only read it, and each
    // range writes just its own part of y.
    claim_rows(*pool_, n_threads_, n_out, claim_step(rb), [&](int begin, int end, int ahead) {
        row_dot_rows(data + static_cast<uint64_t>(begin) * rb, static_cast<int64_t>(rb), type, v, n_in, end - begin,
                     y + begin, data + static_cast<uint64_t>(ahead) * rb);
    });
}

void CpuBackend::mat_mul_many(const MatVec* products, int count, const float* x, int n_in) {
    // One pass over the pool serves all the products; a single product, or one that cannot
    // hold its rows, runs one by one.
    constexpr int max_products = 4;
    bool together = count >= 2 && count <= max_products;
    uint64_t rbs[max_products] = {};
    int64_t total = 0;
    for (int i = 0; together && i < count; ++i) {
        const MatVec& p = products[i];
        // One product without rows, or with a tensor too small for them, sends the whole set down
        // the one-by-one path.
        rbs[i] = p.n_out > 0 ? usable_row_bytes(*p.w, n_in, p.n_out) : 0;
        together = rbs[i] != 0;
        total += p.n_out;
    }
    if (!together) {
        // The qualified call runs the base loop instead of recursing; its virtual mat_mul returns
        // to this class, which zeroes the output of a product whose tensor is too small.
        Backend::mat_mul_many(products, count, x, n_in);
        return;
    }
    // The products' rows one after another; a range stays within one product.
    int first_row[max_products + 1] = {};
    uint64_t widest = 0;
    for (int i = 0; i < count; ++i) {
        first_row[i + 1] = first_row[i] + products[i].n_out;
        widest = rbs[i] > widest ? rbs[i] : widest;
    }
    // Finds the product that owns a row of the joined numbering: with 100 and 50 rows, first_row
    // starts {0, 100, 150} and row 120 belongs to product 1. The row must be below the total, or
    // the search would run past the last product.
    auto product_of = [&](int row) {
        int i = 0;
        while (row >= first_row[i + 1]) ++i;
        return i;
    };
    int32_t types[max_products];
    for (int i = 0; i < count; ++i) types[i] = products[i].w->type;
    const float* vectors[max_products];
    product_vectors(types, count, x, n_in, vectors);
    claim_rows(
        *pool_, n_threads_, static_cast<int>(total), claim_step(widest),
        [&](int row) { return first_row[product_of(row) + 1]; },
        [&](int first, int last, int ahead) {
            const int i = product_of(first);
            const MatVec& p = products[i];
            // Back to the product's own numbering: row 120 of that example is its row 20.
            const int r = first - first_row[i];
            row_dot_rows(p.w->data + static_cast<uint64_t>(r) * rbs[i], static_cast<int64_t>(rbs[i]), p.w->type,
                         vectors[i], n_in, last - first, p.y + r,
                         p.w->data + static_cast<uint64_t>(ahead - first_row[i]) * rbs[i]);
        });
}

void CpuBackend::mat_mul_swiglu(float* act, float* gate, float* up, const Tensor& w_gate, const Tensor& w_up,
                                const float* x, int n_in, int n_out) {
    const uint64_t rb_gate = n_out > 0 ? usable_row_bytes(w_gate, n_in, n_out) : 0;
    const uint64_t rb_up = n_out > 0 ? usable_row_bytes(w_up, n_in, n_out) : 0;
    if (rb_gate == 0 || rb_up == 0) {
        // The base form still computes whichever product is usable, leaves the other as zeros, and
        // gates the full length afterwards.
        Backend::mat_mul_swiglu(act, gate, up, w_gate, w_up, x, n_in, n_out);
        return;
    }
    const int32_t types[2] = {w_gate.type, w_up.type};
    const float* v[2];
    product_vectors(types, 2, x, n_in, v);
    const float *v_gate = v[0], *v_up = v[1];
    // Each range's gate and up rows, then its gated elements.
    claim_rows(*pool_, n_threads_, n_out, claim_step(rb_gate + rb_up), [&](int first, int last, int ahead) {
        const int count = last - first;
        row_dot_rows(w_gate.data + static_cast<uint64_t>(first) * rb_gate, static_cast<int64_t>(rb_gate), w_gate.type,
                     v_gate, n_in, count, gate + first, w_gate.data + static_cast<uint64_t>(ahead) * rb_gate);
        row_dot_rows(w_up.data + static_cast<uint64_t>(first) * rb_up, static_cast<int64_t>(rb_up), w_up.type, v_up,
                     n_in, count, up + first, w_up.data + static_cast<uint64_t>(ahead) * rb_up);
        // act[i] depends only on gate[i] and up[i], both just written by this thread, so no range
        // waits for another.
        silu_mul(act + first, gate + first, up + first, count);
    });
}

void CpuBackend::mat_mul_batch(float* y, const Tensor& w, const float* x, int n_in, int n_out, int n_batch) {
    if (n_batch <= 0 || n_out <= 0) return;
    const uint64_t rb = usable_row_bytes(w, n_in, n_out);
    if (rb == 0) {
        std::fill(y, y + static_cast<int64_t>(n_out) * n_batch, 0.0f);
        return;
    }
    const uint8_t* data = w.data;
    const int32_t type = w.type;
    pool_->parallel_for(n_out, [&](int begin, int end) {
        // Allocated inside the task so that no two ranges share it; the rows of one range reuse it
        // in turn.
        std::vector<float> scratch(static_cast<size_t>(n_in) + static_cast<size_t>(n_in / 8), 0.0f);
        for (int r = begin; r < end; ++r)
            row_dot_batch(data + static_cast<uint64_t>(r) * rb, type, x, n_in, n_batch,
                          y + static_cast<int64_t>(r) * n_batch, scratch.data());
    });
}

// Divides by the root mean square, then applies the weights: x = {3, 4} has mean square 12.5, so
// with a tiny eps the factor is about 0.283. The sum is kept in double to limit rounding. The
// factor is final before the first write, so out may be x itself.
void CpuBackend::rms_norm(float* out, const float* x, const float* weight, int n, float eps) {
    if (n <= 0) return;
    double s = 0.0;
    for (int i = 0; i < n; ++i) s += static_cast<double>(x[i]) * static_cast<double>(x[i]);
    const float m = static_cast<float>(s / n);
    const float scale = 1.0f / sqrtf(m + eps);
    for (int i = 0; i < n; ++i) out[i] = x[i] * scale * weight[i];
}

void CpuBackend::rope(float* x, int n_heads, int head_dim, int pos, float freq_base) {
    if (head_dim < 2) return;
    // The angles of one position serve every layer and both the queries and the keys: each
    // thread keeps the cosines and sines of the last position it rotated.
    struct Angles {
        int head_dim = 0, pos = 0;
        float base = 0.0f;
        std::vector<float> cs;
    };
    thread_local Angles last;
    // The table is reused only if everything it derives from matches, the base bit for bit. A
    // fresh table has head_dim 0, which never matches because smaller sizes than 2 returned above.
    if (last.head_dim != head_dim || last.pos != pos || std::memcmp(&last.base, &freq_base, sizeof(float)) != 0) {
        last.cs.resize(static_cast<size_t>(head_dim / 2) * 2);
        for (int i = 0; i < head_dim / 2; ++i) {
            // Pair i turns at base^(-2i / head_dim) per position: with head_dim 4 and base 10000
            // the two rates are 1 and 0.01.
            const float theta = powf(freq_base, (static_cast<float>(i) * -2.0f) / static_cast<float>(head_dim));
            const float a = theta * static_cast<float>(pos);
            last.cs[2 * static_cast<size_t>(i)] = cosf(a);
            last.cs[2 * static_cast<size_t>(i) + 1] = sinf(a);
        }
        last.head_dim = head_dim;
        last.pos = pos;
        last.base = freq_base;
    }
    // An odd head_dim leaves the last element of each head unrotated.
    for (int i = 0; i < head_dim / 2; ++i) {
        const float c = last.cs[2 * static_cast<size_t>(i)], s = last.cs[2 * static_cast<size_t>(i) + 1];
        for (int h = 0; h < n_heads; ++h) {
            float* p = x + static_cast<int64_t>(h) * head_dim + 2 * i;
            // Both elements are read before either is written, since each result needs the two old
            // values.
            const float u = p[0], v = p[1];
            p[0] = u * c - v * s;
            p[1] = u * s + v * c;
        }
    }
}

void CpuBackend::softmax(float* x, int n) { softmax_expf(x, n); }

void CpuBackend::silu_mul(float* out, const float* gate, const float* up, int n) {
    for (int i = 0; i < n; ++i) {
        const float g = gate[i];
        // For a strongly negative finite gate expf overflows to infinity and the quotient becomes
        // zero, so the element fades out instead of turning into NaN.
        out[i] = (g / (expf(-g) + 1.0f)) * up[i];
    }
}

void CpuBackend::add(float* dst, const float* src, int n) {
    for (int i = 0; i < n; ++i) dst[i] = src[i] + dst[i];
}

// The caller must handle null: kinds 2 to 6 have a name in backend_kind_name but no backend here.
std::unique_ptr<Backend> create_backend(int kind, int n_threads) {
    if (kind == 0 || kind == 1) return std::make_unique<CpuBackend>(n_threads);
    return nullptr;
}

std::string available_backends() { return "cpu"; }

const char* backend_kind_name(int kind) {
    static const char* const names[] = {"auto", "cpu", "metal", "cuda", "vulkan", "directml", "opencl"};
    return kind >= 0 && kind <= 6 ? names[kind] : "auto";
}

}  // namespace kstv_llm
