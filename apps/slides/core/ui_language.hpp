// The presentation program's ribbon tab captions: the UI-string file
// "<dir>/i18n/slides/<lang>.json" through the shell library, with the built-in lists.
#pragma once

#include <string>
#include <vector>

#include "app_shell/ui_language.hpp"
#include "app_shell/ui_texts.hpp"

namespace kestova::slides {

using app::choose_ui_language;
using app::RibbonTabs;

// The built-in tab captions: Spanish for "es", English otherwise.
const std::vector<std::string>& builtin_ribbon_tabs(const std::string& lang);

RibbonTabs load_ribbon_tabs(const std::string& lang, const std::string& resource_dir);

// The painted text under `key` in the "texts" object of i18n/slides/<lang>.json (see app::ui_text).
std::string ui_text(bool spanish, const std::string& key);
// The same as a C string kept for the program's life (see app::ui_text_c).
const char* ui_text_c(bool spanish, const char* key);

using app::fill_ui_text;

}  // namespace kestova::slides
