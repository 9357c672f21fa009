// CPU features read from CPUID where __builtin_cpu_supports does not name them in every compiler
// the project builds with (clang 14 does not know "f16c").
#pragma once

#include <cpuid.h>

namespace kstv_llm {

inline bool cpu_has_f16c() {
    unsigned a = 0, b = 0, c = 0, d = 0;
    return __get_cpuid(1, &a, &b, &c, &d) != 0 && (c & bit_F16C) != 0;
}

}  // namespace kstv_llm
