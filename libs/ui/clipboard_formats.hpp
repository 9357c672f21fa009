// How the clipboard's items meet the X selection targets other programs ask for and offer: the
// targets an item is offered under, the bytes each target answers with, the targets tried when an
// item is read, and the conversions between what arrives and what the items hold. No X calls here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestova::ui::internal {

struct ClipboardItem {
    std::string format;
    std::vector<uint8_t> bytes;
};

// What this program has put on the clipboard: the text (when there is one) and the typed items.
struct ClipboardContent {
    std::optional<std::string> text;
    std::vector<ClipboardItem> items;
};

// The targets the content answers, besides TARGETS and TIMESTAMP, in the order offered: the
// richer formats first, then the text under its usual names.
std::vector<std::string> offered_targets(const ClipboardContent& content);

// The bytes and the property type that answer `target`; nullopt when the content has no such
// target. Text goes out as UTF-8, or as Latin-1 under STRING ('?' for what Latin-1 lacks); an
// "image/bmp" item (a bitmap without its file header) goes out as a BMP file.
struct TargetAnswer {
    std::string type;
    std::vector<uint8_t> bytes;
};
std::optional<TargetAnswer> answer_target(const ClipboardContent& content, std::string_view target);

// The targets tried, in order, to read an item of `format` from another program.
std::vector<std::string> targets_for_format(std::string_view format);

// What arrived under `target` as the bytes of an item of `format`: text becomes well-formed UTF-8
// (Latin-1 under STRING), a BMP file loses its file header. nullopt when the bytes cannot be that
// item (a bitmap whose headers do not fit).
std::optional<std::vector<uint8_t>> incoming_item(std::string_view format, std::string_view target,
                                                  std::vector<uint8_t> bytes);

std::string latin1_to_utf8(std::string_view bytes);
std::string utf8_to_latin1(std::string_view text);

// A BMP file's bitmap header and pixel rows, the rows moved right after the header (and its colour
// table); nullopt when the file header or the bitmap header does not fit.
std::optional<std::vector<uint8_t>> bmp_file_to_dib(const std::vector<uint8_t>& file);
// A bitmap (header, colour table, rows) with the 14-byte file header in front; nullopt when the
// bitmap header does not fit.
std::optional<std::vector<uint8_t>> dib_to_bmp_file(const std::vector<uint8_t>& dib);

}  // namespace kestova::ui::internal
