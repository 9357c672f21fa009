// Array helpers: take and drop spans, ignore codes, truth, row equality and blanks; SORT's copy;
// R1C1 and A1 reference texts; UNIQUE's hashed choice of keys against the full comparison.
#include <gtest/gtest.h>

#include <random>

#include "formula_fixture.hpp"
#include "kernels/array_keys.hpp"
#include "kernels/array_sort.hpp"
#include "kernels/distinct_keys.hpp"
#include "kernels/reference_text.hpp"

namespace kestova::compute::internal {
namespace array_kernels_cases {

// Values are listed row by row, and their number is not checked against rows x cols, so each
// caller has to supply a matching list.
ArrayData array_of(int32_t rows, int32_t cols, std::vector<Value> values) {
    return ArrayData{rows, cols, std::move(values)};
}

Value num(double x) { return Value::number(x); }
Value txt(const char* s) { return Value::text(s); }

TEST(ArrayKernels, TakeDropSpans) {
    // The expected span is half open: start is the first index kept and end is one past the last.
    struct Case { bool drop; double count; bool present; int32_t start, end; };
    // All cases use a length of 5. Taking -2 keeps the last two, 3 to 5, and dropping 2 leaves 2
    // to 5. Counts lose their fraction toward zero, so -2.9 acts as -2. Counts beyond the length
    // are clamped, so taking 9 keeps everything and dropping 9 leaves nothing. An absent count or
    // a NaN keeps the whole length.
    const Case cases[] = {
        {false, 2, true, 0, 2},   {false, -2, true, 3, 5}, {false, 9, true, 0, 5}, {false, -9, true, 0, 5},
        {false, 0, true, 0, 0},   {true, 2, true, 2, 5},   {true, -2, true, 0, 3}, {true, 9, true, 5, 5},
        {true, -9, true, 0, 0},   {false, 2.9, true, 0, 2}, {false, -2.9, true, 3, 5},
        {false, 1e10, true, 0, 5}, {true, 1e10, true, 0, 0}, {true, 3, false, 0, 5},
        {false, std::nan(""), true, 0, 5},
    };
    for (const Case& c : cases) {
        const Span s = take_drop_span(c.drop, 5, c.count, c.present);
        EXPECT_EQ(s.start, c.start) << c.drop << " " << c.count;
        EXPECT_EQ(s.end, c.end) << c.drop << " " << c.count;
    }
}

TEST(ArrayKernels, IgnoreCodesTruthAndEquality) {
    // The order matters below: the blank comes first and the empty text second, so out[0] tells
    // which of the two survived.
    const Value values[] = {Value(), txt(""), Value::error("#N/A"), num(0)};
    struct Case { double code; size_t kept; };
    // Code 1 leaves out the blank, 2 the error and 3 both, so 4, 3, 3 and 2 values remain for
    // codes 0 to 3. A fraction is cut, making 1.9 act as 1, and the unknown code 4 leaves out
    // nothing.
    for (const Case& c : {Case{0, 4}, Case{1, 3}, Case{1.9, 3}, Case{2, 3}, Case{3, 2}, Case{4, 4}}) {
        std::vector<Value> out;
        for (const Value& v : values) push_unless_ignored(c.code, out, v);
        EXPECT_EQ(out.size(), c.kept) << c.code;
        if (c.code == 3) {
            EXPECT_TRUE(out[0].is_text());  // the empty text stays
        }
    }

    // Any number other than 0 is true, NaN included, and a text counts by the number it spells, so
    // "2" is true while "abc" below is false.
    for (const Value& v : {Value::boolean(true), num(1), num(-0.5), txt("2"), num(std::nan(""))})
        EXPECT_TRUE(is_truthy(v)) << testing::describe(v);
    for (const Value& v : {Value::boolean(false), num(0), Value(), txt(""), txt("abc"), Value::error("#N/A")})
        EXPECT_FALSE(is_truthy(v)) << testing::describe(v);

    // Texts are equal regardless of case, and rows of different lengths are unequal whatever their
    // shared part holds.
    EXPECT_TRUE(rows_equal({num(1), txt("a")}, {num(1), txt("A")}));
    EXPECT_FALSE(rows_equal({num(1)}, {num(1), num(1)}));
    EXPECT_TRUE(keys_equal({num(1)}, {num(1), num(7)}));  // the candidate's length decides
    EXPECT_FALSE(keys_equal({num(1), num(2)}, {num(1)}));

    // Row 0 holds a blank and an empty text, both of which count as blank. Row 1 holds 0 and a
    // single space; the 0 also keeps column 0 from being blank.
    const ArrayData a = array_of(2, 2, {Value(), txt(""), num(0), txt(" ")});
    EXPECT_EQ(array_row(2, a, 1)[1].str, " ");
    EXPECT_TRUE(row_is_blank(a, 0));
    EXPECT_FALSE(row_is_blank(a, 1));
    EXPECT_FALSE(column_is_blank(a, 0));
    // A row or column without cells has nothing that is not blank, so it counts as blank.
    EXPECT_TRUE(row_is_blank(array_of(1, 0, {}), 0));
    EXPECT_TRUE(column_is_blank(array_of(0, 1, {}), 0));
}

// Turns shape and contents into one comparable string. A blank has empty text and so appears as
// two spaces in a row, as between "1" and "B" in the sorted wide array below.
std::string cells(const ArrayData& a) {
    std::string out = std::to_string(a.rows) + "x" + std::to_string(a.cols) + ":";
    for (const Value& v : a.values) out += " " + v.to_text();
    return out;
}

TEST(ArrayKernels, SortCopiesStably) {
    // Keys 2, 1, 2, 1 with tags a..d: equal keys keep their order both ways.
    const ArrayData rows = array_of(4, 2, {num(2), txt("a"), num(1), txt("b"), num(2), txt("c"), num(1), txt("d")});
    // The second argument is the key's number counted from 1, the third asks for descending order
    // and the fourth sorts columns instead of rows.
    EXPECT_EQ(cells(sort_array_by_key(rows, 1, false, false)), "4x2: 1 b 1 d 2 a 2 c");
    // The tag a still precedes c here. Sorting upward and reversing the outcome would give c
    // before a and break the promise of stability.
    EXPECT_EQ(cells(sort_array_by_key(rows, 1, true, false)), "4x2: 2 a 2 c 1 b 1 d");
    EXPECT_EQ(cells(sort_array_by_key(rows, 2, true, false)), "4x2: 1 d 2 c 1 b 2 a");
    // The array has two columns, so keys outside 1 to 2 give an empty 0x0 array instead of reading
    // out of bounds.
    for (int32_t k : {0, -1, 3}) EXPECT_EQ(cells(sort_array_by_key(rows, k, false, false)), "0x0:") << k;

    // Sorting columns by row 2 compares "z", blank and "B". The order becomes blank, B, z, which
    // moves whole columns and turns the first row into 2 3 1.
    const ArrayData wide = array_of(2, 3, {num(1), num(2), num(3), txt("z"), Value(), txt("B")});
    EXPECT_EQ(cells(sort_array_by_key(wide, 2, false, true)), "2x3: 2 3 1  B z");
    EXPECT_EQ(cells(sort_array_by_key(wide, 3, false, true)), "0x0:");
    // With no rows there is nothing to sort, but the key column exists, so the width of 2 is kept,
    // unlike the 0x0 of a bad key.
    EXPECT_EQ(cells(sort_array_by_key(array_of(0, 2, {}), 1, false, false)), "0x2:");
}

// Keys said to sort as blocks must be ordered consistently by compare_values (every pair both
// ways, every chain of three), or a tail's rows would not stay together as their one row does.
// Every set of up to four keys from a pool of the kinds that tie oddly is tried.
TEST(ArrayKernels, KeysSortAsBlocksOnlyWhenTheirOrderIsConsistent) {
    const std::vector<Value> pool = {Value(),   num(0),    num(-1),   num(0.5), num(3),
                                     txt(""),   txt("0"),  txt("-"),  txt("a"), txt("B"),
                                     Value::error("#N/A"), Value::error("#DIV/0!")};
    // Tests the comparison itself, without sorting. Pairs include a key with itself, which must
    // compare as 0, and the inner loop looks for a <= b and b <= c with a > c.
    auto consistent = [](const std::vector<const Value*>& keys) {
        for (const Value* a : keys)
            for (const Value* b : keys) {
                if (compare_values(*a, *b) != -compare_values(*b, *a)) return false;
                for (const Value* c : keys)
                    if (compare_values(*a, *b) <= 0 && compare_values(*b, *c) <= 0 && compare_values(*a, *c) > 0)
                        return false;
            }
        return true;
    };
    const size_t n = pool.size();
    int blocks = 0;
    // Each bit of set stands for one pool entry, so the loop visits all 4095 non-empty subsets of
    // the 12 values; 793 of them have at most four members and go on.
    for (uint32_t set = 1; set < (1u << n); ++set) {
        if (__builtin_popcount(set) > 4) continue;
        std::vector<const Value*> keys;
        std::string names;
        for (size_t i = 0; i < n; ++i)
            if (set & (1u << i)) keys.push_back(&pool[i]), names += "[" + pool[i].to_text() + "]";
        // Only a positive answer is a promise, so sets the function declines are skipped even if
        // their order happens to be consistent.
        if (!keys_sort_as_blocks(keys)) continue;
        ++blocks;
        EXPECT_TRUE(consistent(keys)) << names;
    }
    // Guards against an empty success: a function that declined every set would otherwise pass the
    // loop above.
    EXPECT_GT(blocks, 0);

    // Errors are one block beside numbers or beside texts, not beside positive numbers and a text
    // up to "0" at once.
    struct Case { std::vector<Value> keys; bool blocks; };
    // Unlike the loop above, this table pins down refusals too, such as a blank beside an empty
    // text and a 1, or a NaN beside a number.
    const Case cases[] = {
        {{Value::error("#N/A"), num(3), Value()}, true},
        {{Value::error("#N/A"), txt("0"), num(-1)}, true},
        {{Value::error("#N/A"), txt("a"), num(3)}, true},
        {{Value::error("#N/A"), txt("0"), num(3)}, false},
        {{Value::error("#N/A"), txt(""), num(0.5)}, false},
        {{Value(), txt(""), num(1)}, false},
        {{num(std::nan("")), num(1)}, false},
    };
    for (const Case& c : cases) {
        std::vector<const Value*> keys;
        for (const Value& v : c.keys) keys.push_back(&v);
        EXPECT_EQ(keys_sort_as_blocks(keys), c.blocks) << testing::describe(c.keys.front()) << " " << c.keys.size();
    }
}

TEST(ArrayKernels, ReferenceTexts) {
    // Dollar signs are removed wherever they stand, doubled or trailing, without checking that the
    // rest is a reference.
    EXPECT_EQ(strip_dollars("$B$7"), "B7");
    EXPECT_EQ(strip_dollars("B$$7"), "B7");
    EXPECT_EQ(strip_dollars("B7$"), "B7");
    EXPECT_EQ(strip_dollars("$"), "");

    // The current cell and the expected result are counted from 0, the numbers in the text from 1.
    // A current cell of -1, -1 means there is none, and offsets then count from the first cell, so
    // "R[1]C[1]" gives 1, 1.
    struct Case { int32_t cur_col, cur_row; const char* text; bool ok; int32_t col, row; };
    // From column 4, row 9, "R[-1]C[2]" is row 8, column 6, and a part without a number keeps the
    // current position: "R2" stays in column 4. The last valid cell is R1048576C16384. Spaces are
    // accepted around the whole text and before a bracketed number, but not after it or between
    // the parts. Huge digits and offsets must be refused without overflowing; adding even 1 to
    // 9223372036854775807 would leave the 64-bit range.
    const Case cases[] = {
        {-1, -1, "R1C1", true, 0, 0},          {-1, -1, "r3c2", true, 1, 2},
        {-1, -1, "R0C1", false, 0, 0},         {-1, -1, "R1C0", false, 0, 0},
        {-1, -1, "R1048576C16384", true, 16383, 1048575},
        {-1, -1, "R1048577C1", false, 0, 0},   {-1, -1, "R1C16385", false, 0, 0},
        {4, 9, "R[-1]C[2]", true, 6, 8},       {4, 9, "RC", true, 4, 9},
        {4, 9, "R[-10]C", false, 0, 0},        {4, 9, "C[1]", true, 5, 9},
        {4, 9, "R2", true, 4, 1},              {4, 9, "R[]C[]", true, 4, 9},
        {-1, -1, "R[1]C[1]", true, 1, 1},      {-1, -1, "R+3C1", true, 0, 2},
        {-1, -1, "R1-2C1", false, 0, 0},       {-1, -1, "R[2 ]C1", false, 0, 0},
        {-1, -1, "R[ 2]C1", true, 0, 2},       {-1, -1, "  R1C1\t ", true, 0, 0},
        {-1, -1, "R1 C1", false, 0, 0},        {-1, -1, "C1R1", false, 0, 0},
        {-1, -1, "", false, 0, 0},             {-1, -1, "R[1", false, 0, 0},
        {-1, -1, "R99999999999999999999C1", false, 0, 0},
        {-1, -1, "R[9223372036854775807]C1", false, 0, 0},
        {-1, -1, "R[-1048577]C1", false, 0, 0},
        // An offset within the grid's size that still leaves the grid.
        {5, 1048575, "R[1048576]C", false, 0, 0},
        {-1, -1, "R1C1x", false, 0, 0},
    };
    for (const Case& c : cases) {
        // The value -7 is no valid position, so an output that parse_r1c1 left unset on success
        // would show up in the comparisons.
        int32_t col = -7, row = -7;
        ASSERT_EQ(parse_r1c1(c.cur_col, c.cur_row, c.text, col, row), c.ok) << c.text;
        if (!c.ok) continue;
        EXPECT_EQ(col, c.col) << c.text;
        EXPECT_EQ(row, c.row) << c.text;
    }
}

// UNIQUE's rule written out: every key against every other, no hashing.
std::vector<int32_t> unique_reference(const ArrayData& a, bool by_column, bool once) {
    // A key is one row or, with by_column, one column: n is how many keys there are and len how
    // many values each holds.
    const int32_t n = by_column ? a.cols : a.rows, len = by_column ? a.rows : a.cols;
    std::vector<std::vector<Value>> keys(static_cast<size_t>(n));
    for (int32_t k = 0; k < n; ++k)
        for (int32_t i = 0; i < len; ++i)
            keys[static_cast<size_t>(k)].push_back(by_column ? a.values[static_cast<size_t>(i * a.cols + k)]
                                                             : a.values[static_cast<size_t>(k * a.cols + i)]);
    std::vector<int32_t> kept;
    for (int32_t k = 0; k < n; ++k) {
        int count = 0;
        // The key is compared with itself as well, so for a key that equals itself a count of 1
        // means that no other key matches.
        for (const auto& other : keys) count += rows_equal(keys[static_cast<size_t>(k)], other) ? 1 : 0;
        bool seen = false;
        // Only keys already kept can rule out a new one, not those dropped earlier. Since equality
        // is not transitive, comparing with all earlier keys would give a different answer.
        for (int32_t j : kept) seen = seen || rows_equal(keys[static_cast<size_t>(j)], keys[static_cast<size_t>(k)]);
        if (!seen && !(once && count != 1)) kept.push_back(k);
    }
    return kept;
}

TEST(ArrayKernels, DistinctKeysMatchTheFullComparison) {
    // The values that make equality intransitive (blank = 0, blank = "", 0 != "") and those that
    // merely look alike (the text "0", errors, case, a lambda, an array element).
    auto inner = std::make_shared<ArrayData>(array_of(1, 2, {num(0), num(9)}));
    // The first five entries must stay the blank-like ones, because every other round draws only
    // from them to make awkward ties frequent.
    const std::vector<Value> pool = {Value(), num(0), Value::boolean(false), txt(""), txt("0"), num(1),
                                     Value::boolean(true), txt("a"), txt("A"), Value::error("#N/A"),
                                     Value::error("#n/a"), Value::error("#DIV/0!"), num(-0.0),
                                     Value::lambda(std::make_shared<LambdaData>()), Value::array(inner),
                                     num(std::nan(""))};
    // The fixed seed gives the same arrays on every run, so a failing round number can be
    // reproduced.
    std::mt19937 rng(12);
    for (int round = 0; round < 400; ++round) {
        const int32_t rows = 1 + static_cast<int32_t>(rng() % 12), cols = 1 + static_cast<int32_t>(rng() % 3);
        const size_t span = round % 2 ? pool.size() : 5;  // half the rounds only the blank-like five
        ArrayData a{rows, cols, {}};
        for (int32_t i = 0; i < rows * cols; ++i) a.values.push_back(pool[rng() % span]);
        // Both directions and both modes are tried on each array. The compared lists hold key
        // indexes in order, so a different choice among equal keys fails as well. ASSERT_EQ ends
        // the test at the first mismatch.
        for (bool by_column : {false, true})
            for (bool once : {false, true})
                ASSERT_EQ(distinct_keys(a, by_column, once), unique_reference(a, by_column, once))
                    << "round " << round << " by_column " << by_column << " once " << once;
    }
    // blank, 0, "", "0": the blank equals the next two, which differ from each other; the text
    // "0" equals none of them, so it alone occurs exactly once.
    const ArrayData mixed = array_of(4, 1, {Value(), num(0), txt(""), txt("0")});
    EXPECT_EQ(distinct_keys(mixed, false, false), (std::vector<int32_t>{0, 3}));
    EXPECT_EQ(distinct_keys(mixed, false, true), (std::vector<int32_t>{3}));
    const ArrayData zero_first = array_of(3, 1, {num(0), txt(""), Value()});
    // The same three values as before in another order: 0 is kept, the empty text differs from it
    // and is kept, and the blank equals 0 and is dropped. The outcome thus depends on which key
    // comes first.
    EXPECT_EQ(distinct_keys(zero_first, false, false), (std::vector<int32_t>{0, 1}));
    // A NaN equals every number and blank, and nothing else.
    const ArrayData nan = array_of(5, 1, {num(1), num(std::nan("")), num(2), txt("x"), Value()});
    // The NaN is dropped because it equals the 1 before it. The 2 and the blank equal only that
    // dropped NaN, not a kept key, so both stay.
    EXPECT_EQ(distinct_keys(nan, false, false), (std::vector<int32_t>{0, 2, 3, 4}));
    // The numbers and the blank each have the NaN as a second match, so none of them occurs once;
    // only "x" remains.
    EXPECT_EQ(distinct_keys(nan, false, true), (std::vector<int32_t>{3}));
}

}  // namespace array_kernels_cases
}  // namespace kestova::compute::internal
