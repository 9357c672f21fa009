// Runs calc-driver on a script under the offscreen driver and collects its JSON answers.
#pragma once

#include <stdio.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "calc_support.hpp"

namespace kestova::calc::test {

struct DriverAnswers {
    std::vector<nlohmann::json> lines;
    int exit_code = -1;
};

// The script is written into `dir`, which also serves as the home and data folder; `env` holds
// extra NAME=VALUE words for the driver's environment.
inline DriverAnswers run_driver(const kstv::test::TempDir& dir, const std::string& script, const std::string& args,
                                const std::string& env = "") {
    const std::string path = (dir / "script.txt").string();
    std::ofstream(path) << script;
    const std::string command = "LOCALAPPDATA='" + dir.str() + "' HOME='" + dir.str() + "' " + env + " '" +
                                KSTV_CALC_DRIVER + "' --resources '" + source_resources() + "' " + args + " '" + path +
                                "' 2>/dev/null";
    DriverAnswers out;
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

}  // namespace kestova::calc::test
