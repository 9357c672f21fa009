// KSTV_CPU_CLONES before a function compiles it twice, for AVX2 and for any x86-64, and the
// processor picks one at load time through a resolver. In the fuzzing and the ThreadSanitizer
// builds that resolver is instrumented too and would call the sanitizer runtime before it is
// bound, so those builds keep one version only.
#pragma once

#if defined(KSTV_FUZZING_BUILD) || defined(__SANITIZE_THREAD__)
#define KSTV_CPU_CLONES
#else
#define KSTV_CPU_CLONES __attribute__((target_clones("avx2", "default")))
#endif
