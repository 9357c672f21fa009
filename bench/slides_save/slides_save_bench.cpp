// Save As of a 300-slide deck with one 1280 x 720 JPEG a slide (about 47 MB of pictures): the
// time from the command to the finished file, divided by the time to copy the same deck's bytes
// into a new file (read whole, written whole, synced, as the save syncs its own file); the saved
// size over the source size; and the longest the UI thread was busy with the save (building the
// job, taking the outcome), against one 60 Hz frame.
//
// The deck is written first by the program itself (every picture its JPEG file), then opened
// as a user would, and saved under a new name while the event loop keeps pumping frames.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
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
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "support/load_average.hpp"

namespace {

namespace fs = std::filesystem;
using namespace kestova::slides;
using Clock = std::chrono::steady_clock;

constexpr int kSlides = 300, kWidth = 1280, kHeight = 720;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// A photograph-like picture (smooth gradients with fine noise) that JPEG keeps at ~150 KB.
std::vector<uint8_t> jpeg_of(int seed, const std::string& scratch) {
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    uint32_t noise = 2654435761u * static_cast<uint32_t>(seed + 1);
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            noise = noise * 1664525u + 1013904223u;
            const uint32_t r = static_cast<uint32_t>((x + seed * 7) % 256), g = static_cast<uint32_t>((y + seed * 3) % 256);
            const uint32_t b = (noise >> 24) & 0x5F;
            pixels[static_cast<size_t>(y) * kWidth + static_cast<size_t>(x)] = 0xFF000000u | r << 16 | g << 8 | (b + 64);
        }
    kstv_ui_image_save_jpeg(scratch.c_str(), pixels.data(), kWidth, kHeight, 0, 85);
    std::ifstream in(scratch, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The time to copy a file's bytes into a new one, synced like the save's own file.
double copy_seconds(const std::string& from, const std::string& to) {
    const auto start = Clock::now();
    std::ifstream in(from, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    ::fsync(fd);
    ::close(fd);
    return seconds_since(start);
}

}  // namespace

int main() {
    const kstv_init_options rt{"bench", KSTV_RUNTIME_ABI_VERSION, 0};
    kstv_init(&rt, nullptr);
    const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
    kstv_ui_init(&ui, nullptr);
    const fs::path dir = fs::temp_directory_path() / ("kstv-bench-slides-save-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const std::string source = (dir / "source.pptx").string(), saved = (dir / "saved.pptx").string();
    {
        auto window = std::make_unique<MainWindow>();
        if (!window->create("en", false)) {
            std::printf("slides_save: the window could not be made\n");
            return 1;
        }
        // The source deck: each slide a title and its own JPEG, written by the program.
        Presentation deck;
        for (int i = 0; i < kSlides; ++i) {
            Slide& s = deck.slides.emplace_back();
            s.boxes.push_back(make_text_box(0.05f, 0.02f, 0.9f, 0.1f, "Photo " + std::to_string(i + 1), 0, true, 0, 0));
            Picture p;
            p.x = 0.05f, p.y = 0.14f, p.w = 0.9f, p.h = 0.8f;
            p.px_width = kWidth;
            p.px_height = kHeight;
            p.source = std::make_shared<const std::vector<uint8_t>>(jpeg_of(i, (dir / "scratch.jpg").string()));
            p.source_ext = "jpg";
            s.pictures.push_back(std::move(p));
        }
        window->deck = std::move(deck);
        window->export_pptx(source)->wait();
        const uintmax_t source_size = fs::file_size(source);
        if (!window->open_presentation_file(source)) {
            std::printf("slides_save: the source deck could not be opened\n");
            return 1;
        }

        // Save As, the UI thread timed around every piece of the save it runs itself.
        double stall = 0;
        auto start = Clock::now();
        auto ui = Clock::now();
        const std::shared_ptr<SaveOutcome> outcome = window->export_pptx(saved, true);
        stall = std::max(stall, seconds_since(ui));
        while (!outcome->finished()) {
            kstv_ui_test_pump(1);
            ui = Clock::now();
            window->finish_saves(false);
            stall = std::max(stall, seconds_since(ui));
        }
        ui = Clock::now();
        window->finish_saves(false);
        stall = std::max(stall, seconds_since(ui));
        const double save = seconds_since(start);
        const uintmax_t saved_size = fs::file_size(saved);
        const double copy = copy_seconds(source, (dir / "copy.pptx").string());

        std::printf("slides_save: %d slides, source %.1f MB, saved %.1f MB, load %.2f\n", kSlides, source_size / 1e6,
                    saved_size / 1e6, kstv::bench::load_average());
        std::printf("slides_save: save %.3f s / copy %.3f s = %.2f (target <= 1.5)\n", save, copy, save / copy);
        std::printf("slides_save: saved size / source size = %.3f (target <= 1.1)\n",
                    static_cast<double>(saved_size) / static_cast<double>(source_size));
        std::printf("slides_save: longest UI-thread stall %.1f ms (target < 16.7)\n", stall * 1000);
        window.reset();
    }
    fs::remove_all(dir);
    kstv_ui_shutdown();
    kstv_shutdown();
    return 0;
}
