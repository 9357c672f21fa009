// The eleven slides of the CPM sample deck, built from the fixed activity table: cover, agenda,
// objective, WBS by phase, the method, the network diagram, the critical path, the Gantt chart,
// the table of key activities, the conclusions and the references.
#pragma once

#include <string>
#include <vector>

#include "presentation.hpp"

namespace kestova::slides {

inline constexpr uint32_t kCpmNavy = 0xFF243B53;
inline constexpr uint32_t kCpmAmber = 0xFFE8A33D;
inline constexpr uint32_t kCpmAmberOutline = 0xFFB57A1E;
inline constexpr uint32_t kCpmGrey = 0xFFC3CBD6;
inline constexpr uint32_t kCpmGreyOutline = 0xFF8A94A3;
inline constexpr uint32_t kCpmText = 0xFF23303F;
inline constexpr uint32_t kCpmMuted = 0xFF5B6775;
inline constexpr uint32_t kCpmSopRed = 0xFFC00000;

// The Gantt chart's geometry (slide fractions): x of a week, the rows and the bars.
inline float gantt_x(float week) { return 0.135f + week * 0.81f / 42.0f; }
inline constexpr float kGanttTop = 0.215f, kGanttPitch = 0.0245f, kGanttBarHeight = 0.017f;

// The conclusions paragraph handed to the bullet-list operation, and the fixed text the slide
// shows when that gives nothing.
std::string cpm_conclusions_paragraph();
std::string cpm_conclusions_fallback();

// The slides in order; `conclusions` is the body of slide 10.
std::vector<Slide> build_cpm_slides(const std::string& conclusions);

}  // namespace kestova::slides
