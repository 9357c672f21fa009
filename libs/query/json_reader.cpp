/*
 * Reads JSON text into values and writes values back as compact text or table cells. One cursor
 * runs through the text: parse_value looks at the first character to pick a parser, and arrays and
 * objects come back to it for each nested value, one level deeper. A parser that fails stores a
 * message and returns false, and its callers only pass that false up. parse_string appends decoded
 * bytes to its output, so callers clear the target first.
 */
#include "json_reader.hpp"

#include <charconv>
#include <cstring>

#include "kstv_platform/c_number.hpp"
#include "kstv_platform/utf8.hpp"
#include "numbers.hpp"

namespace kestova::query {
namespace {

void append_code_point(std::string& out, uint32_t cp) {
    // Control code points other than tab, LF and CR are dropped; the platform routine writes
    // surrogates as U+FFFD.
    if (cp < 0x20 && cp != 9 && cp != 10 && cp != 13) return;
    kstv::platform::append_utf8(out, cp);
}

// U+FFFD as its three UTF-8 bytes, put in for unpaired surrogates and for raw control bytes inside
// strings.
constexpr char kReplacement[] = "\xEF\xBF\xBD";

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Four hex digits at p (which has at least four bytes), or -1.
int32_t read_hex4(const char* p) {
    // Four digits give at most 0xFFFF, so a valid result never collides with -1. For "00e9" the
    // value runs 0, 0, 14, 233.
    int32_t v = 0;
    for (int i = 0; i < 4; ++i) {
        const int h = hex_value(p[i]);
        if (h < 0) return -1;
        v = v * 16 + h;
    }
    return v;
}

}  // namespace

// Only pointers are kept, so the text must outlive the reader. The end is fixed here once, at the
// first NUL.
JsonReader::JsonReader(const char* text) : pos_(text), end_(text + std::strlen(text)) {}

bool JsonReader::fail(const char* message) {
    // The first message wins and is never cleared, so the error names the earliest problem. The
    // false result lets callers write "return fail(...)".
    if (error_.empty()) error_ = message;
    return false;
}

void JsonReader::skip_space() {
    while (pos_ != end_ && (*pos_ == ' ' || *pos_ == '\t' || *pos_ == '\n' || *pos_ == '\r')) ++pos_;
}

bool JsonReader::parse_document(JsonValue& out) {
    // Parsing goes into a local value because the text can still be refused after a good value:
    // "[1] 2" fails on the trailing 2, and the caller's value must stay as it was.
    JsonValue value;
    if (!parse_value(value, 0)) return false;
    skip_space();
    if (pos_ != end_) return fail("trailing characters");
    out = std::move(value);
    return true;
}

bool JsonReader::parse_value(JsonValue& out, int32_t depth) {
    // The outermost value has depth 0 and 64 is still accepted. The check bounds the recursion
    // through parse_array and parse_object, and it counts scalars too.
    if (depth > kMaxDepth) return fail("nesting too deep");
    skip_space();
    if (pos_ == end_) return fail("unexpected end");
    const char c = *pos_;
    if (c == '"') {
        out.kind = JsonValue::kString;
        out.text.clear();
        return parse_string(out.text);
    }
    if (c == '-' || is_digit(static_cast<unsigned char>(c))) return parse_number(out);
    if (c == '[') return parse_array(out, depth);
    if (c == '{') return parse_object(out, depth);
    if (c == 't' || c == 'f' || c == 'n') return parse_literal(out);
    return fail("unexpected character");
}

bool JsonReader::parse_literal(JsonValue& out) {
    static const struct {
        const char* word;
        int32_t kind;
        bool value;
    } literals[] = {{"true", JsonValue::kBoolean, true}, {"false", JsonValue::kBoolean, false},
                    {"null", JsonValue::kNull, false}};
    for (const auto& lit : literals) {
        // The three words start with different letters, so once the first letter matches, a
        // mismatch further on can go straight to the failure.
        if (*pos_ != lit.word[0]) continue;
        const size_t len = std::strlen(lit.word);
        // The length is compared first so that memcmp stays inside the text. Only the word itself
        // is consumed: in "[truex]" the x is left for the array loop, which then refuses it.
        if (static_cast<size_t>(end_ - pos_) < len || std::memcmp(pos_, lit.word, len) != 0) break;
        pos_ += len;
        out.kind = lit.kind;
        out.boolean = lit.value;
        return true;
    }
    return fail("bad literal");
}

// Moves the cursor over the literal first, then converts the span it covered. The literal is kept
// in text, so "1e5" is stored as written beside the number 100000.
bool JsonReader::parse_number(JsonValue& out) {
    const char* start = pos_;
    auto digits = [&] {
        while (pos_ != end_ && is_digit(static_cast<unsigned char>(*pos_))) ++pos_;
    };
    if (*pos_ == '-') ++pos_;
    digits();
    if (pos_ != end_ && *pos_ == '.') {
        ++pos_;
        digits();
    }
    if (pos_ != end_ && (*pos_ == 'e' || *pos_ == 'E')) {
        ++pos_;
        if (pos_ != end_ && (*pos_ == '+' || *pos_ == '-')) ++pos_;
        digits();
    }
    out.kind = JsonValue::kNumber;
    out.text.assign(start, pos_);
    double value = 0;
    const auto [ptr, ec] = std::from_chars(start, pos_, value, std::chars_format::general);
    // from_chars leaves the value untouched when the literal is out of range, as with "1e999", and
    // may stop before the end of the span. In both cases the number comes from read_c_number
    // instead.
    if (ec != std::errc() || ptr != pos_) value = kstv::platform::read_c_number(out.text).value;
    out.number = value;
    return true;
}

bool JsonReader::parse_array(JsonValue& out, int32_t depth) {
    out.kind = JsonValue::kArray;
    out.items.clear();
    return parse_array_items(depth, [&](int32_t item_depth) {
        out.items.emplace_back();
        return parse_value(out.items.back(), item_depth);
    });
}

bool JsonReader::parse_object(JsonValue& out, int32_t depth) {
    out.kind = JsonValue::kObject;
    out.members.clear();
    std::string key;
    return parse_object_members(depth, key, [&](std::string& k, int32_t value_depth) {
        // The key is moved out, which is fine because parse_object_members clears it before
        // reading the next one. Repeated keys stay as separate members in the order read.
        out.members.emplace_back(std::move(k), JsonValue{});
        return parse_value(out.members.back().second, value_depth);
    });
}

bool JsonReader::parse_unicode_escape(std::string& out) {
    // pos_ is just after "\u".
    if (end_ - pos_ < 4) return fail("bad \\u escape");
    const int32_t unit = read_hex4(pos_);
    if (unit < 0) return fail("bad \\u escape");
    pos_ += 4;
    // Anything but a high surrogate is complete in one escape. A low surrogate met here has no
    // high half before it, so it becomes U+FFFD.
    if (unit < 0xD800 || unit > 0xDBFF) {
        if (unit >= 0xDC00 && unit <= 0xDFFF) out += kReplacement;
        else append_code_point(out, static_cast<uint32_t>(unit));
        return true;
    }
    if (end_ - pos_ >= 6 && pos_[0] == '\\' && pos_[1] == 'u') {
        const int32_t low = read_hex4(pos_ + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
            pos_ += 6;
            append_code_point(out, 0x10000u + ((static_cast<uint32_t>(unit) - 0xD800u) << 10) +
                                       (static_cast<uint32_t>(low) - 0xDC00u));
            return true;
        }
    }
    out += kReplacement;
    return true;
}

bool JsonReader::parse_string(std::string& out) {
    if (pos_ == end_ || *pos_ != '"') return fail("expected string");
    ++pos_;
    for (;;) {
        // Ordinary bytes are copied as one run up to a quote, backslash or control byte. The
        // unsigned comparison keeps UTF-8 bytes from 0x80 up in the run, even where char is
        // signed.
        const char* run = pos_;
        while (pos_ != end_ && *pos_ != '"' && *pos_ != '\\' && static_cast<unsigned char>(*pos_) >= 0x20) ++pos_;
        out.append(run, pos_);
        if (pos_ == end_) return fail("unterminated string");
        const char c = *pos_;
        if (c == '"') {
            ++pos_;
            return true;
        }
        if (c != '\\') {
            // A raw control byte: tab, LF and CR stay, every other one becomes U+FFFD.
            if (c == '\t' || c == '\n' || c == '\r') out.push_back(c);
            else out += kReplacement;
            ++pos_;
            continue;
        }
        ++pos_;
        if (pos_ == end_) return fail("bad escape");
        const char e = *pos_++;
        switch (e) {
            case '"': out.push_back('"'); break;
            case '\\': out.push_back('\\'); break;
            case '/': out.push_back('/'); break;
            case 'b': out.push_back('\b'); break;
            case 'f': out.push_back('\f'); break;
            case 'n': out.push_back('\n'); break;
            case 'r': out.push_back('\r'); break;
            case 't': out.push_back('\t'); break;
            case 'u':
                if (!parse_unicode_escape(out)) return false;
                break;
            default: return fail("bad escape");
        }
    }
}

void append_json_escaped(std::string& out, const std::string& text) {
    for (char c : text) {
        switch (c) {
            case '\b': out += "\\b"; break;
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\f': out += "\\f"; break;
            case '\r': out += "\\r"; break;
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    static const char hex[] = "0123456789abcdef";
                    out += "\\u00";
                    out.push_back(hex[(c >> 4) & 0xF]);
                    out.push_back(hex[c & 0xF]);
                } else {
                    out.push_back(c);
                }
        }
    }
}

