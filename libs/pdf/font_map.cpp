/*
 * Builds the code-to-character maps of a PDF's fonts and decodes shown strings with them.
 * collect_fonts picks the fonts out of the object table and has parse_to_unicode_cmap read the
 * CMaps they name; that feeds a CodeMapBuilder, whose disjoint spans become an immutable CodeMap
 * held by shared pointer. decode_pdf_string then takes one of three paths: the font's map if it
 * has entries, else WinAnsi, else printable ASCII.
 */
#include "font_map.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "scan_text.hpp"
#include "unicode.hpp"
#include "winansi.hpp"

namespace kstv::pdf {

namespace {

constexpr std::uint32_t kMaxCode = 0xFFFF;

// A direct table may span this many codes plus a few per interval (see CodeMap).
constexpr std::uint64_t kDirectBase = 256;
constexpr std::uint64_t kDirectPerSegment = 4;

// Characters that are not hex digits are skipped, so "00 41" gives 0x41. Past eight digits the
// earliest are shifted out and the last eight remain; no digits give 0.
std::uint32_t hex_value(std::string_view hex) {
    std::uint32_t value = 0;
    for (const char c : hex) {
        const int digit = hex_digit_value(c);
        if (digit >= 0) value = (value << 4) | static_cast<std::uint32_t>(digit);
    }
    return value;
}

// Positions of the next hex string "<...>" in cmap[pos, limit): the text between the brackets
// and the index after ">". False when none lies wholly before `limit`.
bool next_hex_string(std::string_view cmap, std::size_t& pos, std::size_t limit,
                     std::string_view& inside) {
    // Cutting only the tail keeps positions in the window equal to positions in `cmap`; `pos`
    // moves only on success.
    const std::string_view window = cmap.substr(0, limit);
    const std::size_t open = window.find('<', pos);
    if (open == std::string_view::npos) return false;
    const std::size_t close = window.find('>', open + 1);
    if (close == std::string_view::npos) return false;
    inside = window.substr(open + 1, close - open - 1);
    pos = close + 1;
    return true;
}

// Two hex digits make a byte, so "<0041>" raises the width to 2. The width never shrinks.
void widen(ToUnicodeMap& font, std::string_view source) {
    font.code_width = std::max(font.code_width, static_cast<int>(std::min<std::size_t>(
                                                    source.size() / 2, 8)));
}

// Calls `entry(cmap, pos, end)` for each entry of every section between `begin` and `end`
// keywords; `entry` returns false to end its section.
template <typename Entry>
void for_each_section(std::string_view cmap, std::string_view begin, std::string_view end,
                      Entry&& entry) {
    std::size_t pos = 0;
    for (;;) {
        const std::size_t section = cmap.find(begin, pos);
        if (section == std::string_view::npos) return;
        const std::size_t finish = cmap.find(end, section + begin.size());
        if (finish == std::string_view::npos) return;
        std::size_t at = section + begin.size();
        // `entry` must move `at` forward whenever it returns true, or this loop would not end.
        // Wherever it stops, the search resumes after the end keyword.
        while (entry(at, finish)) {
        }
        pos = finish + end.size();
    }
}

}  // namespace

void CodeMapBuilder::assign(std::uint32_t low, std::uint32_t high, std::uint32_t first_cp) {
    if (low > kMaxCode) return;
    high = std::min(high, kMaxCode);
    // The first segment that may overlap: the one starting at or before `low`, if it reaches it.
    auto it = spans_.upper_bound(low);
    // The spans are disjoint, so of those starting at or before `low` only the last can reach it.
    if (it != spans_.begin()) {
        auto before = std::prev(it);
        if (before->second.high >= low) it = before;
    }
    // Every overlapped segment goes; the parts outside [low, high] come back. Each segment is
    // added once and removed once, so a CMap costs O(entries log entries) whatever it covers.
    std::uint32_t keep_left_low = 0, keep_left_cp = 0;
    bool keep_left = false;
    Span keep_right{};
    bool has_right = false;
    while (it != spans_.end() && it->first <= high) {
        const std::uint32_t seg_low = it->first;
        const Span seg = it->second;
        // Only the first overlapped span can start before `low`; `low` is then at least 1, so low
        // - 1 below cannot wrap.
        if (seg_low < low) {
            keep_left = true;
            keep_left_low = seg_low;
            keep_left_cp = seg.first_cp;
        }
        // Only the last overlapped span can end after `high`. Its first code point moves on with
        // its first code: 100 + (15 + 1 - 10) = 106 in the example above.
        if (seg.high > high) {
            has_right = true;
            keep_right = {seg.high, seg.first_cp + (high + 1 - seg_low)};
        }
        it = spans_.erase(it);
    }
    if (keep_left) spans_[keep_left_low] = {low - 1, keep_left_cp};
    spans_[low] = {high, first_cp};
    if (has_right) spans_[high + 1] = keep_right;
}

CodeMap CodeMapBuilder::build() const {
    std::vector<CodeMap::Segment> segments;
    segments.reserve(spans_.size());
    // The map iterates by ascending low code, which gives CodeMap the sorted segments its span
    // computation and binary search depend on.
    for (const auto& [low, span] : spans_) segments.push_back({low, span.high, span.first_cp});
    return CodeMap(std::move(segments));
}

Utf8Char utf8_char(std::uint32_t cp) {
    std::string bytes;
    append_utf8(bytes, cp);
    Utf8Char c;
    c.size = static_cast<std::uint8_t>(bytes.size());
    std::memcpy(c.bytes, bytes.data(), bytes.size());
    return c;
}

CodeMap::CodeMap(std::vector<Segment> segments) : segments_(std::move(segments)) {
    if (segments_.empty()) return;
    const std::uint64_t span = std::uint64_t{segments_.back().high} - segments_.front().low + 1;
    // One segment 0..255 spans 256 codes, within 256 + 4, and gets the table; two single codes 0
    // and 1000 span 1001, over 256 + 8, and are left to the search. The segments are kept either
    // way, since empty() reads them.
    if (span > kDirectBase + kDirectPerSegment * segments_.size()) return;
    direct_low_ = segments_.front().low;
    direct_.resize(static_cast<std::size_t>(span));
    for (const Segment& s : segments_)
        for (std::uint32_t code = s.low; code <= s.high; ++code)
            direct_[code - direct_low_] = utf8_char(s.first_cp + (code - s.low));
}

// Reached when there is no direct table, which includes an empty map. The last segment starting at
// or before `code` is the only one that can hold it.
Utf8Char CodeMap::search(std::uint32_t code) const {
    const auto it = std::upper_bound(segments_.begin(), segments_.end(), code,
                                     [](std::uint32_t c, const Segment& s) { return c < s.low; });
    if (it == segments_.begin()) return {};
    const Segment& s = *std::prev(it);
    if (s.high < code) return {};
    return utf8_char(s.first_cp + (code - s.low));
}

// "D83DDE00" gives 0x10000 + 0x3D * 0x400 + 0x200 = 0x1F600, while "00660069" is no surrogate pair
// and gives 0x66.
std::uint32_t cmap_hex_to_codepoint(std::string_view hex) {
    if (hex.size() < 8) return hex_value(hex.substr(0, 4));
    const std::uint32_t hi = hex_value(hex.substr(0, 4));
    const std::uint32_t lo = hex_value(hex.substr(4, 4));
    if (hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF)
        return 0x10000 + (hi - 0xD800) * 0x400 + (lo - 0xDC00);
    return hi;
}

ToUnicodeMap parse_to_unicode_cmap(std::string_view cmap) {
    CodeMapBuilder codes;
    ToUnicodeMap font;
    for_each_section(cmap, "beginbfchar", "endbfchar", [&](std::size_t& at, std::size_t end) {
        std::string_view source, destination;
        if (!next_hex_string(cmap, at, end, source)) return false;
        if (!next_hex_string(cmap, at, end, destination)) return false;
        widen(font, source);
        const std::uint32_t code = hex_value(source);
        codes.assign(code, code, cmap_hex_to_codepoint(destination));
        return true;
    });
    // Because this pass runs second, a range replaces a bfchar entry for the same code wherever
    // the two stand in the CMap.
    for_each_section(cmap, "beginbfrange", "endbfrange", [&](std::size_t& at, std::size_t end) {
        std::string_view low_hex, high_hex, destination;
        if (!next_hex_string(cmap, at, end, low_hex)) return false;
        if (!next_hex_string(cmap, at, end, high_hex)) return false;
        // An array destination: its first string is taken and the scan goes on after it.
        if (!next_hex_string(cmap, at, end, destination)) return false;
        widen(font, low_hex);
        const std::uint32_t low = hex_value(low_hex);
        const std::uint32_t high = hex_value(high_hex);
        // A reversed range or one of more than 65,536 codes is dropped and the scan goes on. The
        // check also gives assign the low <= high it needs.
        if (high >= low && high - low < 65536)
            codes.assign(low, high, cmap_hex_to_codepoint(destination));
        return true;
    });
    // Set even when no entry was found; has_map() is then false because the map is empty, and
    // decoding takes the next path.
    font.codes = std::make_shared<const CodeMap>(codes.build());
    return font;
}

namespace {

// Matches a name such as "/ABCDEF+Name". The search starts past the key's own slash, and the size
// check makes slash + 7 readable.
bool has_subset_tag(std::string_view body) {
    const std::size_t base = body.find("/BaseFont");
    if (base == std::string_view::npos) return false;
    const std::size_t slash = body.find('/', base + 1);
    if (slash == std::string_view::npos || body.size() - slash < 8) return false;
    for (std::size_t i = 1; i <= 6; ++i)
        if (body[slash + i] < 'A' || body[slash + i] > 'Z') return false;
    return body[slash + 7] == '+';
}

}  // namespace

PdfFontTable collect_fonts(const PdfObjectTable& table, StreamBudget& budget) {
    PdfFontTable fonts;
    // Fonts naming the same ToUnicode object share one parsed map.
    std::unordered_map<std::int32_t, ToUnicodeMap> cmaps;
    for (const auto& [number, body] : table.entries()) {
        if (body.size() < 5 || !contains(body, "/Font")) continue;
        PdfFontInfo font;
        if (contains(body, "/Type0")) font.code_width = 2;
        else if (contains(body, "/TrueType") || contains(body, "/Type1")) font.code_width = 1;
        else continue;
        const std::int32_t to_unicode = dict_ref_value(body, "/ToUnicode");
        if (to_unicode >= 0) {
            if (const std::string_view* cmap = table.find(to_unicode)) {
                auto found = cmaps.find(to_unicode);
                // Parsed at first use, so a CMap named by many fonts is extracted once.
                if (found == cmaps.end())
                    found = cmaps.emplace(to_unicode,
                                          parse_to_unicode_cmap(extract_stream_data(*cmap, budget)))
                                .first;
                font.codes = found->second.codes;
                font.code_width = std::max(font.code_width, found->second.code_width);
            }
        }
        // A font with a subset tag and no usable map therefore decodes as printable ASCII even if
        // it names WinAnsiEncoding.
        font.winansi = !has_subset_tag(body) && contains(body, "/WinAnsiEncoding");
        fonts[number] = std::move(font);
    }
    return fonts;
}

namespace {

// WinAnsi bytes as UTF-8, worked out once.
const std::array<Utf8Char, 256>& winansi_chars() {
    static const std::array<Utf8Char, 256> table = [] {
        std::array<Utf8Char, 256> t{};
        for (int b = 0; b < 256; ++b) t[b] = utf8_char(winansi_to_unicode(static_cast<unsigned char>(b)));
        return t;
    }();
    return table;
}

void append_char(std::string& out, const Utf8Char& c) { out.append(c.bytes, c.size); }

}  // namespace

void decode_pdf_string(std::string_view bytes, const PdfFontInfo* font, std::string& out) {
    if (font != nullptr && font->has_map()) {
        const CodeMap& codes = *font->codes;
        const bool two_bytes = font->code_width == 2;
        std::size_t i = 0;
        while (i < bytes.size()) {
            std::uint32_t code = static_cast<unsigned char>(bytes[i]);
            // An odd last byte is read as a one-byte code instead of being dropped.
            if (two_bytes && bytes.size() - i >= 2) {
                code = code * 256 + static_cast<unsigned char>(bytes[i + 1]);
                i += 2;
            } else {
                i += 1;
            }
            const Utf8Char c = codes.lookup(code);
            if (c.size != 0) {
                append_char(out, c);
            } else {
                // An unmapped code falls back to its low byte if that is printable ASCII, so
                // 0x0041 gives "A"; otherwise it adds nothing.
                const std::uint32_t low = code & 0xFF;
                if (low >= 0x20 && low <= 0x7E) out += static_cast<char>(low);
            }
        }
    } else if (font != nullptr && font->winansi) {
        const auto& table = winansi_chars();
        for (const char b : bytes) append_char(out, table[static_cast<unsigned char>(b)]);
    } else {
        for (const char b : bytes)
            if (b >= 0x20 && b <= 0x7E) out += b;
    }
}

}  // namespace kstv::pdf
