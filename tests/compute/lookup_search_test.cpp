// match_search: the four match modes, both scan directions and the wildcard matcher.
#include <gtest/gtest.h>

#include "kernels/lookup_search.hpp"

namespace kestova::compute::internal {
namespace lookup_search_cases {

// Calls match_search and wildcard_match_text directly on values in memory, with no sheet or
// formula between. The first table pairs a list and a key with a match mode and a scan direction
// and expects a zero-based position, or -1 when nothing fits. The second checks single pattern and
// text pairs.
std::vector<Value> numbers(std::initializer_list<double> xs) {
    std::vector<Value> out;
    for (double x : xs) out.push_back(Value::number(x));
    return out;
}

std::vector<Value> texts(std::initializer_list<const char*> ts) {
    std::vector<Value> out;
    for (const char* t : ts) out.push_back(Value::text(t));
    return out;
}

TEST(LookupSearch, MatchModesAndDirections) {
    struct Case {
        std::vector<Value> list;
        Value key;
        // Match 0 is exact, 2 takes wildcards, a negative mode accepts the nearest smaller value
        // and other positive modes the nearest larger. The sign of search sets the direction.
        int32_t match, search;
        int32_t expected;
    };
    const std::vector<Value> tens = numbers({10, 20, 30});
    const std::vector<Value> mixed = {Value::number(5), Value::text("x")};
    const std::vector<Value> twos = numbers({1, 2, 2, 3});
    // Unsorted, with 20 twice. For key 15 the nearest larger value is a tie between positions 0
    // and 2, and the scan direction decides. Key 7 in mode -1 must reach the 5 at the very end, so
    // the scan can't stop at the first larger value.
    const std::vector<Value> near = numbers({20, 10, 20, 5});
    const Case cases[] = {
        {tens, Value::number(25), -1, 1, 1},
        {tens, Value::number(25), 1, 1, 2},
        {tens, Value::number(25), 0, 1, -1},
        {tens, Value::number(5), -1, 1, -1},
        {tens, Value::number(35), 1, 1, -1},
        {tens, Value::number(25), -1, 2, 1},   // halving modes scan linearly
        {tens, Value::number(25), 1, -2, 2},
        {tens, Value::number(25), -7, 1, 1},   // any negative mode
        {tens, Value::number(25), 9, 1, 2},    // any positive mode but 2
        {texts({"apple", "Apricot", "banana"}), Value::text("a*"), 2, 1, 0},
        {texts({"apple", "Apricot", "banana"}), Value::text("a*"), 2, -1, 1},
        {texts({"apple", "Apricot", "banana"}), Value::text("APRICOT"), 0, 1, 1},
        {twos, Value::number(2), 0, 1, 1},
        {twos, Value::number(2), 0, -1, 2},
        {mixed, Value::number(100), 1, 1, 1},  // numbers order before texts
        {near, Value::number(15), 1, 1, 0},    // first among equal best, forwards
        {near, Value::number(15), 1, -1, 2},   // and backwards
        {near, Value::number(7), -1, 1, 3},
        {{}, Value::number(1), 0, 1, -1},
        {{}, Value::text("*"), 2, 1, -1},
        {{}, Value::number(1), -1, 1, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(match_search(c.list, c.key, c.match, c.search, static_cast<int64_t>(c.list.size())), c.expected)
            << c.key.to_text() << " mode " << c.match << " search " << c.search;
    // Only the first n positions take part.
    EXPECT_EQ(match_search(tens, Value::number(30), 0, 1, 2), -1);
    // A count beyond the list is cut to its size; a backward scan starting at position 98 would
    // read outside the vector.
    EXPECT_EQ(match_search(tens, Value::number(30), 0, -1, 99), 2);
}

TEST(LookupSearch, Wildcards) {
    struct Case {
        const char* pattern;
        const char* text;
        bool matches;
    };
    const Case cases[] = {
        {"a?c", "abc", true},   {"a?c", "ABC", true},     {"a?c", "ac", false},
        {"~*", "*", true},      {"~*", "a", false},       {"~*", "**", false},
        {"a~", "a~", true},     {"a~", "a", false},       {"*", "", true},
        {"", "", true},         {"", "a", false},         {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXbY", false}, {"*ab", "aab", true},   {"*a*", "bbb", false},
        {"~?", "?", true},      {"~?", "x", false},       {"a**", "a", true},
        {"?", "", false},       {"*x", "xxxxxxxxxxxxxxxxxxxxy", false},
        {"É?", "éa", true},     {"?", "é", true},         {"??", "é", false},
        {"Σ*", "σας", true},    {"*ß", "STRAß", true},    {"~É", "é", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(wildcard_match_text(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
    // A long hostile pair stays linear in practice: one remembered star.
    const std::string text(20000, 'a');
    // The text has no b, so each start matches up to 50 letters before failing: about 20000 * 51
    // comparisons, a million in all.
    EXPECT_FALSE(wildcard_match_text("*" + std::string(50, 'a') + "b", text));
}

}  // namespace lookup_search_cases
}  // namespace kestova::compute::internal
