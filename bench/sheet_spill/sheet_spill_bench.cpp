// Cost of large spills, each a ratio against a baseline measured in the same run: as many numbers
// typed as constants into a fresh sheet in one bulk update, the cells a spill shows.
//   1. =SEQUENCE(1000000) typed into A1 and emptied again;
//   2. =8:58 typed into A1 (a whole-row range: 16384 columns by 51 rows);
//   3. =-(IOS551:B51)% typed into A1 (6492 columns by 501 rows);
//   4. a row inserted and deleted through the spill of 1, the anchor spilling again each time.
// The heap the spill of 1 keeps (glibc's count of bytes in use) is printed per element beside it.
// 5. the peak resident growth of =SEQUENCE(1000,1000) typed into A1, beside that of filling a
//    plain array of a million doubles: the spill should cost little more than its numbers.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <malloc.h>

#include "../support/load_average.hpp"
#include "../support/peak_memory.hpp"
#include "kstv_compute.h"
#include "../support/best_seconds.hpp"

namespace {

using Clock = std::chrono::steady_clock;

using kstv::bench::best_seconds;

// Bytes of the heap in use, small blocks and mapped ones (the cell blocks are mapped).
double heap_in_use() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks) + static_cast<double>(m.hblkhd);
}

void set(kstv_sheet* s, const char* text) { kstv_sheet_set_cell(s, 0, 0, text, nullptr); }

// Typing the formula into A1 of an empty sheet and emptying the cell again.
double typed_and_emptied(const std::string& formula) {
    kstv_sheet* s = kstv_sheet_create();
    const double t = best_seconds(3, [&] {
        set(s, formula.c_str());
        set(s, "");
    });
    kstv_sheet_destroy(s);
    return t;
}

// Loading `count` numbers into one column block of `rows` rows.
double constants(int64_t count, int32_t rows) {
    return best_seconds(2, [&] {
        kstv_sheet* s = kstv_sheet_create();
        kstv_sheet_begin_bulk(s);
        char text[32];
        for (int64_t i = 0; i < count; ++i) {
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(i + 1));
            kstv_sheet_set_cell(s, static_cast<int32_t>(i / rows), static_cast<int32_t>(i % rows), text, nullptr);
        }
        kstv_sheet_end_bulk(s);
        kstv_sheet_destroy(s);
    });
}

double report(const char* what, const std::string& formula, int64_t count, int32_t rows, double target) {
    const double spill = typed_and_emptied(formula);
    const double base = constants(count, rows);
    std::printf("%-28s spill %8.1f ms, as many constants %8.1f ms: %.3fx (target <= %.2fx)\n", what, spill * 1e3,
                base * 1e3, spill / base, target);
    return base;
}

// The peak resident growth of the spill of =SEQUENCE(1000,1000) and of a plain array of as many
// doubles. Measured first, before the heap holds freed memory the spill could reuse.
void peaks() {
    kstv::bench::reset_peak();
    double base = kstv::bench::status_mib("VmRSS:");
    {
        std::vector<double> numbers(1000000);
        for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = static_cast<double>(i + 1);
        std::printf("%s", numbers[999999] > 0 ? "" : " ");
    }
    const double plain_peak = kstv::bench::peak_mib() - base;
    kstv_sheet* block = kstv_sheet_create();
    kstv::bench::reset_peak();
    base = kstv::bench::status_mib("VmRSS:");
    set(block, "=SEQUENCE(1000,1000)");
    const double spill_peak = kstv::bench::peak_mib() - base;
    kstv_sheet_destroy(block);
    std::printf("%-28s peak +%6.1f MiB, a million doubles +%6.1f MiB: %.3fx (target <= %.2fx)\n",
                "SEQUENCE(1000,1000)", spill_peak, plain_peak, spill_peak / std::max(plain_peak, 0.1), 1.5);
}

}  // namespace

int main() {
    std::printf("load average %.2f\n", kstv::bench::load_average());
    peaks();
    const double million = report("SEQUENCE(1000000)", "=SEQUENCE(1000000)", 1000000, 1000000, 0.5);
    report("8:58 (16384 x 51)", "=8:58", 16384 * 51, 51, 0.5);
    report("-(IOS551:B51)% (6492 x 501)", "=-(IOS551:B51)%", 6492 * 501, 501, 0.5);

    kstv_sheet* s = kstv_sheet_create();
    const double before = heap_in_use();
    set(s, "=SEQUENCE(1000000)");
    const double kept = heap_in_use() - before;
    const double edits = best_seconds(3, [&] {
        kstv_sheet_insert_rows(s, 500000, 1);
        kstv_sheet_delete_rows(s, 500000, 1);
    });
    std::printf("%-28s spill %8.1f ms, as many constants %8.1f ms: %.3fx (target <= %.2fx)\n",
                "row through the spill", edits * 1e3, million * 1e3, edits / million, 1.0);
    std::printf("memory kept by the spill of SEQUENCE(1000000): %.1f bytes per element\n", kept / 1e6);
    kstv_sheet_destroy(s);

    return 0;
}
