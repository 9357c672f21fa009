/*
 * Holds the version text that kstv_version_string returns and init logs.
 */
#pragma once

namespace kestova::runtime::internal {

inline constexpr const char* kVersion = "0.1.0";

}  // namespace kestova::runtime::internal
