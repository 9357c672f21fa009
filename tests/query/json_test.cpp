// The JSON reader and writer (nlohmann-json as an independent reader of what we write) and the
// JSON loader.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "json_reader.hpp"
#include "query_fixture.hpp"

namespace kestova::query {
namespace {

// Follows JSON text through three stages: JsonReader parses it into a JsonValue tree, the tree is
// written back as compact text, and the loader turns an array of objects into a query table. The
// parse_error helper reduces a parse to "ok" or the reader's message, and the last test reuses it
// to hold the loader to the same wording behind a "json: " prefix. Written text is judged by
// nlohmann-json, so the writer is not checked only by its own reader.
std::string parse_error(const std::string& text) {
    JsonReader reader(text.c_str());
    JsonValue value;
    return reader.parse_document(value) ? "ok" : reader.error();
}

// Puts n opening brackets before n closing ones, so the innermost array is empty and the depth is
// exactly n. The reader's limit lies between 65 and 66.
std::string nested_arrays(int n) { return std::string(n, '[') + std::string(n, ']'); }

TEST(JsonReader, StructureErrors) {
    const struct {
        // A std::string because the nesting cases are built at run time.
        std::string text;
        const char* result;
    } cases[] = {
        {"", "unexpected end"},
        {" \n\t ", "unexpected end"},
        {"1 2", "trailing characters"},
        {"[1] \r\n ", "ok"},
        {"[1,]", "unexpected character"},
        {"[1 2]", "expected ',' or ']'"},
        {"[1", "unterminated array"},
        {"{\"a\" 1}", "expected ':'"},
        {"{\"a\":1", "unterminated object"},
        {"{\"a\":1 ", "unterminated object"},
        {"{1:2}", "expected string"},
        {"{\"a\"", "expected ':'"},
        {"{\"a\":1 x}", "expected ',' or '}'"},
        {"tru", "bad literal"},
        {"nul", "bad literal"},
        {"truex", "trailing characters"},
        {"fals", "bad literal"},
        {"@", "unexpected character"},
        {"\"abc", "unterminated string"},
        {"\"a\\", "bad escape"},
        {"\"a\\q\"", "bad escape"},
        {"\"\\u12\"", "bad \\u escape"},
        {"\"\\u12g4\"", "bad \\u escape"},
        {"-", "ok"},
        {"-1.5e+3", "ok"},
        {nested_arrays(65), "ok"},
        {nested_arrays(66), "nesting too deep"},
    };
    for (const auto& c : cases) EXPECT_EQ(parse_error(c.text), c.result) << c.text;
}

// A failed parse is recorded with EXPECT_TRUE, since ASSERT_TRUE cannot be used in a function that
// returns a value; the text is then returned regardless.
std::string decoded(const std::string& json_string) {
    JsonReader reader(json_string.c_str());
    JsonValue value;
    EXPECT_TRUE(reader.parse_document(value)) << reader.error();
    return value.text;
}

TEST(JsonReader, StringsAndEscapes) {
    // A surrogate pair joins into one character: 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, four
    // bytes in UTF-8.
    EXPECT_EQ(decoded("\"\\ud83d\\ude00\""), "\xF0\x9F\x98\x80");
    EXPECT_EQ(decoded("\"\\ud83d\""), "\xEF\xBF\xBD");
    EXPECT_EQ(decoded("\"\\ude00\""), "\xEF\xBF\xBD");
    // Half a pair becomes U+FFFD and what follows is kept, be it a plain character or, as in the
    // next case, another escape.
    EXPECT_EQ(decoded("\"\\ud83dx\""), "\xEF\xBF\xBDx");
    // The expected literal is split because A is a hex digit and would otherwise extend the \xBD
    // escape.
    EXPECT_EQ(decoded("\"\\ud83d\\u0041\""), "\xEF\xBF\xBD" "A");
    EXPECT_EQ(decoded("\"\\u0041\""), "A");
    // Escaped control characters are dropped, while a raw one, as in the next case, becomes
    // U+FFFD. Tab, newline and carriage return survive both ways.
    EXPECT_EQ(decoded("\"\\u0007\\u0000b\""), "b");
    EXPECT_EQ(decoded("\"a\x07z\""), "a\xEF\xBF\xBDz");
    EXPECT_EQ(decoded("\"\t\n\r\""), "\t\n\r");
    EXPECT_EQ(decoded("\"\\\"\\\\\\/\\b\\f\\n\\r\\t\""), "\"\\/\b\f\n\r\t");
    EXPECT_EQ(decoded("\"\xC3\xA9\xFF\""), "\xC3\xA9\xFF");  // bytes above 0x7F pass unchecked
}

// Our value tree as nlohmann-json sees it: numbers through their literal text.
nlohmann::json to_oracle(const JsonValue& v) {
    switch (v.kind) {
        case JsonValue::kNull: return nullptr;
        case JsonValue::kBoolean: return v.boolean;
        // Parsing the literal text gives both sides of a comparison the same number conversion, so
        // 2.50 and -1.25E-3 need no rounding tolerance.
        case JsonValue::kNumber: return nlohmann::json::parse(v.text);
        case JsonValue::kString: return v.text;
        case JsonValue::kArray: {
            // Created explicitly as an array so that an empty one compares as [] and not as null;
            // the object case does the same.
            nlohmann::json out = nlohmann::json::array();
            for (const JsonValue& item : v.items) out.push_back(to_oracle(item));
            return out;
        }
        default: {
            nlohmann::json out = nlohmann::json::object();
            // A repeated key keeps its last value, and member order plays no part in the
            // comparison.
            for (const auto& [key, value] : v.members) out[key] = to_oracle(value);
            return out;
        }
    }
}

TEST(JsonWriter, CompactTextReadsBackAsEqualValues) {
    const char* fixtures[] = {
        "[1, 2.50, -0, 1e3, true, false, null]",
        "{\"a\": {\"b\": [\"x\\ny\", \"\\u0001\", \"\\u001f\"]}, \"c\": \"q\\\"uote\\\\\"}",
        "[[], {}, [[[]]], {\"\": \"\"}]",
        "\"\\u00e9\\ud83d\\ude00/\"",
        "{\"k\": [{\"n\": 123456789012}, {\"m\": -1.25E-3}]}",
        "[\"\\b\\f\\t\\r\x7f\"]",
    };
    for (const char* text : fixtures) {
        JsonReader reader(text);
        JsonValue value;
        ASSERT_TRUE(reader.parse_document(value)) << text;
        std::string written;
        value.write(written);
        // Holds only while no fixture has a space inside a string; a newline in a string must come
        // out as the escape \n.
        EXPECT_EQ(written.find_first_of(" \n"), std::string::npos) << written;
        EXPECT_EQ(nlohmann::json::parse(written), to_oracle(value)) << written;
    }
    // Where nothing was dropped, the written text equals the original for nlohmann-json too.
    EXPECT_EQ(nlohmann::json::parse([] {
                  std::string w;
                  JsonValue v;
                  // The reader is a temporary that is gone after this statement, so the tree has
                  // to stand without it.
                  JsonReader("{\"a\": [1, \"x\\ny\", {\"b\": null}]}").parse_document(v);
                  v.write(w);
                  return w;
              }()),
              nlohmann::json::parse("{\"a\": [1, \"x\\ny\", {\"b\": null}]}"));
    JsonValue number;
    JsonReader("1.50").parse_document(number);
    std::string out;
    number.write(out);
    // The number keeps its spelling, trailing zero included, beside the double checked next.
    EXPECT_EQ(out, "1.50");
    EXPECT_DOUBLE_EQ(number.number, 1.5);
}

// The text decides whether a cell is numeric: the string "42" counts as a number, while 1e999, too
// large for a double, stays text. Arrays and objects become their compact JSON.
TEST(JsonValueToCell, Kinds) {
    const struct {
        const char* json;
        const char* text;
        bool number;
    } cases[] = {
        {"null", "", false},        {"true", "true", false},       {"1.50", "1.50", true},
        {"1e999", "1e999", false},  {"\"42\"", "42", true},        {"\"x\"", "x", false},
        {"[1,\"a\\nb\"]", "[1,\"a\\nb\"]", false}, {"{ \"k\" : [ ] }", "{\"k\":[]}", false},
    };
    for (const auto& c : cases) {
        JsonValue value;
        ASSERT_TRUE(JsonReader(c.json).parse_document(value)) << c.json;
        const QueryCell cell = json_value_to_cell(std::move(value));
        EXPECT_EQ(cell.text, c.text) << c.json;
        EXPECT_EQ(cell.is_number, c.number) << c.json;
    }
}

using testing::Query;

TEST(JsonLoader, RecordsAndColumns) {
    Query q;
    ASSERT_EQ(kstv_query_load_json(q, "[{\"a\":1},{\"b\":\"x\",\"a\":2}]"), 1);
    // Columns stand in order of first appearance, so a precedes b although the second record names
    // b first. The first record has no b and gets an empty cell.
    EXPECT_EQ(q.table(), "a,b|1,|2,x");
    EXPECT_EQ(q.kinds(), "ne|nt");
    ASSERT_EQ(kstv_query_load_json(q, "[{\"A\":null,\"a\":1,\"a\":2}]"), 1);
    // Keys differ by case, and the second of two equal keys wins.
    EXPECT_EQ(q.table(), "A,a|,2");
    EXPECT_EQ(q.state(0, 0), KSTV_QUERY_CELL_EMPTY);
    ASSERT_EQ(kstv_query_load_json(q, " [ ] "), 1);
    EXPECT_EQ(q.cols(), 0);
    EXPECT_STREQ(kstv_query_source_text(q), " [ ] ");
}

TEST(JsonLoader, Failures) {
    const struct {
        std::string text;
        const char* message;
    } cases[] = {
        {"", "json: unexpected end"},
        {"{\"a\":1}", "json: expected an array of objects"},
        {"[1]", "json: array element is not an object"},
        {"[{\"a\":1}, 2]", "json: array element is not an object"},
        {"[2, {\"a\":1}, ]", "json: unexpected character"},  // the reader's verdict comes first
        {"[{\"a\":1}", "json: unterminated array"},
        {"[{\"a\":" + std::string(63, '[') + std::string(63, ']') + "}]", ""},
        {"[{\"a\":" + std::string(64, '[') + std::string(64, ']') + "}]", "json: nesting too deep"},
        {"{\"a\":", "json: unexpected end"},
    };
    // Each case starts from a loaded table with one computed step, so the zero counts after a
    // failure show that both were cleared. The depth limit counts the outer array and the object:
    // 63 inner arrays make 65 levels and load, 64 make 66 and fail.
    for (const auto& c : cases) {
        Query q("x\n1\n");
        kstv_query_add_computed(q, "y", "1");
        const int32_t ok = kstv_query_load_json(q, c.text.c_str());
        EXPECT_EQ(q.error(), c.message) << c.text;
        EXPECT_EQ(ok, *c.message ? 0 : 1);
        if (!ok) {
            EXPECT_EQ(q.cols(), 0);
            EXPECT_EQ(q.steps(), 0);  // the new source is remembered and the steps emptied
            EXPECT_STREQ(kstv_query_source_text(q), c.text.c_str());
        }
    }
    // Null input is refused differently: the message has no "json: " prefix and the old row stays.
    Query q("x\n1\n");
    EXPECT_EQ(kstv_query_load_json(q, nullptr), 0);
    EXPECT_EQ(q.error(), "null input");
    EXPECT_EQ(q.rows(), 1);
}

TEST(JsonLoader, TheLoaderAgreesWithTheReaderOnEverySyntaxError) {
    // Each text must be a syntax error. A well-formed text of the wrong shape, such as [1], would
    // make parse_error return "ok" and the comparison fail.
    const char* texts[] = {"[{\"a\":1},{\"b\":[1,}]", "[{\"a\" 1}]", "[{\"a\":1}} ", "[{\"a\":tru}]", "[ {\"\\x\":1}]",
                           "[{}, {\"a\":\"\\ud800\"}] x", "[{\"a\":1},", "[{", "[{\"a\":{\"b\":}}]"};
    for (const char* text : texts) {
        Query q;
        EXPECT_EQ(kstv_query_load_json(q, text), 0) << text;
        EXPECT_EQ(q.error(), "json: " + parse_error(text)) << text;
    }
}

}  // namespace
}  // namespace kestova::query
