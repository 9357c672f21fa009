// The per-user settings file: ten keys in one JSON object.
#pragma once

#include <string>

namespace kestova::slides {

// home_dir() + "/.kestova/slides/settings.json", or "" without a home folder.
std::string settings_path();

}  // namespace kestova::slides
