// The two theme records.
#include "ribbon/theme.hpp"

namespace kestova::ui::internal {

namespace {

// The values are matched to the fields of Theme by position, so a field added or moved there needs
// the same change in both records.
constexpr Theme kDark{
    0xFF1E1E1E, 0xFF2D2D30, 0xFF333337, 0xFF252526, 0xFF2D2D30, 0xFF3C3C3C, 0xFF3F3F46, 0xFFEBEBEB,
    0xFFA0A0A0, 0xFF6E6E6E, 0xFF0E76FF, 0xFF3D8DFF, 0xFF0A5BC4, 0xFF3F3F46, 0x4D0E76FF,
    92,         14,         8,          2,          12.0f,      13.0f,
};

// Differs from the dark record in colours only; the accent shades and the row of sizes are the
// same.
constexpr Theme kLightTheme{
    0xFFFAFAFA, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFF3F3F3, 0xFFF3F3F3, 0xFFFFFFFF, 0xFFE1E1E1, 0xFF1A1A1A,
    0xFF5A5A5A, 0xFF999999, 0xFF0E76FF, 0xFF3D8DFF, 0xFF0A5BC4, 0xFFE1E1E1, 0x4D0E76FF,
    92,         14,         8,          2,          12.0f,      13.0f,
};

}  // namespace

const Theme& dark_theme() { return kDark; }
const Theme& light_theme() { return kLightTheme; }

}  // namespace kestova::ui::internal
