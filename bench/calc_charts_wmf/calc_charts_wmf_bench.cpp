// Kestova-Calc charts and metafiles.
//
// Chart paint: a column chart drawn off-screen from a sheet whose column A holds 1,000,000
// numbers, once over the whole column (A1:A1048576) and once over the used rows only
// (A1:A1000000). The series is read from the sheet at every paint, bounded by the used range the
// grid keeps, so the whole-column chart should cost what the used-rows chart costs.
//
// WMF decode: a 10 MB WMF picture decoded against a plain pass over its record headers (size and
// function of each record, the walk the decoder's loop does before any record is handled). The
// picture is a drawing of the kind charts and diagrams export: per group a pen and a brush
// selected, a polygon of 24 points, a polyline of 48, a rectangle, an ellipse, a text in a font and
// a colour, and a small 24-bit bitmap now and then.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "chart_render.hpp"
#include "kstv_ui.h"
#include "support/median_ratios.hpp"
#include "wmf_decoder.hpp"
#include "wmf_writer.hpp"

namespace {

using kestova::calc::CellGrid;
using kestova::calc::Chart;
namespace wmf = kestova::calc::wmf;

constexpr int32_t kWidth = 800, kHeight = 600;
constexpr int32_t kUsedRows = 1000000;

CellGrid& chart_sheet() {
    static CellGrid* grid = [] {
        auto* g = new CellGrid();
        g->init(false);
        kstv_sheet_begin_bulk(g->sheet);
        for (int32_t r = 0; r < kUsedRows; ++r)
            kstv_sheet_set_cell(g->sheet, 0, r, std::to_string((r * 37) % 1000 + 1).c_str(), nullptr);
        kstv_sheet_end_bulk(g->sheet);
        return g;
    }();
    return *grid;
}

Chart column_chart(int32_t last_row) {
    Chart c;
    c.kind = kestova::calc::kChartColumn;
    c.last_row = last_row;
    c.x = 60;
    c.y = 70;
    c.width = 360;
    c.height = 240;
    c.show_legend = true;
    return c;
}

struct ChartPaint {
    CellGrid* grid;
    Chart chart;
};

// One chart as the grid paints it: bounded by the grid's used range.
void paint_chart(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    auto* p = static_cast<ChartPaint*>(user);
    kstv_canvas_fill_rect(canvas, static_cast<float>(x), static_cast<float>(y), static_cast<float>(w),
                          static_cast<float>(h), 0xFFFFFFFF);
    const kestova::calc::CellRect used = p->grid->used_rect();
    kestova::calc::draw_chart(canvas, p->grid->sheet, p->chart, false, 0, 0, s, false, used.last_col, used.last_row);
}

void chart_paint(benchmark::State& state, int32_t last_row) {
    ChartPaint p{&chart_sheet(), column_chart(last_row)};
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_chart, kWidth, kHeight, 1.0f, &p, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    if (kestova::calc::extract_chart_series(p.grid->sheet, p.chart).points.size() != kUsedRows)
        state.SkipWithError("the chart does not show the used rows");
}

void BM_ChartUsedRows(benchmark::State& state) { chart_paint(state, kUsedRows - 1); }
void BM_ChartWholeColumn(benchmark::State& state) { chart_paint(state, kestova::calc::kMaxRow); }

BENCHMARK(BM_ChartUsedRows)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChartWholeColumn)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);


using kestova::calc::test::WmfWriter;
using kestova::calc::test::dib;
using kestova::calc::test::put16;
using kestova::calc::test::words;

constexpr size_t kTargetBytes = 10u << 20;

