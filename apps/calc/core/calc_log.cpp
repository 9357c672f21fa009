/*
 * Forwards calc's default-logger requests to the application shell's logger.
 */
#include "calc_log.hpp"

#include "app_shell/default_log.hpp"

namespace kestova::calc {

// The shell's own object, so level changes here affect it too.
spdlog::logger& calc_default_log() { return app::default_log(); }

}  // namespace kestova::calc
