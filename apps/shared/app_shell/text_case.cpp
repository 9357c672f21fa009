/*
 * Lowers by byte range instead of tolower, which would follow the locale.
 */
#include "app_shell/text_case.hpp"

namespace kestova::app {

std::string to_lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace kestova::app
