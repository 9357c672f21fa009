// The UI language, chosen once at start, and the ribbon tab captions of the UI-string file
// "<dir>/i18n/calc/<lang>.json" ({"ribbon": {"tabs": [...]}}), with built-in captions when the file
// is missing or bad.
#pragma once

#include <string>
#include <vector>

namespace kestova::calc {

// "es" or "en": KESTOVA_LANG when it is exactly one of them, else the user's language from
// LC_ALL, LC_MESSAGES or LANG (the first set and not empty): "en" for English, "es" otherwise.
std::string choose_ui_language();

// The built-in tab captions: Spanish for "es", English otherwise.
const std::vector<std::string>& builtin_ribbon_tabs(const std::string& lang);

struct RibbonTabs {
    std::vector<std::string> captions;  // never empty
    bool from_file = false;
    std::string log_line;  // the warning or error logged when the built-ins were used, else ""
};

// Reads the captions from `resource_dir`/i18n/calc/<lang>.json. A missing file logs a warning,
// a bad one an error with the JSON reader's message; both give the built-ins.
RibbonTabs load_ribbon_tabs(const std::string& lang, const std::string& resource_dir);

// The folder of the running executable.
std::string executable_dir();

}  // namespace kestova::calc
