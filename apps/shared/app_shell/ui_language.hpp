// The UI language, chosen once at start, and the ribbon tab captions of a program's UI-string file
// "<dir>/i18n/<program>/<lang>.json" ({"ribbon": {"tabs": [...]}}), with the program's built-in
// captions when the file is missing or bad.
#pragma once

#include <string>
#include <unordered_map>
#include <vector>

namespace kestova::app {

// "es" or "en": KESTOVA_LANG when it is exactly one of them, else the user's language from
// LC_ALL, LC_MESSAGES or LANG (the first set and not empty): "en" for English, "es" otherwise.
std::string choose_ui_language();

struct RibbonTabs {
    std::vector<std::string> captions;  // never empty
    bool from_file = false;
    std::string log_line;  // the warning or error logged when the built-ins were used, else ""
};

// Reads the captions from `resource_dir`/i18n/`program`/`lang`.json. A missing file logs the
// warning "i18n file not found: {path}; using fallback"; a bad one (not JSON, not the shape
// above, an empty list, not a regular file, above 1 MiB) the error "i18n parse failed: {why};
// using fallback". Both give `builtin_es` for "es" and `builtin_en` otherwise.
RibbonTabs load_ribbon_tabs(const std::string& program, const std::string& lang, const std::string& resource_dir,
                            const std::vector<std::string>& builtin_en, const std::vector<std::string>& builtin_es);

// The string texts of one object of the same file ({"<section>": {"key": "text", ...}}, an empty
// list standing for an empty object; other values skipped), read with the same bounds: a FIFO, a
// folder or a file above 1 MiB in its place is refused without blocking. A missing file logs the
// warning "i18n file not found: {path}; {section} uses fallback", a bad one the error
// "i18n {section} parse failed: {why}; using fallback"; both give no texts.
struct StringTable {
    std::unordered_map<std::string, std::string> texts;
    std::string log_line;  // as for RibbonTabs
};
StringTable load_string_table(const std::string& program, const std::string& lang, const std::string& resource_dir,
                              const std::string& section);

}  // namespace kestova::app
