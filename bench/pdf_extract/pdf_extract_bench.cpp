// Text extraction of a large PDF from an independent producer (Cairo's PDF surface), against
// poppler's pdftotext on the same file in the same run. Each side runs in a child process so
// its peak memory can be read on its own. Target: ratio (ours / pdftotext) at most 1.0.
#include <benchmark/benchmark.h>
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

namespace {

constexpr std::uintmax_t kTargetBytes = 50u << 20;

std::string g_path;
double g_ours_seconds = 0, g_poppler_seconds = 0;
long g_ours_peak_kib = 0, g_poppler_peak_kib = 0;
size_t g_text_bytes = 0;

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

// Runs `work` in a child process; returns its wall time and peak resident memory.
template <typename F>
double in_child(F&& work, long& peak_kib) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid == 0) _exit(work());
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    peak_kib = usage.ru_maxrss;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) std::fprintf(stderr, "child failed\n");
    return seconds;
}

void BM_kstv_pdf_extract_text_file(benchmark::State& state) {
    for (auto _ : state) {
        g_ours_seconds = in_child(
            [] {
                size_t len = 0;
                if (kstv_pdf_extract_text_file(g_path.c_str(), nullptr, &len) != 1) return 1;
                std::string text(len, '\0');
                if (kstv_pdf_extract_text_file(g_path.c_str(), text.data(), &len) != 1) return 1;
                std::FILE* f = std::fopen((g_path + ".len").c_str(), "w");
                std::fprintf(f, "%zu", len);
                std::fclose(f);
                return 0;
            },
            g_ours_peak_kib);
        state.SetIterationTime(g_ours_seconds);
    }
}

void BM_pdftotext(benchmark::State& state) {
    for (auto _ : state) {
        g_poppler_seconds = in_child(
            [] {
                execlp("pdftotext", "pdftotext", "-q", "-enc", "UTF-8", g_path.c_str(), (g_path + ".txt").c_str(),
                       static_cast<char*>(nullptr));
                return 127;
            },
            g_poppler_peak_kib);
        state.SetIterationTime(g_poppler_seconds);
    }
}

}  // namespace

int main(int argc, char** argv) {
    g_path = (std::filesystem::temp_directory_path() / ("kstv-bench-pdf-" + std::to_string(getpid()) + ".pdf")).string();
    write_document(g_path);
    const auto file_bytes = std::filesystem::file_size(g_path);
    benchmark::RegisterBenchmark("pdftotext", BM_pdftotext)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("kstv_pdf_extract_text_file (size + text calls)", BM_kstv_pdf_extract_text_file)
        ->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::FILE* f = std::fopen((g_path + ".len").c_str(), "r");
    if (f != nullptr) {
        if (std::fscanf(f, "%zu", &g_text_bytes) != 1) g_text_bytes = 0;
        std::fclose(f);
    }
    std::printf("file: %.1f MB, text: %.1f MB\n", file_bytes / 1e6, g_text_bytes / 1e6);
    std::printf("pdftotext: %.3f s, peak %.1f MB\n", g_poppler_seconds, g_poppler_peak_kib / 1024.0);
    std::printf("kstv_pdf_extract_text_file: %.3f s, peak %.1f MB\n", g_ours_seconds, g_ours_peak_kib / 1024.0);
    std::printf("ratio (kstv / pdftotext): %.2f (target <= 1.00)\n", g_ours_seconds / g_poppler_seconds);
    // KSTV_BENCH_KEEP_PDF=1 keeps the document for a look with other tools.
    if (std::getenv("KSTV_BENCH_KEEP_PDF") == nullptr) std::filesystem::remove(g_path);
    else std::printf("kept %s\n", g_path.c_str());
    std::filesystem::remove(g_path + ".len");
    std::filesystem::remove(g_path + ".txt");
    return 0;
}
