// The exported C functions of kstv_assist: outputs cleared on entry, conversions, and no
// exception let through.
#include <exception>

#include "front.hpp"
#include "kstv_assist.h"
#include "kstv_platform/text_copy.hpp"

namespace assist = kestova::assist;
using kstv::platform::copy_truncated;

// Returns 0 when a tier served and 1 otherwise. Because both buffers are cleared first, a success
// leaves `err` empty and a failure leaves `out_command` empty. When a text tier served, the
// command is empty too, and the answer has gone through `on_text`.
KSTV_API int32_t kstv_assist_ask2(const kstv_agent_registry* registry, const kstv_learn* store, const char* question,
                                  const char* context, int32_t flags, int32_t* out_tier, char* out_command,
                                  size_t out_command_len, kstv_text_fn on_text, void* user, char* err,
                                  size_t err_len) {
    if (out_tier != nullptr) *out_tier = KSTV_ASSIST_TIER_NONE;
    copy_truncated("", out_command, out_command_len);
    copy_truncated("", err, err_len);
    assist::Answer answer;
    try {
        // Null strings become empty ones, because a string_view must not be built from a null
        // pointer. The views point into the caller's memory, which has to stay valid during the
        // call.
        answer = assist::ask({registry, store, question == nullptr ? "" : question, context == nullptr ? "" : context,
                              flags, on_text, user});
    } catch (const std::exception& e) {
        answer = assist::Answer{KSTV_ASSIST_TIER_NONE, {}, std::string("kstv_assist: ") + e.what()};
    } catch (...) {
        answer = assist::Answer{KSTV_ASSIST_TIER_NONE, {}, "kstv_assist: unknown failure"};
    }
    if (out_tier != nullptr) *out_tier = answer.tier;
    if (answer.tier == KSTV_ASSIST_TIER_NONE) {
        copy_truncated(answer.failure, err, err_len);
        return 1;
    }
    copy_truncated(answer.command, out_command, out_command_len);
    return 0;
}

KSTV_API int32_t kstv_assist_ask(const kstv_agent_registry* registry, const kstv_learn* store, const char* question,
                                 const char* context, int32_t cloud_allowed, int32_t* out_tier, char* out_command,
                                 size_t out_command_len, kstv_text_fn on_text, void* user, char* err,
                                 size_t err_len) {
    // Turns any nonzero value into the one cloud flag; passed on unchanged, it would be read as a
    // set of flag bits. Cloud-first is not set, so the local tier is tried before the cloud.
    return kstv_assist_ask2(registry, store, question, context, cloud_allowed != 0 ? KSTV_ASSIST_ALLOW_CLOUD : 0,
                            out_tier, out_command, out_command_len, on_text, user, err, err_len);
}
