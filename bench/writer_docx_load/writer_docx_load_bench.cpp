// load_docx on a package of 2,000 paragraphs of 10 runs each (bold, italic and plain in turn),
// against kstv_ooxml_import_docx_v2 alone on the same file in the same run. Target: at most 2x.
// The load is the import, the paragraphs and runs read into the editor (one bulk run read per
// paragraph) and the tree released; the baseline is the import and the release.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "docx_files.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_platform/folders.hpp"
#include "program.hpp"
#include "support/median_ratios.hpp"
#include "text_editor.hpp"

namespace {

using kestova::writer::TextEditor;

constexpr int32_t kParagraphs = 2000;
constexpr int32_t kRunsPerParagraph = 10;

const std::string& sample_path() {
    static const std::string path = [] {
        const std::string p = kstv::platform::temp_dir() + "/kstv-bench-writer-load-" + std::to_string(::getpid()) + ".docx";
        kstv_doctree* tree = kstv_doctree_create();
        for (int32_t i = 0; i < kParagraphs; ++i) {
            const int32_t para = kstv_doctree_add_paragraph(tree, i % 50 == 0 ? 2 : 0);
            for (int32_t r = 0; r < kRunsPerParagraph; ++r) {
                const std::string text = "run " + std::to_string(r) + " of paragraph " + std::to_string(i) + " ";
                kstv_doctree_add_run(tree, para, text.c_str(), static_cast<int32_t>(text.size()),
                                     static_cast<kstv_run_flags>(r % 3), nullptr);
                kstv_doctree_set_run_font(tree, para, r, r % 2 == 0 ? "Liberation Serif" : nullptr, 24);
            }
        }
        if (kstv_ooxml_export_docx(tree, p.c_str(), nullptr) != KSTV_OK) std::fprintf(stderr, "cannot write %s\n", p.c_str());
        kstv_doctree_destroy(tree);
        return p;
    }();
    return path;
}

void BM_LoadDocx(benchmark::State& state) {
    TextEditor editor;
    editor.init();
    for (auto _ : state) benchmark::DoNotOptimize(kestova::writer::load_docx(editor, sample_path()));
    state.counters["paragraphs"] = editor.paragraph_count();
}

void BM_ImportAlone(benchmark::State& state) {
    for (auto _ : state) {
        kstv_doctree* tree = nullptr;
        benchmark::DoNotOptimize(kstv_ooxml_import_docx_v2(sample_path().c_str(), &tree, nullptr, nullptr, nullptr, nullptr));
        kstv_doctree_destroy(tree);
    }
}

BENCHMARK(BM_LoadDocx)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportAlone)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The allocator thresholds the program sets at its start-up, for both sides.
    const bool thresholds = kestova::writer::set_allocator_thresholds();
    std::printf("allocator thresholds as the program sets them: %s\n", thresholds ? "set" : "refused");
    sample_path();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("opening a 2,000-paragraph, 20,000-run .docx", {
        {"load_docx / kstv_ooxml_import_docx_v2 alone", "BM_LoadDocx", "BM_ImportAlone", 2.0},
    });
    std::filesystem::remove(sample_path());
    return 0;
}
