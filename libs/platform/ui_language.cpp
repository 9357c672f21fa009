#include "kstv_platform/ui_language.hpp"

#include "kstv_platform/folders.hpp"

namespace kstv::platform {

std::string ui_language() {
    if (const auto lang = env("KESTOVA_LANG"); lang && (*lang == "es" || *lang == "en")) return *lang;
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const auto value = env_nonempty(name);
        if (!value) continue;
        // "en", "en_GB.UTF-8", "en-US": the language is the part before any '_', '-', '.' or '@'.
        const std::string language = value->substr(0, value->find_first_of("_-.@"));
        return language == "en" ? "en" : "es";
    }
    return "es";
}

}  // namespace kstv::platform
