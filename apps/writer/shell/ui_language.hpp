// The ribbon tab captions of the UI-string file "<dir>/i18n/writer/<lang>.json", with the built-in
// twelve captions of the language when the file is missing or bad (the shell library's loader).
#pragma once

#include <string>
#include <vector>

#include "app_shell/ui_language.hpp"
#include "app_shell/ui_texts.hpp"

namespace kestova::writer {

using app::choose_ui_language;
using app::RibbonTabs;

// The built-in captions: Spanish for "es", English otherwise.
const std::vector<std::string>& builtin_ribbon_tabs(const std::string& lang);

// The captions of `resource_dir`/i18n/writer/`lang`.json, else the built-ins (the reason logged).
RibbonTabs load_ribbon_tab_titles(const std::string& lang, const std::string& resource_dir);

// The painted text under `key` in the "texts" object of i18n/writer/<lang>.json (see app::ui_text).
std::string ui_text(bool spanish, const std::string& key);

// The same text as a C string that stays valid until the program ends: each distinct text is kept
// once, so the menus, fields and message boxes of the toolkit can hold it.
const char* ui_c_text(bool spanish, const char* key);

using app::fill_ui_text;

}  // namespace kestova::writer
