/*
 * Converts between the clipboard content held in memory and the bytes exchanged under target
 * names. Going out, offered_targets lists the names and answer_target builds the reply for one of
 * them. Coming in, targets_for_format gives the names to try and incoming_item turns the bytes
 * that arrived into item bytes. Bitmaps are held without their 14-byte file header, so both
 * directions rely on dib_header_bytes to find where the pixel rows begin. Nothing is kept between
 * calls, and a bitmap whose header does not fit yields nullopt.
 */
#include "clipboard_formats.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "kstv_ui.h"
#include "utf_text.hpp"

namespace kestova::ui::internal {

namespace {

// The names text is read under, best first; STRING is Latin-1, the others UTF-8.
constexpr std::array<std::string_view, 4> kTextReadTargets = {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain",
                                                             "STRING"};
// And offered under: TEXT lets the owner pick the type, and UTF-8 is what it picks.
constexpr std::array<std::string_view, 5> kTextOfferedTargets = {"UTF8_STRING", "text/plain;charset=utf-8",
                                                                 "text/plain", "STRING", "TEXT"};
// Used for reading only; an item is offered and answered under its own format string.
constexpr std::array<std::string_view, 3> kBmpTargets = {"image/bmp", "image/x-bmp", "image/x-MS-bmp"};

constexpr size_t kFileHeader = 14;

// Little-endian, with no bounds check: the caller must know that four bytes exist at `at`. The
// bytes 36 00 00 00 read as 54.
uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(b[at + 3]) << 24;
}
uint16_t u16_at(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}
void put_u32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// The bytes of the bitmap header plus the colour table (or bit masks) after it, starting at
// `at`; nullopt when the header does not fit.
std::optional<size_t> dib_header_bytes(const std::vector<uint8_t>& b, size_t at) {
    // Once this holds, the subtraction in the size check below cannot wrap.
    if (b.size() < at + 4) return std::nullopt;
    const uint32_t size = u32_at(b, at);
    if (size < 12 || size > b.size() - at) return std::nullopt;
    if (size < 16) {  // the old 12-byte core header: three bytes per colour
        const uint16_t bits = u16_at(b, at + 10);
        // Eight bits per pixel gives 256 * 3 = 768 table bytes, so 780 with the header; above
        // eight bits there is no table.
        return size + (bits <= 8 ? (size_t{1} << bits) * 3 : 0);
    }
    // The fields read next reach byte 35 of the header, so sizes 16 to 39 are refused.
    if (size < 40) return std::nullopt;
    const uint16_t bits = u16_at(b, at + 14);
    const uint32_t compression = u32_at(b, at + 16);
    const uint32_t used = u32_at(b, at + 32);
    size_t table = 0;
    // A count of 0 means a full table: 4 bits per pixel gives 16 entries, 64 bytes. The cap of 256
    // holds the table to 1024 bytes whatever the header claims.
    if (bits <= 8) table = size_t{std::min<uint32_t>(used == 0 ? 1u << bits : used, 256)} * 4;
    else if (size == 40 && compression == 3) table = 12;  // BI_BITFIELDS masks after the short header
    else if (size == 40 && compression == 6) table = 16;
    return size + table;
}

bool is_text(std::string_view format) { return format == KSTV_UI_CLIPBOARD_TEXT; }
bool is_bmp(std::string_view format) { return format == "image/bmp"; }

std::vector<uint8_t> bytes_of(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        // Plain char may be signed, and 0xE9 would then compare as below 0x80.
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            out.push_back(c);
        } else {
            // 0xE9 becomes the two bytes C3 A9.
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

std::string utf8_to_latin1(std::string_view text) {
    const std::u16string units = to_utf16(text);
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u < 0x100) {
            out.push_back(static_cast<char>(u));
        } else {
            out.push_back('?');
            if (u >= 0xD800 && u < 0xDC00 && i + 1 < units.size()) ++i;  // one mark for a surrogate pair
        }
    }
    return out;
}

