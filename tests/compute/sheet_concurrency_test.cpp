// Threads working on their own sheets while sharing the process-wide registries: names, tables,
// sheet names and handles are created and dropped concurrently, and every sheet ends consistent.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "kstv_compute.h"
#include <gtest/gtest.h>

namespace sheet_concurrency_cases {

double number_at(kstv_sheet* s, int32_t col, int32_t row) { return kstv_sheet_cell_number(s, col, row); }

TEST(SheetConcurrency, SheetsOnThreadsShareTheRegistries) {
    constexpr int kThreads = 6;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &failures] {
            const std::string own = "ThreadSheet" + std::to_string(t);
            const std::string name = "tname" + std::string(1, static_cast<char>('a' + t));
            for (int round = 0; round < 20; ++round) {
                kstv_sheet* s = kstv_sheet_create();
                kstv_sheet_set_name(s, own.c_str());
                kstv_sheet_define_name(s, name.c_str(), "A1:A5");
                for (int r = 0; r < 5; ++r) kstv_sheet_set_cell(s, 0, r, std::to_string(r + round).c_str(), nullptr);
                kstv_sheet_set_cell(s, 1, 0, ("=SUM(" + name + ")").c_str(), nullptr);
                kstv_sheet_set_cell(s, 1, 1, ("=" + own + "!A1*2").c_str(), nullptr);
                kstv_sheet_set_cell(s, 1, 2, "={1,2;3,4}", nullptr);
                kstv_sheet_insert_rows(s, 10, 2);
                kstv_sheet_define_table(s, ("tt" + std::to_string(t)).c_str(), 0, 0, 1, 4, "a");
                kstv_sheet_recalc_all(s);
                const double expected = 10 + 5.0 * round;
                if (number_at(s, 1, 0) != expected || number_at(s, 1, 1) != 2.0 * round ||
                    kstv_sheet_cell_spill_role(s, 2, 3) != 2) {
                    ADD_FAILURE() << number_at(s, 1, 0) << " " << number_at(s, 1, 1) << " "
                                  << kstv_sheet_cell_spill_role(s, 2, 3);
                    failures.fetch_add(1);
                }
                int32_t valid = 0;
                kstv_sheet_set_validation(s, 0, 0, 2, 0, 10, nullptr);
                kstv_sheet_validate(s, 0, 0, "5", &valid);
                if (valid != 1) failures.fetch_add(1);
                kstv_sheet_add_cf_rule(s, 0, 0, 0, 4, 0, 1, 0, nullptr, 1);
                kstv_sheet_cf_match(s, 0, 4);
                kstv_sheet_destroy(s);
                kstv_sheet_name_count();
            }
            kstv_sheet_define_name(nullptr, name.c_str(), "");
            kstv_sheet_define_table(nullptr, ("tt" + std::to_string(t)).c_str(), 0, 0, 0, 0, "");
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

// One thread walks a sheet while another fills and empties its cells: every answer is a cell
// in the rectangle, in row order within each walk, and the walk always ends.
TEST(SheetConcurrency, WalkWhileAnotherThreadEditsTheSheet) {
    kstv_sheet* s = kstv_sheet_create();
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    std::thread editor([&] {
        for (int i = 0; i < 4000; ++i) {
            const int32_t c = (i * 7) % 50, r = (i * 13) % 200;
            kstv_sheet_set_cell(s, c, r, i % 3 == 0 ? "" : "1", nullptr);
        }
        done.store(true);
    });
    int walks = 0;
    while (!done.load() || walks < 3) {
        int32_t col = -1, row = -1, steps = 0;
        int64_t last = -1;
        while (kstv_sheet_next_cell(s, 0, 0, 49, 199, &col, &row) == 1) {
            const int64_t at = int64_t{row} * 50 + col;
            if (col < 0 || col > 49 || row < 0 || row > 199 || at <= last || ++steps > 10000) {
                failures.fetch_add(1);
                break;
            }
            last = at;
        }
        ++walks;
    }
    editor.join();
    kstv_sheet_destroy(s);
    EXPECT_EQ(failures.load(), 0);
}

// Formulas on one sheet read another sheet's cells (single cells, a range, a name) while a
// second thread keeps writing that sheet, in single edits and in bulk updates, and a third keeps
// replacing and recalculating the readers. No race, no deadlock, and once both writers stop every
// reader holds what a full recalculation gives and what the source cells say.
TEST(SheetConcurrency, CrossSheetReadsWhileAnotherThreadWritesTheSource) {
    kstv_sheet* reader = kstv_sheet_create();
    kstv_sheet* source = kstv_sheet_create();
    kstv_sheet_set_name(reader, "XReader");
    kstv_sheet_set_name(source, "XSource");
    constexpr int kRows = 40;
    for (int r = 0; r < kRows; ++r) kstv_sheet_set_cell(source, 0, r, "1", nullptr);
    kstv_sheet_define_name(source, "xsrcblock", "A1:A40");
    auto set_readers = [&](int round) {
        const std::string k = std::to_string(round % 5 + 1);
        for (int r = 0; r < 8; ++r)
            kstv_sheet_set_cell(reader, 0, r, ("=XSource!A" + std::to_string(r * 5 + 1) + "*" + k).c_str(), nullptr);
        kstv_sheet_set_cell(reader, 1, 0, ("=SUM(XSource!A1:A40)+" + k).c_str(), nullptr);
        kstv_sheet_set_cell(reader, 1, 1, ("=SUM(xsrcblock)*" + k).c_str(), nullptr);
        kstv_sheet_set_cell(reader, 1, 2, "=COUNTIF(XSource!A1:A40,\">5\")", nullptr);
        kstv_sheet_set_cell(reader, 1, 3, "=B1+B2", nullptr);
    };
    set_readers(0);

    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 600; ++i) {
            if (i % 50 == 0) {
                kstv_sheet_begin_bulk(source);
                for (int r = 0; r < kRows; ++r)
                    kstv_sheet_set_cell(source, 0, r, std::to_string((i + r) % 11).c_str(), nullptr);
                kstv_sheet_end_bulk(source);
            } else {
                kstv_sheet_set_cell(source, 0, (i * 7) % kRows, std::to_string(i % 13).c_str(), nullptr);
            }
        }
        stop.store(true);
    });
    std::thread recalculator([&] {
        int round = 0;
        while (!stop.load()) {
            set_readers(++round);
            kstv_sheet_recalc_all(reader);
            kstv_sheet_cell_number(reader, 1, 3);
        }
        set_readers(7);
    });
    writer.join();
    recalculator.join();

    std::vector<double> seen;
    for (int c = 0; c < 2; ++c)
        for (int r = 0; r < 8; ++r) seen.push_back(kstv_sheet_cell_number(reader, c, r));
    double sum = 0, over5 = 0;
    for (int r = 0; r < kRows; ++r) {
        const double x = kstv_sheet_cell_number(source, 0, r);
        sum += x;
        over5 += x > 5 ? 1 : 0;
    }
    const double k = 7 % 5 + 1;
    for (int r = 0; r < 8; ++r) EXPECT_EQ(seen[r], kstv_sheet_cell_number(source, 0, r * 5) * k) << r;
    EXPECT_EQ(seen[8], sum + k);
    EXPECT_EQ(seen[9], sum * k);
    EXPECT_EQ(seen[10], over5);
    EXPECT_EQ(seen[11], seen[8] + seen[9]);
    kstv_sheet_recalc_all(reader);
    for (int c = 0, i = 0; c < 2; ++c)
        for (int r = 0; r < 8; ++r, ++i) EXPECT_EQ(kstv_sheet_cell_number(reader, c, r), seen[i]) << c << "," << r;

    // A bulk update of the source alone brings its readers on other sheets up to date.
    kstv_sheet_begin_bulk(source);
    for (int r = 0; r < kRows; ++r) kstv_sheet_set_cell(source, 0, r, "2", nullptr);
    kstv_sheet_end_bulk(source);
    EXPECT_EQ(kstv_sheet_cell_number(reader, 1, 0), 2.0 * kRows + k);
    EXPECT_EQ(kstv_sheet_cell_number(reader, 0, 3), 2.0 * k);
    kstv_sheet_define_name(nullptr, "xsrcblock", "");
    kstv_sheet_destroy(reader);
    kstv_sheet_destroy(source);
}

