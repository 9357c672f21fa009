// Kestova-Writer's freeform drawing: the input as a prompt answer (at most 511 bytes, the answer
// buffer), its points parsed and drawn. Every point read is a finite or infinite number, never
// NaN; with two points or more the drawing exists, and no pixel lies outside the 12-pixel border
// less the brush's reach of 2 pixels; every drawn pixel is the stroke colour or the fill.
#include <cmath>
#include <string>

#include "fuzz_support.hpp"
#include "kstv_ui.h"
#include "shape_raster.hpp"

namespace {

namespace shapes = kestova::writer::shapes;

constexpr size_t kAnswerBytes = 511;
constexpr uint32_t kColor = 0xFF0078D7;

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    seeds.push_back({"initial.txt", "10,80 30,20 50,70 70,20 90,80"});
    seeds.push_back({"closed.txt", "10,10 90,10 50,90 12,12"});
    seeds.push_back({"separators.txt", "5;5,5\t1,1\n2,2;;"});
    seeds.push_back({"numbers.txt", "nan,5 inf,5 0x10,1 1e308,1e308 -1e308,0 .5,-.5 1e-999,3"});
    seeds.push_back({"commas.txt", std::string(kAnswerBytes, ',')});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kAnswerBytes) return -1;
    const std::string answer(reinterpret_cast<const char*>(data), size);
    const std::vector<shapes::Point> points = shapes::parse_freeform_points(answer);
    for (const shapes::Point& p : points)
        if (std::isnan(p.x) || std::isnan(p.y)) KSTV_FUZZ_FAIL("a point is not a number");
    if (points.size() < 2) return 0;
    uint32_t* pixels = shapes::rasterize_freeform(points, kColor);
    if (pixels == nullptr) KSTV_FUZZ_FAIL("drawing of two points or more");
    constexpr int32_t side = shapes::kFreeformCanvas, low = 12 - 2, high = side - 12 + 2;
    const uint32_t fill = (kColor & 0xFFFFFFu) | 0x40000000u;
    for (int32_t row = 0; row < side; ++row)
        for (int32_t col = 0; col < side; ++col) {
            const uint32_t v = pixels[row * side + col];
            if (v == 0) continue;
            if (v != kColor && v != fill) KSTV_FUZZ_FAIL("a pixel of another colour");
            if (row < low || row > high || col < low || col > high) KSTV_FUZZ_FAIL("a pixel outside the border");
        }
    kstv_ui_image_free(pixels);
    return 0;
}
