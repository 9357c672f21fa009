// Normalisation, rotary embeddings and batched projection shared by the forward passes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "activations.hpp"
#include "backend.hpp"
#include "kernels.hpp"
#include "model.hpp"
#include "panel_product.hpp"
#include "tensor_types.hpp"
#include "vector_math.hpp"

namespace kstv_llm {

const float* f32_values(const Tensor& t, int64_t n) {
    if (t.type != TYPE_F32 || n < 0 || t.data == nullptr) return nullptr;
    if (t.nbytes / 4 < static_cast<uint64_t>(n)) return nullptr;
    if (reinterpret_cast<uintptr_t>(t.data) % alignof(float) != 0) return nullptr;
    return reinterpret_cast<const float*>(t.data);
}

namespace {

// The weight values to normalise with: the tensor's (copied when misaligned), ones when absent,
// null when the tensor cannot serve as n f32 values.
const float* norm_weights(const Tensor* weight, int32_t n, std::vector<float>& buf) {
    if (weight == nullptr) {
        buf.assign(static_cast<size_t>(n), 1.0f);
        return buf.data();
    }
    if (const float* w = f32_values(*weight, n)) return w;
    if (weight->type == TYPE_F32 && weight->nbytes / 4 >= static_cast<uint64_t>(n) && weight->data != nullptr) {
        buf.resize(static_cast<size_t>(n));
        std::memcpy(buf.data(), weight->data, static_cast<size_t>(n) * 4);
        return buf.data();
    }
    return nullptr;
}

}  // namespace

void Model::norm(const Tensor* weight, const float* in, float* out, int32_t n) {
    if (n <= 0) return;
    const float* w = norm_weights(weight, n, norm_weight_buf);
    if (w == nullptr) {
        std::fill(out, out + n, std::numeric_limits<float>::quiet_NaN());
        return;
    }
    backend->rms_norm(out, in, w, n, rms_epsilon);
}

void Model::norm_rows(const Tensor* weight, const float* in, float* out, int32_t rows, int32_t n) {
    if (rows < 1 || n < 1) return;
    const float* w = norm_weights(weight, n, norm_weight_buf);
    if (w == nullptr) {
        std::fill(out, out + static_cast<int64_t>(rows) * n, std::numeric_limits<float>::quiet_NaN());
        return;
    }
    if (rows > 1 && backend->rms_norm_rows(out, in, w, rows, n, rms_epsilon)) return;
    // Row by row, the rows spread over the pool.
    backend->parallel_tasks(rows, [&](int begin, int end) {
        for (int32_t r = begin; r < end; ++r)
            backend->rms_norm(out + static_cast<int64_t>(r) * n, in + static_cast<int64_t>(r) * n, w, n, rms_epsilon);
    });
}

namespace {

int32_t rotated_pairs(int32_t head_dim, int32_t rot_dims) {
    const int32_t half = head_dim / 2;
    return rot_dims <= 0 || rot_dims > head_dim ? half : rot_dims / 2;
}

void rotate_pair(float* x, int32_t heads, int32_t head_dim, int32_t e, float c, float s) {
    const int32_t half = head_dim / 2;
    for (int32_t h = 0; h < heads; ++h) {
        float* p = x + static_cast<int64_t>(h) * head_dim;
        const float a = p[e], b = p[e + half];
        p[e] = a * c - b * s;
        p[e + half] = a * s + b * c;
    }
}

float pair_theta(float base, int32_t e, int32_t head_dim) {
    return powf(base, static_cast<float>(e * -2.0 / static_cast<float>(head_dim)));
}

}  // namespace

void Model::rope_neox(float* x, int32_t heads, int32_t head_dim, int32_t rot_dims, int32_t pos, float base,
                      const float* freq_factors, float mscale) {
    if (head_dim < 2) return;
    const int32_t pairs = rotated_pairs(head_dim, rot_dims);
    for (int32_t e = 0; e < pairs; ++e) {
        float theta = pair_theta(base, e, head_dim);
        if (freq_factors != nullptr) theta = theta / freq_factors[e];
        const float angle = static_cast<float>(pos) * theta;
        rotate_pair(x, heads, head_dim, e, cosf(angle) * mscale, sinf(angle) * mscale);
    }
}

void Model::rope_yarn(float* x, int32_t heads, int32_t head_dim, int32_t rot_dims, int32_t pos, float base) {
    if (head_dim < 2) return;
    const int32_t half = head_dim / 2;
    const int32_t pairs = rotated_pairs(head_dim, rot_dims);
    const float f = rope_scaling_factor;
    const int32_t l0 = rope_original_context;
    const bool yarn = f > 1.0f && l0 > 0;
    float low = 0.0f, high = static_cast<float>(half - 1), scale = 1.0f, ext = 0.0f, m = 1.0f;
    if (yarn) {
        const float lnb = logf(base);
        const float ctx = static_cast<float>(l0);
        low = floorf(static_cast<float>(head_dim) * logf(ctx / 201.06194f) / (2.0f * lnb));
        if (low < 0.0f) low = 0.0f;
        high = std::fmin(static_cast<float>(half - 1),
                         ceilf(static_cast<float>(head_dim) * logf(ctx / 6.2831855f) / (2.0f * lnb)));
        scale = 1.0f / f;
        ext = 1.0f;
        m = 1.0f + 0.1f * logf(f);
    }
    for (int32_t i = 0; i < pairs; ++i) {
        const float theta = pair_theta(base, i, head_dim);
        const float angle0 = static_cast<float>(pos) * theta;
        float c, s;
        if (yarn) {
            float ramp = (static_cast<float>(i) - low) / std::fmax(high - low, 0.001f);
            ramp = ramp < 0.0f ? 0.0f : (ramp > 1.0f ? 1.0f : ramp);
            const float mix = (1.0f - ramp) * ext;
            const float angle = angle0 * scale * (1.0f - mix) + mix * angle0;
            c = cosf(angle) * m;
            s = sinf(angle) * m;
        } else {
            c = cosf(angle0);
            s = sinf(angle0);
        }
        rotate_pair(x, heads, head_dim, i, c, s);
    }
}

namespace {

constexpr int32_t kRowBlock = 16;
constexpr int32_t kTokenTile = 16;
// Rows per block of the panel form, lowered a step at a time for small products so that
// every worker gets several blocks.
constexpr int32_t kPanelRowBlock = 48;
constexpr int32_t kPanelRowStep = 6;
constexpr int kMaxPanelJobs = 4;
// The packed tokens one pass of a panel product works on at most, about what a core's
// second-level cache keeps beside the rows it decodes, and the fewest tokens a pass takes.
constexpr uint64_t kPanelTokenBytes = 1536 * 1024;
constexpr int32_t kPanelSliceTokens = 64;

// One product of a panel set: its weight rows (row_bytes apart) and its output, token-major or,
// when grouped, in the group layout of the panel products.
struct PanelJob {
    float* out;
    const Tensor* W;
    int64_t rb;
    int32_t n_out;
    bool grouped = false;
};

// n floats of storage at a kPanelAlign boundary inside buf.
float* aligned_floats(std::vector<float>& buf, size_t n) {
    const size_t need = n + kPanelAlign / sizeof(float);
    if (buf.size() < need) buf.resize(need);
    float* p = buf.data();
    while (reinterpret_cast<uintptr_t>(p) % kPanelAlign != 0) ++p;
    return p;
}

// Floats of the group layout of n_tokens tokens of n values.
size_t grouped_len(int32_t n, int32_t n_tokens) {
    return static_cast<size_t>(n) * kPanelGroup * static_cast<size_t>((n_tokens + kPanelGroup - 1) / kPanelGroup);
}

// The n_tokens token-major rows of n_in values at X packed into groups at packed, spread over
// the pool.
void pack_tokens(Backend& backend, const PanelKernels& panels, const float* X, int32_t n_in, int32_t n_tokens,
                 float* packed) {
    const int32_t groups = (n_tokens + kPanelGroup - 1) / kPanelGroup;
    const size_t group_len = static_cast<size_t>(n_in) * kPanelGroup;
    backend.parallel_tasks(groups, [&](int begin, int end) {
        for (int g = begin; g < end; ++g)
            panels.pack_group(X + static_cast<int64_t>(g) * kPanelGroup * n_in,
                              std::min(kPanelGroup, n_tokens - g * kPanelGroup), n_in, packed + group_len * g);
    });
}

// True when W can run in the panel form: stored rows (not f32) of whole blocks, enough of them.
bool panel_ready(const Tensor& W, int32_t n_in, int32_t n_out, int64_t& rb) {
    rb = row_bytes(W.type, n_in);
    return W.type != TYPE_F32 && rb > 0 && W.data != nullptr && n_out > 0 &&
           W.nbytes / static_cast<uint64_t>(rb) >= static_cast<uint64_t>(n_out);
}

// The panel form of project_decoded for several weights over the same tokens, already packed
// into groups at packed: blocks of rows of all the weights, each decoded once and multiplied
// with all groups. Blocks are claimed as the workers get free and are small enough that every
// worker gets several, so a thread the system holds back delays little. Each output is
// computed the same way whichever thread takes its block.
//
// With `paired` (two jobs of as many rows), a block holds the same rows of both, and `finish`
// (when given) is called with the block's first row and row count once both are done.
void run_panel_pass(Backend& backend, const PanelKernels& panels, const PanelJob* jobs, int count, const float* packed,
                    int32_t n_in, int32_t n_tokens, ProductScratch& scratch, bool paired,
                    const std::function<void(int32_t, int32_t)>* finish) {
    const int threads = std::max(1, backend.n_threads());
    paired = paired && count == 2 && jobs[0].n_out == jobs[1].n_out;
    const int listed = paired ? 1 : count;
    int64_t rows = 0;
    for (int j = 0; j < listed; ++j) rows += jobs[j].n_out;
    int32_t block = kPanelRowBlock;
    while (block > kPanelRowStep && (rows + block - 1) / block < 4 * threads) block -= kPanelRowStep;
    // The blocks in order of job and row; the last rows of the set, about one full block per
    // worker, go in quarter blocks (whole steps), so that the workers finish close together.
    const int32_t tail = std::max(kPanelRowStep, block / 4 / kPanelRowStep * kPanelRowStep);
    using Block = ProductScratch::Block;
    std::vector<Block>& order = scratch.panel_order;
    order.clear();
    int64_t left = rows;
    for (int j = 0; j < listed; ++j)
        for (int32_t r0 = 0; r0 < jobs[j].n_out;) {
            const int32_t step = left > static_cast<int64_t>(threads) * block ? block : tail;
            const int32_t nr = std::min(step, jobs[j].n_out - r0);
            order.push_back({j, r0, nr});
            r0 += nr;
            left -= nr;
        }
    const Block* list = order.data();
    const int blocks = static_cast<int>(order.size());
    std::atomic<int> next{0};
    const int slots = std::min(blocks, threads);
    if (scratch.panel_rows.size() < static_cast<size_t>(slots)) scratch.panel_rows.resize(static_cast<size_t>(slots));
    backend.parallel_tasks(slots, [&](int slot, int) {
        // Each worker's own decoded rows (for the types decoded whole), kept between products;
        // every call of the pass has a range of its own, so its first index names its buffer.
        std::vector<float>& decoded = scratch.panel_rows[static_cast<size_t>(slot)];
        // Block blk's job, first row and row count.
        auto locate = [&](int blk, int& j, int32_t& r0, int32_t& nr) {
            j = list[blk].job;
            r0 = list[blk].r0;
            nr = list[blk].nr;
        };
        auto run_job = [&](int j, int32_t r0, int32_t nr) {
            const PanelJob& job = jobs[j];
            const uint8_t* first = job.W->data + static_cast<uint64_t>(r0) * static_cast<uint64_t>(job.rb);
            float* out = job.grouped ? job.out + static_cast<int64_t>(r0) * kPanelGroup : job.out + r0;
            const int64_t ld = job.grouped ? static_cast<int64_t>(job.n_out) * kPanelGroup : job.n_out;
            if (job.grouped ? panels.product_stored_groups(first, job.rb, job.W->type, nr, packed, n_tokens, n_in, out, ld)
                            : panels.product_stored(first, job.rb, job.W->type, nr, packed, n_tokens, n_in, out, ld))
                return;
            decoded.resize(static_cast<size_t>(block) * static_cast<size_t>(n_in));
            if (!panels.decode_rows(first, job.rb, job.W->type, nr, n_in, decoded.data()))
                for (int32_t r = 0; r < nr; ++r) {
                    float* dst = decoded.data() + static_cast<size_t>(r) * n_in;
                    if (!dequantize_row(first + static_cast<uint64_t>(r) * static_cast<uint64_t>(job.rb), job.W->type,
                                        dst, n_in))
                        std::fill(dst, dst + n_in, 0.0f);
                }
            (job.grouped ? panels.product_groups : panels.product)(decoded.data(), nr, packed, n_tokens, n_in, out, ld);
        };
        auto run = [&](int blk) {
            int j;
            int32_t r0, nr;
            locate(blk, j, r0, nr);
            run_job(j, r0, nr);
            if (!paired) return;
            run_job(1, r0, nr);
            if (finish != nullptr) (*finish)(r0, nr);
        };
        for (int blk = next.fetch_add(1, std::memory_order_relaxed); blk < blocks;) {
            // Far from the end the next block is claimed before this one is multiplied and its
            // stored rows are fetched towards the core meanwhile; near the end a block is
            // claimed only by a free worker, so that none waits behind a busy one.
            int coming = -1;
            if (next.load(std::memory_order_relaxed) + 2 * threads < blocks) {
                coming = next.fetch_add(1, std::memory_order_relaxed);
                if (coming < blocks) {
                    int cj;
                    int32_t cr0, cnr;
                    locate(coming, cj, cr0, cnr);
                    for (int pj = cj; pj <= (paired ? 1 : cj); ++pj) {
                        const uint8_t* from = jobs[pj].W->data + static_cast<uint64_t>(cr0) * static_cast<uint64_t>(jobs[pj].rb);
                        const uint64_t len = static_cast<uint64_t>(cnr) * static_cast<uint64_t>(jobs[pj].rb);
                        for (uint64_t off = 0; off < len; off += 64) __builtin_prefetch(from + off, 0, 2);
                    }
                }
            }
            run(blk);
            blk = coming >= 0 ? coming : next.fetch_add(1, std::memory_order_relaxed);
        }
    });
}

// run_panel_pass over the tokens in slices of whole groups whose packed values fit in
// kPanelTokenBytes (64 tokens at least): every block of rows then meets tokens that stay in the
// core's cache from one block to the next, where the whole set would come from farther out
// for each block. Each output is the same sum; a paired set runs as one pass.
void run_panels(Backend& backend, const PanelKernels& panels, const PanelJob* jobs, int count, const float* packed,
                int32_t n_in, int32_t n_tokens, ProductScratch& scratch, bool paired = false,
                const std::function<void(int32_t, int32_t)>* finish = nullptr) {
    const uint64_t group_bytes = static_cast<uint64_t>(n_in) * kPanelGroup * sizeof(float);
    const int32_t fit = static_cast<int32_t>(std::min<uint64_t>(kPanelTokenBytes / group_bytes, 1 << 20)) * kPanelGroup;
    const int32_t slice = std::max(kPanelSliceTokens, fit);
    if (paired || count > kMaxPanelJobs || n_tokens <= slice) {
        run_panel_pass(backend, panels, jobs, count, packed, n_in, n_tokens, scratch, paired, finish);
        return;
    }
    // Token t0's results sit t0·n_out floats in, in the token-major and the group layout alike.
    for (int32_t t0 = 0; t0 < n_tokens; t0 += slice) {
        PanelJob sliced[kMaxPanelJobs];
        for (int j = 0; j < count; ++j) {
            sliced[j] = jobs[j];
            sliced[j].out = jobs[j].out + static_cast<int64_t>(t0) * jobs[j].n_out;
        }
        run_panel_pass(backend, panels, sliced, count, packed + static_cast<int64_t>(t0) * n_in, n_in,
                       std::min(slice, n_tokens - t0), scratch, false, nullptr);
    }
}

// W times every token for stored (non-f32) rows: blocks of rows are decoded to floats once and
// multiplied with tiles of tokens, so that both stay in the core's cache; rows are spread over
// the backend's workers.
bool project_decoded(Backend& backend, float* out, const Tensor& W, const float* X, int32_t n_in, int32_t n_out,
                     int32_t n_tokens, std::vector<float>& packed_storage, ProductScratch& scratch) {
    const int64_t rb = row_bytes(W.type, n_in);
    if (W.type == TYPE_F32 || rb <= 0 || W.data == nullptr || W.nbytes / static_cast<uint64_t>(rb) < static_cast<uint64_t>(n_out))
        return false;
    const int32_t blocks = (n_out + kRowBlock - 1) / kRowBlock;
    if (const PanelKernels* panels = panel_kernels()) {
        const PanelJob job{out, &W, rb, n_out};
        float* packed = aligned_floats(packed_storage, grouped_len(n_in, n_tokens));
        pack_tokens(backend, *panels, X, n_in, n_tokens, packed);
        run_panels(backend, *panels, &job, 1, packed, n_in, n_tokens, scratch);
        return true;
    }
    const KernelSet& kernels = active_kernels();
    backend.parallel_tasks(blocks, [&](int begin, int end) {
        std::vector<float> rows(static_cast<size_t>(kRowBlock) * static_cast<size_t>(n_in));
        for (int blk = begin; blk < end; ++blk) {
            const int32_t r0 = blk * kRowBlock;
            const int32_t nr = std::min(kRowBlock, n_out - r0);
            for (int32_t r = 0; r < nr; ++r) {
                float* dst = rows.data() + static_cast<size_t>(r) * n_in;
                if (!dequantize_row(W.data + static_cast<uint64_t>(r0 + r) * static_cast<uint64_t>(rb), W.type, dst, n_in))
                    std::fill(dst, dst + n_in, 0.0f);
            }
            for (int32_t t0 = 0; t0 < n_tokens; t0 += kTokenTile) {
                const int32_t nt = std::min(kTokenTile, n_tokens - t0);
                const float* xt = X + static_cast<int64_t>(t0) * n_in;
                float* ot = out + static_cast<int64_t>(t0) * n_out + r0;
                if (n_in % 32 == 0) {
                    kernels.rows_tile(rows.data(), nr, xt, nt, n_in, ot, n_out);
                    continue;
                }
                for (int32_t r = 0; r < nr; ++r) {
                    const float* w = rows.data() + static_cast<size_t>(r) * n_in;
                    for (int32_t t = 0; t < nt; ++t)
                        ot[static_cast<int64_t>(t) * n_out + r] =
                            row_dot(w, TYPE_F32, xt + static_cast<int64_t>(t) * n_in, n_in);
                }
            }
        }
    });
    return true;
}

}  // namespace

void Model::project_rows_set(const Projection* set, int count, const float* X, int32_t n_in, int32_t n_tokens) {
    const PanelKernels* panels = panel_kernels();
    PanelJob jobs[kMaxPanelJobs];
    bool together = panels != nullptr && n_tokens >= 4 && count >= 1 && count <= kMaxPanelJobs;
    for (int j = 0; together && j < count; ++j) {
        jobs[j] = PanelJob{set[j].out, set[j].W, 0, set[j].n_out};
        together = set[j].W != nullptr && panel_ready(*set[j].W, n_in, set[j].n_out, jobs[j].rb);
    }
    if (together) {
        float* packed = aligned_floats(panel_tokens, grouped_len(n_in, n_tokens));
        pack_tokens(*backend, *panels, X, n_in, n_tokens, packed);
        run_panels(*backend, *panels, jobs, count, packed, n_in, n_tokens, product_scratch);
        return;
    }
    for (int j = 0; j < count; ++j) project_rows(set[j].out, *set[j].W, X, n_in, set[j].n_out, n_tokens);
}

bool Model::ffn_panels(const LayerWeights& L, const float* XB, float* OUT, int32_t T) {
    const PanelKernels* panels = panel_kernels();
    const int32_t E = embedding_length, F = feed_forward_length;
    if (panels == nullptr || T < 4 || L.ffn_gate == nullptr || L.ffn_up == nullptr || L.ffn_down == nullptr) return false;
    PanelJob gate_up[] = {{nullptr, L.ffn_gate, 0, F, true}, {nullptr, L.ffn_up, 0, F, true}};
    PanelJob down{OUT, L.ffn_down, 0, E};
    for (PanelJob& j : gate_up)
        if (!panel_ready(*j.W, E, F, j.rb)) return false;
    if (!panel_ready(*down.W, F, E, down.rb)) return false;
    // The gate and up results stay in the group layout, the activation is taken over it lane by
    // lane, and the down product reads it as its packed tokens.
    const size_t len = grouped_len(F, T);
    float* packed = aligned_floats(panel_tokens, grouped_len(E, T));
    gate_up[0].out = aligned_floats(bgate, len);
    gate_up[1].out = aligned_floats(bup, len);
    float* act = aligned_floats(bact, len);
    pack_tokens(*backend, *panels, XB, E, T, packed);
    const float* g = gate_up[0].out;
    const float* u = gate_up[1].out;
    const int64_t group_len = static_cast<int64_t>(F) * kPanelGroup;
    const int32_t groups = (T + kPanelGroup - 1) / kPanelGroup;
    // Each block's activation as soon as its gate and up rows are done, while they are in the
    // cache: rows [r0, r0 + nr) of every group, element by element.
    const std::function<void(int32_t, int32_t)> gate_rows = [&](int32_t r0, int32_t nr) {
        for (int32_t grp = 0; grp < groups; ++grp) {
            const int64_t from = grp * group_len + static_cast<int64_t>(r0) * kPanelGroup;
            const int64_t to = from + static_cast<int64_t>(nr) * kPanelGroup;
            if (is_gemma)
                for (int64_t i = from; i < to; ++i) act[i] = gelu_tanh(g[i]) * u[i];
            else
                silu_mul_values(act + from, g + from, u + from, static_cast<int32_t>(to - from));
        }
    };
    run_panels(*backend, *panels, gate_up, 2, packed, E, T, product_scratch, true, &gate_rows);
    run_panels(*backend, *panels, &down, 1, act, F, T, product_scratch);
    return true;
}

void Model::add_rows(float* X, const float* Y, int32_t rows, int32_t n) {
    backend->parallel_tasks(rows, [&](int begin, int end) {
        const int64_t from = static_cast<int64_t>(begin) * n;
        backend->add(X + from, Y + from, static_cast<int>(static_cast<int64_t>(end - begin) * n));
    });
}

void Model::project_rows(float* out, const Tensor& W, const float* X, int32_t n_in, int32_t n_out,
                         int32_t n_tokens) {
    if (n_tokens <= 0 || n_out <= 0) return;
    if (n_tokens == 1) {
        backend->mat_mul(out, W, X, n_in, n_out);
        return;
    }
    if (n_tokens >= 4 && project_decoded(*backend, out, W, X, n_in, n_out, n_tokens, panel_tokens, product_scratch)) return;
    batch_scratch.resize(static_cast<size_t>(n_tokens) * static_cast<size_t>(n_out));
    backend->mat_mul_batch(batch_scratch.data(), W, X, n_in, n_out, n_tokens);
    for (int32_t r = 0; r < n_out; ++r)
        for (int32_t t = 0; t < n_tokens; ++t)
            out[static_cast<int64_t>(t) * n_out + r] = batch_scratch[static_cast<int64_t>(r) * n_tokens + t];
}

void Model::finish_kv(const LayerWeights& L, float* k, float* v, int32_t Hkv, int32_t D) {
    const int32_t kvw = Hkv * D;
    add_bias(k, L.attn_k_bias, kvw);
    add_bias(v, L.attn_v_bias, kvw);
    if (L.attn_k_norm != nullptr)
        for (int32_t h = 0; h < Hkv; ++h) norm(L.attn_k_norm, k + h * D, k + h * D, D);
    if (is_gemma4)
        for (int32_t h = 0; h < Hkv; ++h) norm(nullptr, v + h * D, v + h * D, D);
}

}  // namespace kstv_llm
