// The result of an internal operation, turned into a kstv_result and an error record at the C edge.
#pragma once

#include <string>

#include "kstv_common.h"

namespace kestova::io {

struct Outcome {
    kstv_result code = KSTV_OK;
    std::string message;

    bool ok() const { return code == KSTV_OK; }
    static Outcome success() { return {}; }
    static Outcome failure(kstv_result code, std::string message) { return {code, std::move(message)}; }
};

}  // namespace kestova::io
