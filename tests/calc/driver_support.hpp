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
#include "support/script_tool.hpp"

namespace kestova::calc::test {

using DriverAnswers = kstv::test::ScriptAnswers;

// The script is written into `dir`, which also serves as the home and data folder; `env` holds
// extra NAME=VALUE words for the driver's environment; past `time_limit_s` seconds (0: none) the
// driver is killed.
inline DriverAnswers run_driver(const kstv::test::TempDir& dir, const std::string& script, const std::string& args,
                                const std::string& env = "", int time_limit_s = 0) {
    return kstv::test::run_script_tool(dir, KSTV_CALC_DRIVER, script, "--resources '" + source_resources() + "' " + args,
                                       env, time_limit_s);
}

}  // namespace kestova::calc::test
