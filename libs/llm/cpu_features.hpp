// CPU features read from CPUID where __builtin_cpu_supports does not name them in every compiler
// the project builds with (clang 14 knows neither "f16c" nor "avxvnni").
#pragma once

#include <cpuid.h>

namespace kstv_llm {

inline bool cpu_has_f16c() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_F16C) != 0;
}

// AVX-VNNI (the VEX-coded byte dot products): CPUID leaf 7, sub-leaf 1, EAX bit 4.
inline bool cpu_has_avxvnni() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid_count(7, 1, &a, &b, &c, &d) != 0 && (a & (1u << 4)) != 0;
}

}  // namespace kstv_llm
