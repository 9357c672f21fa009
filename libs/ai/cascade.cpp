/*
 * Decides which tiers may answer a request and in what order. The agent, learn and local tiers
 * must each be available and reach a common threshold; the cloud tier follows last and needs only
 * to be enabled and online. The position is fixed, so a higher confidence does not move a tier
 * forward.
 */
#include "cascade.hpp"

#include <algorithm>

namespace kestova::ai {

namespace {

constexpr double kDefaultThreshold = 0.6;

double threshold_of(const kstv_ai_cascade_input& input) {
    // Written so that NaN, which compares false, also takes the default.
    return input.threshold > 0.0 ? std::min(input.threshold, 1.0) : kDefaultThreshold;
}

bool qualifies(int32_t available, double confidence, double threshold) {
    // A NaN confidence fails both comparisons, so that tier is left out.
    return available != 0 && confidence >= 0.0 && confidence >= threshold;
}

}  // namespace

int32_t cascade_order(const kstv_ai_cascade_input& input, int32_t tiers[4], double* first_confidence) {
    const double t = threshold_of(input);
    const struct {
        int32_t tier;
        int32_t available;
        double confidence;
    } local_tiers[] = {{KSTV_AI_TIER_AGENT, input.agent_available, input.agent_confidence},
                       {KSTV_AI_TIER_LEARN, input.learn_available, input.learn_confidence},
                       {KSTV_AI_TIER_LOCAL, input.local_available, input.local_confidence}};
    int32_t count = 0;
    for (const auto& candidate : local_tiers) {
        if (!qualifies(candidate.available, candidate.confidence, t)) continue;
        // With a threshold of 0.6, agent 0.5 and learn 0.7, the agent is skipped and 0.7 is
        // reported for learn. Later tiers do not overwrite it.
        if (count == 0 && first_confidence != nullptr) *first_confidence = candidate.confidence;
        tiers[count++] = candidate.tier;
    }
    if (input.cloud_enabled != 0 && input.cloud_online != 0) {
        // The cloud has no confidence of its own, so 0.0 is reported when it comes first.
        if (count == 0 && first_confidence != nullptr) *first_confidence = 0.0;
        tiers[count++] = KSTV_AI_TIER_CLOUD;
    }
    return count;
}

const char* tier_name(int32_t tier) {
    switch (tier) {
        case KSTV_AI_TIER_AGENT: return "agent";
        case KSTV_AI_TIER_LEARN: return "learn";
        case KSTV_AI_TIER_LOCAL: return "local";
        case KSTV_AI_TIER_CLOUD: return "cloud";
        // Covers KSTV_AI_TIER_NONE and unknown numbers, so the result is never null. The names are
        // literals and must not be freed.
        default: return "none";
    }
}

}  // namespace kestova::ai