void JsonValue::write(std::string& out) const {
    switch (kind) {
        case kNull: out += "null"; break;
        case kBoolean: out += boolean ? "true" : "false"; break;
        // The stored literal is written back, so a number keeps its exact spelling and loses no
        // digits through the double.
        case kNumber: out += text; break;
        case kString:
            out.push_back('"');
            append_json_escaped(out, text);
            out.push_back('"');
            break;
        case kArray:
            out.push_back('[');
            for (size_t i = 0; i < items.size(); ++i) {
                if (i) out.push_back(',');
                items[i].write(out);
            }
            out.push_back(']');
            break;
        case kObject:
            out.push_back('{');
            for (size_t i = 0; i < members.size(); ++i) {
                if (i) out.push_back(',');
                out.push_back('"');
                append_json_escaped(out, members[i].first);
                out += "\":";
                members[i].second.write(out);
            }
            out.push_back('}');
            break;
    }
}

QueryCell json_value_to_cell(JsonValue&& value) {
    switch (value.kind) {
        case JsonValue::kNull: return QueryCell{};
        case JsonValue::kBoolean: return text_cell(value.boolean ? "true" : "false");
        case JsonValue::kNumber:
        // The text is moved out, so the value is spent afterwards. A number 12 and a string "12"
        // take the same path.
        case JsonValue::kString: return make_cell(std::move(value.text));
        default: {
            std::string compact;
            value.write(compact);
            return text_cell(std::move(compact));
        }
    }
}

}  // namespace kestova::query
