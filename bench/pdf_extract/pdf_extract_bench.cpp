// Text extraction of a large PDF from an independent producer (Cairo's PDF surface), against
// poppler's pdftotext on the same file in the same run. Each side runs in a fresh process of its
// own (ours is this program started again), so each peak memory is that side's alone. Targets:
// time ours / pdftotext at most 1.0, and our peak memory, leaving out the caller's buffer for
// the text, at most 2.0 times pdftotext's peak. Pairs are repeated (KSTV_BENCH_REPS, default 3)
// and shown as median (min-max).
#include <cairo-pdf.h>
#include <cairo.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "kstv_pdf.h"
#include "support/load_average.hpp"
#include "support/peak_memory.hpp"
#include "support/spread.hpp"

namespace {

constexpr std::uintmax_t kTargetBytes = 50u << 20;
constexpr double kTimeTarget = 1.0, kMemoryTarget = 2.0;

// Pages of varied prose (so the streams do not compress to nothing) in two faces.
void write_document(const std::string& path) {
    static const char* words[] = {"ledger", "quarterly", "revenue", "caf\xC3\xA9", "na\xC3\xAFve", "\xE2\x82\xAC" "12,50",
                                  "forecast", "budget", "margin", "supplier", "invoice", "\xC3\xA9t\xC3\xA9",
                                  "Stra\xC3\x9F" "e", "analysis", "region", "growth", "cost", "payroll", "asset",
                                  "liability", "\xCE\xA9mega", "index", "report", "summary", "total", "net"};
    std::mt19937 random(42);
    cairo_surface_t* surface = cairo_pdf_surface_create(path.c_str(), 595, 842);
    cairo_t* cr = cairo_create(surface);
    cairo_set_font_size(cr, 9);
    for (int page = 0;; ++page) {
        for (int line = 0; line < 80; ++line) {
            cairo_select_font_face(cr, line % 7 == 0 ? "DejaVu Serif" : "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL,
                                   line % 7 == 0 ? CAIRO_FONT_WEIGHT_BOLD : CAIRO_FONT_WEIGHT_NORMAL);
            std::string text = std::to_string(page) + "." + std::to_string(line);
            while (text.size() < 110) {
                text += ' ';
                text += words[random() % (sizeof words / sizeof *words)];
                text += ' ';
                text += std::to_string(random() % 100000);
            }
            cairo_move_to(cr, 30, 30 + line * 10);
            cairo_show_text(cr, text.c_str());
        }
        cairo_show_page(cr);
        if (page % 200 == 199) {
            cairo_surface_flush(surface);
            if (std::filesystem::exists(path) && std::filesystem::file_size(path) >= kTargetBytes) break;
        }
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// What our side reports from its own process.
struct OursRun {
    double size_seconds = 0, copy_seconds = 0;
    double peak_mib = 0;  // the higher of the two calls' peaks, the caller's buffer left out
    double buffer_mib = 0;
    unsigned long long text_bytes = 0;
};

// The child's side: the two calls a caller makes, with the peak of each. The buffer is
// allocated and touched before the peak is started again, so the copy's peak less the buffer
// is what the library itself holds.
int run_ours(const char* path, const char* report) {
    OursRun r;
    auto start = std::chrono::steady_clock::now();
    size_t len = 0;
    if (kstv_pdf_extract_text_file(path, nullptr, &len) != 1) return 1;
    r.size_seconds = seconds_since(start);
    const double size_peak = kstv::bench::peak_mib();
    std::string text(len, '\0');
    r.buffer_mib = len / (1024.0 * 1024.0);
    kstv::bench::reset_peak();
    start = std::chrono::steady_clock::now();
    if (kstv_pdf_extract_text_file(path, text.data(), &len) != 1) return 1;
    r.copy_seconds = seconds_since(start);
    r.peak_mib = std::max(size_peak, kstv::bench::peak_mib() - r.buffer_mib);
    r.text_bytes = len - 1;
    std::FILE* f = std::fopen(report, "w");
    if (f == nullptr) return 1;
    std::fprintf(f, "%.6f %.6f %.3f %.3f %llu\n", r.size_seconds, r.copy_seconds, r.peak_mib, r.buffer_mib,
                 r.text_bytes);
    std::fclose(f);
    return 0;
}

// Runs a program to its end; its wall time and peak resident memory in MiB.
double run_process(const std::vector<std::string>& argv, double& peak_mib) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = seconds_since(start);
    peak_mib = usage.ru_maxrss / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "%s failed\n", argv[0].c_str());
    return seconds;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--ours") return run_ours(argv[2], argv[3]);

    const auto stem = std::filesystem::temp_directory_path() / ("kstv-bench-pdf-" + std::to_string(getpid()));
    const std::string path = stem.string() + ".pdf", report = stem.string() + ".report",
                      poppler_out = stem.string() + ".txt";
    write_document(path);
    const char* reps_env = std::getenv("KSTV_BENCH_REPS");
    const int reps = reps_env != nullptr && std::atoi(reps_env) > 0 ? std::atoi(reps_env) : 3;

    std::vector<double> time_ratios, memory_ratios, ours_s, poppler_s, copy_s, ours_mib, poppler_mib;
    OursRun last;
    for (int rep = 0; rep < reps; ++rep) {
        double poppler_peak = 0, ignored = 0;
        const double poppler = run_process({"/usr/bin/pdftotext", "-q", "-enc", "UTF-8", path, poppler_out}, poppler_peak);
        const double ours_wall = run_process({"/proc/self/exe", "--ours", path, report}, ignored);
        std::FILE* f = std::fopen(report.c_str(), "r");
        if (f == nullptr || std::fscanf(f, "%lf %lf %lf %lf %llu", &last.size_seconds, &last.copy_seconds,
                                        &last.peak_mib, &last.buffer_mib, &last.text_bytes) != 5) {
            std::fprintf(stderr, "our side gave no report\n");
            return 1;
        }
        std::fclose(f);
        const double ours = last.size_seconds + last.copy_seconds;
        std::printf("run %d: pdftotext %.2f s, %.1f MiB; ours %.2f s (size %.2f + copy %.2f, process %.2f s), %.1f MiB\n",
                    rep + 1, poppler, poppler_peak, ours, last.size_seconds, last.copy_seconds, ours_wall, last.peak_mib);
        time_ratios.push_back(ours / poppler);
        memory_ratios.push_back(last.peak_mib / poppler_peak);
        ours_s.push_back(ours);
        copy_s.push_back(last.copy_seconds);
        poppler_s.push_back(poppler);
        ours_mib.push_back(last.peak_mib);
        poppler_mib.push_back(poppler_peak);
    }

    using kstv::bench::format_spread;
    using kstv::bench::spread_of;
    const auto time_ratio = spread_of(time_ratios), memory_ratio = spread_of(memory_ratios);
    std::printf("\nfile: %.1f MB, text: %.1f MB (the caller's buffer: %.1f MiB), load average %.1f\n",
                std::filesystem::file_size(path) / 1e6, last.text_bytes / 1e6, last.buffer_mib,
                kstv::bench::load_average());
    std::printf("pdftotext: %s s, peak %s MiB\n", format_spread(spread_of(poppler_s)).c_str(),
                format_spread(spread_of(poppler_mib), 1).c_str());
    std::printf("kstv_pdf_extract_text_file: %s s (of which the copying call %s s), peak %s MiB without the buffer\n",
                format_spread(spread_of(ours_s)).c_str(), format_spread(spread_of(copy_s)).c_str(),
                format_spread(spread_of(ours_mib), 1).c_str());
    std::printf("ratio time (kstv / pdftotext): %s (target <= %.2f) %s\n", format_spread(time_ratio).c_str(), kTimeTarget,
                time_ratio.median <= kTimeTarget ? "ok" : "OVER");
    std::printf("ratio peak memory without the caller's buffer (kstv / pdftotext): %s (target <= %.2f) %s\n",
                format_spread(memory_ratio).c_str(), kMemoryTarget, memory_ratio.median <= kMemoryTarget ? "ok" : "OVER");
    // KSTV_BENCH_KEEP_PDF=1 keeps the document for a look with other tools.
    if (std::getenv("KSTV_BENCH_KEEP_PDF") == nullptr) std::filesystem::remove(path);
    else std::printf("kept %s\n", path.c_str());
    std::filesystem::remove(report);
    std::filesystem::remove(poppler_out);
    return 0;
}
