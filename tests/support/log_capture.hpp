// The lines the programs' default logger (app::default_log) writes while the object lives.
#pragma once

#include <spdlog/sinks/ostream_sink.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>

#include "app_shell/default_log.hpp"

namespace kstv::test {

class ProgramLogCapture {
public:
    ProgramLogCapture() : sink_(std::make_shared<spdlog::sinks::ostream_sink_mt>(stream_)) {
        kestova::app::default_log().sinks().push_back(sink_);
    }
    // The logger holds its own shared pointer to the sink, so without this removal it would go on
    // writing into a destroyed stream.
    ~ProgramLogCapture() {
        auto& sinks = kestova::app::default_log().sinks();
        // remove moves the other sinks forward in their order and erase drops the tail.
        sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
    }
    ProgramLogCapture(const ProgramLogCapture&) = delete;
    ProgramLogCapture& operator=(const ProgramLogCapture&) = delete;
    std::string text() const { return stream_.str(); }

private:
    // Declared before sink_, whose sink keeps a reference to this stream.
    std::ostringstream stream_;
    std::shared_ptr<spdlog::sinks::ostream_sink_mt> sink_;
};

}  // namespace kstv::test