// Any gap between the headers and the rows is dropped. With a 40-byte header, no table and pixels
// at 70, bytes 54 to 69 go and the rows start at 40 in the result.
std::optional<std::vector<uint8_t>> bmp_file_to_dib(const std::vector<uint8_t>& file) {
    if (file.size() < kFileHeader || file[0] != 'B' || file[1] != 'M') return std::nullopt;
    const auto header = dib_header_bytes(file, kFileHeader);
    if (!header) return std::nullopt;
    const uint32_t pixels_at = u32_at(file, 10);
    // The lower bound keeps the rows from overlapping the headers. The two bounds together also
    // prove that the colour table lies inside the file, as dib_header_bytes checks only the
    // header's own size.
    if (pixels_at < kFileHeader + *header || pixels_at > file.size()) return std::nullopt;
    std::vector<uint8_t> dib(file.begin() + kFileHeader, file.begin() + static_cast<std::ptrdiff_t>(kFileHeader + *header));
    dib.insert(dib.end(), file.begin() + pixels_at, file.end());
    return dib;
}

std::optional<std::vector<uint8_t>> dib_to_bmp_file(const std::vector<uint8_t>& dib) {
    const auto header = dib_header_bytes(dib, 0);
    // The total length has to fit the 32-bit size field written at offset 2.
    if (!header || dib.size() > UINT32_MAX - kFileHeader) return std::nullopt;
    std::vector<uint8_t> file(kFileHeader, 0);
    file[0] = 'B';
    file[1] = 'M';
    put_u32(file, 2, static_cast<uint32_t>(kFileHeader + dib.size()));
    // The rows are taken to follow the colour table directly: a 40-byte header without a table
    // gives 54.
    put_u32(file, 10, static_cast<uint32_t>(kFileHeader + *header));
    file.insert(file.end(), dib.begin(), dib.end());
    return file;
}

std::vector<std::string> offered_targets(const ClipboardContent& content) {
    std::vector<std::string> out;
    for (const ClipboardItem& item : content.items) out.push_back(item.format);
    if (content.text)
        for (const std::string_view t : kTextOfferedTargets) out.emplace_back(t);
    return out;
}

std::optional<TargetAnswer> answer_target(const ClipboardContent& content, std::string_view target) {
    // The text comes before the items, so it answers a text target even if an item has the same
    // format string.
    if (content.text && std::find(kTextOfferedTargets.begin(), kTextOfferedTargets.end(), target) != kTextOfferedTargets.end()) {
        if (target == "STRING") return TargetAnswer{"STRING", bytes_of(utf8_to_latin1(*content.text))};
        return TargetAnswer{target == "TEXT" ? "UTF8_STRING" : std::string(target), bytes_of(*content.text)};
    }
    for (const ClipboardItem& item : content.items) {
        if (item.format != target) continue;
        if (!is_bmp(target)) return TargetAnswer{item.format, item.bytes};
        // The first item with a matching format decides: if its bitmap header does not fit, there
        // is no answer rather than raw bytes.
        auto file = dib_to_bmp_file(item.bytes);
        if (!file) return std::nullopt;
        return TargetAnswer{item.format, std::move(*file)};
    }
    return std::nullopt;
}

std::vector<std::string> targets_for_format(std::string_view format) {
    if (is_text(format)) return {kTextReadTargets.begin(), kTextReadTargets.end()};
    if (is_bmp(format)) return {kBmpTargets.begin(), kBmpTargets.end()};
    return {std::string(format)};
}

std::optional<std::vector<uint8_t>> incoming_item(std::string_view format, std::string_view target,
                                                  std::vector<uint8_t> bytes) {
    if (is_text(format)) {
        // Some owners end their text with a NUL.
        while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();
        const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return bytes_of(target == "STRING" ? latin1_to_utf8(raw) : sanitize_utf8(raw));
    }
    if (is_bmp(format)) {
        // A bare bitmap starts with its header size, for example 28 00 00 00 for 40, so the
        // letters BM tell a whole file from one.
        if (bytes.size() >= 2 && bytes[0] == 'B' && bytes[1] == 'M') return bmp_file_to_dib(bytes);
        if (!dib_header_bytes(bytes, 0)) return std::nullopt;
    }
    return bytes;
}

}  // namespace kestova::ui::internal
