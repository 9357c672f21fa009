// Text extraction of files made by the project's own writer, and the copy-out protocol.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pdf_test_support.hpp"

namespace {

using kstv::test::Extracted;
using kstv::test::TempDir;

// Writes each string with its own text call, 16 units below the one before, so that extraction
// gives them back as separate lines.
std::string one_page(const std::vector<std::string>& lines) {
    kstv_pdf* pdf = kstv_pdf_create(612, 792);
    kstv_pdf_begin_page(pdf);
    double y = 20;
    for (const std::string& line : lines) {
        kstv_pdf_text(pdf, 10, y, 12, 0, 0, line.c_str());
        y += 16;
    }
    std::string bytes = kstv::test::finish_bytes(pdf);
    kstv_pdf_destroy(pdf);
    return bytes;
}

TEST(PdfExtractOwnOutput, TwoLinesAndTheLengthProtocol) {
    TempDir dir;
    const Extracted e = kstv::test::extract_bytes(dir, one_page({"Hello", "World"}));
    EXPECT_EQ(e.rc, 1);
    EXPECT_EQ(e.text, "Hello\nWorld");
    // Five letters, a newline, five letters and the closing zero make 12.
    EXPECT_EQ(e.len, 12u);
}

TEST(PdfExtractOwnOutput, ShortBufferGetsAPrefixAndTheFullLength) {
    TempDir dir;
    const auto path = dir / "twenty.pdf";
    kstv::test::write_file(path, one_page({"abcdefghij0123456789"}));
    char buf[16];
    std::memset(buf, 'x', sizeof buf);
    // A capacity of 10 leaves room for nine of the 20 characters and the zero, yet the length
    // comes back as 21, the size a second call would need.
    size_t len = 10;
    EXPECT_EQ(kstv_pdf_extract_text_file(path.c_str(), buf, &len), 1);
    EXPECT_EQ(len, 21u);
    // Both strings are built with an explicit count, because the zero is part of the comparison
    // and would otherwise end the literal early.
    EXPECT_EQ(std::string(buf, 10), std::string("abcdefghi\0", 10));
    EXPECT_EQ(buf[10], 'x');  // nothing written past the capacity

    len = 0;  // capacity 0 with a buffer: nothing written
    EXPECT_EQ(kstv_pdf_extract_text_file(path.c_str(), buf, &len), 1);
    EXPECT_EQ(len, 21u);
    // The "a" is left from the first call; even a lone closing zero would have overwritten it.
    EXPECT_EQ(buf[0], 'a');
}

TEST(PdfExtractOwnOutput, NotAPdfAndFilesThatCannotBeRead) {
    TempDir dir;
    // A readable file that is not a usable PDF counts as success with empty text, so the result is
    // 1 and the length is 1 for the zero alone. Only a file that cannot be read gives 0.
    const struct {
        const char* label;
        std::string bytes;
    } not_pdf[] = {
        {"text file", "just some words, not a PDF\n"},
        {"empty file", ""},
        {"header only", "%PDF"},
        {"header later", "junk\n%PDF-1.7\n1 0 obj\n<< >>\nendobj\n"},
    };
    for (const auto& c : not_pdf) {
        const auto path = dir / "named.pdf";
        kstv::test::write_file(path, c.bytes);
        char buf[4] = {'x', 'x', 'x', 'x'};
        size_t len = sizeof buf;
        EXPECT_EQ(kstv_pdf_extract_text_file(path.c_str(), buf, &len), 1) << c.label;
        EXPECT_EQ(len, 1u) << c.label;
        EXPECT_EQ(buf[0], '\0') << c.label;
    }

    // An arbitrary value that shows whether a failed call touches the length: it must still be 77
    // after a missing file and after a folder.
    size_t len = 77;
    const std::string missing = (dir / "missing.pdf").string();
    EXPECT_EQ(kstv_pdf_extract_text_file(missing.c_str(), nullptr, &len), 0);
    EXPECT_EQ(len, 77u);
    EXPECT_EQ(kstv_pdf_extract_text_file(dir.str().c_str(), nullptr, &len), 0);  // a folder
    EXPECT_EQ(len, 77u);
    EXPECT_EQ(kstv_pdf_extract_text_file(nullptr, nullptr, &len), 0);
    EXPECT_EQ(kstv_pdf_extract_text_file(missing.c_str(), nullptr, nullptr), 0);
}

TEST(PdfExtractOwnOutput, PagesInOrderWithWinAnsiCharacters) {
    kstv_pdf* pdf = kstv_pdf_create(612, 792);
    for (int i = 1; i <= 30; ++i) {
        kstv_pdf_begin_page(pdf);
        kstv_pdf_text(pdf, 10, 10, 12, i % 4, 0, ("Page " + std::to_string(i)).c_str());
    }
    kstv_pdf_begin_page(pdf);
    // The literal is split because a hex escape takes in every hex digit after it: without the
    // breaks, "\x9C" would swallow the "caf" and "\xAC" the "5".
    kstv_pdf_text(pdf, 10, 10, 12, 0, 0,
                  "\xE2\x80\x9C" "caf\xC3\xA9" "\xE2\x80\x9D costs \xE2\x82\xAC" "5 \xE2\x80\x94 na\xC3\xAFve (ok)");
    // Pages with content but no text add at most one empty line.
    for (int i = 0; i < 3; ++i) {
        kstv_pdf_begin_page(pdf);
        kstv_pdf_rect(pdf, 10, 10, 50, 50, 1, 0xFF0000, 0, 0, 0);
    }
    kstv_pdf_begin_page(pdf);
    kstv_pdf_text(pdf, 10, 10, 12, 0, 0, "The end");
    TempDir dir;
    const Extracted e = kstv::test::extract_bytes(dir, kstv::test::finish_bytes(pdf));
    kstv_pdf_destroy(pdf);

    std::string expected;
    for (int i = 1; i <= 30; ++i) expected += "Page " + std::to_string(i) + "\n";
    // Pages are joined by one newline. The three pages with only a rectangle add a single empty
    // line between them, hence "\n\n" and not four newlines.
    expected += "\xE2\x80\x9C" "caf\xC3\xA9" "\xE2\x80\x9D costs \xE2\x82\xAC" "5 \xE2\x80\x94 na\xC3\xAFve (ok)\n\nThe end";
    EXPECT_EQ(e.rc, 1);
    EXPECT_EQ(e.text, expected);
}

}  // namespace
