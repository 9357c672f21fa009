// Text-bearing drawing objects: text boxes, icons, SmartArt boxes and connectors, WordArt and
// equations. Their URI texts carry the text ("text://", "wordart://STYLE|", "eq://"), which the
// grid paints over the picture.
#pragma once

#include <cstdint>
#include <utility>

namespace kestova::calc {

// SmartArt layouts and their steps.
enum SmartArtLayout : int32_t { kSmartArtProcess = 0, kSmartArtList = 1, kSmartArtCycle = 2, kSmartArtHierarchy = 3 };
inline constexpr float kSmartArtStepX = 184, kSmartArtStepY = 125;

// The offsets of box j of n in a layout (the cycle's angle in single precision); (0, 0) for an
// unknown layout or a count below 1.
std::pair<float, float> smartart_box_position(int32_t layout, int32_t j, int32_t n);

// Colours of the boxes.
inline constexpr uint32_t kTextBoxFill = 0xFFFFFFFF, kTextBoxOutline = 0xFF595959;
inline constexpr uint32_t kIconFill = 0xFFEAF3EF, kIconOutline = 0xFF137E43;
inline constexpr uint32_t kSmartArtFill = 0xFF4FB286, kSmartArtOutline = 0xFF137E43;

}  // namespace kestova::calc
