// CharRuns against the plain model it stands for, one format per byte: every edit gives the same
// bytes, and the runs stay merged (no two neighbours equal, starts rising from 0).
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <utility>

#include "char_runs.hpp"

namespace kestova::writer::test {
namespace {

using records::CharFmt;

// Checks CharRuns by running the same edits on it and on expected per-byte formats, then comparing
// contents, run structure and stamps. Formats for the tests come from one small helper, and a
// shared check walks the runs after an edit to see that they are merged. A table of single edits
// on a six-byte row pins exact results, a random walk compares the row with a vector after each
// step, and a last group looks at when a stamp is kept or replaced.
CharFmt fmt(uint32_t flags, float size = 0) {
    CharFmt f;
    f.flags = flags;
    f.size = size;
    return f;
}

// An empty row must have no runs at all. Otherwise the strictly rising starts, with the last one
// below size(), mean that no run covers zero bytes. The ASSERT leaves only this helper, which
// keeps runs[0] and back() from being read on an empty list.
void expect_merged(const CharRuns& row) {
    const auto& runs = row.runs();
    if (row.empty()) {
        EXPECT_TRUE(runs.empty());
        return;
    }
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs[0].start, 0u);
    for (size_t i = 1; i < runs.size(); ++i) {
        EXPECT_LT(runs[i - 1].start, runs[i].start);
        EXPECT_FALSE(runs[i - 1].fmt == runs[i].fmt) << "run " << i << " equals the one before";
    }
    EXPECT_LT(runs.back().start, row.size());
}

TEST(CharRuns, EditsKeepRunsMerged) {
    struct Case {
        const char* name;
        void (*edit)(CharRuns&);
        // Expected flags after the edit, one per byte, so the length of this list also checks the
        // size of the row. Sizes of formats are not compared here.
        std::vector<uint32_t> flags;  // per byte afterwards
        size_t runs;
    };
    const Case cases[] = {
        {"bold in the middle", [](CharRuns& r) { r.assign(2, 4, fmt(1)); }, {0, 0, 1, 1, 0, 0}, 3},
        {"bold over everything", [](CharRuns& r) { r.assign(0, 6, fmt(1)); }, {1, 1, 1, 1, 1, 1}, 1},
        {"insert equal: no new run", [](CharRuns& r) { r.insert(3, 2, fmt(0)); }, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
        {"insert other at end", [](CharRuns& r) { r.insert(6, 1, fmt(2)); }, {0, 0, 0, 0, 0, 0, 2}, 2},
        {"erase all", [](CharRuns& r) { r.erase(0, 6); }, {}, 0},
        {"erase past end", [](CharRuns& r) { r.erase(4, 99); }, {0, 0, 0, 0}, 1},
        {"toggle back merges",
         [](CharRuns& r) {
             // The assign gives flags 0,1,1,0,0,0 in three runs. The update then makes all of them
             // equal without moving a boundary, so the merge has to come from update itself.
             r.assign(1, 3, fmt(1));
             r.update(0, 6, [](CharFmt& f) { f.flags = 0; });
         },
         {0, 0, 0, 0, 0, 0}, 1},
        {"erase the middle run joins its equal neighbours",
         [](CharRuns& r) {
             // With flags 0,0,8,8,0,0 the erase takes out exactly the middle run, and two runs of
             // flags 0 meet at byte 2. They must become one run, not stay as two equal neighbours.
             r.assign(2, 4, fmt(8));
             r.erase(2, 4);
         },
         {0, 0, 0, 0}, 1},
        {"resize grows plain", [](CharRuns& r) { r.resize(8); }, {0, 0, 0, 0, 0, 0, 0, 0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from six plain bytes in one run, which is what the offsets in the table
        // refer to.
        CharRuns row(6, CharFmt{});
        c.edit(row);
        std::vector<uint32_t> flags;
        for (const CharFmt& f : row.to_vector()) flags.push_back(f.flags);
        EXPECT_EQ(flags, c.flags);
        EXPECT_EQ(row.runs().size(), c.runs);
        expect_merged(row);
    }
}

TEST(CharRuns, SizesAreFormatsOfTheirOwn) {
    CharRuns row(5, fmt(0));
    // The flags stay 0 and only the size differs, so byte 1 must still be a run of its own: byte
    // 0, byte 1, bytes 2 to 4. Splitting at 1 then leaves one byte in the row and two runs in the
    // tail.
    row.assign(1, 2, fmt(0, 20));
    ASSERT_EQ(row.runs().size(), 3u);
    EXPECT_EQ(row[1].size, 20.0f);
    EXPECT_EQ(row[0].size, 0.0f);
    const CharRuns tail = row.split_off(1);
    EXPECT_EQ(row.size(), 1u);
    EXPECT_EQ(tail[0].size, 20.0f);
    EXPECT_EQ(tail.runs().size(), 2u);
}

// Random edits on both models from a fixed seed: the same bytes after every step.
TEST(CharRuns, AgreesWithOneFormatPerByte) {
    // The standard fixes the output of mt19937 but not that of its distributions, so plain
    // remainders keep the edits the same on every platform.
    std::mt19937 rng(20261219);
    // Few formats, so that equal neighbours come up often. Some differ only in flags and some only
    // in size.
    const CharFmt palette[] = {fmt(0), fmt(1), fmt(2), fmt(0, 20), fmt(1, 20)};
    // Gives 0 to n inclusive, so a position may also be the end of the row.
    auto pick = [&](size_t n) { return n == 0 ? size_t{0} : static_cast<size_t>(rng() % (n + 1)); };
    // Every stamp seen, with the runs it stood for: a stamp met again must mean the same runs.
    std::map<uint64_t, std::vector<CharFmt>> stamped;
    for (int round = 0; round < 40; ++round) {
        CharRuns row;
        std::vector<CharFmt> model;
        for (int step = 0; step < 200; ++step) {
            const CharFmt& f = palette[rng() % 5];
            // Keeps a <= b <= size. With 10 bytes and a = 7, b is 7 to 10, so empty ranges and
            // ranges up to the end both occur.
            const size_t a = pick(model.size()), b = a + pick(model.size() - a);
            switch (rng() % 6) {
            case 0: {
                // Zero is among the lengths, so inserting nothing is tried too.
                const size_t n = rng() % 5;
                row.insert(a, n, f);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(a), n, f);
                break;
            }
            case 1:
                row.erase(a, b);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(a), model.begin() + static_cast<std::ptrdiff_t>(b));
                break;
            case 2:
                row.assign(a, b, f);
                for (size_t i = a; i < b; ++i) model[i] = f;
                break;
            case 3: {
                const CharRuns piece = row.slice(a, b);
                // A separate copy is needed because a vector may not insert a range of its own
                // elements into itself.
                const std::vector<CharFmt> copy(model.begin() + static_cast<std::ptrdiff_t>(a),
                                                model.begin() + static_cast<std::ptrdiff_t>(b));
                const size_t at = pick(model.size());
                row.insert(at, piece);
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), copy.begin(), copy.end());
                break;
            }
            case 4: {
                // Splitting and joining again must give back the same bytes, so the model is left
                // alone. The join is where a run cut in two at a has to become one again.
                CharRuns tail = row.split_off(a);
                row.append(tail);
                break;
            }
            default:
                // Flipping a bit gives formats outside the palette, and a second flip over the
                // same bytes makes them equal to their old neighbours again.
                row.update(a, b, [](CharFmt& g) { g.flags ^= 4; });
                for (size_t i = a; i < b; ++i) model[i].flags ^= 4;
                break;
            }
            ASSERT_EQ(row.size(), model.size());
            ASSERT_EQ(row.to_vector(), model) << "round " << round << " step " << step;
            expect_merged(row);
            // to_vector has already compared every byte. This samples the lookup by index, which
            // has to find the run for a position.
            for (size_t i = 0; i < model.size(); i += 7) ASSERT_EQ(row[i], model[i]);
            // emplace leaves an existing entry as it is, so for a known stamp seen->second is the
            // model from its first sighting. A step that changes nothing may keep its stamp. The
            // map outlives the rounds, so stamps are compared between different rows too.
            const auto [seen, fresh] = stamped.emplace(row.stamp(), model);
            ASSERT_TRUE(fresh || seen->second == model) << "round " << round << " step " << step << ": stamp kept over a change";
        }
        // A row built at once from the model must equal the one reached through 200 edits.
        EXPECT_EQ(row, CharRuns(model));
    }
}

