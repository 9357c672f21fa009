// Append, exact merges, the fuzzy merge and the similarity behind it.
#include <gtest/gtest.h>

#include <cmath>

#include "aggregates.hpp"
#include "fuzzy.hpp"
#include "query_fixture.hpp"

namespace kestova::query::testing {
namespace {

TEST(Append, StacksByColumnName) {
    Query left("a,b\n1,x\n"), right("b,c\n007,9\n");
    ASSERT_EQ(kstv_query_append(left, right), 1);
    EXPECT_EQ(left.table(), "a,b,c|1,x,|,007,9");
    EXPECT_EQ(left.kinds(), "nte|enn");
    EXPECT_EQ(left.steps(), 1);
    EXPECT_EQ(left.label(0), "append table");
    EXPECT_EQ(right.table(), "b,c|007,9");

    Query self("v\n1\n2\n");
    ASSERT_EQ(kstv_query_append(self, self), 1);
    EXPECT_EQ(self.table(), "v|1|2|1|2");

    Query dup("k,k\n1,2\n");
    Query target("k\n0\n");
    ASSERT_EQ(kstv_query_append(target, dup), 1);
    EXPECT_EQ(target.table(), "k|0|2");  // the later column wins
}

TEST(Append, Failures) {
    Query left("a\n1\n"), none;
    EXPECT_EQ(kstv_query_append(left, nullptr), 0);
    EXPECT_EQ(left.error(), "append: null table");
    EXPECT_EQ(kstv_query_append(left, none), 0);
    EXPECT_EQ(left.error(), "append: table has no columns");
    EXPECT_EQ(left.steps(), 0);
    EXPECT_EQ(left.table(), "a|1");
}

TEST(Merge, JoinKinds) {
    const struct {
        const char* how;
        const char* table;
    } cases[] = {
        {"inner", "id,v,w|1,a,x|1,a,y"},
        {nullptr, "id,v,w|1,a,x|1,a,y"},
        {"LEFT", "id,v,w|1,a,x|1,a,y|2,b,"},
        {"right", "id,v,w|1,a,x|1,a,y|3,,z"},
        {"Full", "id,v,w|1,a,x|1,a,y|2,b,|3,,z"},
    };
    for (const auto& c : cases) {
        Query left("id,v\n1,a\n2,b\n"), right("id,w\n1,x\n1,y\n3,z\n");
        ASSERT_EQ(kstv_query_merge(left, right, 0, 0, c.how), 1) << left.error();
        EXPECT_EQ(left.table(), c.table) << (c.how ? c.how : "null");
        EXPECT_EQ(right.rows(), 3);
        EXPECT_EQ(left.steps(), 1);
    }
}

TEST(Merge, KeysNamesAndFailures) {
    Query left("k,v,v_2\nABC,1,2\n2,3,4\nx5,5,6\n"), right("k,v\nabc,a\n2.0,b\n5,c\n");
    ASSERT_EQ(kstv_query_merge(left, right, 0, 0, "left"), 1);
    EXPECT_EQ(left.table(), "k,v,v_2,v_3|ABC,1,2,a|2,3,4,b|x5,5,6,");
    EXPECT_EQ(left.label(0), "merge left on col 0=0");

    Query l2("a\n1\n"), r2("b\n1\n");
    const struct {
        kstv_query* right;
        int32_t lk, rk;
        const char* how;
        const char* message;
    } failures[] = {
        {nullptr, 0, 0, "inner", "merge: null right table"},
        {r2, 1, 0, "inner", "merge: bad left key"},
        {r2, 0, -1, "inner", "merge: bad right key"},
        {r2, 0, 0, "outer", "merge: how must be 'inner','left','right' or 'full'"},
    };
    for (const auto& f : failures) {
        EXPECT_EQ(kstv_query_merge(l2, f.right, f.lk, f.rk, f.how), 0);
        EXPECT_EQ(l2.error(), f.message);
    }
    EXPECT_EQ(l2.table(), "a|1");
    EXPECT_EQ(l2.steps(), 0);
}

TEST(Merge, MultiKey) {
    Query left("a,b,v\n1,x,p\n1,y,q\n"), right("b,a,w\nY,1,r\n");
    const int32_t lk[] = {0, 1}, rk[] = {1, 0};
    ASSERT_EQ(kstv_query_merge_multi(left, right, lk, rk, 2, "full"), 1);
    EXPECT_EQ(left.table(), "a,b,v,w|1,x,p,|1,y,q,r");
    EXPECT_EQ(left.label(0), "merge full on 2 key cols");
    EXPECT_EQ(kstv_query_merge_multi(left, right, lk, rk, 0, "inner"), 0);
    EXPECT_EQ(left.error(), "merge_multi: no key columns");
    const int32_t bad[] = {0, 9};
    EXPECT_EQ(kstv_query_merge_multi(left, right, lk, bad, 2, "inner"), 0);
    EXPECT_EQ(left.error(), "merge: bad right key");
    EXPECT_EQ(kstv_query_merge_multi(left, right, lk, rk, 2, "cross"), 0);
    EXPECT_EQ(left.error(), "merge_multi: how must be 'inner','left','right' or 'full'");
    EXPECT_EQ(kstv_query_merge_multi(left, nullptr, lk, rk, 2, "inner"), 0);
    EXPECT_EQ(left.error(), "merge_multi: null right table");
}

TEST(Similarity, EditDistanceAndThreshold) {
    EXPECT_EQ(text_edit_distance("flaw", "lawn"), 2);
    EXPECT_DOUBLE_EQ(text_similarity("flaw", "lawn"), 0.5);
    EXPECT_TRUE(fuzzy_key_match("flaw", "lawn", 0.5));
    EXPECT_FALSE(fuzzy_key_match("flaw", "lawn", 0.51));
    EXPECT_EQ(normalize_fuzzy_key(" Acme Corp "), "acme corp");
    EXPECT_TRUE(fuzzy_key_match(normalize_fuzzy_key(" Acme Corp "), normalize_fuzzy_key("acme corp"), 1));
    EXPECT_TRUE(fuzzy_key_match("abc", "abd", 0.6));
    EXPECT_FALSE(fuzzy_key_match("abc", "abd", 0.7));
    EXPECT_FALSE(fuzzy_key_match("", "a", 0.01));
    EXPECT_TRUE(fuzzy_key_match("", "a", 0));
    EXPECT_TRUE(fuzzy_key_match("", "", 0.9));
    EXPECT_EQ(text_edit_distance("ab", "ba"), 2);
    EXPECT_EQ(text_edit_distance("\xC3\xA9", "e"), 2);
}

// The bounded distance answers exactly as the full one wherever the bound matters.
TEST(Similarity, BoundedDistanceMatchesTheFullOne) {
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    for (int i = 0; i < 3000; ++i) {
        std::string a, b;
        const size_t la = next() % 12, lb = next() % 12;
        for (size_t k = 0; k < la; ++k) a.push_back(static_cast<char>('a' + next() % 3));
        for (size_t k = 0; k < lb; ++k) b.push_back(static_cast<char>('a' + next() % 3));
        const int32_t full = text_edit_distance(a, b);
        const int32_t bound = static_cast<int32_t>(next() % 8);
        EXPECT_EQ(bounded_edit_distance(a, b, bound), std::min(full, bound + 1)) << a << " " << b << " " << bound;
        const double t = (next() % 101) / 100.0;
        const bool expected = t >= 1 ? a == b : t <= 0 ? true : (a.empty() && b.empty()) || text_similarity(a, b) >= t;
        EXPECT_EQ(fuzzy_key_match(a, b, t), expected) << a << " " << b << " " << t;
    }
}

TEST(FuzzyMerge, JoinsAndAggregates) {
    const struct {
        const char* how;
        double threshold;
        const char* agg;
        const char* table;
    } cases[] = {
        {"inner", 0.5, nullptr, "name,v,w|flaw,1,10|flaw,1,30|Acme,2,20"},
        {"left", 1, nullptr, "name,v,w|flaw,1,|Acme,2,20"},
        {"left", 1, "count", "name,v,w|flaw,1,|Acme,2,1"},
        {"left", 0.5, "concat", "name,v,w|flaw,1,10, 30|Acme,2,20"},
        {"full", 0.9, "sum", "name,v,w|flaw,1,|Acme,2,20|lawn,,10|flew,,30"},
        {"leftanti", 0.8, nullptr, "name,v|flaw,1"},
        {"right_anti", 0.8, "", "key,w|lawn,10|flew,30"},
        {"inner", 0, nullptr, "name,v,w|flaw,1,10|flaw,1,20|flaw,1,30|Acme,2,10|Acme,2,20|Acme,2,30"},
    };
    for (const auto& c : cases) {
        Query left("name,v\nflaw,1\nAcme,2\n"), right("key,w\nlawn,10\nACME ,20\nflew,30\n");
        ASSERT_EQ(kstv_query_merge_fuzzy(left, right, 0, 0, c.how, c.threshold, c.agg), 1) << left.error();
        EXPECT_EQ(left.table(), c.table) << c.how << " " << c.threshold;
        EXPECT_EQ(left.steps(), 0);  // the fuzzy merge records no step
    }
}

TEST(FuzzyMerge, Failures) {
    Query left("a\nx\n"), right("b\ny\n");
    const struct {
        const char* how;
        double threshold;
        const char* agg;
        const char* message;
    } cases[] = {
        {"sideways", 0.5, nullptr, "merge_fuzzy: how must be 'inner','left','right','full','leftanti' or 'rightanti'"},
        {"inner", -0.1, nullptr, "merge_fuzzy: threshold must be in [0,1]"},
        {"inner", 1.5, nullptr, "merge_fuzzy: threshold must be in [0,1]"},
        {"inner", std::nan(""), nullptr, "merge_fuzzy: threshold must be in [0,1]"},
        {"inner", 0.5, "Median", "merge_fuzzy: unknown agg 'Median'"},
        {"leftanti", 0.5, "median", "merge_fuzzy: unknown agg 'median'"},
        {"left-anti", 0.5, "first", "merge_fuzzy: agg is not valid with an anti-join"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(kstv_query_merge_fuzzy(left, right, 0, 0, c.how, c.threshold, c.agg), 0);
        EXPECT_EQ(left.error(), c.message);
    }
    EXPECT_EQ(kstv_query_merge_fuzzy(left, nullptr, 0, 0, "inner", 0.5, nullptr), 0);
    EXPECT_EQ(left.error(), "merge_fuzzy: null right table");
    EXPECT_EQ(kstv_query_merge_fuzzy(left, right, 1, 0, "inner", 0.5, nullptr), 0);
    EXPECT_EQ(left.error(), "merge_fuzzy: bad left key");
    EXPECT_EQ(kstv_query_merge_fuzzy(left, right, 0, 1, "inner", 0.5, nullptr), 0);
    EXPECT_EQ(left.error(), "merge_fuzzy: bad right key");
    EXPECT_EQ(left.table(), "a|x");
}

TEST(FuzzyAggregates, Reducers) {
    const QueryCell a = make_cell("a"), empty, b = make_cell("b"), text007 = text_cell("007"), two = make_cell("2");
    EXPECT_EQ(reduce_fuzzy_aggregate(FuzzyAggregate::Concat, {&a, &empty, &b}).text, "a, , b");
    EXPECT_EQ(reduce_fuzzy_aggregate(FuzzyAggregate::Count, {}).text, "0");
    EXPECT_EQ(reduce_fuzzy_aggregate(FuzzyAggregate::Sum, {}).text, "");
    const QueryCell first = reduce_fuzzy_aggregate(FuzzyAggregate::First, {&text007, &two});
    EXPECT_EQ(first.text, "007");
    EXPECT_FALSE(first.is_number);
    EXPECT_EQ(reduce_fuzzy_aggregate(FuzzyAggregate::Average, {&a, &two, &two}).text, "2");
    EXPECT_EQ(lookup_fuzzy_aggregate("mean"), FuzzyAggregate::Average);
    EXPECT_FALSE(lookup_fuzzy_aggregate("median"));
    EXPECT_FALSE(lookup_fuzzy_aggregate("stddev"));
}

}  // namespace
}  // namespace kestova::query::testing
