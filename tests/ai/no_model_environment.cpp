// This program runs without a local model: the shared model is settled as absent before any test,
// so variables a test sets later cannot load one.
#include <gtest/gtest.h>
#include <stdlib.h>

#include "kstv_ai.h"

namespace {

class NoModel : public ::testing::Environment {
public:
    void SetUp() override {
        ::unsetenv("KSTV_LLM_MODEL");
        size_t size = 0;
        kstv_ai_text_op(KSTV_AI_OP_SUMMARY, "x", -1, nullptr, &size, nullptr);
    }
};

[[maybe_unused]] ::testing::Environment* const no_model = ::testing::AddGlobalTestEnvironment(new NoModel);

}  // namespace
