/*
 * Turns the text of presentation attributes into numbers and colours, converts slide fractions to
 * EMU, and builds small strings that go back out as XML. The parsers take null or malformed text
 * and answer with 0 or a clamped value instead of failing, so a caller that must tell a real 0
 * from no number passes `parsed` to the integer ones. No function keeps state, and the narrower
 * ones rest on the wider: parse_int32 on parse_int64, fraction_to_emu_size on fraction_to_emu.
 */
#include "pptx_common.hpp"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kestova::ooxml::pptx {

std::string rel_type(std::string_view name) { return std::string(kNsRel) + "/" + std::string(name); }

std::string root_namespaces() {
    return std::string(" xmlns:a=\"") + kNsDrawing + "\" xmlns:r=\"" + kNsRel + "\" xmlns:p=\"" + kNsPresentation +
           "\"";
}

int64_t fraction_to_emu(double fraction, double dimension) {
    if (!std::isfinite(fraction)) fraction = 0;
    double value = fraction * dimension;
    if (!std::isfinite(value)) value = 0;
    // Clamping comes before the cast, because converting a double outside the int64 range is
    // undefined. Rounding goes to the nearest EMU with halves upwards: 0.5 of 9144000 gives
    // 4572000, and a product of -2.5 gives -2.
    if (value > static_cast<double>(kMaxCoordinate)) return kMaxCoordinate;
    if (value < static_cast<double>(kMinCoordinate)) return kMinCoordinate;
    return static_cast<int64_t>(std::floor(value + 0.5));
}

int64_t fraction_to_emu_size(double fraction, double dimension) {
    const int64_t value = fraction_to_emu(fraction, dimension);
    return value < 1 ? 1 : value;
}

int64_t parse_int64(const char* text, bool* parsed) {
    if (parsed) *parsed = false;
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    if (*p < '0' || *p > '9') return 0;
    if (parsed) *parsed = true;
    constexpr uint64_t limit = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
    uint64_t value = 0;
    bool saturated = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (saturated) continue;
        const uint64_t digit = static_cast<uint64_t>(*p - '0');
        // The bound is one above INT64_MAX, so that the magnitude of INT64_MIN still fits: after
        // 922337203685477580 a digit 8 passes and a digit 9 saturates.
        if (value > (limit + 1 - digit) / 10) {
            saturated = true;
            continue;
        }
        value = value * 10 + digit;
    }
    if (negative) {
        // A magnitude of exactly 2^63 is answered here, since casting it to int64 and negating it
        // would overflow.
        if (saturated || value > limit) return std::numeric_limits<int64_t>::min();
        return -static_cast<int64_t>(value);
    }
    if (saturated || value > limit) return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t>(value);
}

int32_t parse_int32(const char* text, bool* parsed) {
    const int64_t value = parse_int64(text, parsed);
    // A clamped value still leaves `parsed` true, because digits were found.
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

double parse_double(const char* text) {
    if (text == nullptr) return 0;
    const double value = std::strtod(text, nullptr);
    return std::isfinite(value) ? value : 0;
}

uint32_t parse_hex24(const char* text) {
    if (text == nullptr) return 0;
    const char* p = text;
    while (*p == ' ' || *p == '\t') ++p;
    // Longer input ends up as its last six digits, the earlier ones being shifted or masked out:
    // "FF112233" gives 0x112233.
    uint32_t value = 0;
    for (; *p; ++p) {
        int digit;
        if (*p >= '0' && *p <= '9') digit = *p - '0';
        else if (*p >= 'a' && *p <= 'f') digit = *p - 'a' + 10;
        else if (*p >= 'A' && *p <= 'F') digit = *p - 'A' + 10;
        else break;
        value = ((value << 4) | static_cast<uint32_t>(digit)) & 0xFFFFFFFu;  // keeps the low 28 bits, no overflow
    }
    return value & 0xFFFFFFu;
}

uint32_t parse_hex_color(const char* text) {
    if (text == nullptr || std::strlen(text) != 6) return 0;
    uint32_t value = 0;
    for (int i = 0; i < 6; ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') digit = c - '0';
        else if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
        else return 0;
        value = (value << 4) | static_cast<uint32_t>(digit);
    }
    // The opaque top byte keeps black apart from failure: "000000" gives 0xFF000000, while 0 means
    // no colour.
    return 0xFF000000u | value;
}

std::string color_hex(uint32_t color) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out(6, '0');
    // Fills from the right, one hex digit a turn, so the top byte never gets out: 0xFF4472C4 gives
    // "4472C4".
    for (int i = 5; i >= 0; --i) {
        out[static_cast<std::size_t>(i)] = digits[color & 0xF];
        color >>= 4;
    }
    return out;
}

std::string path_extension(const std::string& part_name) {
    const std::size_t dot = part_name.rfind('.');
    if (dot == std::string::npos || dot + 1 >= part_name.size()) return {};
    std::string ext = part_name.substr(dot + 1);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

bool xml_true(const char* value) { return value && (value[0] == '1' || std::strcmp(value, "true") == 0); }

bool is(pugi::xml_node node, const char* name) { return std::strcmp(node.name(), name) == 0; }

pugi::xml_attribute kstv_attribute(pugi::xml_node node, const char* name) {
    const std::string qualified = std::string(kKestovaPrefix) + ":" + name;
    const pugi::xml_attribute attr = node.attribute(qualified.c_str());
    return attr ? attr : node.attribute(name);
}

}  // namespace kestova::ooxml::pptx
