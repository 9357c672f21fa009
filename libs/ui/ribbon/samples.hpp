// The sample ribbons of the visual checks, built in memory as the ribbon calls would build them.
#pragma once

#include <cstdint>

#include "ribbon/ribbon.hpp"

namespace kestova::ui::internal {

enum class SampleVariant { spreadsheet = 0, word_processor = 1, presentation = 2 };

// The variant's tabs with tab 1 active, and its groups and items on tab 1.
void build_sample_ribbon(Ribbon& ribbon, SampleVariant variant);

// The variant a qa-draw user value selects (NULL or 0 spreadsheet, 1, 2, else spreadsheet) and
// whether it draws in the dark theme (NULL or 0 only).
SampleVariant sample_variant(const int32_t* user, bool& dark);

}  // namespace kestova::ui::internal
