// Without KSTV_LLM_MODEL at the first need, no model is ever loaded in the process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "ai_support.hpp"
#include "kstv_ai.h"
#include "llm_spy.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

// Checks that a model file named after the shared model was settled as absent is not used for
// answers, while kstv_ai_has_local_llm still follows the variable's current value.
TEST(AiNoModel, SettingTheVariableLaterChangesNothing) {
    kstv::test::TempDir dir;
    const std::string file = (dir / "model.gguf").string();
    std::ofstream(file) << "not even a model";
    kstv::test::ScopedEnv env;
    env.set("KSTV_LLM_MODEL", file);
    // The summary falls back to picking sentences; two are fewer than the three it may keep, so
    // the text returns unchanged.
    EXPECT_EQ(kstv::test::text_op(KSTV_AI_OP_SUMMARY, "Uno. Dos."), "Uno. Dos.");
    EXPECT_EQ(kstv::test::llm_spy::seen().loads, 0);
    EXPECT_EQ(kstv::test::llm_spy::seen().generations, 0);
}

TEST(AiNoModel, HasLocalLlmLooksAtTheFileOnly) {
    kstv::test::TempDir dir;
    kstv::test::ScopedEnv env;
    env.unset("KSTV_LLM_MODEL");
    EXPECT_EQ(kstv_ai_has_local_llm(), 0);
    env.set("KSTV_LLM_MODEL", "");
    EXPECT_EQ(kstv_ai_has_local_llm(), 0);
    env.set("KSTV_LLM_MODEL", (dir / "missing.gguf").string());
    EXPECT_EQ(kstv_ai_has_local_llm(), 0);
    env.set("KSTV_LLM_MODEL", dir.str());  // a folder is no model file
    EXPECT_EQ(kstv_ai_has_local_llm(), 0);
    // Opening a FIFO for reading normally blocks until a writer appears, so the answer must come
    // from the file's kind.
    const std::string fifo = (dir / "fifo.gguf").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    env.set("KSTV_LLM_MODEL", fifo);  // answered at once, without waiting for a writer
    EXPECT_EQ(kstv_ai_has_local_llm(), 0);
    const std::string file = (dir / "any.gguf").string();
    // One byte is enough: the content is not examined, only that a regular file exists.
    std::ofstream(file) << "x";
    env.set("KSTV_LLM_MODEL", file);
    EXPECT_EQ(kstv_ai_has_local_llm(), 1);
    EXPECT_EQ(kstv::test::llm_spy::seen().loads, 0);  // never loads
}
