// Append, exact merges, the fuzzy merge and the similarity behind it.
#include <gtest/gtest.h>

#include <cmath>

#include "aggregates.hpp"
#include "fuzzy.hpp"
#include "query_fixture.hpp"

namespace kestova::query::testing {
namespace {

// Runs append, exact merge and fuzzy merge on small CSV tables and compares the resulting left
// table as one text, header first and rows parted by '|'. A successful call rewrites the left
// query in place, while a refused one returns 0, puts its message in the left query's error and
// must leave the table as it was. The exact steps are recorded and labelled, the fuzzy merge is
// not. The similarity and reducer tests call the functions beneath the fuzzy merge directly, so a
// wrong join can be told apart from a wrong distance or aggregate.
TEST(Append, StacksByColumnName) {
    Query left("a,b\n1,x\n"), right("b,c\n007,9\n");
    ASSERT_EQ(kstv_query_append(left, right), 1);
    EXPECT_EQ(left.table(), "a,b,c|1,x,|,007,9");
    // One letter per cell: n number, t text, e empty. The appended row has no a, hence "enn", and
    // 007 counts as a number although its text keeps the zeros.
    EXPECT_EQ(left.kinds(), "nte|enn");
    EXPECT_EQ(left.steps(), 1);
    EXPECT_EQ(left.label(0), "append table");
    EXPECT_EQ(right.table(), "b,c|007,9");

    // Source and target are the same query, so the rows to copy must be settled before the table
    // grows: two rows become four and no more.
    Query self("v\n1\n2\n");
    ASSERT_EQ(kstv_query_append(self, self), 1);
    EXPECT_EQ(self.table(), "v|1|2|1|2");

    Query dup("k,k\n1,2\n");
    Query target("k\n0\n");
    ASSERT_EQ(kstv_query_append(target, dup), 1);
    EXPECT_EQ(target.table(), "k|0|2");  // the later column wins
}

TEST(Append, Failures) {
    // none is built without a CSV and has no columns, which is refused with a message of its own,
    // apart from the null handle.
    Query left("a\n1\n"), none;
    EXPECT_EQ(kstv_query_append(left, nullptr), 0);
    EXPECT_EQ(left.error(), "append: null table");
    EXPECT_EQ(kstv_query_append(left, none), 0);
    EXPECT_EQ(left.error(), "append: table has no columns");
    EXPECT_EQ(left.steps(), 0);
    EXPECT_EQ(left.table(), "a|1");
}

// Left rows keep their order and repeat once per match, so id 1 gives two rows. Unmatched right
// rows come last, with their key placed in the left key column: 3,,z. The right key column is not
// repeated. The join name ignores case, and null means inner.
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
        // The merge rewrites left, so each case needs a fresh pair.
        Query left("id,v\n1,a\n2,b\n"), right("id,w\n1,x\n1,y\n3,z\n");
        ASSERT_EQ(kstv_query_merge(left, right, 0, 0, c.how), 1) << left.error();
        EXPECT_EQ(left.table(), c.table) << (c.how ? c.how : "null");
        EXPECT_EQ(right.rows(), 3);
        EXPECT_EQ(left.steps(), 1);
    }
}

TEST(Merge, KeysNamesAndFailures) {
    Query left("k,v,v_2\nABC,1,2\n2,3,4\nx5,5,6\n"), right("k,v\nabc,a\n2.0,b\n5,c\n");
    // Keys match without regard to case (ABC and abc) and by numeric value (2 and 2.0), but x5 is
    // not 5. The incoming v clashes with v and v_2, so it takes the next free name, v_3.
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
    // One pair serves all the cases because a refused merge may not alter l2; the table and step
    // count are checked once at the end.
    for (const auto& f : failures) {
        EXPECT_EQ(kstv_query_merge(l2, f.right, f.lk, f.rk, f.how), 0);
        EXPECT_EQ(l2.error(), f.message);
    }
    EXPECT_EQ(l2.table(), "a|1");
    EXPECT_EQ(l2.steps(), 0);
}

