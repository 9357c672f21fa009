// Two dialog costs, each printed as a ratio:
// - a typed character reaching the next presented frame of the text editor while it holds 1 MB
//   of text (the caret at the start, so the whole text moves), against the 16.7 ms of one frame
//   at 60 Hz;
// - opening the file chooser on a folder of 20 000 files (listing, filtering, sorting, first
//   paint) and closing it, against a plain readdir plus stat of the same folder.
// Runs on SDL's offscreen video driver.
#include <SDL.h>
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "support/median_ratios.hpp"

namespace {

// Two pairs of benchmarks, a dialog cost and its yardstick, share one lazily built Setup that
// starts the runtime and the UI and holds the text and the folder. The dialogs are driven from
// callbacks registered just before each is opened: the editor's callback runs the whole timing
// loop inside the open dialog, while the chooser's only closes it. main sets the environment, runs
// the benchmarks, prints the ratios and shuts the libraries down.
constexpr int kFiles = 20000;

struct Setup {
    std::string text;
    std::string folder;
    Setup() {
        const kstv_init_options rt{"bench", KSTV_RUNTIME_ABI_VERSION, 0};
        kstv_init(&rt, nullptr);
        const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        kstv_ui_init(&ui, nullptr);
        const std::string line = "    Celda(fila, 2).Formato = \"#,##0.00\"  ' una linea de macro\n";
        while (text.size() < (1u << 20)) text += line;
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string.
        std::string pattern = (std::filesystem::temp_directory_path() / "kstv-bench-dialogs-XXXXXX").string();
        folder = mkdtemp(pattern.data());
        for (int i = 0; i < kFiles; ++i) {
            // Even numbers become .txt and odd ones .csv, 10 000 of each, so the *.csv pattern
            // matches half the folder.
            const std::string p = folder + "/file" + std::to_string(i) + (i % 2 ? ".csv" : ".txt");
            if (FILE* f = std::fopen(p.c_str(), "w")) std::fclose(f);
        }
    }
    ~Setup() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }
};

// Built on first use, so that main has set the environment before the libraries start, and called
// ahead of the timing loops, so that creating the files is not measured. It is destroyed after
// main returns, when the libraries are already shut down, so its destructor may touch only the
// file system.
Setup& setup() {
    static Setup s;
    return s;
}

void press(kstv_ui_window* w, SDL_Keycode key) {
    kstv_ui_test_key(w, key, 1, 0, 0);
    kstv_ui_test_key(w, key, 0, 0, 0);
}

int32_t paints(kstv_ui_window* w) {
    kstv_ui_test_window_state s{};
    kstv_ui_test_window_info(w, &s);
    return s.paint_count;
}

void type_in_editor(kstv_ui_window* dialog, const char*, const char*, void* user) {
    auto& state = *static_cast<benchmark::State*>(user);
    // Events left from opening the dialog are pumped here, ahead of the first sample.
    kstv_ui_test_pump(0);
    for (auto _ : state) {
        // The count is read before the character is sent, so a paint made during the sending
        // itself also ends the wait. The loop relies on each character leading to a paint.
        const int32_t before = paints(dialog);
        kstv_ui_test_text(dialog, "x", 0);
        while (paints(dialog) == before) kstv_ui_test_pump(0);
    }
    // Closes the editor once the loop is over, so that control returns to BM_editor_keystroke.
    press(dialog, SDLK_ESCAPE);
}

void BM_editor_keystroke(benchmark::State& state) {
    Setup& s = setup();
    kstv_ui_test_on_next_dialog(type_in_editor, &state);
    size_t len = 0;
    kstv_ui_edit_text(nullptr, "Bench", s.text.c_str(), nullptr, &len);
}

void BM_frame_budget(benchmark::State& state) {
    // Nothing is waited for: each iteration just reports 1/60 s, about 16.67 ms, which counts only
    // because the registration asks for manual time.
    for (auto _ : state) state.SetIterationTime(1.0 / 60.0);
}

void close_at_once(kstv_ui_window* dialog, const char*, const char*, void*) { press(dialog, SDLK_ESCAPE); }

void BM_chooser_open(benchmark::State& state) {
    Setup& s = setup();
    const char* filters[] = {"Tables", "*.csv", "All", "*.*"};
    kstv_ui_file_dialog_options o{};
    o.struct_size = sizeof o;
    o.initial_path = s.folder.c_str();
    o.filters = filters;
    // Counts pairs of label and pattern, so the four strings make 2.
    o.filter_count = 2;
    o.selected_filter = 1;
    char out[512];
    int32_t len = 0;
    for (auto _ : state) {
        // The callback is registered for the next dialog, so each iteration sets it again before
        // opening one.
        kstv_ui_test_on_next_dialog(close_at_once, nullptr);
        kstv_ui_open_file_dialog(nullptr, &o, out, sizeof out, &len, nullptr);
    }
}

void BM_readdir_stat(benchmark::State& state) {
    Setup& s = setup();
    for (auto _ : state) {
        DIR* dir = opendir(s.folder.c_str());
        int64_t bytes = 0;
        // The entries "." and ".." are read and examined too, making 20 002 in all.
        while (const dirent* e = readdir(dir)) {
            struct stat st {};
            if (fstatat(dirfd(dir), e->d_name, &st, 0) == 0) bytes += st.st_size;
        }
        closedir(dir);
        benchmark::DoNotOptimize(bytes);
    }
}

// The library may call the function several times while it looks for an iteration count that fills
// 0.5 s; each call opens an editor of its own.
BENCHMARK(BM_editor_keystroke)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_frame_budget)->Unit(benchmark::kMillisecond)->UseManualTime()->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_chooser_open)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_readdir_stat)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a value already set in the environment, so another video driver can be
    // chosen from outside.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LOCALAPPDATA", (std::filesystem::temp_directory_path() / "kstv-bench-ui-dialogs").c_str(), 0);
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("dialogs", {
        {"editor keystroke to frame, 1 MB text vs a 60 Hz frame", "BM_editor_keystroke", "BM_frame_budget", 0.25},
        {"chooser open on 20000 files vs readdir + stat", "BM_chooser_open", "BM_readdir_stat", 3.0},
    });
    benchmark::Shutdown();
    // The UI goes down before the runtime, the reverse of the order in which Setup started them.
    kstv_ui_shutdown();
    kstv_shutdown();
    return 0;
}
