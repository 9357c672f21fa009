// The reader lists of the sheet engine: appended without a search while a sheet loads, searched
// through their index of places afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "dependent_list.hpp"

namespace kestova::compute::internal {
namespace dependent_list_cases {

std::set<int64_t> keys_of(const DependentList& list) {
    std::set<int64_t> keys;
    for (const Dependent& d : list) EXPECT_TRUE(keys.insert(d.key).second) << "key listed twice: " << d.key;
    return keys;
}

TEST(DependentList, ListsFilledWithoutSearchStaySearchable) {
    for (const int64_t count : {1, 2, 3, 16, 17, 200}) {
        DependentList list;
        std::set<int64_t> expected;
        for (int64_t k = 0; k < count; ++k) {
            list.append_unlisted(k * 7, nullptr);
            expected.insert(k * 7);
        }
        ASSERT_EQ(list.size(), static_cast<size_t>(count));
        EXPECT_FALSE(list.insert(0, nullptr)) << count;               // already listed
        EXPECT_FALSE(list.insert((count - 1) * 7, nullptr)) << count;  // the last one appended
        list.erase(((count - 1) / 2) * 7);
        expected.erase(((count - 1) / 2) * 7);
        EXPECT_EQ(keys_of(list), expected) << count;
        EXPECT_TRUE(list.insert(((count - 1) / 2) * 7, nullptr)) << count;
        list.append_unlisted(-1, nullptr);  // after the index was made
        expected.insert(((count - 1) / 2) * 7);
        expected.insert(-1);
        EXPECT_FALSE(list.insert(-1, nullptr)) << count;
        EXPECT_EQ(keys_of(list), expected) << count;
        for (int64_t k : std::set<int64_t>(expected)) {
            list.erase(k);
            expected.erase(k);
            EXPECT_EQ(keys_of(list), expected) << count;
        }
        EXPECT_TRUE(list.empty());
    }
}

// A long list under a random mix of insertions and removals, of keys as cells of a few columns
// (clustered in the index), agrees with a plain set after every step.
TEST(DependentList, LongListUnderRandomEditsAgreesWithASet) {
    DependentList list;
    std::set<int64_t> expected;
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int step = 0; step < 20000; ++step) {
        x ^= x << 13, x ^= x >> 7, x ^= x << 17;
        const int64_t key = static_cast<int64_t>(((x >> 8) % 3) << 32 | ((x >> 16) % 400));
        if (x % 3 == 0) {
            list.erase(key);
            expected.erase(key);
        } else {
            EXPECT_EQ(list.insert(key, nullptr), expected.insert(key).second) << step;
        }
        ASSERT_EQ(list.size(), expected.size()) << step;
        if (step % 997 == 0) { EXPECT_EQ(keys_of(list), expected) << step; }
    }
    EXPECT_EQ(keys_of(list), expected);
    for (int64_t k : std::set<int64_t>(expected)) EXPECT_FALSE(list.insert(k, nullptr)) << k;
}

// Cells move when rows or columns are edited: a list moved, by construction or by assignment
// over a list of its own, keeps its entries (one inside, several, or many with their index) and
// leaves an empty list that takes entries again.
TEST(DependentList, MovedListsKeepTheirEntries) {
    for (const int64_t count : {0, 1, 2, 40}) {
        DependentList list;
        std::set<int64_t> expected;
        for (int64_t k = 0; k < count; ++k) {
            list.append_unlisted(k * 3, nullptr);
            expected.insert(k * 3);
        }
        if (count > 16) { EXPECT_FALSE(list.insert(3, nullptr)); }  // makes the index of places
        DependentList moved(std::move(list));
        EXPECT_EQ(keys_of(moved), expected) << count;
        EXPECT_TRUE(list.empty()) << count;
        DependentList target;
        for (int64_t k = 100; k < 103; ++k) target.append_unlisted(k, nullptr);
        target = std::move(moved);
        EXPECT_EQ(keys_of(target), expected) << count;
        EXPECT_TRUE(moved.empty()) << count;
        if (count > 0) {
            target.erase((count - 1) * 3);
            expected.erase((count - 1) * 3);
            EXPECT_EQ(target.insert(0, nullptr), count == 1) << count;  // listed unless it was the one erased
            expected.insert(0);
        }
        EXPECT_EQ(keys_of(target), expected) << count;
        list.append_unlisted(7, nullptr);
        EXPECT_EQ(keys_of(list), std::set<int64_t>{7}) << count;
    }
}

}  // namespace dependent_list_cases
}  // namespace kestova::compute::internal
