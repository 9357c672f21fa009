// The ribbon tab captions of the UI-string file "<dir>/i18n/writer/<lang>.json", with the built-in
// twelve captions of the language when the file is missing or bad (the shell library's loader).
#pragma once

#include <string>
#include <vector>

#include "app_shell/ui_language.hpp"

namespace kestova::writer {

using app::choose_ui_language;
using app::RibbonTabs;

// The built-in captions: Spanish for "es", English otherwise.
const std::vector<std::string>& builtin_ribbon_tabs(const std::string& lang);

// The captions of `resource_dir`/i18n/writer/`lang`.json, else the built-ins (the reason logged).
RibbonTabs load_ribbon_tab_titles(const std::string& lang, const std::string& resource_dir);

}  // namespace kestova::writer
