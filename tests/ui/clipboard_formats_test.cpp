// How clipboard items meet X selection targets: what each target answers, what is read under
// which targets, and the conversions of text and bitmaps on the way in and out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "clipboard_formats.hpp"
#include "kstv_ui.h"

namespace {

using namespace kestova::ui::internal;

std::vector<uint8_t> bytes(std::string_view s) { return {s.begin(), s.end()}; }

void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}

// A bitmap header of `header` bytes for a 2x1 picture of `bits` bits, then `table` bytes of
// colour table and the row.
std::vector<uint8_t> dib(uint32_t header, uint16_t bits, size_t table, uint32_t used = 0) {
    std::vector<uint8_t> b(header + table, 0);
    put32(b, 0, header);
    put32(b, 4, 2);
    put32(b, 8, 1);
    b[12] = 1;
    b[14] = static_cast<uint8_t>(bits);
    put32(b, 32, used);
    for (size_t i = 0; i < table; ++i) b[header + i] = 0xC0;
    const std::vector<uint8_t> row = {1, 2, 3, 4, 5, 6, 0, 0};
    b.insert(b.end(), row.begin(), row.end());
    return b;
}

// A BMP file of the bitmap, its pixels `gap` bytes after the header and table.
std::vector<uint8_t> file_of(const std::vector<uint8_t>& d, size_t head, size_t gap) {
    std::vector<uint8_t> f(14 + d.size() + gap, 0xEE);
    f[0] = 'B';
    f[1] = 'M';
    put32(f, 2, static_cast<uint32_t>(f.size()));
    put32(f, 6, 0);
    put32(f, 10, static_cast<uint32_t>(14 + head + gap));
    std::copy(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(head), f.begin() + 14);
    std::copy(d.begin() + static_cast<std::ptrdiff_t>(head), d.end(),
              f.begin() + static_cast<std::ptrdiff_t>(14 + head + gap));
    return f;
}

TEST(ClipboardFormats, TargetsOfferedAndAnswered) {
    ClipboardContent content;
    content.text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
    content.items.push_back({"image/png", bytes("PNGDATA")});
    content.items.push_back({"text/uri-list", bytes("file:///tmp/a.xlsx\r\n")});
    const std::vector<std::string> offered = offered_targets(content);
    EXPECT_EQ(offered, (std::vector<std::string>{"image/png", "text/uri-list", "UTF8_STRING", "text/plain;charset=utf-8",
                                                 "text/plain", "STRING", "TEXT"}));
    struct Case {
        const char* target;
        const char* type;
        std::string answer;
    };
    const Case cases[] = {
        {"UTF8_STRING", "UTF8_STRING", *content.text},
        {"TEXT", "UTF8_STRING", *content.text},
        {"text/plain;charset=utf-8", "text/plain;charset=utf-8", *content.text},
        {"STRING", "STRING", "caf\xE9 ? ?"},  // Latin-1, one mark for the pair of the emoji
        {"image/png", "image/png", "PNGDATA"},
        {"text/uri-list", "text/uri-list", "file:///tmp/a.xlsx\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const auto a = answer_target(content, c.target);
        ASSERT_TRUE(a.has_value());
        EXPECT_EQ(a->type, c.type);
        EXPECT_EQ(a->bytes, bytes(c.answer));
    }
    for (const char* missing : {"image/bmp", "x-special/gnome-copied-files", "TARGETS", ""})
        EXPECT_FALSE(answer_target(content, missing).has_value()) << missing;
    // Without text no text target is offered or answered.
    content.text.reset();
    EXPECT_EQ(offered_targets(content), (std::vector<std::string>{"image/png", "text/uri-list"}));
    EXPECT_FALSE(answer_target(content, "UTF8_STRING").has_value());
}

TEST(ClipboardFormats, TextArrivesAsWellFormedUtf8) {
    struct Case {
        const char* target;
        std::string in;
        std::string out;
    };
    const Case cases[] = {
        {"UTF8_STRING", "\xC3\xB1" "and\xC3\xBA", "\xC3\xB1" "and\xC3\xBA"},
        {"UTF8_STRING", std::string("ab\0\0", 4), "ab"},        // trailing NULs dropped
        {"text/plain", "a\xFF" "b", "a\xEF\xBF\xBD" "b"},         // invalid bytes become U+FFFD
        {"STRING", "caf\xE9 \xA9", "caf\xC3\xA9 \xC2\xA9"},        // Latin-1
        {"UTF8_STRING", "line\r\nnext", "line\r\nnext"},         // line ends kept
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        const auto got = incoming_item(KSTV_UI_CLIPBOARD_TEXT, c.target, bytes(c.in));
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, bytes(c.out));
    }
    EXPECT_EQ(targets_for_format(KSTV_UI_CLIPBOARD_TEXT).front(), "UTF8_STRING");
    EXPECT_EQ(targets_for_format(KSTV_UI_CLIPBOARD_TEXT).back(), "STRING");
    EXPECT_EQ(targets_for_format("image/png"), std::vector<std::string>{"image/png"});
    EXPECT_EQ(utf8_to_latin1(latin1_to_utf8("\x01\x7F\x80\xFF")), "\x01\x7F\x80\xFF");
}

