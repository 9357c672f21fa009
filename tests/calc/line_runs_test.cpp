// Hidden and filtered lines kept as runs: every operation agrees with a plain set of lines, and
// the runs stay sorted, apart and joined where they touch.
#include <gtest/gtest.h>

#include <random>
#include <set>

#include "line_runs.hpp"

namespace kestova::calc::test {
namespace {

// Checks LineRuns in three ways: fixed edits with their expected runs, queries on one long filter,
// and random edits repeated on a std::set that serves as the model. The model holds one entry per
// line, so its answers need no joining or splitting and can be compared with the runs directly.
// After the fixed and random edits, expect_canonical also checks the form of the runs, because two
// different run lists could cover the same lines.
constexpr int32_t kLimit = 64;  // a short axis, so that operations meet its edge often

std::set<int32_t> lines_of(const LineRuns& runs) {
    std::set<int32_t> out;
    for (const auto& [first, last] : runs.runs())
        for (int32_t line = first; line <= last; ++line) out.insert(line);
    return out;
}

// The runs are apart and none touches the next: each set of lines has one form.
void expect_canonical(const LineRuns& runs) {
    int64_t previous_last = -2, lines = 0;
    for (const auto& [first, last] : runs.runs()) {
        ASSERT_LE(first, last);
        // The strict comparison demands at least one absent line between runs: {1, 2} followed by
        // {3, 3} fails because 3 > 3 is false, while {4, 4} passes.
        ASSERT_GT(first, previous_last + 1);
        previous_last = last;
        lines += static_cast<int64_t>(last) - first + 1;
    }
    // size() counts lines, not runs.
    ASSERT_EQ(runs.size(), lines);
}

// The shift of one line, as insertions and deletions of rows and columns move lines.
bool shifted(int32_t line, int32_t index, int32_t count, int32_t limit, int32_t* out) {
    int64_t to = line;
    if (line >= index) {
        if (count < 0 && line < static_cast<int64_t>(index) - count) return false;
        to = static_cast<int64_t>(line) + count;
    }
    if (to < 0 || to >= limit) return false;
    *out = static_cast<int32_t>(to);
    return true;
}

TEST(LineRuns, EditsJoinAndSplitRuns) {
    struct Case {
        const char* what;
        std::set<int32_t> before;
        char op;  // i insert, e erase
        int32_t first, last;
        std::vector<std::pair<int32_t, int32_t>> runs;
    };
    const Case cases[] = {
        {"touching on both sides joins three", {1, 2, 6, 7}, 'i', 3, 5, {{1, 7}}},
        {"inside a run changes nothing", {1, 2, 3, 4}, 'i', 2, 3, {{1, 4}}},
        {"a gap of one stays", {1, 2}, 'i', 4, 4, {{1, 2}, {4, 4}}},
        {"over several runs", {1, 3, 5, 9}, 'i', 0, 6, {{0, 6}, {9, 9}}},
        {"reversed bounds are nothing", {1}, 'i', 5, 3, {{1, 1}}},
        {"the middle of a run", {1, 2, 3, 4, 5}, 'e', 2, 3, {{1, 1}, {4, 5}}},
        {"both ends of two runs", {1, 2, 3, 6, 7, 8}, 'e', 2, 7, {{1, 1}, {8, 8}}},
        {"a whole run between others", {1, 4, 5, 9}, 'e', 3, 6, {{1, 1}, {9, 9}}},
        {"past every run", {1, 2}, 'e', 10, 20, {{1, 2}}},
        {"the grid's last line", {1048574, 1048575}, 'e', 1048575, 1048575, {{1048574, 1048574}}},
    };
    for (const Case& c : cases) {
        LineRuns runs;
        // Lines go in one at a time, so neighbours such as 1, 2, 3 must already join before the
        // tested edit.
        for (int32_t line : c.before) runs.insert(line);
        if (c.op == 'i') runs.insert(c.first, c.last);
        else runs.erase(c.first, c.last);
        std::vector<std::pair<int32_t, int32_t>> got(runs.runs().begin(), runs.runs().end());
        EXPECT_EQ(got, c.runs) << c.what;
        expect_canonical(runs);
    }
}

TEST(LineRuns, QueriesOfAWholeColumnFilter) {
    // Rows 1..8 tested one by one, then every row past the data hidden as one run.
    LineRuns hidden;
    for (int32_t r : {3, 5, 7, 8}) hidden.insert(r);
    hidden.insert(9, 1048575);
    // 7 and 8 join, and the run from 9 touches them, which leaves 3..3, 5..5 and 7..1048575.
    EXPECT_EQ(hidden.runs().size(), 3u);
    EXPECT_EQ(hidden.size(), 2 + (1048575 - 7 + 1));
    EXPECT_TRUE(hidden.contains(1048575));
    EXPECT_FALSE(hidden.contains(6));
    EXPECT_EQ(hidden.count_in(0, 6), 2);
    // The range cuts into the long run: 7, 8, 9 and 10 are hidden and 6 is not.
    EXPECT_EQ(hidden.count_in(6, 10), 4);
    EXPECT_EQ(hidden.count_in(10, 9), 0);
    EXPECT_EQ(hidden.next_absent(4), 4);
    // The result may lie one past the last line when everything from the start onwards is hidden.
    EXPECT_EQ(hidden.next_absent(7), 1048576);
    EXPECT_NE(hidden, (LineRuns{3, 5}));
}

TEST(LineRuns, RandomEditsAgreeWithASetOfLines) {
    // The fixed seed repeats the same edits on each run, so a reported round and step can be
    // reproduced.
    std::mt19937 rng(95);
    for (int round = 0; round < 200; ++round) {
        LineRuns runs;
        std::set<int32_t> model;
        for (int step = 0; step < 40; ++step) {
            const int32_t a = static_cast<int32_t>(rng() % kLimit), b = static_cast<int32_t>(rng() % kLimit);
            // A range covers at most eight lines, so the axis keeps both runs and gaps. With a =
            // 10, b = 50 and a draw of 3, it is 10..13.
            const int32_t first = std::min(a, b), last = std::min(std::max(a, b), first + static_cast<int32_t>(rng() % 8));
            switch (rng() % 4) {
                case 0:
                case 1:
                    runs.insert(first, last);
                    for (int32_t l = first; l <= last; ++l) model.insert(l);
                    break;
                case 2:
                    runs.erase(first, last);
                    for (int32_t l = first; l <= last; ++l) model.erase(l);
                    break;
                default: {
                    // Counts run from -6 to 6, zero included. The cast comes before the
                    // subtraction, which would otherwise wrap in unsigned arithmetic.
                    const int32_t count = static_cast<int32_t>(rng() % 13) - 6;
                    runs.shift(first, count, kLimit);
                    // Moved lines go into a second set, so a line already shifted is not met and
                    // shifted again.
                    std::set<int32_t> moved;
                    for (int32_t l : model) {
                        int32_t to = 0;
                        if (shifted(l, first, count, kLimit, &to)) moved.insert(to);
                    }
                    model.swap(moved);
                }
            }
            ASSERT_EQ(lines_of(runs), model) << "round " << round << " step " << step;
            expect_canonical(runs);
            const int32_t q1 = static_cast<int32_t>(rng() % kLimit), q2 = static_cast<int32_t>(rng() % kLimit);
            ASSERT_EQ(runs.contains(q1), model.count(q1) == 1);
            // For reversed bounds the model's iterators would be in the wrong order for
            // std::distance, so the expected zero is given directly.
            ASSERT_EQ(runs.count_in(q1, q2),
                      q1 > q2 ? 0 : std::distance(model.lower_bound(q1), model.upper_bound(q2)));
            int32_t absent = q1;
            while (model.count(absent) == 1) ++absent;
            ASSERT_EQ(runs.next_absent(q1), absent);
        }
    }
}

}  // namespace
}  // namespace kestova::calc::test
