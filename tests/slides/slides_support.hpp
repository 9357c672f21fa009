// What the presentation program's tests share: the source tree's resources, slides-driver on a
// script, and a capture of the default logger's lines.
#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <stdlib.h>

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "app_shell/default_log.hpp"
#include "support/build_paths.hpp"
#include "support/log_capture.hpp"
#include "support/script_tool.hpp"
#include "support/temp_dir.hpp"

namespace kestova::slides::test {

using kstv::test::source_resources;

using Answers = kstv::test::ScriptAnswers;

// The `skip`-th answer of the driver holding `key`; null when there is none.
inline nlohmann::json find(const Answers& run, const std::string& key, size_t skip = 0) {
    for (const nlohmann::json& line : run.lines)
        if (line.is_object() && line.contains(key) && skip-- == 0) return line[key];
    return nlohmann::json();
}

#ifdef KSTV_SLIDES_DRIVER
// The script runs with `dir` as home and data folder; `args` go before the script.
inline Answers run_driver(const kstv::test::TempDir& dir, const std::string& script, const std::string& args = "",
                          const std::string& env = "") {
    return kstv::test::run_script_tool(dir, KSTV_SLIDES_DRIVER, script,
                                       "--resources '" + source_resources() + "' " + args, env);
}

// One script of a table of driver cases and the checks of its answers.
struct DriverCase {
    const char* name;
    std::string script;
    std::function<void(const Answers&)> check;
    const char* args = "";
};

// Each case in a fresh home, in English; no answer may be an error.
inline void run_driver_cases(const std::vector<DriverCase>& cases) {
    for (const DriverCase& c : cases) {
        SCOPED_TRACE(c.name);
        kstv::test::TempDir dir;
        const Answers run = run_driver(dir, c.script, std::string("--lang en ") + c.args);
        EXPECT_EQ(run.exit_code, 0);
        for (const nlohmann::json& line : run.lines) EXPECT_FALSE(line.contains("error")) << line.dump();
        c.check(run);
    }
}
#endif

using LogCapture = kstv::test::ProgramLogCapture;

}  // namespace kestova::slides::test
