/*
 * Translates shape kinds and dash styles between the program's numbers and those of a file. One
 * table serves both directions for shapes and is searched from the top, so its order decides the
 * answer wherever a kind or a name occurs twice. Dashes are folded into fewer styles on reading,
 * so a file's exact code may not survive a round trip.
 */
#include "shape_presets.hpp"

#include <cstring>
#include <iterator>

namespace kestova::slides {

namespace {

struct KindPreset {
    int32_t kind;
    const char* preset;
};

// First entry of a kind is the one written; later ones are names read for it too.
constexpr KindPreset kPresets[] = {
    {0, "rect"},
    {1, "ellipse"},
    {2, "line"},
    {3, "line"},
    {3, "straightConnector1"},
    {4, "triangle"},
    {5, "rtTriangle"},
    {6, "diamond"},
    {7, "pentagon"},
    {8, "hexagon"},
    {9, "roundRect"},
    {10, "parallelogram"},
    {11, "trapezoid"},
    {12, "rightArrow"},
    {13, "leftArrow"},
    {14, "upArrow"},
    {15, "downArrow"},
    {16, "star4"},
    {17, "star5"},
    {18, "star6"},
    {19, "ribbon2"},
    {19, "ribbon"},
    {20, "flowChartProcess"},
    {21, "flowChartDecision"},
    {22, "flowChartTerminator"},
    {23, "flowChartInputOutput"},
    {24, "wedgeRectCallout"},
    {25, "wedgeRoundRectCallout"},
    {26, "cloudCallout"},
    {27, "bentConnector3"},
    {30, "curvedConnector3"},
};

}  // namespace

const char* preset_of_kind(int32_t kind) {
    for (const KindPreset& p : kPresets)
        if (p.kind == kind) return p.preset;
    return nullptr;
}

// "line" stands under kinds 2 and 3 and reads as 2, the earlier entry; "straightConnector1" reads
// as 3.
int32_t kind_of_preset(const std::string& preset) {
    for (const KindPreset& p : kPresets)
        if (preset == p.preset) return p.kind;
    return -1;
}

// Several codes share a style: 9 reads as 3 and is written back as 3. Unlisted codes become solid.
int32_t dash_of_file_code(int32_t code) {
    switch (code) {
    case 1:
    case 7: return 1;
    case 2:
    case 8: return 2;
    case 3:
    case 5:
    case 6:
    case 9:
    case 10: return 3;
    case 4: return 4;
    default: return 0;
    }
}

int32_t file_code_of_dash(int32_t dash) { return dash >= 1 && dash <= 4 ? dash : 0; }

}  // namespace kestova::slides
