// Streaming CSV throughput against a plain sequential read of the same file with the same buffer,
// both from the page cache. Target: the CSV reader at least half as fast as the raw read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kstv_io.h"
#include "kstv_platform/folders.hpp"

namespace {

// The file ends at the first whole row that reaches this size, so it is slightly larger. Both
// speeds are computed from this constant, so the ratio is not affected.
constexpr std::size_t kFileBytes = 100u * 1000 * 1000;
constexpr int kRounds = 5;

// Rows of ten fields: numbers, words, quoted texts with delimiters, doubled quotes and line breaks.
void write_quoted_csv(const std::string& path) {
    // The fixed seed gives the same sequence of fields on every run.
    std::mt19937 rng(42);
    std::string out;
    // The extra 4096 bytes leave room for the last row to pass the limit without a reallocation; a
    // row of ten fields is at most a few hundred bytes.
    out.reserve(kFileBytes + 4096);
    const char* words[] = {"alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta", "theta"};
    while (out.size() < kFileBytes) {
        for (int f = 0; f < 10; ++f) {
            if (f > 0) out += ',';
            // The four kinds are about equally likely, so roughly half of the fields are quoted.
            switch (rng() % 4) {
                case 0: out += std::to_string(rng() % 1000000); break;
                case 1: out += words[rng() % 8]; break;
                case 2:
                    out.append("\"").append(words[rng() % 8]).append(", ").append(words[rng() % 8]).append("\"");
                    break;
                // With "beta" this field reads as said "beta", a line break, then next line. The
                // break is inside the quotes, so the file has more text lines than rows.
                default: out.append("\"said \"\"").append(words[rng() % 8]).append("\"\"\nnext line\""); break;
            }
        }
        out += "\r\n";
    }
    FILE* file = std::fopen(path.c_str(), "wb");
    // A short write would leave a smaller file than the speeds assume, so the run stops here.
    if (file == nullptr || std::fwrite(out.data(), 1, out.size(), file) != out.size()) std::abort();
    std::fclose(file);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What a plain reader does with the same buffer: allocate it once per call and fill it to the end.
double raw_read(const std::string& path, std::size_t buffer_bytes) {
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::open(path.c_str(), O_RDONLY);
    // The allocation falls inside the timed span, so the raw read pays for a buffer on each call
    // too.
    char* buffer = static_cast<char*>(std::calloc(buffer_bytes + 1, 1));
    std::size_t total = 0;
    for (;;) {
        // Zero means the end of the file and a negative value an error; either one ends the loop.
        const ssize_t n = ::read(fd, buffer, buffer_bytes);
        if (n <= 0) break;
        total += static_cast<std::size_t>(n);
        benchmark::DoNotOptimize(buffer[0]);
    }
    std::free(buffer);
    ::close(fd);
    benchmark::DoNotOptimize(total);
    return seconds_since(start);
}

// Does nothing with the row, so the measured time is that of the reader and its calls back.
int32_t ignore_row(uint64_t, const char* const*, uint64_t, void*) { return 0; }

double csv_read(const std::string& path, int32_t buffer_kb, uint64_t& rows) {
    const auto start = std::chrono::steady_clock::now();
    kstv_error error{};
    // The size is passed in KiB here, while raw_read takes bytes; main converts so that both get
    // the same buffer.
    if (kstv_io_csv_read_streaming(path.c_str(), ',', buffer_kb, ignore_row, nullptr, &rows, &error) != KSTV_OK) {
        std::fprintf(stderr, "csv read failed: %s\n", error.message);
        std::exit(1);
    }
    return seconds_since(start);
}

}  // namespace

int main() {
    // The process id keeps runs side by side from writing to the same file.
    const std::string path = kstv::platform::temp_dir() + "/kstv-bench-io-csv-" + std::to_string(getpid()) + ".csv";
    write_quoted_csv(path);
    raw_read(path, 1 << 20);  // warms the page cache

    std::printf("io_csv: %.0f MB quoted CSV, best of %d alternating runs\n", kFileBytes / 1e6, kRounds);
    for (const int32_t kb : {64, 1024, 65536}) {
        const std::size_t buffer_bytes = static_cast<std::size_t>(kb) * 1024;
        // Starts far above any real duration in seconds, so the first round always replaces it.
        double best_raw = 1e9;
        double best_csv = 1e9;
        uint64_t rows = 0;
        // Raw and CSV reads take turns, so a slow spell of the machine is likely to touch both.
        // Each keeps its own fastest round.
        for (int round = 0; round < kRounds; ++round) {
            best_raw = std::min(best_raw, raw_read(path, buffer_bytes));
            best_csv = std::min(best_csv, csv_read(path, kb, rows));
        }
        const double raw_mbs = kFileBytes / 1e6 / best_raw;
        const double csv_mbs = kFileBytes / 1e6 / best_csv;
        // The size cancels out, leaving best_raw / best_csv. With 0.05 s raw and 0.08 s CSV the
        // speeds are 2000 and 1250 MB/s and the ratio is 0.625.
        const double ratio = csv_mbs / raw_mbs;
        // Missing the target only adds a note to the line; the exit status stays 0.
        std::printf("buffer %6d KiB: raw read %8.0f MB/s, csv %7.0f MB/s (%llu rows), ratio %.2f (target 0.50)%s\n",
                    kb, raw_mbs, csv_mbs, static_cast<unsigned long long>(rows), ratio,
                    ratio >= 0.5 ? "" : " BELOW TARGET");
    }
    ::unlink(path.c_str());
    return 0;
}
