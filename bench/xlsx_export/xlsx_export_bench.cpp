// Workbook exports of 1M cells against a baseline measured in the same run: the same worksheet and
// shared-string bytes deflated through kstv_zip_writer_add_entry at level 6.
//   1. kstv_fmt_export_xlsx_multi of 100,000 rows x 10 columns, three of them texts, no styles
//      (target 1.15x the baseline with 4 free cores: the task scheduler runs with 4 workers, as the
//      programs start it, and large parts are deflated in chunks on them); with KSTV_BENCH_OPENPYXL=1 openpyxl then reads
//      that file back and every one of its values is compared;
//   2. the styled export of numbers, repeated texts and formulas with 500 distinct styles (target
//      1.5x) and with 10,000 (target 2x).
// Peak resident memory of each is reported (reset between runs), and the machine's load.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "kstv_io.h"
#include "kstv_runtime.h"
#include "kstv_task.h"
#include "kstv_platform/folders.hpp"
#include "support/load_average.hpp"
#include "support/peak_memory.hpp"

namespace {

using kstv::bench::peak_mib;
using kstv::bench::reset_peak;

// Together with kCols this gives exactly 1,000,000 cells, the count the openpyxl script also
// insists on, so changing either constant means changing that script.
constexpr int kRows = 100000;
constexpr int kCols = 10;
constexpr int kRounds = 3;
// Distinct texts of the styled books only; the plain book makes its own 20,000.
constexpr int kTexts = 1000;

// Owns the strings that the cells point into. The cells hold raw c_str() pointers, so a Book may
// be moved, which leaves the vectors' elements where they are, but a copy's cells would still
// point into the original and must not outlive it.
struct Book {
    std::vector<std::string> texts;
    std::vector<std::string> fonts{"Arial", "Calibri", "Times New Roman", "Verdana", "Liberation Sans"};
    std::vector<kstv_xlsx_cell_ms> cells;
};

// Gives each k below 2^24 a style of its own. The multiplier is odd, so its product keeps distinct
// low 24 bits for distinct k: k = 0 gives the fill 0xFF000000 and k = 1 gives 0xFF3779B1. The
// other fields merely cycle and would repeat by themselves.
kstv_xlsx_style style_number(int k) {
    kstv_xlsx_style s{};
    // Stays null here because the name has to point into a Book; make_book sets it afterwards.
    s.font_name = nullptr;
    s.bold = k % 2;
    s.italic = (k / 2) % 2;
    s.fill_color = 0xFF000000u | static_cast<uint32_t>(k * 2654435761u & 0xFFFFFF);
    s.h_align = k % 4;
    s.border_bottom = k % 7;
    s.font_size = 10 + k % 5;
    return s;
}

// A book of kRows x kCols cells over the given texts, each cell filled by fill(cell, row, column)
// once its position is set.
template <class Fill>
Book grid_book(std::vector<std::string> texts, Fill fill) {
    Book b;
    // The texts must be in place before the loop, since fill stores pointers to the strings held
    // by b.
    b.texts = std::move(texts);
    b.cells.reserve(static_cast<std::size_t>(kRows) * kCols);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < kCols; ++c) {
            kstv_xlsx_cell_ms cell{};
            cell.row = r;
            cell.col = c;
            fill(b, cell, r, c);
            b.cells.push_back(cell);
        }
    return b;
}

Book make_book(int styles) {
    std::vector<std::string> texts;
    for (int i = 0; i < kTexts; ++i) texts.push_back("repeated text number " + std::to_string(i));
    return grid_book(std::move(texts), [styles](const Book& b, kstv_xlsx_cell_ms& cell, int r, int c) {
        // Styles run on in row order: with 500 of them row 0 takes 0 to 9 and row 50 starts again
        // at 0. The largest product sum is 999,999, well inside an int. Both style counts used are
        // multiples of 10, so k % 5 equals c % 5 and a column keeps one font all the way down.
        const int k = (r * kCols + c) % styles;
        cell.style = style_number(k);
        cell.style.font_name = b.fonts[static_cast<std::size_t>(k % 5)].c_str();
        cell.num_fmt = k % 7;
        switch (c % 5) {
            case 0: case 1:
                cell.type = 1;
                cell.number = r * 1.25 + c;
                break;
            case 2: case 3:
                // The type stays 0 from the zeroed cell, which marks a text here. Column 2 takes
                // text 2 in row 0 and text 9 in row 1; as 7 and 1000 share no factor, every text
                // comes up in each text column.
                cell.text = b.texts[static_cast<std::size_t>((r * 7 + c) % kTexts)].c_str();
                break;
            default:
                cell.type = 1;
                // Every fourth row of columns 4 and 9 carries the formula, 50,000 cells in all,
                // with 2 as the number stored beside it.
                cell.number = r % 4 == 0 ? 2 : r;
                if (r % 4 == 0) cell.formula = "=SUM(A1:B1)*2";
                break;
        }
    });
}

