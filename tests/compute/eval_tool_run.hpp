// Runs kstv-eval as a user would and collects its output (stdout and stderr in one stream) and exit status.
#pragma once

#include <string>

#include "support/tool_run.hpp"

namespace {

using kstv::test::ToolRun;

inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

inline ToolRun run(const std::string& args, const std::string& env = "") {
    return kstv::test::run_program("kstv-eval", args, env);
}

}  // namespace
