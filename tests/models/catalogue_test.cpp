// The catalogue of recommended models and the installed list scanned from the model folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "kstv_models.h"
#include "support/temp_dir.hpp"
#include "tiny_model.hpp"

namespace {

// The table is compared by position, so the order of the recommended models is fixed here as well:
// an entry added, dropped or moved needs the count, the rows, the loop bound and the special case
// for index 1 changed together.
TEST(Catalogue, Rows) {
    ASSERT_EQ(kstv_models_recommended_count(), 4);
    struct Row {
        const char *name, *repo_suffix, *file, *arch, *quant, *rating;
    };
    const Row rows[] = {
        {"Qwen2.5-3B-Instruct", "Qwen/Qwen2.5-3B-Instruct-GGUF", "qwen2.5-3b-instruct-q4_k_m.gguf", "qwen2", "q4_k_m", "viable"},
        {"Llama-3.2-3B-Instruct", "/Llama-3.2-3B-Instruct-GGUF", "Llama-3.2-3B-Instruct-Q4_K_M.gguf", "llama", "q4_k_m", "viable"},
        {"Qwen2.5-0.5B-Instruct", "Qwen/Qwen2.5-0.5B-Instruct-GGUF", "qwen2.5-0.5b-instruct-q8_0.gguf", "qwen2", "q8_0", "weak"},
        {"gemma-3-1B-it", "ggml-org/gemma-3-1b-it-GGUF", "gemma-3-1b-it-Q8_0.gguf", "gemma3", "q8_0", "experimental"},
    };
    for (int i = 0; i < 4; ++i) {
        kstv_model_recommended r;
        // The fill makes an unwritten field show: it would read as 'U' (0x55) instead of a chance
        // zero byte that passes for an empty string.
        std::memset(&r, 0x55, sizeof(r));
        ASSERT_EQ(kstv_models_recommended_at(i, &r), 1);
        EXPECT_STREQ(r.name, rows[i].name);
        const std::string repo = r.repo;
        EXPECT_EQ(repo.substr(repo.size() - std::strlen(rows[i].repo_suffix)), rows[i].repo_suffix);
        // The suffix of row 1 begins at the slash, so a longer repo proves that some owner stands
        // in front of it.
        if (i == 1) {
            EXPECT_GT(repo.size(), std::strlen(rows[i].repo_suffix));  // its owner is a build setting
        }
        EXPECT_STREQ(r.file, rows[i].file);
        EXPECT_STREQ(r.arch, rows[i].arch);
        EXPECT_STREQ(r.quant, rows[i].quant);
        EXPECT_STREQ(r.rating, rows[i].rating);
    }
    kstv_model_recommended untouched;
    std::memset(&untouched, 0x55, sizeof(untouched));
    // Valid indexes are 0 to 3, so 4 is the first one past the end. A refused index must leave the
    // caller's record as it was.
    for (int bad : {-1, 4, 1000}) {
        EXPECT_EQ(kstv_models_recommended_at(bad, &untouched), 0);
        EXPECT_EQ(untouched.name[0], 0x55);
    }
    EXPECT_EQ(kstv_models_recommended_at(0, nullptr), 0);
}

// The installed list belongs to the process and outlives a test, so SetUp points the scan at a
// fresh folder and refreshes to drop records of an earlier test. TearDown only unsets the
// variable; the list keeps its records until the next refresh.
class Installed : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("KESTOVA_MODELS_DIR", folder.str().c_str(), 1);
        kstv_models_refresh();
    }
    void TearDown() override { unsetenv("KESTOVA_MODELS_DIR"); }
    // A failed ASSERT_TRUE leaves only this helper; the calling test goes on.
    void write_model(const std::string& name, const kstv_llm::tooling::TinyModelOptions& o = {}) {
        std::string error;
        ASSERT_TRUE(kstv_llm::tooling::tiny_model(o).write((folder / name).string(), &error)) << error;
    }
    kstv::test::TempDir folder;
};

TEST_F(Installed, FolderOfModelsAndOthers) {
    write_model("MODEL.GGUF");
    std::fclose(std::fopen((folder / "broken.gguf").c_str(), "wb"));  // zero bytes
    write_model("x.gguf.part");
    std::filesystem::create_directory(folder / "sub");
    write_model("sub/y.gguf");
    // Of the four files two count: the extension matches in either case and an empty file is still
    // listed, but a name ending in .part and a model in a subfolder are not.
    ASSERT_EQ(kstv_models_refresh(), 2);
    ASSERT_EQ(kstv_models_installed_count(), 2);
    // Keyed by path, so the test does not depend on the order in which the scan finds the files.
    std::map<std::string, kstv_model_installed> by_name;
    for (int i = 0; i < 2; ++i) {
        kstv_model_installed r;
        ASSERT_EQ(kstv_models_installed_at(i, &r), 1);
        by_name[r.path] = r;
    }
    const kstv_model_installed& model = by_name.at((folder / "MODEL.GGUF").string());
    EXPECT_STREQ(model.name, "kstv tiny model");
    EXPECT_STREQ(model.arch, "llama");
    EXPECT_EQ(model.arch_supported, 1);
    EXPECT_EQ(model.size_bytes, static_cast<int64_t>(std::filesystem::file_size(folder / "MODEL.GGUF")));
    const kstv_model_installed& broken = by_name.at((folder / "broken.gguf").string());
    EXPECT_STREQ(broken.name, "broken");
    EXPECT_STREQ(broken.arch, "");
    EXPECT_EQ(broken.size_bytes, 0);
    EXPECT_EQ(broken.arch_supported, 0);
    EXPECT_EQ(broken.n_params_millions, 0);
    kstv_model_installed r;
    EXPECT_EQ(kstv_models_installed_at(2, &r), 0);  // index equal to the count
    EXPECT_EQ(kstv_models_installed_at(-1, &r), 0);
    EXPECT_EQ(kstv_models_installed_at(0, nullptr), 0);
}

TEST_F(Installed, LongNamesAreCut) {
    kstv_llm::tooling::TinyModelOptions o;
    o.name = std::string(200, 'n');
    o.arch = "an-architecture-name-longer-than-31-bytes";
    write_model("long.gguf", o);
    ASSERT_EQ(kstv_models_refresh(), 1);
    kstv_model_installed r;
    ASSERT_EQ(kstv_models_installed_at(0, &r), 1);
    // 200 characters are cut to 127 and the 41 of the architecture to 31, each still ended by a
    // zero byte.
    EXPECT_EQ(std::string(r.name), std::string(127, 'n'));
    EXPECT_EQ(std::string(r.arch), std::string(o.arch, 0, 31));
    EXPECT_EQ(r.arch_supported, 0);
}

TEST_F(Installed, ListStaysUntilRefresh) {
    // A missing folder counts as an empty one, not as an error, which gives a known empty list to
    // start from.
    setenv("KESTOVA_MODELS_DIR", (folder / "does-not-exist").c_str(), 1);
    EXPECT_EQ(kstv_models_refresh(), 0);
    setenv("KESTOVA_MODELS_DIR", folder.str().c_str(), 1);
    write_model("a.gguf");
    EXPECT_EQ(kstv_models_installed_count(), 0);  // no rescan on its own
    EXPECT_EQ(kstv_models_refresh(), 1);
    EXPECT_EQ(kstv_models_installed_count(), 1);
}

}  // namespace