// One thread loads a sheet in bulk (numbers and formulas, with a call of its own on another sheet
// in the middle of each load) while a second keeps re-evaluating formulas of another sheet that
// read it, one cell and one range, and reading it directly. No race, no deadlock, and at the end
// every value is what a full recalculation gives.
TEST(SheetConcurrency, BulkLoadWhileAnotherThreadReadsItAcrossSheets) {
    kstv_sheet* source = kstv_sheet_create();
    kstv_sheet* reader = kstv_sheet_create();
    kstv_sheet* side = kstv_sheet_create();
    kstv_sheet_set_name(source, "BLoad");
    kstv_sheet_set_name(reader, "BRead");
    constexpr int kRows = 600, kRounds = 6;
    for (int r = 0; r < 10; ++r)
        kstv_sheet_set_cell(reader, 0, r, ("=BLoad!B" + std::to_string(r * 60 + 1) + "*2").c_str(), nullptr);
    kstv_sheet_set_cell(reader, 1, 0, "=SUM(BLoad!A1:B600)", nullptr);
    kstv_sheet_set_cell(reader, 1, 1, "=B1+A10", nullptr);

    std::atomic<bool> stop{false};
    std::thread loader([&] {
        for (int round = 1; round <= kRounds; ++round) {
            kstv_sheet_begin_bulk(source);
            for (int r = 0; r < kRows; ++r) {
                kstv_sheet_set_cell(source, 0, r, std::to_string((r * 7 + round) % 19).c_str(), nullptr);
                kstv_sheet_set_cell(source, 1, r, ("=A" + std::to_string(r + 1) + "+" + std::to_string(round)).c_str(),
                                    nullptr);
                // Calls outside the bulk update from the loading thread: an edit evaluated at once and
                // a nested bulk update of another sheet.
                if (r == kRows / 2) {
                    kstv_sheet_set_cell(side, 0, 0, "=BLoad!A1+1", nullptr);
                    kstv_sheet_begin_bulk(side);
                    kstv_sheet_set_cell(side, 0, 1, "=A1*3", nullptr);
                    kstv_sheet_end_bulk(side);
                }
            }
            kstv_sheet_end_bulk(source);
        }
        stop.store(true);
    });
    std::thread other([&] {
        while (!stop.load()) {
            kstv_sheet_recalc_all(reader);
            kstv_sheet_set_cell(reader, 2, 0, "=BLoad!A2+BLoad!B3", nullptr);
            kstv_sheet_cell_number(source, 1, kRows - 1);
        }
    });
    loader.join();
    other.join();

    std::vector<double> seen;
    for (kstv_sheet* s : {reader, side})
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 10; ++r) seen.push_back(kstv_sheet_cell_number(s, c, r));
    double sum = 0;
    for (int r = 0; r < kRows; ++r) {
        const double a = (r * 7 + kRounds) % 19;
        EXPECT_EQ(kstv_sheet_cell_number(source, 1, r), a + kRounds) << r;
        sum += a + a + kRounds;
    }
    EXPECT_EQ(kstv_sheet_cell_number(reader, 1, 0), sum);
    EXPECT_EQ(kstv_sheet_cell_number(reader, 0, 9), 2 * kstv_sheet_cell_number(source, 1, 540));
    EXPECT_EQ(kstv_sheet_cell_number(side, 0, 1), 3 * (kstv_sheet_cell_number(source, 0, 0) + 1));
    kstv_sheet_recalc_all(source);
    kstv_sheet_recalc_all(reader);
    kstv_sheet_recalc_all(side);
    size_t i = 0;
    for (kstv_sheet* s : {reader, side})
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 10; ++r, ++i) EXPECT_EQ(kstv_sheet_cell_number(s, c, r), seen[i]) << c << "," << r;
    for (kstv_sheet* s : {reader, side, source}) kstv_sheet_destroy(s);
}