// 100,000 rows of ten columns: C, F and H texts (20,000 distinct), the others numbers, whole and
// fractional, no styles.
Book make_plain_book() {
    std::vector<std::string> texts;
    // 100003 is prime, so the 20,000 names all differ while not being in order: 0, 7919, 15838,
    // and at i = 13 the value wraps to 2944. The largest product, about 158 million, fits an int.
    for (int i = 0; i < 20000; ++i) texts.push_back("customer " + std::to_string(i * 7919 % 100003));
    return grid_book(std::move(texts), [](const Book& b, kstv_xlsx_cell_ms& cell, int r, int c) {
        if (c == 2 || c == 5 || c == 7) {
            cell.text = b.texts[static_cast<std::size_t>((r * 3 + c) % 20000)].c_str();
        } else {
            cell.type = 1;
            // Odd columns get exact quarters and even ones mostly endless thirds, such as 14 / 3
            // in row 1, column 4, which need long decimals. The read-back script in measure
            // repeats these formulas and compares exactly, so the two must change together.
            cell.number = c % 2 ? r * 1.25 + c : static_cast<double>(r * 10 + c) / 3.0;
            if (c == 0) cell.number = r + 1;
        }
    });
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Times the export call alone, since the book is built beforehand. A failure ends the program, so
// no ratio is ever worked out from a failed run.
double run_multi(const std::string& path, const Book& b) {
    const auto start = std::chrono::steady_clock::now();
    const char* names[] = {"Data"};
    kstv_error e{};
    if (kstv_fmt_export_xlsx_multi(path.c_str(), names, 1, b.cells.data(), static_cast<int32_t>(b.cells.size()), &e) !=
        KSTV_OK) {
        std::fprintf(stderr, "export failed: %s\n", e.message);
        std::exit(1);
    }
    return seconds_since(start);
}

using kstv::bench::load_average;

double run_export(const std::string& path, const Book& b) {
    const auto start = std::chrono::steady_clock::now();
    const char* names[] = {"Data"};
    kstv_error e{};
    if (kstv_fmt_export_xlsx_styled_v3(path.c_str(), names, 1, b.cells.data(), static_cast<int32_t>(b.cells.size()),
                                       nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr,
                                       0, &e) != KSTV_OK) {
        std::fprintf(stderr, "export failed: %s\n", e.message);
        std::exit(1);
    }
    return seconds_since(start);
}

// Returns one whole entry uncompressed, which lets the baseline deflate the very bytes the export
// wrote. Any failure aborts.
std::string read_entry(const std::string& path, const char* name) {
    kstv_zip_reader* reader = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &reader, nullptr) != KSTV_OK) std::abort();
    std::string data(static_cast<std::size_t>(kstv_zip_reader_entry_size(reader, name)), '\0');
    size_t length = data.size();
    if (kstv_zip_reader_read_entry(reader, name, reinterpret_cast<uint8_t*>(data.data()), &length, nullptr) != KSTV_OK)
        std::abort();
    kstv_zip_reader_close(reader);
    return data;
}

// Costs only deflating and writing: the XML already exists, so what the export takes beyond this
// goes into making it and the smaller parts.
double run_baseline(const std::string& path, const std::string& sheet, const std::string& strings) {
    const auto start = std::chrono::steady_clock::now();
    kstv_zip_writer* writer = nullptr;
    if (kstv_zip_writer_create(path.c_str(), &writer, nullptr) != KSTV_OK) std::abort();
    if (kstv_zip_writer_add_entry(writer, "xl/sharedStrings.xml", strings.data(), strings.size(), 6, nullptr) != KSTV_OK ||
        kstv_zip_writer_add_entry(writer, "xl/worksheets/sheet1.xml", sheet.data(), sheet.size(), 6, nullptr) != KSTV_OK)
        std::abort();
    // Closed before the clock is read, so finishing the archive counts as part of the time.
    if (kstv_zip_writer_close(writer, nullptr) != KSTV_OK) std::abort();
    return seconds_since(start);
}

