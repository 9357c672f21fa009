// Runs a script-driven tool (calc-driver, writer-driver) on a script and collects its JSON answers,
// one object per line of its standard output.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"

namespace kstv::test {

struct ScriptAnswers {
    std::vector<nlohmann::json> lines;
    int exit_code = -1;
};

// The script is written into `dir`, which also serves as the home and data folder; `env` holds
// extra NAME=VALUE words for the tool's environment, `args` go before the script's path. With a
// time limit (seconds) the tool is killed when it runs longer, and exit_code is then 124 or more.
inline ScriptAnswers run_script_tool(const TempDir& dir, const std::string& tool, const std::string& script,
                                     const std::string& args, const std::string& env = "", int time_limit_s = 0) {
    const std::string path = (dir / "script.txt").string();
    std::ofstream(path) << script;
    const std::string limit = time_limit_s > 0 ? "timeout -k 5 " + std::to_string(time_limit_s) + " " : "";
    const std::string command = "LOCALAPPDATA='" + dir.str() + "' HOME='" + dir.str() + "' " + env + " " + limit + "'" +
                                tool + "' " + args + " '" + path + "' 2>/dev/null";
    ScriptAnswers out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return out;
    char buf[1 << 16];
    std::string text;
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    const int status = pclose(pipe);
    out.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) out.lines.push_back(nlohmann::json::parse(line, nullptr, false));
    return out;
}

}  // namespace kstv::test
