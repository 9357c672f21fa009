/*
 * Translates between shape kind numbers and preset geometry names. A table indexed by kind gives
 * the name for a kind; the other direction searches that table first and then a list of aliases.
 * Table names survive a round trip, but an alias returns as its kind's own name: "chevron" is read
 * as kind 10 and written as "rightArrow".
 */
#include "shape_presets.hpp"

#include <iterator>

namespace kestova::calc {

namespace {

// In kind order, as shape_kind_name numbers them.
constexpr std::string_view kShapePresets[kShapeKinds] = {
    "rect",          "roundRect",          "ellipse",         "triangle",         "rtTriangle",       "diamond",
    "parallelogram", "trapezoid",          "pentagon",        "hexagon",          "rightArrow",       "leftArrow",
    "upArrow",       "downArrow",          "flowChartProcess", "flowChartDecision", "flowChartTerminator",
    "flowChartInputOutput", "wedgeRectCallout", "wedgeRoundRectCallout", "star5", "star4", "star6", "ribbon2",
};

// Presets of other names drawn as one of the kinds.
struct PresetAlias {
    std::string_view preset;
    ShapeKind kind;
};
constexpr PresetAlias kShapePresetAliases[] = {
    {"square", 0},          {"flowChartAlternateProcess", 1}, {"snip1Rect", 0}, {"round1Rect", 1},
    {"flowChartConnector", 2}, {"circle", 2},                 {"homePlate", 10}, {"chevron", 10},
    {"ribbon", 23},         {"wedgeEllipseCallout", 19},      {"star7", 22},     {"star8", 22},
};

}  // namespace

std::string_view shape_preset(ShapeKind kind) {
    return kind >= 0 && kind < kShapeKinds ? kShapePresets[kind] : std::string_view("rect");
}

ShapeKind shape_kind_of_preset(std::string_view preset) {
    for (int32_t k = 0; k < kShapeKinds; ++k)
        if (kShapePresets[k] == preset) return k;
    for (const PresetAlias& a : kShapePresetAliases)
        if (a.preset == preset) return a.kind;
    // An unknown name ends here as a rectangle, so callers cannot tell it from "rect".
    return 0;
}

}  // namespace kestova::calc
