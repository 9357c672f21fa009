// What the presentation program's tests share: the source tree's resources, slides-driver on a
// script, and a capture of the default logger's lines.
#pragma once

#include <gtest/gtest.h>
#include <spdlog/sinks/ostream_sink.h>
#include <stdlib.h>

#include <memory>
#include <sstream>
#include <string>

#include "app_shell/default_log.hpp"
#include "support/build_paths.hpp"
#include "support/script_tool.hpp"
#include "support/temp_dir.hpp"

namespace kestova::slides::test {

using kstv::test::source_resources;

#ifdef KSTV_SLIDES_DRIVER
// The script runs with `dir` as home and data folder; `args` go before the script.
inline kstv::test::ScriptAnswers run_driver(const kstv::test::TempDir& dir, const std::string& script,
                                            const std::string& args = "", const std::string& env = "") {
    return kstv::test::run_script_tool(dir, KSTV_SLIDES_DRIVER, script,
                                       "--resources '" + source_resources() + "' " + args, env);
}
#endif

// The default logger's lines while it lives.
class LogCapture {
public:
    LogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
        app::default_log().sinks().push_back(sink_);
    }
    ~LogCapture() {
        auto& sinks = app::default_log().sinks();
        for (auto it = sinks.begin(); it != sinks.end(); ++it)
            if (*it == sink_) {
                sinks.erase(it);
                break;
            }
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;
    std::string text() const { return stream_.str(); }

private:
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

}  // namespace kestova::slides::test
