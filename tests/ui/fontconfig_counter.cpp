// Counts the font lookups the toolkit makes: this definition of fontconfig's match call takes the
// place of the library's (the test executable exports its symbols) and forwards to it.
#include <dlfcn.h>
#include <fontconfig/fontconfig.h>

#include <atomic>

#include "fontconfig_counter.hpp"

namespace {
std::atomic<int> g_matches{0};
}

extern "C" __attribute__((visibility("default"))) FcPattern* FcFontMatch(FcConfig* config, FcPattern* pattern, FcResult* result) {
    using Match = FcPattern* (*)(FcConfig*, FcPattern*, FcResult*);
    static const Match real = reinterpret_cast<Match>(dlsym(RTLD_NEXT, "FcFontMatch"));
    g_matches.fetch_add(1);
    return real(config, pattern, result);
}

namespace kstv::test {
int fontconfig_matches() { return g_matches.load(); }
}  // namespace kstv::test
