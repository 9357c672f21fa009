// The daemon's JSON replies are read by scanning for named string members: escapes, unescapes,
// the member search, and values that arrive in pieces.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "json_text.hpp"

using kestova::local::json_escape;
using kestova::local::json_find_string;
using kestova::local::json_unescape;
using kestova::local::StringFieldScanner;

namespace {

struct Case {
    std::string in, out;
};

TEST(JsonText, UnescapeTable) {
    const std::vector<Case> cases = {
        {R"(plain)", "plain"},
        {R"(a\"b\\c\/d)", "a\"b\\c/d"},
        {R"(\b\f\n\r\t)", "\b\f\n\r\t"},
        {R"(\u00e9)", "\xC3\xA9"},                // two bytes below 0x800
        {R"(\u00E9)", "\xC3\xA9"},                // either case
        {R"(\u0041)", "A"},                       // one byte below 0x80
        {R"(\u20ac)", "\xE2\x82\xAC"},            // three bytes
        {R"(\ud83d\ude00)", "\xF0\x9F\x98\x80"},  // a surrogate pair is one code point
        {R"(\ud83d)", "\xED\xA0\xBD"},            // a lone high surrogate is encoded alone
        {R"(\ude00x)", "\xED\xB8\x80x"},          // and a lone low one
        {R"(\ud83d\u0041)", "\xED\xA0\xBD" "A"},  // a high one whose partner is not low
        {R"(\u12)", "u12"},                       // fewer than four digits: the letter u
        {R"(\u12g4)", "u12g4"},
        {R"(\q)", "q"},                           // any other character stands for itself
        {"end\\", "end"},                         // a backslash at the very end is dropped
        {R"(\u0000)", std::string(1, '\0')},
    };
    for (const Case& c : cases) EXPECT_EQ(json_unescape(c.in), c.out) << c.in;
}

TEST(JsonText, EscapeTable) {
    const std::vector<Case> cases = {
        {"plain", "plain"},
        {"\"\\\t\x01", R"(\"\\\t\u0001)"},
        {"\n\r\x1f", R"(\n\r\u001f)"},
        {"\b\f", R"(\u0008\u000c)"},
        {"\xC3\xA9 /", "\xC3\xA9 /"},  // bytes of 0x80 and above and '/' stay
    };
    for (const Case& c : cases) {
        EXPECT_EQ(json_escape(c.in), c.out) << c.in;
        EXPECT_EQ(json_unescape(json_escape(c.in)), c.in) << c.in;
    }
}

TEST(JsonText, FindStringTable) {
    struct Find {
        std::string text, key;
        bool found;
        std::string value;
    };
    const std::vector<Find> cases = {
        {R"({"response":"hi"})", "response", true, "hi"},
        {R"({"response" :	 "hi"})", "response", true, "hi"},
        {R"({"a":{"b":[{"response":"deep"}]}})", "response", true, "deep"},
        {R"({"response":5,"response":"second"})", "response", true, "second"},  // non-strings passed over
        {R"({"response":"a\"b"})", "response", true, "a\"b"},
        {R"({"response":"cut)", "response", false, ""},     // the text ends inside the value
        {R"({"response")", "response", false, ""},
        {R"({"xresponse":"no","response":"yes"})", "response", true, "yes"},
        {R"({"response""response":"v"})", "response", true, "v"},  // the failed key's quote starts the next
        {R"(["response","response":"x"])", "response", true, "x"},
        {R"({"error":"boom"})", "response", false, ""},
    };
    for (const Find& c : cases) {
        size_t pos = 0;
        std::string value;
        EXPECT_EQ(json_find_string(c.text, c.key, pos, value), c.found) << c.text;
        if (c.found) {
            EXPECT_EQ(value, c.value) << c.text;
            EXPECT_EQ(c.text[pos - 1], '"') << c.text;
        }
    }
}

TEST(JsonText, FindStringWalksEveryValue) {
    const std::string text = R"({"models":[{"name":"a","x":{"name":""}},{"name":"b\u00e9"}]})";
    std::vector<std::string> names;
    size_t pos = 0;
    for (std::string v; json_find_string(text, "name", pos, v);) names.push_back(v);
    EXPECT_EQ(names, (std::vector<std::string>{"a", "", "b\xC3\xA9"}));
    pos = text.size() + 5;  // a position past the end finds nothing
    std::string v;
    EXPECT_FALSE(json_find_string(text, "name", pos, v));
}

// Fed in pieces cut at every byte, the scanner finds the same values as in one piece.
TEST(JsonText, ScannerGivesTheSameValuesWhateverTheCuts) {
    const std::string text =
        "{\"response\":\"He\\\"l\"}\n{\"response\" : \"l\\u00e9\\ud83d\\ude00\"}\n{\"response\":7}{\"response\":\"o\"}";
    std::vector<std::string> whole;
    StringFieldScanner one("response");
    one.feed(text, [&](std::string v) {
        whole.push_back(v);
        return true;
    });
    ASSERT_EQ(whole, (std::vector<std::string>{"He\"l", "l\xC3\xA9\xF0\x9F\x98\x80", "o"}));
    for (size_t cut = 1; cut < text.size(); ++cut) {
        std::vector<std::string> pieces;
        StringFieldScanner scanner("response");
        auto take = [&](std::string v) {
            pieces.push_back(v);
            return true;
        };
        scanner.feed(std::string_view(text).substr(0, cut), take);
        scanner.feed(std::string_view(text).substr(cut), take);
        EXPECT_EQ(pieces, whole) << "cut at " << cut;
    }
}

}  // namespace
