// The logging library builds its registry of loggers on first use. Building it while this library
// loads, on the loading thread, means imports and exports started on several threads at once
// never race to be first (the registry's own guard lies in a library that thread checkers cannot
// see into).
#include <spdlog/spdlog.h>

namespace {

[[maybe_unused]] spdlog::logger* const kDefaultLoggerAtLoad = spdlog::default_logger_raw();

}  // namespace
