// The cell store: the map from packed (column, row) keys to cells, and a cell's inline input text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cell_map.hpp"
#include "cell_text.hpp"
#include "sheet.hpp"

namespace kestova::compute::internal {
namespace cell_store_cases {

struct Probe {
    int64_t made = 0;  // the key it was made for
    std::string payload;
};

// Keys in the orders a sheet meets them: down a column, across a row, scattered, at the grid's
// corners and on both sides of a 16-row page edge.
std::vector<CellKey> keys_of(const char* pattern) {
    std::vector<CellKey> keys;
    const std::string p = pattern;
    if (p == "column") {
        for (int32_t r = 0; r < 5000; ++r) keys.push_back(cell_key(3, r));
    } else if (p == "row") {
        for (int32_t c = 0; c < kMaxColumns; ++c) keys.push_back(cell_key(c, 7));
    } else if (p == "block") {
        for (int32_t r = 0; r < 300; ++r)
            for (int32_t c = 0; c < 10; ++c) keys.push_back(cell_key(c, r));
    } else if (p == "scattered") {
        for (int64_t i = 1; i <= 20000; ++i) keys.push_back(cell_key(i * 37 % kMaxColumns, i * 7919 % kMaxRows));
    } else if (p == "edges") {
        for (int32_t c : {0, 1, kMaxColumns - 1})
            for (int32_t r : {0, 15, 16, 17, 31, 32, kMaxRows - 17, kMaxRows - 16, kMaxRows - 1}) keys.push_back(cell_key(c, r));
    }
    return keys;
}

TEST(CellStore, MapFindsEveryCellAndWalksThemInCreationOrder) {
    for (const char* pattern : {"column", "row", "block", "scattered", "edges"}) {
        SCOPED_TRACE(pattern);
        const std::vector<CellKey> keys = keys_of(pattern);
        CellPageMap<Probe> map;
        std::vector<Probe*> made;
        for (CellKey k : keys) {
            auto [it, inserted] = map.try_emplace(k);
            ASSERT_TRUE(inserted);
            EXPECT_EQ(it->first, k);
            it->second.made = k;
            made.push_back(&it->second);
        }
        ASSERT_EQ(map.size(), keys.size());
        // Cells never move while the map grows, and a second emplace finds the first cell.
        for (size_t i = 0; i < keys.size(); ++i) {
            auto found = map.find(keys[i]);
            ASSERT_NE(found, map.end());
            EXPECT_EQ(&found->second, made[i]);
            EXPECT_EQ(found->second.made, keys[i]);
            auto [again, inserted] = map.try_emplace(keys[i]);
            EXPECT_FALSE(inserted);
            EXPECT_EQ(&again->second, made[i]);
        }
        EXPECT_EQ(map.size(), keys.size());
        size_t i = 0;
        for (const auto& [k, probe] : map) {
            ASSERT_LT(i, keys.size());
            EXPECT_EQ(k, keys[i]);
            EXPECT_EQ(&probe, made[i]);
            ++i;
        }
        EXPECT_EQ(i, keys.size());
        // Neighbours of stored keys in the same page and in pages never made are not found (every
        // neighbour of the small patterns).
        if (keys.size() > 200) continue;
        for (CellKey k : keys) {
            const int32_t c = key_col(k), r = key_row(k);
            for (CellKey near : {cell_key(c, r + 1), cell_key(c + 1, r), cell_key(c, r + 16), cell_key(c + 1, r + 16)}) {
                bool stored = false;
                for (CellKey s : keys) stored = stored || s == near;
                if (stored) continue;
                EXPECT_EQ(map.find(near), map.end());
                EXPECT_EQ(map.count(near), 0u);
            }
        }
    }
}

TEST(CellStore, EmptyMapAndAbsentKeys) {
    CellPageMap<Probe> map;
    const CellPageMap<Probe>& view = map;
    EXPECT_EQ(map.begin(), map.end());
    EXPECT_EQ(view.find(cell_key(0, 0)), view.end());
    EXPECT_FALSE(map.contains(cell_key(5, 5)));
    map[cell_key(2, 40)].payload = "x";
    EXPECT_FALSE(map.contains(cell_key(2, 41)));  // same page, empty slot
    EXPECT_FALSE(map.contains(cell_key(3, 40)));  // another column's page
    EXPECT_FALSE(map.contains(cell_key(2, 40 + 16)));
    EXPECT_EQ(view.find(cell_key(2, 40))->second.payload, "x");
    EXPECT_EQ(map.size(), 1u);
}

TEST(CellStore, MovedMapKeepsItsCellsAndLeavesAnEmptyOne) {
    CellPageMap<Probe> a;
    for (int32_t r = 0; r < 1000; ++r) a.try_emplace(cell_key(r % 3, r)).first->second.payload = std::to_string(r);
    const Probe* first = &a.find(cell_key(0, 0))->second;
    CellPageMap<Probe> b(std::move(a));
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.find(cell_key(0, 0)), a.end());
    EXPECT_EQ(&b.find(cell_key(0, 0))->second, first);
    CellPageMap<Probe> c;
    c[cell_key(9, 9)].payload = "gone";
    c = std::move(b);
    EXPECT_EQ(c.size(), 1000u);
    EXPECT_FALSE(c.contains(cell_key(9, 9)));
    EXPECT_EQ(c.find(cell_key(999 % 3, 999))->second.payload, "999");
    // The emptied map takes cells again.
    a[cell_key(4, 4)].payload = "new";
    EXPECT_EQ(a.size(), 1u);
    EXPECT_EQ(a.begin()->second.payload, "new");
}

// Every length a text holds inline, set afresh and from a part of the text itself, for both
// sizes of text (a cell's input, 30 bytes inside, and its value text, 14).
template <typename Text>
void expect_inline_text_copies(size_t inside) {
    const std::string source = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJ";  // 46 bytes
    for (size_t n = 0; n <= inside + 1; ++n) {
        SCOPED_TRACE(n);
        Text t;
        t = std::string_view(source).substr(0, n);
        EXPECT_EQ(t.view(), source.substr(0, n));
        EXPECT_EQ(t.data()[n], '\0');
        for (size_t cut = 0; cut <= n; ++cut) {
            Text u;
            u = std::string_view(source).substr(0, n);
            u = u.view().substr(cut);  // the tail of its own text
            EXPECT_EQ(u.view(), source.substr(cut, n - cut));
            EXPECT_EQ(u.data()[n - cut], '\0');
            Text v;
            v = std::string_view(source).substr(0, n);
            v = v.view().substr(0, cut);  // its own head
            EXPECT_EQ(v.view(), source.substr(0, cut));
        }
    }
    // A long text held on the heap replaced by a part of itself.
    for (size_t n = 0; n <= source.size(); ++n) {
        Text t;
        t = std::string_view(source);
        t = t.view().substr(source.size() - n);
        EXPECT_EQ(t.view(), source.substr(source.size() - n)) << n;
    }
    // Moves hand the text over, inside or on the heap, and leave an empty one.
    for (size_t n : {size_t{0}, inside, inside + 1, source.size()}) {
        Text a;
        a = std::string_view(source).substr(0, n);
        Text b(std::move(a));
        EXPECT_EQ(b.view(), source.substr(0, n)) << n;
        EXPECT_TRUE(a.empty()) << n;
        Text c;
        c = std::string_view("old text that lives on the heap for sure");
        c = std::move(b);
        EXPECT_EQ(c.view(), source.substr(0, n)) << n;
        EXPECT_TRUE(b.empty()) << n;
    }
    // A text with a NUL inside keeps its length.
    Text z;
    z = std::string_view("a\0b", 3);
    EXPECT_EQ(z.size(), 3u);
    z = std::string_view("#ERROR!\0#ERROR!\0#ERROR!", 23);
    EXPECT_EQ(z.view(), std::string_view("#ERROR!\0#ERROR!\0#ERROR!", 23));
}

TEST(CellStore, InlineTextCopiesEveryLengthAlsoFromItself) {
    expect_inline_text_copies<CellText>(30);
    expect_inline_text_copies<ValueText>(14);
}

}  // namespace cell_store_cases
}  // namespace kestova::compute::internal
