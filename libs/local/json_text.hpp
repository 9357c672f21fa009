// Reading string fields out of JSON text by scanning, not parsing: the daemon's replies are read
// for a few named string members at any depth, and may arrive in pieces.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kestova::local {

// JSON string escaping of a text: \t \n \r, \" and \\, every other byte below 0x20 as "\u%04x",
// every other byte unchanged.
std::string json_escape(std::string_view text);

// The text of the characters between a string's quotes: \" \\ \/ stand for themselves, \b \f \n
// \r \t give their control bytes, \uXXXX gives the code point's UTF-8 (a high and a low surrogate
// side by side combine; a lone one is encoded alone), \u without four hex digits gives "u" and the
// rest is copied as it stands, any other escaped character stands for itself, and a backslash at
// the very end is dropped.
std::string json_unescape(std::string_view text);

// Finds the string values of one member name in JSON text fed in pieces: the name in double
// quotes, white space, ':', white space, and a string; a name not followed that way is passed
// over, as are values that are not strings. A value counts once its closing quote has arrived.
class StringFieldScanner {
public:
    // key: the member name, without quotes and backslashes.
    explicit StringFieldScanner(std::string_view key);

    // Scans data; calls found(value) with each complete, unescaped value in order. Returns the
    // number of bytes consumed: all of data, or fewer when found answered false (stop after it).
    template <class Found>
    size_t feed(std::string_view data, Found&& found) {
        for (size_t i = 0; i < data.size(); ++i)
            if (step(data[i]) && !found(json_unescape(value_))) return i + 1;
        return data.size();
    }

private:
    enum class Stage { key, before_colon, before_quote, value, value_escape };
    // One byte; true when it closed a value (held in value_).
    bool step(char c);
    void match_key(char c);

    std::string quoted_key_;  // "key" with its quotes
    size_t matched_ = 0;      // bytes of quoted_key_ matched so far
    Stage stage_ = Stage::key;
    std::string value_;  // the escaped characters of the value being read
};

// The first string value of key in text from pos on; on success pos moves past its closing quote.
bool json_find_string(std::string_view text, std::string_view key, size_t& pos, std::string& value);

}  // namespace kestova::local
