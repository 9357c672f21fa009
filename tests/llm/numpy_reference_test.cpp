// The engine's logits against the NumPy reference forward pass (tests/llm/numpy_reference), which
// reads the same model files and computes every position from scratch in float64: token by
// token and batched, for each family of tiny models.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "model_fixture.hpp"
#include "tiny_families.hpp"

#ifndef KSTV_NUMPY_REFERENCE
#error "KSTV_NUMPY_REFERENCE must name tests/llm/numpy_reference/forward.py"
#endif

using namespace kstv_llm;
using namespace kstv_llm::test;

namespace {

// status stays -1 when the process cannot be started or does not exit by itself. err takes the
// whole output on a non-zero exit, and logits are filled only when the exit status is 0.
struct ReferenceRun {
    int status = -1;
    std::string err;
    std::vector<std::vector<float>> logits;
};

// Runs the reference over a model file; one row of logits per id.
ReferenceRun numpy_logits(const std::string& model_path, const std::vector<int32_t>& ids) {
    std::string command = std::string("/usr/bin/python3 ") + KSTV_NUMPY_REFERENCE + " '" + model_path + "'";
    for (int32_t id : ids) command += " " + std::to_string(id);
    // Error output joins the same pipe so that a failing run can report it in err. On success each
    // line read is taken as a row, so the reference must then print nothing but logits.
    command += " 2>&1";
    ReferenceRun run;
    FILE* p = popen(command.c_str(), "r");
    if (p == nullptr) return run;
    std::string text;
    char buf[65536];
    // The pipe is drained to its end before pclose waits; a child blocked on a full pipe would
    // otherwise never exit.
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    const int status = pclose(p);
    // The shell passes on the script's own exit code and uses 127 when it cannot find the command.
    // WEXITSTATUS has a meaning only after WIFEXITED.
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (run.status != 0) {
        run.err = text;
        return run;
    }
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream values(line);
        std::vector<float> row;
        for (double v; values >> v;) row.push_back(static_cast<float>(v));
        run.logits.push_back(std::move(row));
    }
    return run;
}

// Maps v in [-1, 1] onto 0 to vocab - 1, truncating: with vocab 41, -1 gives 0, 0 gives 20 and 1
// gives 40.
std::vector<int32_t> prompt_ids(int n, int vocab, uint32_t seed) {
    std::vector<float> r = tooling::random_values(seed, static_cast<size_t>(n), 1.0f);
    std::vector<int32_t> ids;
    for (float v : r) ids.push_back(static_cast<int32_t>((v + 1.0f) * 0.5f * static_cast<float>(vocab - 1)));
    return ids;
}

// |got − want| ≤ 1e-4 · max|want| for every logit.
void expect_close(const std::vector<float>& got, const std::vector<float>& want, const std::string& what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    // The floor keeps the tolerance at 1e-7 or more when the wanted logits are close to zero. With
    // a peak of 20 the tolerance is 0.002.
    float peak = 1e-3f;
    for (float x : want) peak = std::max(peak, std::fabs(x));
    const float tol = 1e-4f * peak;
    for (size_t i = 0; i < want.size(); ++i) ASSERT_NEAR(got[i], want[i], tol) << what << " logit " << i;
}

struct Family {
    const char* name;
    std::function<TinyModel()> make;
};

const Family kFamilies[] = {
    {"llama", tiny_llama},         {"gemma2", tiny_gemma2},       {"gpt-oss", tiny_gpt_oss},
    {"gemma4", tiny_gemma4},       {"deepseek2", tiny_deepseek2}, {"qwen35", tiny_qwen35},
};

}  // namespace

TEST(NumpyReference, EngineLogitsEqualTheReference) {
    for (const Family& f : kFamilies) {
        SCOPED_TRACE(f.name);
        TinyModel tm = f.make();
        LoadedModel lm(tm.w);
        ASSERT_TRUE(lm.ok) << lm.error;
        const std::vector<int32_t> ids = prompt_ids(9, tm.V, 5);
        const ReferenceRun ref = numpy_logits((lm.dir / "m.gguf").string(), ids);
        // Skipping returns from the test, so the remaining families are not tried either.
        if (ref.status == 127) GTEST_SKIP() << "no /usr/bin/python3 with NumPy: " << ref.err;
        ASSERT_EQ(ref.status, 0) << ref.err;
        ASSERT_EQ(ref.logits.size(), ids.size());
        // Both passes must start at position 0, so the context is cleared here and again before
        // the batched call.
        lm.model.reset();
        for (size_t p = 0; p < ids.size(); ++p) {
            const float* l = lm.model.eval({ids[p]});
            ASSERT_NE(l, nullptr);
            expect_close(std::vector<float>(l, l + lm.model.n_vocab), ref.logits[p],
                         "single, position " + std::to_string(p));
        }
        lm.model.reset();
        // One call over all the ids yields n_vocab values, those of the last position, hence the
        // comparison with the last row.
        const float* l = lm.model.eval(ids);
        ASSERT_NE(l, nullptr);
        expect_close(std::vector<float>(l, l + lm.model.n_vocab), ref.logits.back(), "batched");
    }
}

TEST(NumpyReference, RefusesWhatItCannotRead) {
    kstv::test::TempDir dir;
    const std::string junk = (dir / "junk.gguf").string();
    FILE* f = std::fopen(junk.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // Five bytes reach the file: the magic and the first byte of the four-byte version, so it ends
    // inside the header.
    std::fputs("GGUF\x03", f);
    std::fclose(f);
    const ReferenceRun bad = numpy_logits(junk, {1, 2});
    if (bad.status == 127) GTEST_SKIP() << bad.err;
    EXPECT_EQ(bad.status, 2) << bad.err;
    TinyModel tm = tiny_llama();
    // Only the architecture name changes in an otherwise complete model, which separates status 3
    // from the unreadable file's status 2.
    tm.w.set_string("general.architecture", "qwen");
    const std::string other = (dir / "qwen.gguf").string();
    ASSERT_TRUE(tm.w.write(other, nullptr));
    const ReferenceRun unknown = numpy_logits(other, {1});
    EXPECT_EQ(unknown.status, 3) << unknown.err;
}
