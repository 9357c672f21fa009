// The nearest-neighbour resample of Compress Pictures, 4000 x 3000 pixels to 1600 x 1200, against
// a plain memcpy of the same 48 MB source into a buffer made beforehand, in the same run: what
// lowering the resolution costs (its output allocation included) beside reading the picture once.
#include <cstdio>
#include <cstring>
#include <vector>

#include "picture_resample.hpp"
#include "support/load_average.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::slides::PixelSize;

constexpr int32_t kWidth = 4000, kHeight = 3000, kTarget = 1600;

const std::vector<uint32_t>& source() {
    static const std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> p(static_cast<size_t>(kWidth) * kHeight);
        for (size_t i = 0; i < p.size(); ++i) p[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        return p;
    }();
    return pixels;
}

void BM_Compress(benchmark::State& state) {
    const std::vector<uint32_t>& src = source();
    const PixelSize to = kestova::slides::compressed_size(kWidth, kHeight, kTarget);
    if (to.width != 1600 || to.height != 1200) state.SkipWithError("not 1600 x 1200");
    for (auto _ : state) {
        std::vector<uint32_t> out = kestova::slides::resample_nearest(src, kWidth, kHeight, kTarget, to);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

void BM_CopySource(benchmark::State& state) {
    const std::vector<uint32_t>& src = source();
    std::vector<uint32_t> out(src.size(), 1);  // allocated and touched before timing: the copy alone
    for (auto _ : state) {
        std::memcpy(out.data(), src.data(), src.size() * sizeof(uint32_t));
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}

BENCHMARK(BM_Compress)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CopySource)->Repetitions(9)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    source();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("picture compress against copying its source", {
        {"resample 4000x3000 -> 1600x1200 / memcpy of 48 MB", "BM_Compress", "BM_CopySource", 4.0},
    });
    std::printf("load average (1 min): %.2f\n", kstv::bench::load_average());
    return 0;
}
