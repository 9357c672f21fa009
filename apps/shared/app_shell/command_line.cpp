/*
 * Looks arguments up by position; both functions begin at index 1, so an empty vector yields false
 * or "".
 */
#include "app_shell/command_line.hpp"

namespace kestova::app {

bool has_switch(const std::vector<std::string>& args, const std::string& name) {
    for (size_t i = 1; i < args.size(); ++i)
        if (args[i] == name) return true;
    return false;
}

std::string first_argument(const std::vector<std::string>& args) { return args.size() > 1 ? args[1] : std::string(); }

}  // namespace kestova::app
