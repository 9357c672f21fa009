// Exports and imports of different trees on several threads at once share nothing but the
// handle tables of the tree and zip libraries.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <atomic>
#include <thread>

#include "docx_fixture.hpp"

using namespace kstv::test;

// libzip converts entry times with mktime and localtime_r; glibc's tzset does its work under a
// lock of its own that ThreadSanitizer cannot see.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
    return "race:tzset_internal\n";
}

TEST(DocxConcurrency, ParallelExportsAndImports) {
    spdlog::default_logger();  // the shared registry exists before the threads start
    spdlog::set_level(spdlog::level::warn);
    TempDir dir;
    constexpr int kThreads = 4, kRounds = 15;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            const std::string path = (dir / ("thread" + std::to_string(t) + ".docx")).string();
            for (int round = 0; round < kRounds; ++round) {
                Tree tree;
                const std::string text = "thread " + std::to_string(t) + " round " + std::to_string(round);
                const int32_t p = kstv_doctree_add_paragraph(tree, 2);
                kstv_doctree_add_run(tree, p, text.c_str(), -1, KSTV_RUN_BOLD, nullptr);
                const int32_t table = kstv_doctree_add_table(tree, 2, 2);
                kstv_doctree_table_set_cell_text(tree, table, 1, 1, text.c_str(), -1, 0, nullptr);
                const int32_t kinds[] = {1};
                const kstv_docx_export_options options{text.c_str(), nullptr, 1};
                const kstv_docx_core_props props{text.c_str(), nullptr, nullptr, nullptr,
                                                 nullptr,      nullptr, nullptr, nullptr};
                if (kstv_ooxml_export_docx_v4(tree, path.c_str(), kinds, 1, &options, &props, 1, nullptr) != KSTV_OK) {
                    ++failures;
                    continue;
                }
                Imported back = import_with_callbacks(path);
                char title[128];
                const kstv_result props_read =
                    kstv_ooxml_read_core_props(path.c_str(), title, sizeof title, nullptr, 0, nullptr, 0, nullptr, 0,
                                               nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr);
                if (back.result != KSTV_OK || paragraph_text_of(*back.tree, 0) != text ||
                    cell_text_of(*back.tree, 0, 1, 1) != text || back.calls.header != text ||
                    back.calls.lists.size() != 1 || props_read != KSTV_OK || text != title)
                    ++failures;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    spdlog::set_level(spdlog::level::info);
    EXPECT_EQ(failures.load(), 0);
}
