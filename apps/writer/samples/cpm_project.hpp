// The sample project of the report: 24 activities in 5 phases, with the critical-path times as
// data (the tests check them against a forward and backward pass).
#pragma once

#include <cstdint>
#include <vector>

namespace kestova::writer::samples {

struct Activity {
    int32_t id;
    const char* phase;
    const char* name;
    const char* predecessors;  // "-" for none, else ids joined by ","
    int32_t duration;          // weeks
    const char* owner;
    int32_t es, ef, ls, lf, slack;
    bool critical;
};

inline constexpr const char* kProjectName = "Arnes K7";
inline constexpr const char* kClientName = "Automotriz del Norte";
inline constexpr const char* kStartDate = "5 de enero de 2026";
inline constexpr const char* kDeliveryDate = "22 de octubre de 2026";  // end of week 42 from 1 January 2026
inline constexpr int32_t kProjectWeeks = 42;

const std::vector<Activity>& cpm_activities();

}  // namespace kestova::writer::samples
