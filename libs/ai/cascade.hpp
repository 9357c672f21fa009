// The tier decision: which assistant tier should answer, from confidences the caller supplies.
#pragma once

#include <cstdint>

#include "kstv_ai.h"

namespace kestova::ai {

// Every qualifying tier in cascade order; returns how many were written to `tiers` (0 to 4).
int32_t cascade_order(const kstv_ai_cascade_input& input, int32_t tiers[4], double* first_confidence);

const char* tier_name(int32_t tier);

}  // namespace kestova::ai
