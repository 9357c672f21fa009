// The token sampler: penalties, greedy choice, the filters and the draw.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "sampler.hpp"

using namespace kstv_llm;

namespace {

kstv_llm_sampling plain(float temperature = 0.8f) {
    kstv_llm_sampling s = kstv_llm_default_sampling();
    s.temperature = temperature;
    s.top_k = 0;
    s.top_p = 1.0f;
    s.repeat_penalty = 1.0f;
    s.min_p = 0.0f;
    return s;
}

// The logit of one id after the penalties, read through a greedy choice against a fixed
// competitor: returns whether the penalised logit of id 0 stays above `bar`.
bool stays_above(float logit, float bar, const kstv_llm_sampling& s, const std::vector<int32_t>& history) {
    // The competitor is id 9, which no history of the cases holds.
    float logits[10];
    for (float& l : logits) l = -1e30f;
    logits[0] = logit;
    logits[9] = bar;
    std::mt19937 rng(1);
    return sample_token(logits, 10, s, history, rng) == 0;
}

}  // namespace

TEST(Sampler, GreedyTakesTheFirstMaximumWithoutDrawing) {
    const float logits[] = {1, 5, 5, 2};
    std::mt19937 rng(3), untouched(3);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(sample_token(logits, 4, plain(0.0f), {}, rng), 1);
    EXPECT_EQ(rng(), untouched());
    EXPECT_EQ(sample_token(logits, 4, plain(-1.0f), {}, rng), 1);
    EXPECT_EQ(sample_token(logits, 4, plain(NAN), {}, rng), 1);
}

TEST(Sampler, DegenerateInputs) {
    std::mt19937 rng(1);
    const float one[] = {3};
    EXPECT_EQ(sample_token(nullptr, 10, plain(), {}, rng), 0);
    EXPECT_EQ(sample_token(one, 1, plain(), {}, rng), 0);
    const float nans[] = {NAN, NAN, 3};
    std::mt19937 copy = rng;
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sample_token(nans, 3, plain(), {}, rng), 2);
    EXPECT_EQ(rng(), copy());  // a single candidate is returned without a draw
    const float all_nan[] = {NAN, NAN};
    EXPECT_EQ(sample_token(all_nan, 2, plain(), {}, rng), 0);
}

TEST(Sampler, RepeatPresenceAndFrequencyPenalties) {
    struct Case {
        float repeat, presence, frequency;
        int32_t last_n;
        std::vector<int32_t> history;
        float logit;
        float penalised;  // expected logit of id 0
    } cases[] = {
        {1.1f, 0, 0, 64, {0, 0}, 2.2f, 2.0f},
        {1.1f, 0, 0, 64, {0, 0}, -1.0f, -1.1f},
        {0.9f, 0, 0, 64, {0}, 2.0f, 2.0f},  // only values above 1 penalise
        {1.0f, 0, 0.5f, 64, {0, 0}, 2.0f, 1.0f},
        {1.0f, 0.5f, 0, 64, {0, 0, 0}, 2.0f, 1.5f},
        {1.1f, 0, 0, 2, {0, 1, 1}, 2.2f, 2.2f},  // id 0 lies outside the window
        {1.1f, 0, 0, 0, {0, 1, 1}, 2.2f, 2.0f},
        {1.1f, 0, 0, -1, {0, 1, 1}, 2.2f, 2.0f},
        {1.1f, 0, 0, 64, {-1, 10, 1}, 2.2f, 2.2f},  // ids outside the vocabulary are ignored
    };
    for (const Case& c : cases) {
        kstv_llm_sampling s = plain(0.0f);
        s.repeat_penalty = c.repeat;
        s.presence_penalty = c.presence;
        s.frequency_penalty = c.frequency;
        s.repeat_last_n = c.last_n;
        EXPECT_TRUE(stays_above(c.logit, c.penalised - 1e-4f, s, c.history)) << c.logit << " " << c.penalised;
        EXPECT_FALSE(stays_above(c.logit, c.penalised + 1e-4f, s, c.history)) << c.logit << " " << c.penalised;
    }
}