// A style count of 0 chooses the plain book and the multi export, anything above it the styled
// book and export. Returns whether the ratio met the target.
bool measure(const std::string& dir, int styles, double target) {
    const Book book = styles > 0 ? make_book(styles) : make_plain_book();
    auto run = [styles](const std::string& path, const Book& b) {
        return styles > 0 ? run_export(path, b) : run_multi(path, b);
    };
    // The process id keeps two runs at the same time from writing over each other's files.
    const std::string path = dir + "/kstv-bench-xlsx-export-" + std::to_string(getpid()) + ".xlsx";
    const std::string base_path = path + ".base.zip";
    run(path, book);  // warm up, and the bytes the baseline deflates
    const std::string sheet = read_entry(path, "xl/worksheets/sheet1.xml");
    const std::string strings = read_entry(path, "xl/sharedStrings.xml");
    // The times start high so that the first round replaces them. Times keep the minimum, the run
    // least disturbed by the machine, while peaks keep the maximum.
    double best_base = 1e9, best_export = 1e9, base_peak = 0, export_peak = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Without a reset before each side, the higher peak of one would be reported for the
        // other. The book and both extracted parts stay in memory throughout, so both peaks
        // include them.
        reset_peak();
        best_base = std::min(best_base, run_baseline(base_path, sheet, strings));
        base_peak = std::max(base_peak, peak_mib());
        reset_peak();
        best_export = std::min(best_export, run(path, book));
        export_peak = std::max(export_peak, peak_mib());
    }
    const double ratio = best_export / best_base;
    std::printf("xlsx_export, %s: %zu cells, %.1f MB of worksheet XML, best of %d alternating runs, load %.1f\n",
                styles > 0 ? (std::to_string(styles) + " styles (styled_v3)").c_str() : "no styles (multi)",
                book.cells.size(), sheet.size() / 1e6, kRounds, load_average());
    std::printf("  baseline (deflate the same parts): %.3f s, peak %.0f MiB (inputs held)\n", best_base, base_peak);
    std::printf("  export: %.3f s, peak %.0f MiB (inputs held)\n", best_export, export_peak);
    std::printf("  ratio %.2f (target %.2f or less)%s\n", ratio, target, ratio <= target ? "" : " ABOVE TARGET");
    // Only the plain book matches the values the script expects. The variable just has to exist;
    // its value is not looked at.
    if (styles == 0 && std::getenv("KSTV_BENCH_OPENPYXL") != nullptr) {
        // The values as make_plain_book makes them, against what openpyxl reads.
        const std::string script =
            "import sys, openpyxl\n"
            "wb = openpyxl.load_workbook(sys.argv[1], read_only=True)\n"
            "bad = 0; n = 0\n"
            "for r, row in enumerate(wb['Data'].iter_rows(values_only=True)):\n"
            "    for c, v in enumerate(row):\n"
            "        n += 1\n"
            "        if c in (2, 5, 7): want = 'customer %d' % (((r * 3 + c) % 20000) * 7919 % 100003)\n"
            "        elif c == 0: want = r + 1\n"
            "        elif c % 2: want = r * 1.25 + c\n"
            "        else: want = (r * 10 + c) / 3.0\n"
            "        if v != want: bad += 1\n"
            "print('openpyxl read %d values, %d differ' % (n, bad))\n"
            "sys.exit(0 if bad == 0 and n == 1000000 else 1)\n";
        const std::string script_path = path + ".py";
        if (std::FILE* f = std::fopen(script_path.c_str(), "w")) {
            std::fputs(script.c_str(), f);
            std::fclose(f);
        }
        const std::string command = "/usr/bin/python3 " + script_path + " " + path;
        // The script exits with 0 only if it read exactly 1,000,000 values and none differed, so a
        // short sheet fails too.
        const int status = std::system(command.c_str());
        std::printf("  openpyxl read-back: %s\n", status == 0 ? "ok" : "FAILED");
        ::unlink(script_path.c_str());
    }
    ::unlink(path.c_str());
    ::unlink(base_path.c_str());
    return ratio <= target;
}

}  // namespace

int main() {
    const kstv_init_options runtime{"calc", KSTV_RUNTIME_ABI_VERSION, 0};
    // The second field is the worker count, fixed at 4 so that results do not depend on the
    // machine's default.
    const kstv_task_scheduler_options tasks{KSTV_TASK_ABI_VERSION, 4, 0};
    if (kstv_init(&runtime, nullptr) != KSTV_OK || kstv_task_scheduler_init(&tasks, nullptr) != KSTV_OK) {
        std::fprintf(stderr, "runtime or task scheduler failed to start\n");
        return 1;
    }
    std::printf("task scheduler: %d workers\n", kstv_task_scheduler_worker_count());
    const std::string dir = kstv::platform::temp_dir();
    measure(dir, 0, 1.15);
    measure(dir, 500, 1.5);
    measure(dir, 10000, 2.0);
    // Stopped in the reverse order of starting, the scheduler before the runtime it was started
    // on.
    kstv_task_scheduler_shutdown();
    kstv_shutdown();
    return 0;
}
