// Monitors, work areas and the system DPI, from SDL's displays or from what a test put in place.
#pragma once

#include <cstdint>
#include <vector>

#include "window_backend.hpp"

namespace kestova::ui::internal {

struct MonitorRecord {
    ScreenRect whole;
    ScreenRect work;  // without docked bars
    bool primary = false;
};

// Every monitor, primary first, then by top edge, then by left edge (stable). SDL's display 0
// is the primary one. Built anew for every call; may be empty when no display can be read.
std::vector<MonitorRecord> monitor_list();

// The monitor record by index, whole or work area, with the empty-list fallback; 2 or 5 as
// kstv_ui_monitor_rect answers.
int32_t monitor_by_index(int32_t index, bool work_area, ScreenRect& out, bool& primary);

// The primary monitor's work area (the screen's size when nothing can be read).
ScreenRect primary_work_area();

// The monitor whose rectangle holds most of `r` (the nearest one when none overlaps).
bool nearest_monitor(const ScreenRect& r, MonitorRecord& out);

// The index (in monitor_list order) of the first monitor whose whole rectangle holds the point;
// 0 when none does.
int32_t monitor_at(int64_t x, int64_t y);

// The system DPI: a test's value, else SDL's for display 0, 96 when unknown.
int32_t system_dpi();
// The DPI of a display: a test's system DPI, else SDL's, 96 when unknown.
int32_t display_dpi(int display_index);

void set_system_dpi_override(int32_t dpi);
void set_monitor_override(const std::vector<MonitorRecord>* monitors);

}  // namespace kestova::ui::internal