TEST(Merge, MultiKey) {
    Query left("a,b,v\n1,x,p\n1,y,q\n"), right("b,a,w\nY,1,r\n");
    // The arrays pair up by position: left a (0) with right a (1), left b (1) with right b (0).
    // Row 1,y therefore finds Y,1 and takes r, and only w is added since both right key columns
    // are already present.
    const int32_t lk[] = {0, 1}, rk[] = {1, 0};
    ASSERT_EQ(kstv_query_merge_multi(left, right, lk, rk, 2, "full"), 1);
    EXPECT_EQ(left.table(), "a,b,v,w|1,x,p,|1,y,q,r");
    EXPECT_EQ(left.label(0), "merge full on 2 key cols");
    EXPECT_EQ(kstv_query_merge_multi(left, right, lk, rk, 0, "inner"), 0);
    EXPECT_EQ(left.error(), "merge_multi: no key columns");
    const int32_t bad[] = {0, 9};
    EXPECT_EQ(kstv_query_merge_multi(left, right, lk, bad, 2, "inner"), 0);
    // A column index out of range is reported with the prefix "merge:", as in the single-key
    // merge, while the other refusals here say "merge_multi:".
    EXPECT_EQ(left.error(), "merge: bad right key");
    EXPECT_EQ(kstv_query_merge_multi(left, right, lk, rk, 2, "cross"), 0);
    EXPECT_EQ(left.error(), "merge_multi: how must be 'inner','left','right' or 'full'");
    EXPECT_EQ(kstv_query_merge_multi(left, nullptr, lk, rk, 2, "inner"), 0);
    EXPECT_EQ(left.error(), "merge_multi: null right table");
}

// Distances count code points: a letter written in two or three bytes is one edit.
TEST(Similarity, EditDistanceAndThreshold) {
    // Similarity is 1 minus the distance over the longer length in code points: one edit in six
    // letters gives 5/6, and flaw to lawn takes 2 of 4, so 0.5. Two empty texts have no length to
    // divide by and count as 1. The threshold is inclusive, and 0 accepts even a pair with
    // similarity 0.
    const struct {
        const char* a;
        const char* b;
        int32_t distance;
        double similarity;
        double threshold;
        bool match;
    } cases[] = {
        {"z\xC3\xBCrich", "zurich", 1, 5.0 / 6, 0.8, true},
        {"flaw", "lawn", 2, 0.5, 0.5, true},
        {"flaw", "lawn", 2, 0.5, 0.51, false},
        {"ab", "ba", 2, 0, 0.01, false},  // no transposition step
        {"\xC3\xA9", "e", 1, 0, 0.5, false},
        {"caf\xC3\xA9", "cafe", 1, 0.75, 0.75, true},
        {"\xE6\x9D\xB1\xE4\xBA\xAC", "\xE6\x9D\xB1\xE9\x83\xBD", 1, 0.5, 0.5, true},  // two CJK letters
        {"\xF0\x9F\x98\x80x", "x", 1, 0.5, 0.5, true},                            // a four-byte character
        {"abc", "abd", 1, 2.0 / 3, 0.6, true},
        {"abc", "abd", 1, 2.0 / 3, 0.7, false},
        {"", "a", 1, 0, 0.01, false},
        {"", "a", 1, 0, 0, true},
        {"", "", 0, 1, 0.9, true},
        {"z\xC3\xBCrich", "zurich", 1, 5.0 / 6, 1, false},  // 1 asks for equal keys
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        EXPECT_EQ(text_edit_distance(c.a, c.b), c.distance);
        EXPECT_DOUBLE_EQ(text_similarity(c.a, c.b), c.similarity);
        EXPECT_EQ(fuzzy_key_match(c.a, c.b, c.threshold), c.match);
    }
    EXPECT_EQ(normalize_fuzzy_key(" Acme Corp "), "acme corp");
    // Blanks at the ends and case are gone before keys are compared, so even threshold 1 accepts
    // this pair.
    EXPECT_TRUE(fuzzy_key_match(fuzzy_key(" Acme Corp "), fuzzy_key("acme corp"), 1));
    // Two different malformed bytes are both U+FFFD to the distance, yet no equal keys.
    EXPECT_EQ(text_edit_distance("\xFF", "\xFE"), 0);
    EXPECT_FALSE(fuzzy_key_match("\xFF", "\xFE", 1));
}

