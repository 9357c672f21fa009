// The UI language, chosen once at start, and the ribbon tab captions of the UI-string file
// "<dir>/i18n/calc/<lang>.json" ({"ribbon": {"tabs": [...]}}), with built-in captions when the file
// is missing or bad.
#pragma once

#include <string>
#include <vector>

#include "app_shell/ui_language.hpp"
#include "app_shell/ui_texts.hpp"

namespace kestova::calc {

using app::choose_ui_language;
using app::RibbonTabs;

// The built-in tab captions: Spanish for "es", English otherwise.
const std::vector<std::string>& builtin_ribbon_tabs(const std::string& lang);

// Reads the captions from `resource_dir`/i18n/calc/<lang>.json. A missing file logs a warning,
// a bad one an error with the JSON reader's message; both give the built-ins.
RibbonTabs load_ribbon_tabs(const std::string& lang, const std::string& resource_dir);

// The folder of the running executable.
std::string executable_dir();

// The painted text under `key` in the "texts" object of i18n/calc/<lang>.json (see app::ui_text).
std::string ui_text(bool spanish, const std::string& key);
// The same as a C string kept for the program's life (see app::ui_text_c).
const char* ui_text_c(bool spanish, const char* key);

using app::fill_ui_text;

}  // namespace kestova::calc
