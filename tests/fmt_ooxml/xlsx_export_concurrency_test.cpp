// Exports on several threads at once, each to its own path and one to a shared one: no call sees
// another's styles or strings, and the shared target always holds one complete workbook.
#include <gtest/gtest.h>

#include <thread>

#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"

using namespace kstv::test;

// Runs four exporters at once, each writing its own file and a common one in every round, then
// reading its own file back. Sheet name, text and fill colour all derive from the thread number,
// so data leaking from another call would show up as a mismatch.
TEST(XlsxExportConcurrency, ThreadsExportTheirOwnWorkbooks) {
    TempDir dir;
    constexpr int kThreads = 4;
    const std::string shared = (dir / "shared.xlsx").string();
    spdlog::default_logger_raw();  // see xlsx_concurrency_test.cpp
    std::vector<std::thread> threads;
    // One slot per thread, so counting needs no lock; the slots are read only after the joins.
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string own = (dir / ("book" + std::to_string(t) + ".xlsx")).string();
            const std::string text = "thread " + std::to_string(t);
            std::vector<kstv_xlsx_cell_ms> cells;
            for (int r = 0; r < 200; ++r) {
                cells.push_back(number_cell(0, r, 0, t * 1000 + r));
                // The cells hold a pointer to text, which must therefore outlive every export in
                // this thread.
                cells.push_back(text_cell(0, r, 1, text.c_str()));
                cells.back().style.fill_color = 0x010101u * static_cast<uint32_t>(t + 1);
            }
            const char* names[] = {text.c_str()};
            for (int round = 0; round < 5; ++round) {
                for (const std::string& path : {own, shared}) {
                    kstv_error e{};
                    if (kstv_fmt_export_xlsx_multi(path.c_str(), names, 1, cells.data(), static_cast<int32_t>(cells.size()),
                                                   &e) != KSTV_OK)
                        ++failures[t];
                }
                const Recorder r = import_v8(own);
                // The mask leaves the top byte of the colour out of the comparison.
                if (r.result != KSTV_OK || r.cells.size() != 400 || r.sheet_names != std::vector<std::string>{text} ||
                    r.cells[1].text != text || (r.cells[1].style.fill_color & 0xFFFFFFu) != 0x010101u * (t + 1))
                    ++failures[t];
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
    // Any thread may have written last, so only completeness is checked: 200 rows of two cells.
    const Recorder last = import_v8(shared);
    EXPECT_EQ(last.result, KSTV_OK);
    EXPECT_STREQ(last.error.message, "");
    EXPECT_EQ(last.cells.size(), 400u);
}
