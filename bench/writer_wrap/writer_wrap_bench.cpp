// TextEditor::wrap_text on a 10 KB paragraph (words of 2 to 11 letters, some accented) into lines
// of 600 pixels at 16 pixels, against a prefix-width wrap over the same measurer: each character
// measured once, the line breaks decided from the sums of those widths by the same rules. Both
// must give the same spans (the program stops otherwise). Target: wrap_text at most 1.5x.
// The wrap that measures every prefix of a line again runs beside them, for scale.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "support/median_ratios.hpp"
#include "text_bytes.hpp"
#include "text_editor.hpp"

namespace {

using kestova::writer::TextEditor;
using Spans = std::vector<TextEditor::LineSpan>;
namespace tb = kestova::writer::text_bytes;

constexpr float kWidth = 600, kSize = 16;

const std::string& paragraph() {
    static const std::string text = [] {
        std::mt19937 random(11);
        const char* letters[] = {"a", "e", "i", "o", "u", "n", "r", "s", "t", "l", "m", "\xC3\xA9", "\xC3\xB1"};
        std::string out;
        while (out.size() < 10 * 1024) {
            const int length = 2 + static_cast<int>(random() % 10);
            for (int i = 0; i < length; ++i) out += letters[random() % 13];
            out += ' ';
        }
        out.pop_back();
        return out;
    }();
    return text;
}

float measure(const char* text, int32_t length) { return kstv_canvas_measure_text_styled(nullptr, text, length, kSize, 0); }

int32_t next_start(const std::string& t, int32_t i) {
    int32_t h = i + 1;
    while (h < static_cast<int32_t>(t.size()) && tb::is_continuation(static_cast<unsigned char>(t[h]))) ++h;
    return h;
}

// The line rules with the width of bytes s..h taken as `width(s, h)` (no hyphenation).
template <typename Width>
Spans scan_wrap(const std::string& t, Width width) {
    Spans lines;
    const int32_t d = static_cast<int32_t>(t.size());
    int32_t s = 0, i = 0, sp = -1;
    while (i < d) {
        if (t[i] == ' ') sp = i;
        const int32_t h = next_start(t, i);
        if (i > s && !tb::is_continuation(static_cast<unsigned char>(t[i])) && width(s, h) > kWidth) {
            if (sp > s) {
                lines.push_back({s, sp - s});
                s = i = sp + 1;
            } else {
                lines.push_back({s, i - s});
                s = i;
            }
            sp = -1;
            continue;
        }
        ++i;
    }
    lines.push_back({s, d - s});
    return lines;
}

Spans prefix_width_wrap(const std::string& t) {
    std::vector<double> sum(t.size() + 1, 0);
    double total = 0;
    for (int32_t i = 0; i < static_cast<int32_t>(t.size());) {
        const int32_t n = next_start(t, i);
        for (int32_t k = i; k < n; ++k) sum[k] = total;
        total += measure(t.data() + i, n - i);
        i = n;
    }
    sum[t.size()] = total;
    return scan_wrap(t, [&](int32_t s, int32_t h) { return static_cast<float>(sum[h] - sum[s]); });
}

Spans every_prefix_wrap(const std::string& t) {
    return scan_wrap(t, [&](int32_t s, int32_t h) { return measure(t.data() + s, h - s); });
}

TextEditor& editor() {
    static TextEditor e;
    return e;
}

void BM_WrapText(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(editor().wrap_text(nullptr, paragraph(), kWidth, kSize, 0, false));
}
void BM_PrefixWidthWrap(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(prefix_width_wrap(paragraph()));
}
void BM_EveryPrefixWrap(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(every_prefix_wrap(paragraph()));
}

BENCHMARK(BM_WrapText)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrefixWidthWrap)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EveryPrefixWrap)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    kstv_init_options runtime{"writer", KSTV_RUNTIME_ABI_VERSION, 0};
    if (kstv_init(&runtime, nullptr) != KSTV_OK) return 1;
    const Spans ours = editor().wrap_text(nullptr, paragraph(), kWidth, kSize, 0, false);
    const Spans prefix = prefix_width_wrap(paragraph());
    if (ours != prefix) {
        std::fprintf(stderr, "wrap_text and the prefix-width wrap disagree: %zu and %zu lines\n", ours.size(),
                     prefix.size());
        return 1;
    }
    std::printf("%zu bytes, %zu lines, equal spans\n", paragraph().size(), ours.size());
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("wrapping a 10 KB paragraph into 600-pixel lines", {
        {"wrap_text / prefix-width wrap", "BM_WrapText", "BM_PrefixWidthWrap", 1.5},
        {"every-prefix wrap / prefix-width wrap (for scale)", "BM_EveryPrefixWrap", "BM_PrefixWidthWrap", 1e9},
    });
    kstv_shutdown();
    return 0;
}
