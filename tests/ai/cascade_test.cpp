// The tier decision and order, the tier names, and the initialiser's flag.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "kstv_ai.h"

namespace {

// The zeroed struct leaves the cloud disabled and offline; tests that want it set both flags
// themselves.
kstv_ai_cascade_input all_available(double agent, double learn, double local, double threshold) {
    kstv_ai_cascade_input in{};
    in.agent_confidence = agent;
    in.learn_confidence = learn;
    in.local_confidence = local;
    in.agent_available = in.learn_available = in.local_available = 1;
    in.threshold = threshold;
    return in;
}

}  // namespace

TEST(AiCascade, Decide) {
    struct Case {
        const char* what;
        kstv_ai_cascade_input input;
        int32_t tier;
        double confidence;
    };
    // No local confidence here reaches the capped threshold of 1, so the decision depends on the
    // cloud flags alone.
    kstv_ai_cascade_input cloud_on = all_available(0.5, 0.7, 0.9, 5);
    cloud_on.cloud_enabled = cloud_on.cloud_online = 1;
    // Copied after the flags are set, so the two inputs differ only in cloud_online.
    kstv_ai_cascade_input cloud_offline = cloud_on;
    cloud_offline.cloud_online = 0;
    // The agent's 0.9 would win if it were available. Next in order is learn with 0.7, which is
    // taken although local has 0.9.
    kstv_ai_cascade_input agent_off = all_available(0.9, 0.7, 0.9, 0);
    agent_off.agent_available = 0;
    // The first available tier whose confidence reaches the threshold wins, not the one with the
    // highest. In the first row the threshold becomes 0.6: agent fails with 0.5, learn passes with
    // 0.7, and local's 0.9 no longer matters. The cloud has no confidence of its own, so it comes
    // last and reports 0.
    const Case cases[] = {
        {"threshold 0 means 0.6", all_available(0.5, 0.7, 0.9, 0), KSTV_AI_TIER_LEARN, 0.7},
        {"threshold 5 is capped at 1", all_available(0.5, 0.7, 1.0, 5), KSTV_AI_TIER_LOCAL, 1.0},
        {"nothing reaches 1", all_available(0.5, 0.7, 0.9, 5), KSTV_AI_TIER_NONE, 0.0},
        {"then the cloud", cloud_on, KSTV_AI_TIER_CLOUD, 0.0},
        {"an offline cloud does not count", cloud_offline, KSTV_AI_TIER_NONE, 0.0},
        {"an unavailable tier is passed over", agent_off, KSTV_AI_TIER_LEARN, 0.7},
        {"inclusive", all_available(0.6, 0, 0, 0), KSTV_AI_TIER_AGENT, 0.6},
        {"a negative confidence never qualifies", all_available(-0.5, -1, 0.00005, 0.0001), KSTV_AI_TIER_NONE, 0.0},
        {"NaN never qualifies", all_available(std::nan(""), 0.65, 0, 0), KSTV_AI_TIER_LEARN, 0.65},
        {"a NaN threshold means 0.6", all_available(0.59, 0.61, 0, std::nan("")), KSTV_AI_TIER_LEARN, 0.61},
    };
    for (const auto& c : cases) {
        // Reset for each case, so an expected 0.0 proves that the call wrote it.
        double confidence = -9;
        EXPECT_EQ(kstv_ai_cascade_decide(&c.input, &confidence), c.tier) << c.what;
        EXPECT_DOUBLE_EQ(confidence, c.confidence) << c.what;
        EXPECT_EQ(kstv_ai_cascade_decide(&c.input, nullptr), c.tier) << c.what;
    }
    // Null input still writes the confidence, unlike a null output pointer, which is simply
    // skipped.
    double confidence = -9;
    EXPECT_EQ(kstv_ai_cascade_decide(nullptr, &confidence), KSTV_AI_TIER_NONE);
    EXPECT_EQ(confidence, 0.0);
}

TEST(AiCascade, Order) {
    // Threshold 0 again means 0.6, so learn with 0.1 is left out and the list closes up: agent,
    // local, cloud.
    kstv_ai_cascade_input in = all_available(0.8, 0.1, 0.7, 0);
    in.cloud_enabled = in.cloud_online = 1;
    int32_t tiers[4] = {9, 9, 9, 9};
    ASSERT_EQ(kstv_ai_cascade_order(&in, tiers), 3);
    EXPECT_EQ(tiers[0], KSTV_AI_TIER_AGENT);
    EXPECT_EQ(tiers[1], KSTV_AI_TIER_LOCAL);
    EXPECT_EQ(tiers[2], KSTV_AI_TIER_CLOUD);
    // Entries past the returned count are not written, so a caller must go by the count.
    EXPECT_EQ(tiers[3], 9);

    in = all_available(1, 1, 1, 0.5);
    // With every tier qualified the list fills all four places, which is the size a caller's array
    // needs.
    in.cloud_enabled = in.cloud_online = 1;
    EXPECT_EQ(kstv_ai_cascade_order(&in, tiers), 4);
    EXPECT_EQ(kstv_ai_cascade_order(nullptr, tiers), 0);
    EXPECT_EQ(kstv_ai_cascade_order(&in, nullptr), 0);
}

TEST(AiCascade, TierNames) {
    EXPECT_STREQ(kstv_ai_tier_name(0), "agent");
    EXPECT_STREQ(kstv_ai_tier_name(1), "learn");
    EXPECT_STREQ(kstv_ai_tier_name(2), "local");
    EXPECT_STREQ(kstv_ai_tier_name(3), "cloud");
    // Numbers outside the four tiers, below or above, get a name too, so the result can be printed
    // without a check.
    EXPECT_STREQ(kstv_ai_tier_name(-1), "none");
    EXPECT_STREQ(kstv_ai_tier_name(7), "none");
}

TEST(AiInit, FlagAndFailures) {
    EXPECT_EQ(kstv_ai_abi_version(), 1);
    kstv_error err{};
    EXPECT_EQ(kstv_ai_init(nullptr, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "null options");
    // Any version other than the library's own is refused, and the refusal leaves the flag clear.
    const kstv_ai_options wrong{2, {0, 0, 0}};
    EXPECT_EQ(kstv_ai_init(&wrong, &err), KSTV_ERR_ABI_MISMATCH);
    EXPECT_STREQ(err.message, "ai ABI mismatch");
    EXPECT_EQ(kstv_ai_is_initialized(), 0);

    const kstv_ai_options options{KSTV_AI_ABI_VERSION, {0, 0, 0}};
    // Success does not touch the error struct, so callers must look at the return code and not at
    // the message.
    kstv_error untouched{};
    std::strcpy(untouched.message, "stale");
    EXPECT_EQ(kstv_ai_init(&options, &untouched), KSTV_OK);
    EXPECT_STREQ(untouched.message, "stale");
    EXPECT_EQ(kstv_ai_init(&options, nullptr), KSTV_OK);  // a second call succeeds too
    EXPECT_EQ(kstv_ai_is_initialized(), 1);
    // The state is a flag and not a count: after two successful inits the first shutdown clears it
    // and returns 1, and the second finds nothing to do and returns 0.
    EXPECT_EQ(kstv_ai_shutdown(), 1);
    EXPECT_EQ(kstv_ai_shutdown(), 0);
    EXPECT_EQ(kstv_ai_is_initialized(), 0);
}
