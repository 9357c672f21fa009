/*
 * Answers a question by trying four tiers and stopping at the first that serves. The agent
 * registry and the learned store come first and yield a command; the local model and the cloud
 * follow, in an order set by the flags, and yield text through the caller's callback. A tier that
 * is unavailable is passed over silently, while one that fails leaves a message, which is reported
 * only if no later tier serves.
 */
#include "front.hpp"

#include <optional>

#include "kstv_cloud.h"
#include "kstv_local.h"
#include "kstv_platform/utf8.hpp"

namespace kestova::assist {

namespace {

// Inclusive acceptance thresholds of the command tiers.
constexpr double kAgentThreshold = 0.6;
constexpr double kLearnThreshold = 0.7;

constexpr std::size_t kCommandBytes = 256;
constexpr std::size_t kArgumentBytes = 512;
constexpr std::size_t kTierErrorBytes = 256;

// `unavailable` means the tier was not run and carries no message; `failed` means it ran and went
// wrong. ask needs the difference to choose what to report.
enum class Outcome { served, unavailable, failed };

struct TierResult {
    Outcome outcome;
    std::string failure;
};

// Carries the caller's callback and its `user` pointer through the single pointer the local model
// hands back. It lives on the stack of try_local_tier, so the pointer must not be used after that
// returns.
struct Bridge {
    kstv_text_fn on_text;
    void* user;
};

uint8_t forward_text(const char* piece, void* user) {
    const auto* bridge = static_cast<const Bridge*>(user);
    // Without a callback the piece is dropped and 1 is returned, so generation goes on.
    return bridge->on_text == nullptr ? 1 : bridge->on_text(piece, bridge->user);
}

TierResult failed(std::string_view tier, const char* message) {
    return {Outcome::failed, "kstv_assist: " + std::string(tier) + " tier failed: " +
                                 (message[0] == '\0' ? std::string("unknown error") : std::string(message))};
}

// Accepts a command only on a result of 1 and enough confidence: 0.6 passes, 0.59 goes on to the
// next tier. The argument is received but not returned.
std::optional<std::string> agent_command(const Request& r) {
    if (r.registry == nullptr) return std::nullopt;
    char command[kCommandBytes] = "";
    char argument[kArgumentBytes] = "";
    double confidence = 0.0;
    const std::string question(r.question);
    if (kstv_agent_resolve(r.registry, question.c_str(), command, sizeof command, argument, sizeof argument,
                           &confidence) == 1 &&
        confidence >= kAgentThreshold)
        return std::string(command);
    return std::nullopt;
}

std::optional<std::string> learned_command(const Request& r) {
    if (r.store == nullptr) return std::nullopt;
    char command[kCommandBytes] = "";
    double confidence = 0.0;
    // Copied because a string_view need not end in a zero byte, which the C function relies on.
    const std::string question(r.question);
    if (kstv_learn_predict_command(r.store, question.c_str(), command, sizeof command, &confidence) == 1 &&
        confidence >= kLearnThreshold)
        return std::string(command);
    return std::nullopt;
}

TierResult try_local_tier(const Request& r) {
    if (kstv_local_available() == 0) return {Outcome::unavailable, {}};
    const std::string prompt = local_prompt(r.question, r.context);
    Bridge bridge{r.on_text, r.user};
    char message[kTierErrorBytes] = "";
    if (kstv_local_generate(prompt.c_str(), forward_text, &bridge, message, sizeof message) == 0)
        return {Outcome::served, {}};
    return failed("local", message);
}

TierResult try_cloud_tier(const Request& r) {
    // The flag is tested first, so without permission the cloud client is not even asked whether
    // it is available.
    if ((r.flags & KSTV_ASSIST_ALLOW_CLOUD) == 0 || kstv_cloud_available() == 0) return {Outcome::unavailable, {}};
    // The cloud client joins the context and the question itself, without a length cut.
    const std::string question(r.question);
    const std::string context(r.context);
    char message[kTierErrorBytes] = "";
    if (kstv_cloud_generate(question.c_str(), context.c_str(), r.on_text, r.user, message, sizeof message) == 0)
        return {Outcome::served, {}};
    return failed("cloud", message);
}

}  // namespace

std::string local_prompt(std::string_view question, std::string_view context) {
    // Without a context the question goes alone, with no blank line before it.
    if (context.empty()) return std::string(question);
    // Cut where a character ends, so no broken UTF-8 reaches the model or the daemon's JSON.
    const std::size_t kept = kstv::platform::utf8_prefix_length(context, kLocalContextBytes);
    std::string prompt(context.substr(0, kept));
    prompt.append("\n\n").append(question);
    return prompt;
}

Answer ask(const Request& request) {
    Answer answer;
    if (auto command = agent_command(request)) {
        answer.tier = KSTV_ASSIST_TIER_AGENT;
        answer.command = std::move(*command);
        return answer;
    }
    if (auto command = learned_command(request)) {
        answer.tier = KSTV_ASSIST_TIER_LEARN;
        answer.command = std::move(*command);
        return answer;
    }

    // This flag only swaps the order and grants nothing: without the allow flag the cloud attempt
    // reports `unavailable` and the local tier still gets its turn.
    const bool cloud_first = (request.flags & KSTV_ASSIST_CLOUD_FIRST) != 0;
    const struct {
        TierResult (*attempt)(const Request&);
        int32_t tier;
    } order[] = {{cloud_first ? try_cloud_tier : try_local_tier, cloud_first ? KSTV_ASSIST_TIER_CLOUD : KSTV_ASSIST_TIER_LOCAL},
                 {cloud_first ? try_local_tier : try_cloud_tier, cloud_first ? KSTV_ASSIST_TIER_LOCAL : KSTV_ASSIST_TIER_CLOUD}};
    for (const auto& step : order) {
        TierResult result = step.attempt(request);
        if (result.outcome == Outcome::served) {
            answer.tier = step.tier;
            // Drops the message of an earlier tier, since the request was served after all.
            answer.failure.clear();
            return answer;
        }
        // The first failure is the one reported.
        if (result.outcome == Outcome::failed && answer.failure.empty()) answer.failure = std::move(result.failure);
    }
    // Still empty only when both text tiers were unavailable, so a caller always gets a reason
    // with the no-tier result.
    if (answer.failure.empty()) {
        answer.failure = "kstv_assist: no tier could serve the request";
        if ((request.flags & KSTV_ASSIST_ALLOW_CLOUD) == 0) answer.failure += " (cloud disabled)";
    }
    return answer;
}

}  // namespace kestova::assist
