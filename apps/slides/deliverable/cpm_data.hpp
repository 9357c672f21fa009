// The fixed data of the "--deliverable-cpm" sample: the launch of an LED headlamp planned with
// the critical path method in the five APQP phases, 24 activities with their times as given
// (never recomputed), and the phrases and answers the learn-store self-test teaches.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "assist_records.hpp"

namespace kestova::slides {

struct CpmActivity {
    int32_t id;
    const char* name;
    const char* phase;         // ends in the phase digit
    int32_t duration;          // weeks
    const char* predecessors;  // "1,3" or "-"
    const char* responsible;
    const char* deliverable;  // "—" when none
    int32_t es, ef, ls, lf, slack;
    int32_t critical;  // 1 critical
};

inline constexpr int32_t kCpmWeeks = 42;
inline constexpr const char* kCpmProject = "Faro LED FX-200";
inline constexpr const char* kCpmFileStem = "CPM_Faro_LED_FX200";
inline constexpr const char* kCpmCustomer = "Automotriz del Norte";
inline constexpr const char* kCpmStartDate = "lunes 2 de febrero de 2026";
inline constexpr const char* kCpmSopDate = "lunes 23 de noviembre de 2026";
inline constexpr const char* kCpmCriticalPathText = "2-3-4-7-9-10-11-12-13-14-15-16-17-18-19-20-21-22-23-24";

const std::array<CpmActivity, 24>& cpm_activities();

// The critical activities in path order (20 ids).
const std::vector<int32_t>& cpm_critical_path();

// The phase's digit, 0 when the label does not end in 1 to 5.
int32_t cpm_phase_digit(const CpmActivity& activity);

// Count, earliest ES and latest EF of phases 1 to 5 (index 0 to 4).
std::array<PhaseSpan, 5> cpm_phase_summary();

// The self-test's command phrases (24, in teaching order) and its answers: ten on the project and
// its method, then four on how a professional presentation looks.
const std::vector<std::pair<const char*, const char*>>& cpm_command_phrases();
const std::vector<std::pair<const char*, const char*>>& cpm_project_answers();
const std::vector<std::pair<const char*, const char*>>& cpm_presentation_answers();

}  // namespace kestova::slides
