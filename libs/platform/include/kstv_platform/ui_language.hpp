// The user's UI language as every program and the toolkit's own choosers read it.
#pragma once

#include <string>

namespace kstv::platform {

// "es" or "en": KESTOVA_LANG when it is exactly one of them, else the user's language from
// LC_ALL, LC_MESSAGES or LANG (the first set and not empty): "en" for English, "es" otherwise.
std::string ui_language();

}  // namespace kstv::platform
