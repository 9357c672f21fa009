// A mutation loop over seed files from the writer: every mutant either opens or is refused with
// a "gguf_open: " message; the sanitizers catch any read past the mapping. KSTV_LLM_FUZZ_ITERATIONS
// runs a longer loop than the default.
#include <gtest/gtest.h>

#include <cstdlib>

#include "gguf_files.hpp"
#include "kernels.hpp"
#include "kstv_llm.h"
#include "tensor_types.hpp"

using kstv_llm::tooling::GGUFWriter;
using namespace kstv_llm::test;

namespace {

// The two seeds reach different parts of the reader: the first has string, integer and array
// metadata, the second is version 2 with a 64-byte alignment and no metadata arrays.
std::vector<std::vector<uint8_t>> seed_files() {
    std::vector<std::vector<uint8_t>> seeds;
    GGUFWriter a;
    a.set_string("general.architecture", "llama");
    a.set_u32("llama.context_length", 128);
    a.set_strings("tokenizer.ggml.tokens", {"<s>", "</s>", "a", "b"});
    a.set_f32s("scores", {0.0f, -1.0f, -2.0f});
    a.add_random_tensor("tok", kstv_llm::TYPE_Q4_0, {64, 2}, 1);
    a.add_random_tensor("norm", kstv_llm::TYPE_F32, {8}, 2);
    seeds.push_back(a.bytes());
    GGUFWriter b;
    b.version = 2;
    b.set_alignment(64);
    b.add_random_tensor("k", kstv_llm::TYPE_Q4_K, {256}, 3);
    b.add_random_tensor("m", kstv_llm::TYPE_MXFP4, {32, 3}, 4);
    seeds.push_back(b.bytes());
    return seeds;
}

// A 64-bit linear congruential step that hands out the top 31 bits, because the low bits of such a
// generator repeat after short periods.
struct Rng {
    uint64_t s;
    uint32_t next() {
        s = s * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<uint32_t>(s >> 33);
    }
};

// Makes one to four edits in place. The empty check in the loop matters after a truncation at 0,
// since the next modulo by d.size() would divide by zero.
void mutate(std::vector<uint8_t>& d, Rng& r) {
    const int edits = 1 + r.next() % 4;
    for (int e = 0; e < edits && !d.empty(); ++e) {
        const size_t at = r.next() % d.size();
        switch (r.next() % 6) {
        case 0: d[at] ^= static_cast<uint8_t>(1u << (r.next() % 8)); break;
        case 1: d[at] = static_cast<uint8_t>(r.next()); break;
        case 2: d[at] = (r.next() & 1) ? 0xFF : 0x00; break;
        case 3: d.resize(at); break;  // truncate
        case 4: {  // a large little-endian value over 8 bytes
            // Half the values lie within 63 of 2^64-1 and half are one power of two, which aims at
            // length, count and offset sums that wrap. Near the end only the bytes that fit are
            // written.
            const uint64_t v = (r.next() & 1) ? ~0ull - (r.next() % 64) : (1ull << (r.next() % 64));
            for (size_t k = 0; k < 8 && at + k < d.size(); ++k) d[at + k] = static_cast<uint8_t>(v >> (8 * k));
            break;
        }
        default: d.insert(d.begin() + static_cast<long>(at), static_cast<uint8_t>(r.next())); break;
        }
    }
}

}  // namespace

TEST(GGUFFuzz, MutantsOpenOrFailCleanly) {
    int iterations = 1500;
    if (const char* env = std::getenv("KSTV_LLM_FUZZ_ITERATIONS")) iterations = std::max(1, std::atoi(env));
    const auto seeds = seed_files();
    kstv::test::TempDir dir;
    // The fixed start state makes mutant i the same in every run, so a failing iteration can be
    // repeated.
    Rng rng{12345};
    int opened = 0;
    for (int i = 0; i < iterations; ++i) {
        std::vector<uint8_t> data = seeds[i % seeds.size()];
        mutate(data, rng);
        // Scoped to one iteration, so that the mapping is closed before the next mutant overwrites
        // t.gguf.
        Opened f;
        open_bytes(dir, data, f);
        if (i % 8 == 0) {
            // The whole load path on the same bytes: a handle, or null with a load message.
            kstv_llm_params params = kstv_llm_default_params();
            params.n_threads = 1;
            char err[256];
            const std::string path = (dir / "t.gguf").string();
            kstv_llm_model* model = kstv_llm_load(path.c_str(), &params, err, sizeof err);
            if (model == nullptr) {
                ASSERT_EQ(std::string(err).rfind("kstv_llm_load: ", 0), 0u) << err;
            }
            // The loader may be stricter than the reader but not looser: a loaded model needs a
            // file the reader opened, and a refusal of such a file must carry a "model: " message.
            if (model != nullptr) ASSERT_NE(f.model, nullptr);
            else ASSERT_TRUE(f.model == nullptr || std::string(err).find("model: ") != std::string::npos) << err;
            kstv_llm_free(model);
        }
        if (f.model == nullptr) {
            ASSERT_EQ(f.error.rfind("gguf_open: ", 0), 0u) << f.error;
            continue;
        }
        ++opened;
        // Every accepted tensor lies inside the mapping and can be read whole.
        for (const kstv_llm::Tensor& t : f.model->tensors) {
            ASSERT_GE(t.data, f.model->mapping);
            ASSERT_LE(t.data + t.nbytes, f.model->mapping + f.model->mapping_size);
            const kstv_llm::TensorTypeInfo info = kstv_llm::tensor_type_info(t.type);
            // The dimension comes from mutated bytes, so the cap of 4096 bounds the vector
            // allocated below.
            if (info.block_elems == 0 || t.ne[0] <= 0 || t.ne[0] > 4096 || t.nbytes == 0) continue;
            const int32_t n = static_cast<int32_t>(t.ne[0]);
            if (static_cast<uint64_t>(kstv_llm::row_bytes(t.type, n)) > t.nbytes) continue;
            std::vector<float> x(static_cast<size_t>(n), 1.0f);
            (void)kstv_llm::row_dot(t.data, t.type, x.data(), n);
        }
    }
    // Without one accepted mutant the tensor checks above would never have run.
    EXPECT_GT(opened, 0);
}
