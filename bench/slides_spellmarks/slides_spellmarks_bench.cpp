// The spelling marks of a text box as the slide painter asks for them: misspelled_ranges line by
// line over 2000 words (known and unknown words, capitals, accented Spanish, apostrophes, digits
// and punctuation; 10 words a line), against one plain byte scan of the same text counting where
// words start. Repetitions are interleaved and the medians compared (target: at most 30 x the scan).
#include <string>
#include <utility>
#include <vector>

#include "known_words.hpp"
#include "main_window.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::slides::MainWindow;
using kestova::slides::TextBox;

// Two benchmarks read one shared text, built on first use and kept for the whole process: one asks
// the window for the misspelled ranges of each stored line, the other walks all the bytes and
// counts word starts. main builds the text and the window first, runs the repetitions through the
// reporter, then has it divide the two medians, which it finds by benchmark function name.
constexpr int kWords = 2000, kWordsPerLine = 10;

struct Text {
    TextBox box;
    // Half-open byte ranges into box.text, one a line, with the newline left out; 2000 words at 10
    // a line give 200 ranges.
    std::vector<std::pair<size_t, size_t>> lines;
    Text() {
        const char* const words[] = {"The",      "project",     "plan",  "teh",          "Cronograma", "t\xC3\xADtulo",
                                     "don't",    "Kestova",     "QUARTERLY", "revenue,", "an\xC3\xA1lisis", "x2026",
                                     "results.", "stakeholders", "y",     "presupuesto", "Gantt",       "\xE2\x80\x94"};
        constexpr size_t kCount = sizeof words / sizeof words[0];
        size_t line_start = 0;
        for (int i = 0; i < kWords; ++i) {
            // 7 shares no factor with the 18 words, so 18 steps in a row use each word once, and i
            // / kCount shifts the next round by one: i = 1 takes index 7, "Kestova", and i = 18
            // takes 127 % 18 = 1, "project".
            box.text += words[(static_cast<size_t>(i) * 7 + static_cast<size_t>(i / kCount)) % kCount];
            if ((i + 1) % kWordsPerLine == 0) {
                lines.emplace_back(line_start, box.text.size());
                box.text += '\n';
                line_start = box.text.size();
            } else {
                box.text += ' ';
            }
        }
        // Needed only when kWords is not a multiple of kWordsPerLine; otherwise the loop has
        // already closed the last line.
        if (line_start < box.text.size()) lines.emplace_back(line_start, box.text.size());
    }
};

const Text& text() {
    static const Text* t = new Text;
    return *t;
}

MainWindow& window() {
    static MainWindow* w = [] {
        auto* made = new MainWindow();
        made->auto_spell = true;
        return made;
    }();
    return *w;
}

void BM_MisspelledRanges(benchmark::State& state) {
    const Text& t = text();
    const MainWindow& w = window();
    size_t marks = 0;
    for (auto _ : state) {
        // Reset on each pass so the counter shows the marks of one pass, not a sum that grows with
        // the iteration count.
        marks = 0;
        for (const auto& [start, end] : t.lines) {
            const auto ranges = w.misspelled_ranges(t.box, start, end);
            marks += ranges.size();
            benchmark::DoNotOptimize(ranges.data());
        }
    }
    state.counters["marks"] = static_cast<double>(marks);
}

void BM_ByteScan(benchmark::State& state) {
    const std::string& s = text().box.text;
    for (auto _ : state) {
        size_t starts = 0;
        bool in_word = false;
        for (const char c : s) {
            const bool word = kestova::slides::is_word_byte(static_cast<unsigned char>(c));
            starts += word && !in_word ? 1 : 0;
            in_word = word;
        }
        benchmark::DoNotOptimize(starts);
    }
}

// Both sides must share a unit, because the reporter divides medians given in display units.
BENCHMARK(BM_MisspelledRanges)->Unit(benchmark::kMicrosecond)->Repetitions(9)->MinTime(0.2);
BENCHMARK(BM_ByteScan)->Unit(benchmark::kMicrosecond)->Repetitions(9)->MinTime(0.2);

}  // namespace

int main(int argc, char** argv) {
    text();
    window();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("slides_spellmarks", {{"misspelled_ranges of 2000 words, per line / one byte scan",
                                                 "BM_MisspelledRanges", "BM_ByteScan", 30.0}});
    return 0;
}
