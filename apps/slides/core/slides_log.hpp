// The program's lines that go to the logging library's default logger (every line but the
// start-up ones), each beginning with "slides: ".
#pragma once

#include "app_shell/default_log.hpp"

namespace kestova::slides {

inline spdlog::logger& slides_log() { return app::default_log(); }

}  // namespace kestova::slides
