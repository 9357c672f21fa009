// The macro editor's text: one command id a line, "#" lines as comments, the first non-empty
// comment naming the macro; and the error shown for lines it cannot take.
#pragma once

#include <string>
#include <vector>

namespace kestova::slides {

inline constexpr size_t kMacroLimit = 512;

struct MacroText {
    std::string name;                  // "" when no comment names it
    std::vector<std::string> steps;    // known ids in order
    std::vector<std::string> unknown;  // other lines, trimmed, in order
};

// Reads the editor's text line by line (a last line without "\n" counts), trimming spaces, tabs
// and carriage returns and skipping empty lines; ids are checked with is_known_command.
MacroText parse_macro_text(const std::string& text);

// "Unknown commands:" with the first eight unknown lines and "…" when there are more, or
// "Too many steps (maximum 512)." without unknown lines; then the request to fix them.
std::string macro_error_text(const std::vector<std::string>& unknown, bool spanish);

}  // namespace kestova::slides
