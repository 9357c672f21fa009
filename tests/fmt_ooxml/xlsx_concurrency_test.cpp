// Imports on several threads at once: the library keeps no state between calls, and each call
// (a nested one included) counts its own budget.
#include <gtest/gtest.h>

#include <thread>

#include "xlsx_fixture.hpp"

using namespace kstv::test;

// libzip converts entry times with mktime and localtime_r. With TZ unset, glibc's tzset frees and
// duplicates its zone name on every call, under a lock of its own that ThreadSanitizer cannot see.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
    return "race:tzset_internal\n";
}

TEST(XlsxConcurrency, ThreadsImportTheirOwnWorkbooks) {
    TempDir dir;
    constexpr int kThreads = 4;
    std::vector<std::string> paths;
    for (int t = 0; t < kThreads; ++t) {
        std::string rows;
        for (int r = 1; r <= 200; ++r)
            rows += "<row r=\"" + std::to_string(r) + "\"><c r=\"A" + std::to_string(r) + "\"><v>" +
                    std::to_string(t * 1000 + r) + "</v></c><c r=\"B" + std::to_string(r) +
                    "\" t=\"s\"><v>0</v></c></row>";
        paths.push_back((dir / ("book" + std::to_string(t) + ".xlsx")).string());
        write_package(paths.back(), workbook_parts({{"T" + std::to_string(t), sheet_data(rows)}},
                                                   {{"xl/sharedStrings.xml", shared_strings_xml({"s" + std::to_string(t)})}}));
    }
    std::vector<std::thread> threads;
    std::vector<int> failures(kThreads, 0);
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 5; ++round) {
                const Recorder r = import_v8(paths[t]);
                if (r.result != KSTV_OK || r.error.message[0] != 0 || r.cells.size() != 400 ||
                    r.cells[0].number != t * 1000 + 1 || r.cells[1].text != "s" + std::to_string(t))
                    ++failures[t];
            }
        });
    for (std::thread& th : threads) th.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}