// Copies carry the stamp with the runs; a change, or being moved from, takes a new one.
TEST(CharRuns, StampsFollowTheRuns) {
    CharRuns row(4, fmt(0));
    row.assign(1, 2, fmt(1));
    const CharRuns copy = row;
    EXPECT_EQ(copy.stamp(), row.stamp());
    CharRuns other(4, fmt(0));
    EXPECT_NE(other.stamp(), row.stamp());
    other = row;
    EXPECT_EQ(other.stamp(), row.stamp());
    // Each edit here really changes the row, whose flags are 0,1,0,0, or moves its contents away.
    const struct {
        const char* name;
        void (*edit)(CharRuns&);
    } edits[] = {
        {"assign", [](CharRuns& r) { r.assign(0, 1, fmt(2)); }},
        {"update", [](CharRuns& r) { r.update(2, 3, [](CharFmt& f) { f.flags = 8; }); }},
        {"insert", [](CharRuns& r) { r.insert(0, 1, fmt(0)); }},
        {"insert a row", [](CharRuns& r) { r.insert(1, CharRuns(2, fmt(4))); }},
        {"erase", [](CharRuns& r) { r.erase(0, 1); }},
        {"resize", [](CharRuns& r) { r.resize(9); }},
        {"clear", [](CharRuns& r) { r.clear(); }},
        {"split off", [](CharRuns& r) { (void)r.split_off(2); }},
        {"moved from", [](CharRuns& r) { CharRuns taken(std::move(r)); }},
        {"moved from by assignment", [](CharRuns& r) {
             // The target lives only inside the lambda. What is checked afterwards is the row that
             // was moved from.
             CharRuns taken;
             taken = std::move(r);
         }},
    };
    for (const auto& e : edits) {
        SCOPED_TRACE(e.name);
        // The copy starts with the stamp of row, so a difference after the edit can only come from
        // the edit.
        CharRuns edited = row;
        e.edit(edited);
        EXPECT_NE(edited.stamp(), row.stamp());
    }
    CharRuns moved_to(CharRuns{row});
    EXPECT_EQ(moved_to.stamp(), row.stamp());
    EXPECT_EQ(moved_to, row);
}

}  // namespace
}  // namespace kestova::writer::test
