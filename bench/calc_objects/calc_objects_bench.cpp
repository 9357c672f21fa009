// Kestova-Calc drawing objects.
//
// Object layer: a 1280 x 720 frame of the grid over 240 drawing objects in view (120 shapes,
// 40 pictures of 400 x 300, 40 text boxes and equations, 40 WordArt and placeholder cards),
// against a frame of the same grid without them that then draws the same stored pictures into
// the same boxes with one image call each. Pictures are rendered once, when inserted; the layer
// only scales them (and adds frames, text and the boxes for the mouse), so the two should be close.
//
// Table growth: Format as Table's region grown from one cell in the middle of a block of
// 200,000 rows by 4 columns, against one walk over the block's cells. The growth takes in a line
// at a time and looks only at the cells each line holds, so it costs about one walk, not one per
// line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "cell_grid.hpp"
#include "kstv_ui.h"
#include "shapes.hpp"
#include "support/median_ratios.hpp"

namespace {

using kestova::calc::CellGrid;
using kestova::calc::CellRect;
using kestova::calc::DrawObject;

constexpr int32_t kWidth = 1280, kHeight = 720;
constexpr int32_t kBlockRows = 200000, kBlockCols = 4;

DrawObject object(int32_t i, std::shared_ptr<const std::vector<uint32_t>> pixels, int32_t pw, int32_t ph, std::string uri) {
    DrawObject o;
    o.col = i % 12;
    o.row = (i / 12) % 25;
    o.x = static_cast<float>(i % 7) * 3;
    o.y = static_cast<float>(i % 5) * 2;
    o.width = 120;
    o.height = 75;
    o.pixel_width = pw;
    o.pixel_height = ph;
    o.pixels = std::move(pixels);
    o.uri = std::move(uri);
    o.framed = true;
    return o;
}

std::vector<DrawObject>& sheet_objects() {
    static std::vector<DrawObject> objects = [] {
        std::vector<DrawObject> out;
        for (int32_t i = 0; i < 120; ++i)
            out.push_back(object(i, std::make_shared<const std::vector<uint32_t>>(kestova::calc::render_shape(
                                        i % 24, 160, 100, kestova::calc::kShapeFill, kestova::calc::kShapeOutline, 2)),
                                 160, 100, "shape://"));
        auto photo = std::make_shared<const std::vector<uint32_t>>(400u * 300u, 0xFF3366AAu);
        for (int32_t i = 120; i < 160; ++i) out.push_back(object(i, photo, 400, 300, "/home/ana/photo.png"));
        auto white = std::make_shared<const std::vector<uint32_t>>(kestova::calc::render_shape(0, 160, 100, 0xFFFFFFFF, 0xFF595959, 2));
        for (int32_t i = 160; i < 200; ++i)
            out.push_back(object(i, white, 160, 100, i % 2 ? "text://Ventas del trimestre" : "eq://x₁² + √(y)"));
        auto clear = std::make_shared<const std::vector<uint32_t>>(16000u, 0u);
        const char* uris[] = {"wordart://1|Informe anual", "wordart://4|Resultados", "media:///home/ana/clip.mp4",
                              "ole://report.docx"};
        for (int32_t i = 200; i < 240; ++i) out.push_back(object(i, clear, 160, 100, uris[i % 4]));
        return out;
    }();
    return objects;
}

CellGrid& grid() {
    static CellGrid* g = [] {
        auto* made = new CellGrid();
        made->init(false);
        made->spanish = false;
        return made;
    }();
    return *g;
}

void paint_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

// The grid without objects, then each stored picture drawn straight into its box.
void paint_pictures_directly(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    CellGrid& g = *static_cast<CellGrid*>(user);
    g.paint(canvas, x, y, w, h, s);
    const std::vector<DrawObject>& objects = sheet_objects();
    for (const DrawObject& o : objects) {
        float ax = 0, ay = 0;
        if (!g.cell_origin(o.col, o.row, &ax, &ay)) continue;
        kstv_canvas_draw_image(canvas, o.pixels->data(), o.pixel_width, o.pixel_height, 0, ax + s * o.x, ay + s * o.y,
                               s * o.width, s * o.height);
    }
}

void BM_FrameWithObjects(benchmark::State& state) {
    CellGrid& g = grid();
    g.objects = sheet_objects();
    g.selected_object = 3;
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_grid, kWidth, kHeight, 1.0f, &g, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
    if (g.object_rects.size() != sheet_objects().size()) state.SkipWithError("not every object was in view");
    g.objects.clear();
    g.selected_object = -1;
}

void BM_FramePicturesDirect(benchmark::State& state) {
    CellGrid& g = grid();
    g.objects.clear();
    std::vector<uint32_t> pixels(static_cast<size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        kstv_ui_render_to_pixels(&paint_pictures_directly, kWidth, kHeight, 1.0f, &g, pixels.data());
        benchmark::DoNotOptimize(pixels.data());
    }
}

BENCHMARK(BM_FrameWithObjects)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FramePicturesDirect)->Repetitions(7)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

CellGrid& block_grid() {
    static CellGrid* g = [] {
        auto* made = new CellGrid();
        made->init(false);
        kstv_sheet_begin_bulk(made->sheet);
        for (int32_t r = 0; r < kBlockRows; ++r)
            for (int32_t c = 0; c < kBlockCols; ++c)
                kstv_sheet_set_cell(made->sheet, c, r, std::to_string(r * 4 + c).c_str(), nullptr);
        kstv_sheet_end_bulk(made->sheet);
        return made;
    }();
    return *g;
}

void BM_TableRegionGrowth(benchmark::State& state) {
    CellGrid& g = block_grid();
    CellRect region;
    for (auto _ : state) {
        region = g.table_region(CellRect{1, kBlockRows / 2, 1, kBlockRows / 2});
        benchmark::DoNotOptimize(region);
    }
    if (region.first_col != 0 || region.last_col != kBlockCols - 1 || region.first_row != 0 ||
        region.last_row != kBlockRows - 1)
        state.SkipWithError("the region is not the whole block");
}

// Every cell of the block visited once with its input read, as the growth's checks read them.
void BM_BlockWalk(benchmark::State& state) {
    CellGrid& g = block_grid();
    for (auto _ : state) {
        int32_t col = -1, row = -1;
        size_t bytes = 0;
        while (kstv_sheet_next_cell(g.sheet, 0, 0, kBlockCols - 1, kBlockRows - 1, &col, &row) == 1)
            bytes += g.cell_input(col, row).size();
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(BM_TableRegionGrowth)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BlockWalk)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    sheet_objects();
    block_grid();  // the block is filled before any timing starts
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    reporter.print_ratios("drawing objects and table growth", {
        {"frame with 240 objects / frame drawing their pictures", "BM_FrameWithObjects", "BM_FramePicturesDirect", 1.5},
        {"table region of a 200,000 x 4 block / one walk of it", "BM_TableRegionGrowth", "BM_BlockWalk", 3.0},
    });
    return 0;
}
