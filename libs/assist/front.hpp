// The request front: the four tiers tried in order.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kstv_assist.h"

namespace kestova::assist {

struct Request {
    const kstv_agent_registry* registry = nullptr;
    const kstv_learn* store = nullptr;
    std::string_view question;
    std::string_view context;
    int32_t flags = 0;
    kstv_text_fn on_text = nullptr;
    void* user = nullptr;
};

struct Answer {
    int32_t tier = KSTV_ASSIST_TIER_NONE;
    std::string command;  // tiers 1 and 2
    std::string failure;  // when no tier served: the first tier failure or the no-tier message
};

// The local model's prompt: at most this many bytes of the context, then "\n\n" and the question.
constexpr std::size_t kLocalContextBytes = 12000;

std::string local_prompt(std::string_view question, std::string_view context);

Answer ask(const Request& request);

}  // namespace kestova::assist