// The bounded distance answers exactly as the full one wherever the bound matters.
TEST(Similarity, BoundedDistanceMatchesTheFullOne) {
    // A fixed seed gives the same strings on each run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the upper 16 are used.
        return seed >> 16;
    };
    // With three letters, random strings share many of them and the distances spread widely. The
    // two-byte letter would expose any count made in bytes.
    const char* const letters[] = {"a", "b", "\xC3\xBC"};
    for (int i = 0; i < 3000; ++i) {
        std::string a, b;
        const size_t la = next() % 12, lb = next() % 12;
        for (size_t k = 0; k < la; ++k) a += letters[next() % 3];
        for (size_t k = 0; k < lb; ++k) b += letters[next() % 3];
        const int32_t full = text_edit_distance(a, b);
        const int32_t bound = static_cast<int32_t>(next() % 8);
        // Past the bound the exact distance is not needed and bound + 1 stands for "more":
        // distance 5 with bound 3 gives 4, distance 2 gives 2.
        EXPECT_EQ(bounded_edit_distance(fuzzy_key(a).points, fuzzy_key(b).points, bound), std::min(full, bound + 1))
            << a << " " << b << " " << bound;
        const double t = (next() % 101) / 100.0;
        // The order matters: 1 and above means equality, 0 and below accepts everything, and only
        // between them does the similarity decide.
        const bool expected = t >= 1 ? a == b : t <= 0 ? true : (a.empty() && b.empty()) || text_similarity(a, b) >= t;
        EXPECT_EQ(fuzzy_key_match(a, b, t), expected) << a << " " << b << " " << t;
    }
}

TEST(FuzzyMerge, KeysOfOtherLettersMatch) {
    Query left("city,v\nZ\xC3\xBCrich,1\nM\xC3\xBCnchen,2\n"), right("key,w\nZurich,10\nMunich,20\n");
    // Zurich is one edit in six, 0.83, and passes 0.8. Munich needs four edits in seven letters,
    // about 0.43, so its left row stays with a blank w.
    ASSERT_EQ(kstv_query_merge_fuzzy(left, right, 0, 0, "left", 0.8, nullptr), 1) << left.error();
    EXPECT_EQ(left.table(), "city,v,w|Z\xC3\xBCrich,1,10|M\xC3\xBCnchen,2,");
}

TEST(FuzzyMerge, JoinsAndAggregates) {
    // flaw is 0.5 from lawn and 0.75 from flew, so threshold 0.5 joins it to both and 0.8 to
    // neither; "ACME " equals Acme once trimmed and lowered. An aggregate folds the matches into
    // one row, 10 and 30 becoming "10, 30", and an unmatched row stays blank even for count.
    // Anti-joins keep the columns of one side only. Threshold 0 pairs each left row with each
    // right row, 2 times 3.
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
    // NaN needs its own case because both t < 0 and t > 1 are false for it. An unknown aggregate
    // is reported before the clash with an anti-join, so leftanti with median names the aggregate,
    // and the message quotes the name as it was typed.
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
    // text_cell keeps 007 as text where its digits would otherwise read as a number; First must
    // hand back that cell with its kind.
    const QueryCell a = make_cell("a"), empty, b = make_cell("b"), text007 = text_cell("007"), two = make_cell("2");
    // Concat keeps the place of an empty cell, hence the two separators in a row.
    EXPECT_EQ(reduce_fuzzy_aggregate(FuzzyAggregate::Concat, {&a, &empty, &b}).text, "a, , b");
    // With no cells Count is 0, but Sum is blank.
    EXPECT_EQ(reduce_fuzzy_aggregate(FuzzyAggregate::Count, {}).text, "0");
    EXPECT_EQ(reduce_fuzzy_aggregate(FuzzyAggregate::Sum, {}).text, "");
    const QueryCell first = reduce_fuzzy_aggregate(FuzzyAggregate::First, {&text007, &two});
    EXPECT_EQ(first.text, "007");
    EXPECT_FALSE(first.is_number);
    // Average leaves text out of both the sum and the divisor: (2 + 2) / 2, not 4 / 3.
    EXPECT_EQ(reduce_fuzzy_aggregate(FuzzyAggregate::Average, {&a, &two, &two}).text, "2");
    EXPECT_EQ(lookup_fuzzy_aggregate("mean"), FuzzyAggregate::Average);
    EXPECT_FALSE(lookup_fuzzy_aggregate("median"));
    EXPECT_FALSE(lookup_fuzzy_aggregate("stddev"));
}

}  // namespace
}  // namespace kestova::query::testing