TEST(ClipboardFormats, BitmapFileAndBitmapConvertBothWays) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bitmap;
        size_t head;  // header and colour table
    };
    const Case cases[] = {
        {"24-bit, 40-byte header", dib(40, 24, 0), 40},
        {"32-bit, 124-byte header", dib(124, 32, 0), 124},
        {"8-bit, full palette", dib(40, 8, 1024), 1064},
        {"4-bit, 3 colours used", dib(40, 4, 12, 3), 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto file = dib_to_bmp_file(c.bitmap);
        ASSERT_TRUE(file.has_value());
        EXPECT_EQ(*file, file_of(c.bitmap, c.head, 0));
        // A file whose pixels stand further on (a gap after the table) reads back the same.
        for (const size_t gap : {size_t{0}, size_t{6}}) {
            const auto back = incoming_item("image/bmp", "image/bmp", file_of(c.bitmap, c.head, gap));
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(*back, c.bitmap);
        }
        // A bitmap without the file header comes through as it is.
        EXPECT_EQ(incoming_item("image/bmp", "image/x-bmp", c.bitmap), c.bitmap);
    }
    EXPECT_EQ(targets_for_format("image/bmp"), (std::vector<std::string>{"image/bmp", "image/x-bmp", "image/x-MS-bmp"}));
    // An item of bitmap format goes out as a file.
    ClipboardContent content;
    content.items.push_back({"image/bmp", dib(40, 24, 0)});
    EXPECT_EQ(answer_target(content, "image/bmp")->bytes, file_of(dib(40, 24, 0), 40, 0));
}

TEST(ClipboardFormats, HostileBitmapsAreRefused) {
    std::vector<uint8_t> huge_header = dib(40, 24, 0);
    put32(huge_header, 0, 0xFFFFFFF0u);
    std::vector<uint8_t> short_header = dib(40, 24, 0);
    put32(short_header, 0, 20);
    std::vector<uint8_t> pixels_before_header = file_of(dib(40, 24, 0), 40, 0);
    put32(pixels_before_header, 10, 20);
    std::vector<uint8_t> pixels_past_end = file_of(dib(40, 24, 0), 40, 0);
    put32(pixels_past_end, 10, 0x7FFFFFFF);
    const std::vector<uint8_t> truncated(pixels_past_end.begin(), pixels_past_end.begin() + 30);
    struct Case {
        const char* name;
        std::vector<uint8_t> in;
    };
    const Case cases[] = {
        {"empty", {}},
        {"file header only", bytes("BM123456789012")},
        {"truncated header", truncated},
        {"header size beyond the block", huge_header},
        {"header size between core and info", short_header},
        {"pixels inside the headers", pixels_before_header},
        {"pixels past the end", pixels_past_end},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(incoming_item("image/bmp", "image/bmp", c.in).has_value());
        EXPECT_FALSE(dib_to_bmp_file(c.in).has_value());
    }
    // Other formats are opaque bytes.
    EXPECT_EQ(incoming_item("image/png", "image/png", bytes("\x89PNG")), bytes("\x89PNG"));
}

}  // namespace
