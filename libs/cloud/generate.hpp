// One generation: key, request, exchange and the answer or the failure message.
#pragma once

#include <string>
#include <string_view>

#include "kstv_llm.h"

namespace kestova::cloud {

struct Outcome {
    bool ok = false;
    std::string message;  // the failure; never holds the key
};

bool cloud_available();

Outcome generate(std::string_view prompt, std::string_view context, kstv_text_fn on_text, void* user);

}  // namespace kestova::cloud
