// Case folding for names the programs compare: file extensions, folder names.
#pragma once

#include <string>

namespace kestova::app {

// The text with the ASCII letters A-Z lowered; every other byte, each byte of a multi-byte UTF-8
// character included, is kept, whatever the process's locale.
std::string to_lower(std::string text);

}  // namespace kestova::app
