// The keys of the sort commands: a cell is a number (a typed number or any formula, by the value
// the engine reports) or a text (its display text with A-Z lowered); numbers come before texts.
#pragma once

#include <cstdint>
#include <string>

namespace kestova::calc {

struct SortKey {
    bool numeric = false;
    double number = 0;
    std::string text;  // display text, A-Z lowered; "" for an empty cell

    bool empty() const { return !numeric && text.empty(); }
};

// One level of the Sort dialog: the offset of its column from the block's first column.
struct SortLevel {
    int32_t column = 0;
    bool descending = false;
};

// -1, 0 or 1: numbers by value, a number before a text, texts byte by byte (a prefix first).
inline int32_t compare_sort_keys(const SortKey& x, const SortKey& y) {
    if (x.numeric && y.numeric) return x.number < y.number ? -1 : x.number > y.number ? 1 : 0;
    if (x.numeric != y.numeric) return x.numeric ? -1 : 1;
    const int c = x.text.compare(y.text);
    return c < 0 ? -1 : c > 0 ? 1 : 0;
}

}  // namespace kestova::calc
