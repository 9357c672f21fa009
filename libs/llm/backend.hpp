// The compute interface of the forward passes, and its CPU implementation.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gguf_reader.hpp"

namespace kstv_llm {

class ThreadPool;

// One product of Backend::mat_mul_many: y = W·x with n_out rows of W.
struct MatVec {
    float* y;
    const Tensor* w;
    int n_out;
};

class Backend {
public:
    virtual ~Backend() {}
    virtual const char* name() const = 0;
    // y = W·x, one output per weight row. All outputs 0 when the type is unknown, a row is
    // shorter than one block, or the tensor holds fewer than n_out rows.
    virtual void mat_mul(float* y, const Tensor& w, const float* x, int n_in, int n_out) = 0;
    // n_batch vectors back to back in x; y[r·n_batch + b] = row r · vector b.
    virtual void mat_mul_batch(float* y, const Tensor& w, const float* x, int n_in, int n_out, int n_batch) = 0;
    virtual void rms_norm(float* out, const float* x, const float* weight, int n, float eps) = 0;
    // Rotation of adjacent pairs of every head, in place.
    virtual void rope(float* x, int n_heads, int head_dim, int pos, float freq_base) = 0;
    virtual void softmax(float* x, int n) = 0;
    virtual void silu_mul(float* out, const float* gate, const float* up, int n) = 0;
    // dst[i] = src[i] + dst[i].
    virtual void add(float* dst, const float* src, int n) = 0;
    virtual int n_threads() const { return 1; }
    // Calls fn(begin, end) over disjoint ranges covering [0, n) on the backend's workers and the
    // calling thread; at most n_threads() calls. The plain form runs one range here.
    virtual void parallel_tasks(int n, const std::function<void(int, int)>& fn) {
        if (n > 0) fn(0, n);
    }
    // Several products of the same x: each y equal to mat_mul's. The plain form runs mat_mul on
    // each in order; the CPU backend spreads the rows of all of them over one pass of its
    // workers.
    virtual void mat_mul_many(const MatVec* products, int count, const float* x, int n_in) {
        for (int i = 0; i < count; ++i) mat_mul(products[i].y, *products[i].w, x, n_in, products[i].n_out);
    }
    // gate = W_gate·x and up = W_up·x (n_out rows each), then act = silu_mul(gate, up). The plain
    // form runs the two products and silu_mul; the CPU backend gates each block of rows as soon
    // as both its products are done, in the same pass.
    virtual void mat_mul_swiglu(float* act, float* gate, float* up, const Tensor& w_gate, const Tensor& w_up,
                                const float* x, int n_in, int n_out) {
        const MatVec products[2] = {{gate, &w_gate, n_out}, {up, &w_up, n_out}};
        mat_mul_many(products, 2, x, n_in);
        silu_mul(act, gate, up, n_out);
    }

    // Whole-block normalisation of n_rows rows; false when the backend does not offer it
    // (callers then normalise row by row).
    bool rms_norm_rows(float* out, const float* x, const float* weight, int n_rows, int n, float eps) {
        return false;
    }
};

class CpuBackend : public Backend {
public:
    // n_threads > 0 is used unchanged; otherwise the count follows the processors available.
    explicit CpuBackend(int n_threads);
    ~CpuBackend() override;

    const char* name() const override { return "cpu"; }
    void mat_mul(float* y, const Tensor& w, const float* x, int n_in, int n_out) override;
    void mat_mul_batch(float* y, const Tensor& w, const float* x, int n_in, int n_out, int n_batch) override;
    void rms_norm(float* out, const float* x, const float* weight, int n, float eps) override;
    void rope(float* x, int n_heads, int head_dim, int pos, float freq_base) override;
    void softmax(float* x, int n) override;
    void silu_mul(float* out, const float* gate, const float* up, int n) override;
    void add(float* dst, const float* src, int n) override;
    int n_threads() const override { return n_threads_; }
    void parallel_tasks(int n, const std::function<void(int, int)>& fn) override;
    void mat_mul_many(const MatVec* products, int count, const float* x, int n_in) override;
    void mat_mul_swiglu(float* act, float* gate, float* up, const Tensor& w_gate, const Tensor& w_up, const float* x,
                        int n_in, int n_out) override;

    ThreadPool& pool() { return *pool_; }

private:
    // The vectors the products' kernels read: x as rows_vector writes it for each of `count`
    // weight types (one copy per distinct type), in room the backend owns; vectors[i] is type i's.
    void product_vectors(const int32_t* types, int count, const float* x, int n, const float** vectors);

    int n_threads_;
    std::unique_ptr<ThreadPool> pool_;
    // The vectors of one call's products, grown by the first call that needs more.
    std::vector<float> vectors_;
};

// Thread count for a request: n > 0 unchanged; otherwise from h processors: h − 2 when h ≥ 5,
// h when 1..4, 1 when 0.
int resolve_thread_count(int requested, int processors);

// A CPU backend for kinds 0 (auto) and 1 (cpu); null for every other kind.
std::unique_ptr<Backend> create_backend(int kind, int n_threads);

// The usable backends: "cpu".
std::string available_backends();

// The name of a backend kind as printed in messages ("auto" for values outside 0..6).
const char* backend_kind_name(int kind);

}  // namespace kstv_llm
