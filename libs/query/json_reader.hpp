// The library's own JSON reader and compact writer. The reader is strict about structure, keeps
// number literals as written and never refuses text for its encoding (bad escapes of code units
// become U+FFFD or are dropped). Nesting is limited to 65 levels of values.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "query_table.hpp"

namespace kestova::query {

struct JsonValue {
    enum Kind : int32_t { kNull = 0, kBoolean = 1, kNumber = 2, kString = 3, kArray = 4, kObject = 5 };
    int32_t kind = kNull;
    bool boolean = false;
    double number = 0;
    std::string text;  // a string's decoded text, or a number's literal
    std::vector<JsonValue> items;
    std::vector<std::pair<std::string, JsonValue>> members;

    JsonValue() = default;
    JsonValue(JsonValue&&) noexcept = default;
    JsonValue& operator=(JsonValue&&) noexcept = default;
    JsonValue(const JsonValue&) = default;
    JsonValue& operator=(const JsonValue&) = default;

    // Appends the compact JSON form (no white space).
    void write(std::string& out) const;
};

class JsonReader {
public:
    static constexpr int32_t kMaxDepth = 64;

    // Reads up to the first NUL byte of `text`.
    explicit JsonReader(const char* text);

    // One whole JSON text; false with error() set on failure (the output is left unchanged).
    bool parse_document(JsonValue& out);

    const std::string& error() const { return error_; }

    // Pieces the JSON loader drives directly, so that it builds rows without a value tree.
    bool parse_value(JsonValue& out, int32_t depth);
    void skip_space();
    bool at_end() const { return pos_ == end_; }
    char peek() const { return *pos_; }
    bool fail(const char* message);

    // With the reader on '[': calls on_element(depth + 1) for each element, which must parse it.
    template <class OnElement>
    bool parse_array_items(int32_t depth, OnElement&& on_element) {
        ++pos_;
        skip_space();
        if (pos_ != end_ && *pos_ == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            if (!on_element(depth + 1)) return false;
            skip_space();
            if (pos_ == end_) return fail("unterminated array");
            if (*pos_ == ',') {
                ++pos_;
                continue;
            }
            if (*pos_ == ']') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or ']'");
        }
    }

    // With the reader on '{': reads each key into `key` and calls on_member(key, depth + 1),
    // which must parse the member's value.
    template <class OnMember>
    bool parse_object_members(int32_t depth, std::string& key, OnMember&& on_member) {
        ++pos_;
        skip_space();
        if (pos_ != end_ && *pos_ == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skip_space();
            key.clear();
            if (!parse_string(key)) return false;
            if (pos_ == end_) return fail("expected ':'");
            skip_space();
            if (pos_ == end_ || *pos_ != ':') return fail("expected ':'");
            ++pos_;
            if (!on_member(key, depth + 1)) return false;
            if (pos_ == end_) return fail("unterminated object");
            skip_space();
            if (pos_ == end_) return fail("unterminated object");
            if (*pos_ == ',') {
                ++pos_;
                continue;
            }
            if (*pos_ == '}') {
                ++pos_;
                return true;
            }
            return fail("expected ',' or '}'");
        }
    }

private:
    bool parse_string(std::string& out);
    bool parse_array(JsonValue& out, int32_t depth);
    bool parse_object(JsonValue& out, int32_t depth);
    bool parse_number(JsonValue& out);
    bool parse_literal(JsonValue& out);
    bool parse_unicode_escape(std::string& out);

    const char* pos_;
    const char* end_;
    std::string error_;
};

// Appends a string with JSON escaping (no quotes).
void append_json_escaped(std::string& out, const std::string& text);

// The cell of a JSON value: null empty, booleans as words, numbers and strings through
// make_cell, arrays and objects as their compact JSON text.
QueryCell json_value_to_cell(JsonValue&& value);

}  // namespace kestova::query