const std::string& picture() {
    static const std::string bytes = [] {
        WmfWriter w;
        w.placeable(0, 0, 10000, 10000);
        w.pen(0, 2, 0x203040).pen(0, 1, 0x808080).brush(0, 0x4472C4).brush(0, 0xED7D31).font(-120, 700, 0, "Arial");
        std::string bitmap_rows;
        for (int i = 0; i < 16 * 16; ++i) bitmap_rows += std::string("\x10\x80\xF0", 3);
        const std::string bitmap = dib(16, 16, 24, {}, bitmap_rows);
        size_t size = 0;
        for (int g = 0; size < kTargetBytes; ++g) {
            const int x = (g * 37) % 9000, y = (g * 53) % 9000;
            w.select(g % 2).select(2 + g % 2).select(4);
            std::string poly = words({24});
            for (int i = 0; i < 24; ++i) {
                put16(poly, static_cast<uint32_t>(x + (i * 13) % 500));
                put16(poly, static_cast<uint32_t>(y + (i * 29) % 500));
            }
            w.record(0x0324, poly);
            std::string line = words({48});
            for (int i = 0; i < 48; ++i) {
                put16(line, static_cast<uint32_t>(x + i * 10));
                put16(line, static_cast<uint32_t>(y + (i * i) % 300));
            }
            w.record(0x0325, line);
            w.rectangle(x, y, x + 400, y + 300).ellipse(x + 50, y + 50, x + 350, y + 250);
            w.text_colour(static_cast<uint32_t>(g * 7919) & 0xFFFFFF).text_out(x, y + 200, "Sales 2026 Q" + std::to_string(g % 4 + 1));
            if (g % 50 == 0) w.stretch_dib(x, y, 200, 200, bitmap);
            size += 2 * (3 * 4) + (8 + 4 * 24) + (8 + 4 * 48) + 14 * 2 + 10 + 24 + (g % 50 == 0 ? 22 + 6 + bitmap.size() : 0);
        }
        return w.bytes();
    }();
    return bytes;
}

void BM_DecodeMetafile(benchmark::State& state) {
    const std::string& bytes = picture();
    size_t commands = 0;
    for (auto _ : state) {
        wmf::ParsedMetafile m = wmf::parse_metafile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        commands = m.commands.size();
        benchmark::DoNotOptimize(m.commands.commands.data());
    }
    if (commands == 0) state.SkipWithError("the picture did not decode");
    state.counters["commands"] = static_cast<double>(commands);
    state.counters["MB"] = static_cast<double>(bytes.size()) / 1e6;
}

// The record loop alone: each record's size and function read, nothing handled.
void BM_RecordHeaderPass(benchmark::State& state) {
    const std::string& bytes = picture();
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    for (auto _ : state) {
        size_t at = 22 + 18;
        uint64_t sum = 0;
        while (bytes.size() - at >= 6) {
            const uint64_t words = data[at] | data[at + 1] << 8 | static_cast<uint64_t>(data[at + 2]) << 16 |
                                   static_cast<uint64_t>(data[at + 3]) << 24;
            const uint32_t function = data[at + 4] | data[at + 5] << 8;
            if (words < 3 || words * 2 > bytes.size() - at || function == 0) break;
            sum += function;
            at += words * 2;
        }
        benchmark::DoNotOptimize(sum);
    }
}

BENCHMARK(BM_DecodeMetafile)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordHeaderPass)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

// One decode before the benchmarks: the first in the process writes its output to pages the
// allocator has never handed out, which the kernel must clear on first touch (the repetitions
// after it reuse freed pages). Printed with the size of that output.
void first_decode() {
    const std::string& bytes = picture();
    const auto start = std::chrono::steady_clock::now();
    const wmf::ParsedMetafile m = wmf::parse_metafile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const wmf::CommandList& c = m.commands;
    const double output = static_cast<double>(
        c.commands.size() * sizeof(wmf::PackedCmd) + c.paints.size() * sizeof(wmf::PathPaint) +
        c.texts.size() * sizeof(wmf::TextRun) + c.placements.size() * sizeof(wmf::ImagePlacement) +
        c.clips.size() * sizeof(wmf::ClipRect) + c.points.size() * sizeof(float) + c.contours.size() * sizeof(int32_t) +
        c.text.size());
    std::printf("metafile: %.1f MB, %zu commands, %zu points; first decode %.1f ms writing %.1f MB\n",
                static_cast<double>(bytes.size()) / 1e6, c.size(), c.points.size() / 2, ms, output / 1e6);
}

int main(int argc, char** argv) {
    chart_sheet();  // the million cells and the metafile are made before any timing starts
    first_decode();
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("chart paint and WMF decode", {
        {"whole-column chart / used-rows chart", "BM_ChartWholeColumn", "BM_ChartUsedRows", 1.5},
        {"decode of a 10 MB WMF / pass over its record headers", "BM_DecodeMetafile", "BM_RecordHeaderPass", 10.0},
    });
    return 0;
}
