// Fonts of a PDF file and how their character codes become UTF-8.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "object_table.hpp"
#include "stream_data.hpp"

namespace kstv::pdf {

// One character's UTF-8 bytes, ready to append; `size` 0 when a code has no character.
struct Utf8Char {
    std::uint8_t size = 0;
    char bytes[4] = {};
};

// The UTF-8 of `cp` (a surrogate or a value past U+10FFFF gives U+FFFD).
Utf8Char utf8_char(std::uint32_t cp);

// A font's code map, kept as disjoint code intervals: code c of an interval maps to the code
// point first_cp + (c - low). A CMap range maps up to 65,536 codes, and a file can hold many
// ranges; as intervals a CMap costs memory and time in proportion to its size, not to the
// codes it covers. Codes above 0xFFFF are never looked up (codes are one or two bytes) and
// not stored.
//
// Every shown glyph is looked up, so a map whose codes lie close together (every one-byte map,
// and the glyph ids 1..n that subsetting producers number their two-byte codes with) also gets
// a direct table of the characters' UTF-8 over its span; only sparse maps search the intervals.
// The table's size is bounded by the interval count, so memory stays in proportion to the CMap.
class CodeMap {
public:
    struct Segment {
        std::uint32_t low;
        std::uint32_t high;
        std::uint32_t first_cp;
    };
    CodeMap() = default;
    explicit CodeMap(std::vector<Segment> segments);

    // The character of `code`; size 0 when it has none.
    Utf8Char lookup(std::uint32_t code) const {
        if (!direct_.empty()) {
            const std::uint32_t offset = code - direct_low_;  // wraps for codes below the span
            return offset < direct_.size() ? direct_[offset] : Utf8Char{};
        }
        return search(code);
    }
    bool empty() const { return segments_.empty(); }

private:
    Utf8Char search(std::uint32_t code) const;

    std::vector<Segment> segments_;  // sorted by low, disjoint
    std::uint32_t direct_low_ = 0;
    std::vector<Utf8Char> direct_;   // the characters of codes direct_low_ onwards, when dense
};

// Builds a CodeMap entry by entry, a later entry replacing earlier ones for the same codes.
class CodeMapBuilder {
public:
    void assign(std::uint32_t low, std::uint32_t high, std::uint32_t first_cp);
    CodeMap build() const;

private:
    struct Span {
        std::uint32_t high;
        std::uint32_t first_cp;
    };
    std::map<std::uint32_t, Span> spans_;  // by low code; disjoint
};

// What a ToUnicode CMap gives a font: its codes and the widest source code, in bytes.
struct ToUnicodeMap {
    std::shared_ptr<const CodeMap> codes;
    int code_width = 0;
};

struct PdfFontInfo {
    std::shared_ptr<const CodeMap> codes;  // shared by the fonts naming the same CMap; may be null
    int code_width = 1;                    // bytes per code; only 2 is decoded as two-byte codes
    bool winansi = false;

    bool has_map() const { return codes != nullptr && !codes->empty(); }
};

using PdfFontTable = std::unordered_map<std::int32_t, PdfFontInfo>;

// Records every Type0, TrueType and Type1 font of the table with its ToUnicode map.
PdfFontTable collect_fonts(const PdfObjectTable& table, StreamBudget& budget);

// Reads the bfchar, then the bfrange sections of a ToUnicode CMap.
ToUnicodeMap parse_to_unicode_cmap(std::string_view cmap);

// The code point of a CMap destination's hex digits (a surrogate pair in eight digits counts
// as one character; only the first character is kept).
std::uint32_t cmap_hex_to_codepoint(std::string_view hex);

// Appends the characters of a shown string, decoded with `font` (null: printable ASCII).
void decode_pdf_string(std::string_view bytes, const PdfFontInfo* font, std::string& out);

}  // namespace kstv::pdf
