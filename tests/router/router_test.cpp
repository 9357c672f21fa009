// Picking a model for a capability: scores, ties, pins, the cloud switch and disabled models.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "kstv_router.h"

namespace {

using Router = std::unique_ptr<kstv_router, decltype(&kstv_router_destroy)>;

Router make_router() { return Router(kstv_router_create(), &kstv_router_destroy); }

std::string pick(const kstv_router* router, int32_t capability) {
    char name[64] = "untouched";
    if (kstv_router_pick(router, capability, name, sizeof name) == 0) return "<none>";
    return name;
}

}  // namespace

TEST(Router, BestScoreAndTiesToTheFirstAdded) {
    auto router = make_router();
    EXPECT_EQ(pick(router.get(), 1), "<none>");
    kstv_router_add(router.get(), "small", 1, 0, 10, 1);
    kstv_router_add(router.get(), "large", 1, 0, 10, 1);
    // Equal scores go to the model added first. This matters again below, where both reach 11 and
    // "small" wins back its place.
    EXPECT_EQ(pick(router.get(), 1), "small");
    // Re-adding updates in place: the new score changes the pick, not the order.
    kstv_router_add(router.get(), "large", 1, 0, 11, 1);
    EXPECT_EQ(pick(router.get(), 1), "large");
    kstv_router_add(router.get(), "small", 1, 0, 11, 1);
    EXPECT_EQ(pick(router.get(), 1), "small");
}

TEST(Router, MasksAndCapabilitiesWithoutASlot) {
    auto router = make_router();
    // The mask 5 is 1 + 4, so one model serves both of those capabilities and not 2.
    kstv_router_add(router.get(), "five", 5, 0, 0, 1);
    kstv_router_add(router.get(), "high", 0xFFFFFFE0u, 0, 0, 1);  // bits above 16 are never asked for
    EXPECT_EQ(pick(router.get(), 1), "five");
    EXPECT_EQ(pick(router.get(), 4), "five");
    EXPECT_EQ(pick(router.get(), 2), "<none>");
    // A request must be exactly one of the supported bits. Combined values such as 3 and 5 find
    // nothing, even though "five" has all the bits of 5, and a pin does not get round that.
    for (const int32_t capability : {0, 3, 32, -1, 5}) {
        kstv_router_pin(router.get(), capability, "five");
        EXPECT_EQ(pick(router.get(), capability), "<none>") << capability;
    }
}

TEST(Router, SignedScoresAndDisabledModels) {
    auto router = make_router();
    // A negative score is still a valid candidate, so the search may not start from a best score
    // of 0.
    kstv_router_add(router.get(), "minus", 2, 0, -5, 1);
    EXPECT_EQ(pick(router.get(), 2), "minus");
    kstv_router_add(router.get(), "zero", 2, 0, 0, 1);
    EXPECT_EQ(pick(router.get(), 2), "zero");
    kstv_router_set_enabled(router.get(), "zero", 0);
    kstv_router_set_enabled(router.get(), "minus", 0);
    // Enabling an unknown or null name is ignored and creates no model.
    kstv_router_set_enabled(router.get(), "unknown", 1);
    kstv_router_set_enabled(router.get(), nullptr, 1);
    EXPECT_EQ(pick(router.get(), 2), "<none>");
    kstv_router_add(router.get(), "off", 2, 0, 50, 0);
    EXPECT_EQ(pick(router.get(), 2), "<none>");
}

TEST(Router, PinsAndTheCloudSwitch) {
    auto router = make_router();
    kstv_router_pin(router.get(), 8, "later");  // a pin may name a model added later
    kstv_router_add(router.get(), "local", 8, 0, 1, 1);
    kstv_router_add(router.get(), "cloud", 8, 1, 100, 1);
    EXPECT_EQ(pick(router.get(), 8), "cloud");
    // With -1 this model loses to both others on score, so only the pin can explain the pick.
    kstv_router_add(router.get(), "later", 8, 0, -1, 1);
    EXPECT_EQ(pick(router.get(), 8), "later");

    kstv_router_pin(router.get(), 8, "cloud");
    kstv_router_set_cloud(router.get(), 0);
    EXPECT_EQ(pick(router.get(), 8), "local");  // the pinned cloud model is passed over
    kstv_router_set_cloud(router.get(), 1);
    EXPECT_EQ(pick(router.get(), 8), "cloud");

    kstv_router_pin(router.get(), 8, "");
    // Drops the cloud model to 0, below local's 1. Had the empty name left the pin in place, cloud
    // would still be picked.
    kstv_router_add(router.get(), "cloud", 8, 1, 0, 1);
    EXPECT_EQ(pick(router.get(), 8), "local");
    kstv_router_pin(router.get(), 8, "later");
    kstv_router_pin(router.get(), 8, nullptr);  // clears
    EXPECT_EQ(pick(router.get(), 8), "local");
}

TEST(Router, NullRouterNamesAndBuffers) {
    kstv_router_add(nullptr, "x", 1, 0, 0, 1);
    kstv_router_set_cloud(nullptr, 0);
    kstv_router_pin(nullptr, 1, "x");
    EXPECT_EQ(kstv_router_pick(nullptr, 1, nullptr, 0), 0);

    auto router = make_router();
    // A model without a name is not added, so the pick that follows finds nothing.
    kstv_router_add(router.get(), nullptr, 1, 0, 0, 1);
    EXPECT_EQ(pick(router.get(), 1), "<none>");
    kstv_router_add(router.get(), "a-long-model-name", 16, 0, 0, 1);
    // Without a buffer the call still answers whether a model exists.
    EXPECT_EQ(kstv_router_pick(router.get(), 16, nullptr, 0), 1);
    // Seven bytes hold six characters and the terminator: the name is cut to fit, stays
    // terminated, and the pick still counts as a success.
    char small[7];
    EXPECT_EQ(kstv_router_pick(router.get(), 16, small, sizeof small), 1);
    EXPECT_STREQ(small, "a-long");
}