// A bulk update keeps the workbook lock shared on its thread until it is closed: once the last
// one is closed, or its sheet destroyed while open, a recalculation on another thread goes ahead
// while the first thread is still alive.
TEST(SheetConcurrency, TheLockOfABulkUpdateGoesWithIt) {
    struct Case {
        const char* what;
        bool destroy;  // the sheet is destroyed while its bulk update is open
        bool nested;   // two levels, on two sheets
    };
    const Case cases[] = {{"closed", false, false}, {"destroyed", true, false}, {"nested", false, true}};
    for (const Case& c : cases) {
        kstv_sheet* other = kstv_sheet_create();
        kstv_sheet_set_cell(other, 0, 0, "=1+1", nullptr);
        std::atomic<bool> opened{false}, recalculated{false}, seen_in_time{false};
        std::thread bulk([&] {
            kstv_sheet* s = kstv_sheet_create();
            kstv_sheet* t = c.nested ? kstv_sheet_create() : nullptr;
            kstv_sheet_begin_bulk(s);
            if (t) kstv_sheet_begin_bulk(t);
            kstv_sheet_set_cell(s, 0, 0, "5", nullptr);
            if (t) kstv_sheet_end_bulk(t);
            if (c.destroy) kstv_sheet_destroy(s);
            else kstv_sheet_end_bulk(s);
            opened.store(true);
            // Stays alive a while: a hold left behind would keep the recalculation out.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!recalculated.load() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            seen_in_time.store(recalculated.load());
            if (!c.destroy) kstv_sheet_destroy(s);
            if (t) kstv_sheet_destroy(t);
        });
        while (!opened.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(kstv_sheet_recalc_all(other), KSTV_OK) << c.what;
        recalculated.store(true);
        bulk.join();
        EXPECT_TRUE(seen_in_time.load()) << c.what;
        kstv_sheet_destroy(other);
    }
}

// Two threads each open a level of one sheet's bulk update. The first to close its level lets go
// of its own hold, so the other's closing recalculation goes ahead while the first stays alive.
TEST(SheetConcurrency, BulkLevelsOfOneSheetOnTwoThreads) {
    kstv_sheet* s = kstv_sheet_create();
    std::atomic<int> step{0};
    std::atomic<bool> gave_up{false};
    auto wait_for = [&](int n) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (step.load() < n) {
            if (std::chrono::steady_clock::now() > until) return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    };
    std::thread first([&] {
        kstv_sheet_begin_bulk(s);
        kstv_sheet_set_cell(s, 0, 0, "2", nullptr);
        step.store(1);
        wait_for(2);
        kstv_sheet_end_bulk(s);  // the other level stays open: nothing is evaluated
        step.store(3);
        if (!wait_for(4)) gave_up.store(true);
    });
    EXPECT_TRUE(wait_for(1));
    kstv_sheet_begin_bulk(s);
    kstv_sheet_set_cell(s, 0, 1, "=A1*5", nullptr);
    step.store(2);
    EXPECT_TRUE(wait_for(3));
    EXPECT_EQ(kstv_sheet_cell_number(s, 0, 1), 0.0);
    EXPECT_EQ(kstv_sheet_end_bulk(s), KSTV_OK);
    EXPECT_FALSE(gave_up.load());
    EXPECT_EQ(kstv_sheet_cell_number(s, 0, 1), 10.0);
    step.store(4);
    first.join();
    kstv_sheet_destroy(s);
}

}  // namespace sheet_concurrency_cases
