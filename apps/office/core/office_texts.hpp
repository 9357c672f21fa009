// The texts the launcher and its chat paint outside the "launcher" object (file kinds, chooser
// filters, captions), by key, from the "texts" object of "<folder>/i18n/office/<lang>.json", with
// the built-in copy of the same files behind it (see app::ui_text).
#pragma once

#include <string>

#include "app_shell/ui_texts.hpp"

namespace kestova::shell {

std::string ui_text(bool spanish, const std::string& key);
// The same as a C string kept for the program's life (see app::ui_text_c).
const char* ui_text_c(bool spanish, const char* key);

using app::fill_ui_text;

}  // namespace kestova::shell
