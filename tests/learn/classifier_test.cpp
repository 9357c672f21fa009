// The perceptron: scores, the softmax probability, the lowest label on ties, and its steps.
#include <gtest/gtest.h>

#include <cmath>

#include "classifier.hpp"

using kestova::learn::Classifier;
using kestova::learn::FeatureVector;

namespace {

FeatureVector unit(uint16_t feature, float weight = 1.0f) { return FeatureVector{{{feature, weight}}}; }

}  // namespace

TEST(LearnClassifier, NoLabelsAndTies) {
    Classifier c;
    const auto none = c.classify(unit(7));
    EXPECT_EQ(none.label, -1);
    EXPECT_EQ(none.score, 0.0f);
    EXPECT_EQ(none.probability, 0.0f);

    for (int i = 0; i < 4; ++i) c.add_label();
    const auto tie = c.classify(unit(7));  // every weight 0: the lowest label, probability 1/4
    EXPECT_EQ(tie.label, 0);
    EXPECT_FLOAT_EQ(tie.probability, 0.25f);
}

TEST(LearnClassifier, StepsAndSoftmax) {
    Classifier c;
    c.add_label();
    c.add_label();
    c.train_step(unit(7), 1);  // label 0 wins the tie, so x moves to label 1 and away from label 0
    auto r = c.classify(unit(7));
    EXPECT_EQ(r.label, 1);
    EXPECT_FLOAT_EQ(r.score, 1.0f);
    EXPECT_NEAR(r.probability, 1.0 / (1.0 + std::exp(-2.0)), 2e-7);
    c.train_step(unit(7), 1);  // already right: nothing moves
    EXPECT_FLOAT_EQ(c.classify(unit(7)).score, 1.0f);

    // Probabilities over a range of score gaps, against the double-precision formula.
    for (const float scale : {0.001f, 0.3f, 1.7f, 6.0f, 20.0f, 45.0f, 200.0f}) {
        r = c.classify(unit(7, scale));
        const double expected = 1.0 / (1.0 + std::exp(-2.0 * scale));
        EXPECT_NEAR(r.probability, expected, 3e-7 * expected) << scale;
    }
    // Rows written before a label existed are shorter than the label count: later labels score 0.
    c.add_label();
    r = c.classify(unit(7));
    EXPECT_EQ(r.label, 1);
    EXPECT_NEAR(r.probability, 1.0 / (1.0 + std::exp(-2.0) + std::exp(-1.0)), 2e-7);
    c.clear_weights();
    EXPECT_FLOAT_EQ(c.classify(unit(7)).probability, 1.0f / 3.0f);
}

TEST(LearnClassifier, ManyRowsAddUp) {
    // Nine features (two groups of four and one left over); the rows hold labels 0 to 5 only, as
    // the fourteen labels after them came later.
    Classifier c;
    for (int i = 0; i < 6; ++i) c.add_label();
    FeatureVector x;
    for (uint16_t f = 0; f < 9; ++f) x.entries.emplace_back(static_cast<uint16_t>(f * 10), 1.0f / 3.0f);
    c.train_step(x, 5);  // label 0 won the tie: +x to label 5, -x to label 0
    for (int i = 0; i < 14; ++i) c.add_label();
    const auto r = c.classify(x);
    EXPECT_EQ(r.label, 5);
    EXPECT_NEAR(r.score, 1.0f, 1e-6f);
    const double expected = 1.0 / (1.0 + std::exp(-2.0) + 18 * std::exp(-1.0));
    EXPECT_NEAR(r.probability, expected, 1e-6 * expected);
}
