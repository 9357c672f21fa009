// The host-service bridge of TRANSLATE, COPILOT and IMAGE: the request each function sends, and
// the two-call C protocol of kstv_host_service_fn behind an Engine's HostServiceFn.
#pragma once

#include <string>

#include "engine.hpp"
#include "kstv_compute.h"

namespace kestova::compute::internal {

// Builds the request of TRANSLATE, COPILOT or IMAGE (the name as the evaluator spells it) and
// passes it to Engine::host_call. No argument: fails "NAME needs >=1 arg" with "#ERROR!". The
// first argument error is the result and no request is made. Requests:
//   TRANSLATE(text, from, to)              "translate", text, from + "|" + to
//   COPILOT(prompt, context)               "copilot",   prompt, context
//   IMAGE(source, alt, sizing, h, w)       "image",     source, alt|sizing|h|w|col|row
// where col and row are the Engine's current cell (-1 outside one). Further arguments are
// ignored.
Value call_host_service(Engine& e, const std::string& name, const Args& args);

// One request through the C callback: a first call with a null buffer and a size of 0 learns the
// size (terminator included), a second fetches the answer into a zero-filled buffer of that
// size. 6 on either call is "#BUSY!" (no second call after a first 6), any other non-zero
// "#VALUE!"; a size below 2 is the empty text without a second call; the answer is at most
// size - 1 bytes, whatever length the callback writes back.
Value invoke_host_callback(kstv_host_service_fn fn, void* user, const std::string& service,
                           const std::string& arg, const std::string& option);

// A HostServiceFn that speaks the C protocol with fn and user (fn may not be null).
HostServiceFn host_service_from_callback(kstv_host_service_fn fn, void* user);

// The cell of the formula whose host call runs on this thread (-1, -1 outside one).
void host_asking_cell(int32_t& col, int32_t& row);

}  // namespace kestova::compute::internal
