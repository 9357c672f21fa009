// PDF export (full-page slides) of a 300-slide deck with one 1280 x 720 JPEG a slide: the PDF's
// bytes over the bytes of its pictures, and the memory the export adds at its peak over the
// memory the open deck adds to the process, both measured in this run.
//
// The deck is written by the program (every picture its JPEG file) and opened as a user would;
// the export records the pages and writes them into the file as the export command's task does.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "file_support.hpp"
#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "main_window.hpp"
#include "pdf_layouts.hpp"
#include "support/load_average.hpp"
#include "support/slides_photo_deck.hpp"
#include "support/peak_memory.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestova::slides;
using Clock = std::chrono::steady_clock;

constexpr int kSlides = 300, kWidth = 1280, kHeight = 720;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

}  // namespace

int main() {
    const kstv_init_options rt{"bench", KSTV_RUNTIME_ABI_VERSION, 0};
    kstv_init(&rt, nullptr);
    const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
    kstv_ui_init(&ui, nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kstv-bench-slides-pdf-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string source = (dir / "source.pptx").string(), pdf = (dir / "deck.pdf").string();
    {
        auto window = std::make_unique<MainWindow>();
        if (!window->create("en", false)) {
            std::printf("slides_pdf_export: the window could not be made\n");
            return 1;
        }
        {
            Presentation deck = kstv::bench::photo_deck(kSlides, kWidth, kHeight, (dir / "scratch.jpg").string());
            window->deck = std::move(deck);
            window->export_pptx(source)->wait();
            window->deck = Presentation{};
        }
        const double before_open = kstv::bench::status_mib("VmRSS:");
        if (!window->open_presentation_file(source)) {
            std::printf("slides_pdf_export: the source deck could not be opened\n");
            return 1;
        }
        const double open = kstv::bench::status_mib("VmRSS:") - before_open;
        uint64_t picture_bytes = 0;
        for (const Slide& s : window->deck.slides)
            for (const Picture& p : s.pictures)
                if (p.source) picture_bytes += p.source->size();

        const double before_export = kstv::bench::status_mib("VmRSS:");
        kstv::bench::reset_peak();
        const auto start = Clock::now();
        const std::vector<kestova::paper::PageRecording> pages = window->record_print_pages(kFullSlides);
        const double recorded = seconds_since(start);
        const kestova::paper::PagesFile end = kestova::paper::write_pages_file(pdf, pages, {}, {});
        const double exported = seconds_since(start);
        const double peak = kstv::bench::peak_mib() - before_export;
        if (end != kestova::paper::PagesFile::written) {
            std::printf("slides_pdf_export: the PDF could not be written\n");
            return 1;
        }
        const uintmax_t pdf_size = fs::file_size(pdf);

        std::printf("slides_pdf_export: %d slides, pictures %.1f MB, PDF %.1f MB, recorded %.2f s, written %.2f s, "
                    "load %.2f\n",
                    kSlides, picture_bytes / 1e6, pdf_size / 1e6, recorded, exported - recorded,
                    kstv::bench::load_average());
        std::printf("slides_pdf_export: PDF bytes / picture bytes = %.3f (target <= 2)\n",
                    static_cast<double>(pdf_size) / static_cast<double>(picture_bytes));
        std::printf("slides_pdf_export: export peak %.1f MiB / open deck %.1f MiB = %.2f (target <= 2)\n", peak, open,
                    open > 0 ? peak / open : 0.0);
        window.reset();
    }
    fs::remove_all(dir);
    kstv_ui_shutdown();
    kstv_shutdown();
    return 0;
}
