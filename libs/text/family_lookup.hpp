// Finding the font file of a family through fontconfig, with the Arial and any-font fallbacks.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kestova::text::internal {

struct FontLocation {
    std::string path;
    int32_t index = 0;
    std::string warning;  // empty when the family itself was found
};

// The face to load for `family`; the family is matched as a name and never used as a path.
// Empty when fontconfig offers no usable font at all, or cannot be started (`error` then says so).
std::optional<FontLocation> find_family(const std::string& family, std::string& error);

}  // namespace kestova::text::internal
