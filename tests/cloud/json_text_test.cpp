// The request's JSON and path, and the reply scan that finds the answer and the error message.
#include <gtest/gtest.h>

#include <string>

#include "json_text.hpp"
#include "request.hpp"

using namespace kestova::cloud;

namespace {

// Tables of input and expected output pin down escaping, unescaping, the scans that pull the
// answer or error message out of a reply, and the building of the request's path and body. Inputs
// are std::string rather than C strings so that a zero byte can be part of a case. The scans are
// also given broken JSON, for which they return what they can instead of failing.
struct TextCase {
    std::string input;
    std::string expected;
};

}  // namespace

TEST(CloudJson, Escape) {
    // The explicit length 3 keeps the zero byte in the input. Control characters without a short
    // form become four-digit escapes, while 0x7f, UTF-8 bytes and the slash pass unchanged.
    const TextCase cases[] = {
        {"plain", "plain"},
        {"say \"hi\" \\ now", "say \\\"hi\\\" \\\\ now"},
        {"\b\f\n\r\t", "\\b\\f\\n\\r\\t"},
        {std::string("\x01\x1f\0", 3), "\\u0001\\u001f\\u0000"},
        {"a\xC3\xB1o \x7f", "a\xC3\xB1o \x7f"},
        {"/", "/"},
    };
    for (const auto& c : cases) EXPECT_EQ(escape_json_string(c.input), c.expected) << c.input;
}

TEST(CloudJson, Unescape) {
    // The pair d83d and de00 joins to U+1F600: 0x10000 + (0x3d << 10) + 0x200. An escape with
    // fewer than four hex digits only loses its backslash.
    const TextCase cases[] = {
        {"\\\"\\\\\\/\\b\\f\\n\\r\\t", "\"\\/\b\f\n\r\t"},
        {"\\q", "q"},
        {"end\\", "end"},
        {"\\u00e9", "\xC3\xA9"},
        {"\\u00E9\\u0041", "\xC3\xA9" "A"},
        {"\\u20AC", "\xE2\x82\xAC"},
        {"\\ud83d\\ude00", "\xF0\x9F\x98\x80"},
        {"\\uD83D", "\xED\xA0\xBD"},           // a lone high surrogate, encoded as it stands
        {"\\ude00x", "\xED\xB8\x80" "x"},      // a lone low surrogate
        {"\\ud83d\\u0041", "\xED\xA0\xBD" "A"},  // a high surrogate without its partner
        {"\\u12", "u12"},
        {"\\u12G4", "u12G4"},
        {"\\u", "u"},
    };
    for (const auto& c : cases) EXPECT_EQ(unescape_json_string(c.input), c.expected) << c.input;
}

TEST(CloudJson, CollectText) {
    // Text values are joined in document order at any depth. A number, a missing colon or a longer
    // name such as texts yields nothing, and the scan goes on.
    const TextCase cases[] = {
        {R"({"candidates":[{"content":{"parts":[{"text":"Hola"},{"text":" mundo"}]}}]})", "Hola mundo"},
        {R"({"text" : "a\nb", "x": {"text":"\u00e9"}})", "a\nb\xC3\xA9"},
        {R"({"text": 5, "text":"ok"})", "ok"},
        {R"({"text" "no colon", "text":"yes"})", "yes"},
        {R"({"text":"unterminated)", "unterminated"},
        {R"({"text":"esc \" quote"})", "esc \" quote"},
        {R"({"texts":"no"})", ""},
        {"", ""},
        {R"({"text":)", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(collect_text(c.input), c.expected) << c.input;
}

TEST(CloudJson, FindMessage) {
    EXPECT_EQ(find_message(R"({"error":{"code":400,"message":"API key not valid.","status":"X"}})"),
              "API key not valid.");
    EXPECT_EQ(find_message(R"({"message": "a \"b\" c"})"), "a \"b\" c");
    // A message without its closing quote is returned up to the end.
    EXPECT_EQ(find_message(R"({"message":"cut)"), "cut");
    EXPECT_EQ(find_message(R"({"message")"), "");
    EXPECT_EQ(find_message("no key"), "");
}

TEST(CloudRequest, PathAndBody) {
    EXPECT_EQ(build_request_path("gemini-2.5-flash", "abc"), "/v1beta/models/gemini-2.5-flash:generateContent?key=abc");
    // Encoding the slash as %2F keeps the model within one path segment, so its dots cannot climb
    // to another path.
    EXPECT_EQ(build_request_path("m/../x?y", "a&b c#%?\xC3\xB1~"),
              "/v1beta/models/m%2F..%2Fx%3Fy:generateContent?key=a%26b%20c%23%25%3F%C3%B1~");
    EXPECT_EQ(build_request_body("q", "ctx"), R"({"contents":[{"parts":[{"text":"ctx\n\nq"}]}]})");
    EXPECT_EQ(build_request_body("q \"x\"", ""), R"({"contents":[{"parts":[{"text":"q \"x\""}]}]})");
    // The context's own newline stays ahead of the two separating ones, hence three in a row.
    EXPECT_EQ(build_request_body("\xC2\xBFQu\xC3\xA9?\t\x02", "l\xC3\xADnea\n"),
              "{\"contents\":[{\"parts\":[{\"text\":\"l\xC3\xADnea\\n\\n\\n\xC2\xBFQu\xC3\xA9?\\t\\u0002\"}]}]}");
}
