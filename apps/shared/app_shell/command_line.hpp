// The program's command line as main() received it: args[0] is the program's name.
#pragma once

#include <string>
#include <vector>

namespace kestova::app {

// Whether some argument after the program's name equals the switch exactly (whole argument,
// case-sensitive).
bool has_switch(const std::vector<std::string>& args, const std::string& name);

// The argument at index 1, or "".
std::string first_argument(const std::vector<std::string>& args);

}  // namespace kestova::app