TEST(Sampler, DrawWalksTheRunningSum) {
    const std::vector<TokenCandidate> c = {{10, 0, 0.5f}, {11, 0, 0.3f}, {12, 0, 0.2f}};
    const std::vector<TokenCandidate> short_sum = {{10, 0, 0.5f}, {11, 0, 0.3f}, {12, 0, 0.1f}};
    struct Case {
        const std::vector<TokenCandidate>* list;
        uint32_t output;
        int32_t id;
    } cases[] = {
        {&c, 0x80000000u, 11},          // u = 0.5 exactly: the running sum must exceed it
        {&c, 0x7FFFFFFFu, 10},          // below 0x80000000: the first
        {&c, 0x00000000u, 10},
        {&c, 0xCCCCCD00u, 12},          // u equals the float sum 0.5 + 0.3
        {&c, 0xFFFFFFFFu, 12},
        {&short_sum, 0xF3333300u, 12},  // u above the final sum: the last
    };
    for (const Case& k : cases) EXPECT_EQ(draw_token(*k.list, k.output), k.id) << std::hex << k.output;

    // Through sample_token the generator advances by exactly one output per draw.
    const float logits[] = {0.0f, 0.0f};
    std::mt19937 rng(4), copy(4);
    const int32_t id = sample_token(logits, 2, plain(1.0f), {}, rng);
    const std::vector<TokenCandidate> even = {{0, 0, 0.5f}, {1, 0, 0.5f}};
    EXPECT_EQ(id, draw_token(even, static_cast<uint32_t>(copy())));
    EXPECT_EQ(rng(), copy());
}

TEST(Sampler, TopKTopPAndMinPCut) {
    const float logits[] = {1.0f, 3.0f, 2.0f, 0.5f};
    std::mt19937 rng(5);
    kstv_llm_sampling s = plain(1.0f);
    s.top_k = 1;
    std::mt19937 before = rng;
    EXPECT_EQ(sample_token(logits, 4, s, {}, rng), 1);
    EXPECT_EQ(rng(), before());  // one candidate left: no draw

    s = plain(1.0f);
    s.top_p = 0.5f;  // the largest probability (about 0.6) already reaches it
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sample_token(logits, 4, s, {}, rng), 1);

    s = plain(1.0f);
    s.min_p = 0.5f;  // id 2 has e^-1 = 0.37 of the largest probability: only id 1 stays
    for (int i = 0; i < 20; ++i) EXPECT_EQ(sample_token(logits, 4, s, {}, rng), 1);
    s.min_p = 0.3f;  // now id 2 qualifies too
    bool saw_two = false;
    for (int i = 0; i < 200; ++i) {
        const int32_t id = sample_token(logits, 4, s, {}, rng);
        EXPECT_TRUE(id == 1 || id == 2);
        saw_two |= id == 2;
    }
    EXPECT_TRUE(saw_two);
    s.min_p = 2.0f;  // nothing qualifies: the list stays
    bool saw_other = false;
    for (int i = 0; i < 200; ++i) saw_other |= sample_token(logits, 4, s, {}, rng) != 1;
    EXPECT_TRUE(saw_other);
}

TEST(Sampler, InfiniteLogitIsCertain) {
    const float logits[] = {1.0f, INFINITY, 2.0f, -INFINITY};
    std::mt19937 rng(9);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(sample_token(logits, 4, plain(0.7f), {}, rng), 1);
    const float two[] = {INFINITY, 0.0f, INFINITY};
    bool saw[3] = {};
    for (int i = 0; i < 100; ++i) saw[sample_token(two, 3, plain(1.0f), {}, rng)] = true;
    EXPECT_TRUE(saw[0] && saw[2]);
    EXPECT_FALSE(saw[1]);
}

TEST(Sampler, SoftmaxAndSameSeedSameChoices) {
    std::vector<TokenCandidate> c = {{0, 1, 0}, {1, 2, 0}, {2, 3, 0}};
    softmax_candidates(c);
    EXPECT_NEAR(c[0].p, 0.0900f, 1e-4);
    EXPECT_NEAR(c[1].p, 0.2447f, 1e-4);
    EXPECT_NEAR(c[2].p, 0.6652f, 1e-4);
    std::vector<TokenCandidate> all_minus = {{0, -INFINITY, 0}, {1, -INFINITY, 0}};
    softmax_candidates(all_minus);
    EXPECT_EQ(all_minus[0].p, 0.5f);

    std::vector<float> logits(1000);
    std::mt19937 fill(2);
    for (float& l : logits) l = static_cast<float>(fill() % 1000) / 100.0f;
    const kstv_llm_sampling s = kstv_llm_default_sampling();
    std::mt19937 a(42), b(42);
    std::vector<int32_t> ha, hb;
    for (int i = 0; i < 50; ++i) {
        ha.push_back(sample_token(logits.data(), 1000, s, ha, a));
        hb.push_back(sample_token(logits.data(), 1000, s, hb, b));
    }
    EXPECT_EQ(ha, hb);
}
