#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "pdf_test_support.hpp"

namespace {

using kstv::test::finish_bytes;
using namespace std::string_literals;

struct Writer {
    explicit Writer(double w = 612, double h = 792) : pdf(kstv_pdf_create(w, h)) {}
    ~Writer() { kstv_pdf_destroy(pdf); }
    kstv_pdf* pdf;
};

// The content streams of the page objects, in page order.
std::vector<std::string> content_streams(const std::string& file) {
    std::vector<std::string> streams;
    const std::string marker = "obj\n<< /Length ";
    for (size_t at = file.find(marker); at != std::string::npos; at = file.find(marker, at + 1)) {
        const size_t digits = at + marker.size();
        const size_t length = std::stoul(file.substr(digits));
        const size_t data = file.find(">>\nstream\n", digits) + 10;
        streams.push_back(file.substr(data, length));
    }
    return streams;
}

// Every cross-reference entry is 20 bytes and points at "k 0 obj"; startxref points at "xref".
void expect_sound_xref(const std::string& file, int objects) {
    const size_t startxref = file.rfind("startxref\n");
    ASSERT_NE(startxref, std::string::npos);
    const size_t xref = std::stoul(file.substr(startxref + 10));
    ASSERT_EQ(file.compare(xref, 5, "xref\n"), 0);
    const std::string head = "xref\n0 " + std::to_string(objects + 1) + "\n";
    ASSERT_EQ(file.compare(xref, head.size(), head), 0);
    size_t entry = xref + head.size();
    EXPECT_EQ(file.substr(entry, 20), "0000000000 65535 f \n");
    for (int k = 1; k <= objects; ++k) {
        entry += 20;
        const std::string line = file.substr(entry, 20);
        ASSERT_TRUE(std::regex_match(line, std::regex("[0-9]{10} 00000 n \n"))) << line;
        const size_t offset = std::stoul(line.substr(0, 10));
        const std::string header = std::to_string(k) + " 0 obj\n";
        EXPECT_EQ(file.compare(offset, header.size(), header), 0) << "object " << k;
    }
    EXPECT_EQ(file.compare(entry + 20, 8, "trailer\n"), 0);
}

TEST(PdfWriterDocument, CreateRejectsSizesNotAboveZero) {
    const double nan = std::nan("");
    for (const auto& [w, h] : std::vector<std::pair<double, double>>{{0, 792}, {612, -1}, {nan, 792}, {612, nan}})
        EXPECT_EQ(kstv_pdf_create(w, h), nullptr) << w << " x " << h;
    EXPECT_EQ(kstv_pdf_finish(nullptr, nullptr, nullptr), 0);
    size_t len = 5;
    EXPECT_EQ(kstv_pdf_finish(nullptr, nullptr, &len), 0);
    Writer w;
    EXPECT_EQ(kstv_pdf_finish(w.pdf, nullptr, nullptr), 0);
    // Null handles are ignored everywhere.
    kstv_pdf_begin_page(nullptr);
    kstv_pdf_text(nullptr, 0, 0, 12, 0, 0, "x");
    kstv_pdf_destroy(nullptr);
}

TEST(PdfWriterDocument, EmptyWriterGivesOneBlankPage) {
    Writer w;
    const std::string file = finish_bytes(w.pdf);
    EXPECT_EQ(file.substr(0, 15), "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    const std::string expected_start =
        "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n"
        "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
        "2 0 obj\n<< /Type /Pages /Count 1 /Kids [7 0 R] >>\nendobj\n"
        "3 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>\nendobj\n"
        "4 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>\nendobj\n"
        "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Oblique /Encoding /WinAnsiEncoding >>\nendobj\n"
        "6 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-BoldOblique /Encoding /WinAnsiEncoding >>\nendobj\n"
        "7 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 3 0 R "
        "/F2 4 0 R /F3 5 0 R /F4 6 0 R >> >> /Contents 8 0 R >>\nendobj\n"
        "8 0 obj\n<< /Length 0 >>\nstream\n\nendstream\nendobj\nxref\n0 9\n";
    EXPECT_EQ(file.substr(0, expected_start.size()), expected_start);
    expect_sound_xref(file, 8);
    const size_t xref = file.find("xref\n");
    EXPECT_EQ(file.substr(file.find("trailer")),
              "trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n");
    EXPECT_EQ(file.find("/Info"), std::string::npos);
}

TEST(PdfWriterDocument, ImagesAreNumberedBeforeThePages) {
    Writer w;
    kstv_pdf_set_info(w.pdf, "T", nullptr);
    const uint32_t with_alpha[2] = {0x80FF0000, 0xFF00FF00};
    const uint32_t opaque[1] = {0xFF0000FF};
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_image(w.pdf, 0, 0, 20, 10, with_alpha, 2, 1);
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_image(w.pdf, 5, 6, 7, 8, opaque, 1, 1);
    kstv_pdf_image(w.pdf, 5, 6, 7, 8, with_alpha, 2, 1);
    kstv_pdf_end_page(w.pdf);
    const std::string file = finish_bytes(w.pdf);

    for (const std::string& piece : {
             std::string("2 0 obj\n<< /Type /Pages /Count 2 /Kids [12 0 R 14 0 R] >>"),
             std::string("7 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace "
                         "/DeviceGray /BitsPerComponent 8 /Length 2 >>\nstream\n\x80\xFF\nendstream\nendobj\n"),
             ("8 0 obj\n<< /Type /XObject /Subtype /Image /Width 2 /Height 1 /ColorSpace "
                         "/DeviceRGB /BitsPerComponent 8 /SMask 7 0 R /Length 6 >>\nstream\n"
                         "\xFF\x00\x00\x00\xFF\x00\nendstream\n"s),
             ("9 0 obj\n<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /ColorSpace "
                         "/DeviceRGB /BitsPerComponent 8 /Length 3 >>\nstream\n\x00\x00\xFF\nendstream\n"s),
             std::string("/Resources << /Font << /F1 3 0 R /F2 4 0 R /F3 5 0 R /F4 6 0 R >> /XObject << "
                         "/Im0 8 0 R >> >> /Contents 13 0 R >>"),
             std::string("/XObject << /Im1 9 0 R /Im2 11 0 R >> >> /Contents 15 0 R >>"),
             std::string("16 0 obj\n<< /Title <FEFF0054> >>\nendobj\n"),
             std::string("<< /Size 17 /Root 1 0 R /Info 16 0 R >>"),
         })
        EXPECT_NE(file.find(piece), std::string::npos) << piece;
    expect_sound_xref(file, 16);
    const auto streams = content_streams(file);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0], "q 20 0 0 10 0 782 cm /Im0 Do Q\n");
    EXPECT_EQ(streams[1], "q 7 0 0 8 5 778 cm /Im1 Do Q\nq 7 0 0 8 5 778 cm /Im2 Do Q\n");
}

TEST(PdfWriterDocument, TwoPagesTwoImagesAndATitle) {
    Writer w;
    const uint32_t translucent[1] = {0x00000000};
    const uint32_t opaque[1] = {0xFFFFFFFF};
    kstv_pdf_set_info(w.pdf, "Añ", "");
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_image(w.pdf, 0, 0, 1, 1, translucent, 1, 1);
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_image(w.pdf, 0, 0, 1, 1, opaque, 1, 1);
    const std::string file = finish_bytes(w.pdf);
    EXPECT_NE(file.find("/Kids [10 0 R 12 0 R]"), std::string::npos);
    EXPECT_NE(file.find("/SMask 7 0 R"), std::string::npos);
    EXPECT_NE(file.find("/Contents 11 0 R"), std::string::npos);
    EXPECT_NE(file.find("/Contents 13 0 R"), std::string::npos);
    EXPECT_NE(file.find("14 0 obj\n<< /Title <FEFF004100F1> >>"), std::string::npos);
    EXPECT_NE(file.find("/Size 15 /Root 1 0 R /Info 14 0 R >>"), std::string::npos);
    expect_sound_xref(file, 14);
}

TEST(PdfWriterDocument, AlphaPlaneOnlyWhenSomePixelIsNotOpaque) {
    const std::vector<uint32_t> opaque(4, 0xFF336699);
    std::vector<uint32_t> one_off = opaque;
    one_off[3] = 0xFE336699;
    for (const auto& [pixels, has_mask] : {std::pair{opaque, false}, std::pair{one_off, true}}) {
        Writer w;
        kstv_pdf_begin_page(w.pdf);
        kstv_pdf_image(w.pdf, 0, 0, 10, 10, pixels.data(), 2, 2);
        const std::string file = finish_bytes(w.pdf);
        EXPECT_EQ(file.find("/SMask") != std::string::npos, has_mask);
        EXPECT_EQ(file.find("/DeviceGray") != std::string::npos, has_mask);
    }
    // Images that cannot draw add nothing.
    Writer w;
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_image(w.pdf, 0, 0, 10, 10, nullptr, 2, 2);
    kstv_pdf_image(w.pdf, 0, 0, 10, 10, opaque.data(), 0, 2);
    kstv_pdf_image(w.pdf, 0, 0, 0, 10, opaque.data(), 2, 2);
    kstv_pdf_image(w.pdf, 0, 0, 10, -1, opaque.data(), 2, 2);
    EXPECT_EQ(content_streams(finish_bytes(w.pdf)), std::vector<std::string>{""});
}

TEST(PdfWriterDocument, TitlesAreUtf16WithReplacementForInvalidScalars) {
    const struct {
        const char* title;
        const char* hex;
    } cases[] = {
        {"A\xC3\xB1", "<FEFF004100F1>"},
        {"\xF0\x9F\x98\x80", "<FEFFD83DDE00>"},          // outside the BMP: a surrogate pair
        {"\xED\xA0\x80x", "<FEFFFFFD0078>"},             // an encoded surrogate
        {"\xF4\x90\x80\x80", "<FEFFFFFD>"},              // above U+10FFFF
        {"\xF5\x80\x80\x80", "<FEFFFFFD>"},
        {"\xC3", "<FEFFFFFD>"},                          // truncated
        {"\x80" "a", "<FEFFFFFD0061>"},                  // stray continuation byte
        {"\xF4\x8F\xBF\xBF", "<FEFFDBFFDFFF>"},          // U+10FFFF itself is kept
    };
    for (const auto& c : cases) {
        Writer w;
        kstv_pdf_set_info(w.pdf, c.title, "Kestova");
        const std::string file = finish_bytes(w.pdf);
        EXPECT_NE(file.find(std::string("<< /Title ") + c.hex + " /Producer <FEFF004B006500730074006F00760061> >>"),
                  std::string::npos)
            << c.hex;
    }
}

TEST(PdfWriterDocument, FinishKeepsBytesUntilSomethingChanges) {
    Writer w;
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_text(w.pdf, 10, 10, 12, 0, 0, "one");
    const std::string first = finish_bytes(w.pdf);
    EXPECT_EQ(finish_bytes(w.pdf), first);

    // The page was closed by finish: drawing now is ignored and keeps the bytes.
    kstv_pdf_text(w.pdf, 10, 10, 12, 0, 0, "ignored");
    kstv_pdf_end_page(w.pdf);
    const std::string after_end = finish_bytes(w.pdf);
    EXPECT_EQ(after_end, first);

    kstv_pdf_set_info(w.pdf, "Title", nullptr);
    const std::string with_info = finish_bytes(w.pdf);
    EXPECT_NE(with_info.find("/Info 9 0 R"), std::string::npos);

    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_text(w.pdf, 10, 10, 12, 0, 0, "two");
    const std::string two_pages = finish_bytes(w.pdf);
    EXPECT_NE(two_pages.find("/Count 2 /Kids [7 0 R 9 0 R]"), std::string::npos);
    const auto streams = content_streams(two_pages);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_NE(streams[0].find("(one)"), std::string::npos);
    EXPECT_NE(streams[1].find("(two)"), std::string::npos);
    expect_sound_xref(two_pages, 11);

    // A short destination receives a prefix and its length.
    char prefix[10];
    size_t len = sizeof prefix;
    EXPECT_EQ(kstv_pdf_finish(w.pdf, prefix, &len), 1);
    EXPECT_EQ(len, 10u);
    EXPECT_EQ(std::string(prefix, 10), two_pages.substr(0, 10));
}

TEST(PdfWriterDocument, PagingCalls) {
    Writer w(595.5, 842);
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_line(w.pdf, 0, 0, 1, 1, 1, 0);
    kstv_pdf_end_page(w.pdf);
    kstv_pdf_end_page(w.pdf);  // no open page: nothing more
    const std::string file = finish_bytes(w.pdf);
    EXPECT_NE(file.find("/MediaBox [0 0 595.5 842]"), std::string::npos);
    const auto streams = content_streams(file);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0], "");
    EXPECT_EQ(streams[1], "q 1 w 0 0 0 RG 0 842 m 1 841 l S Q\n");
}

// Each case draws on a fresh 612 x 792 page and gives the whole content stream.
TEST(PdfWriterDrawing, OperatorsOfEachCall) {
    static const double nan = std::nan("");
    static const double inf = std::numeric_limits<double>::infinity();
    const double tri_x[3] = {0, 10, 5}, tri_y[3] = {0, 0, 10};
    const double bad_x[3] = {0, nan, 5};
    const struct {
        const char* label;
        std::function<void(kstv_pdf*)> draw;
        std::string content;
    } cases[] = {
        {"text with underline", [](kstv_pdf* p) { kstv_pdf_text(p, 10, 20, 12, 4, 0, "Hi"); },
         "BT /F1 12 Tf 0 0 0 rg 10 763.38 Td (Hi) Tj ET\nq 0 0 0 rg 10 761.94 11.33 0.86 re f Q\n"},
        {"bold italic strike", [](kstv_pdf* p) { kstv_pdf_text(p, 0, 0, 14, 1 | 2 | 8, 0xFF0000, "A"); },
         "BT /F4 14 Tf 1 0 0 rg 0 781.95 Td (A) Tj ET\nq 1 0 0 rg 0 785.59 10.11 1 re f Q\n"},
        {"italic and bold faces", [](kstv_pdf* p) {
             kstv_pdf_text(p, 0, 0, 10, 2, 0x444444, "i");
             kstv_pdf_text(p, 0, 0, 10, 1 | 16, 0xE0E0E0, "b");
         },
         "BT /F3 10 Tf 0.27 0.27 0.27 rg 0 784.82 Td (i) Tj ET\n"
         "BT /F2 10 Tf 0.88 0.88 0.88 rg 0 784.82 Td (b) Tj ET\n"},
        {"thin bars at small sizes", [](kstv_pdf* p) { kstv_pdf_text(p, 0, 0, 5, 4, 0, "."); },
         "BT /F1 5 Tf 0 0 0 rg 0 788.41 Td (.) Tj ET\nq 0 0 0 rg 0 787.81 1.39 0.4 re f Q\n"},
        {"escapes", [](kstv_pdf* p) { kstv_pdf_text(p, 0, 0, 10, 0, 0, "(a)\t\x01\\\n\r"); },
         "BT /F1 10 Tf 0 0 0 rg 0 784.82 Td (\\(a\\)\\t\\001\\\\\\n\\r) Tj ET\n"},
        {"winansi bytes", [](kstv_pdf* p) {
             kstv_pdf_text(p, 0, 0, 10, 0, 0, "\xE2\x82\xAC \xCE\xA9 \xC3\xB1 \xE2\x82 \xC2\x85 \xE2\x80\xA2\x7F");
         },
         "BT /F1 10 Tf 0 0 0 rg 0 784.82 Td (\x80 ? \xF1 ?? ? \x95\x7F) Tj ET\n"},
        {"no text drawn", [](kstv_pdf* p) {
             kstv_pdf_text(p, 0, 0, 10, 0, 0, "");
             kstv_pdf_text(p, 0, 0, 10, 0, 0, nullptr);
             kstv_pdf_text(p, 0, 0, 0, 0, 0, "x");
             kstv_pdf_text(p, 0, 0, nan, 0, 0, "x");
         },
         ""},
        {"line width not above 0", [](kstv_pdf* p) { kstv_pdf_line(p, 0, 0, 100, 100, -2, 0xFF0000); },
         "q 1 w 1 0 0 RG 0 792 m 100 692 l S Q\n"},
        {"number formatting", [](kstv_pdf* p) {
             kstv_pdf_line(p, 1.0 / 3, 792 - 100.10, -0.001, 791.5, 612, 0xAAAAAA);
             kstv_pdf_line(p, nan, inf, 2.0 / 3, 792, 0.5, 0);
             kstv_pdf_line(p, 1e70, 792, -1e61, 792, 1, 0);  // longer than 64 characters
         },
         "q 612 w 0.67 0.67 0.67 RG 0.33 100.1 m 0 0.5 l S Q\nq 0.5 w 0 0 0 RG 0 0 m 0.67 0 l S Q\n"
         "q 1 w 0 0 0 RG 0 0 m 0 0 l S Q\n"},
        {"rect fill and stroke", [](kstv_pdf* p) { kstv_pdf_rect(p, 10, 20, 30, 40, 1, 0x444444, 1, 0xE0E0E0, 0); },
         "q 0.27 0.27 0.27 rg 10 732 30 40 re f Q\nq 0.5 w 0.88 0.88 0.88 RG 10 732 30 40 re S Q\n"},
        {"rect stroke only", [](kstv_pdf* p) { kstv_pdf_rect(p, 0, 0, 1, 2, 0, 0, 1, 0, 2.5); },
         "q 2.5 w 0 0 0 RG 0 790 1 2 re S Q\n"},
        {"rect draws nothing", [](kstv_pdf* p) {
             kstv_pdf_rect(p, 10, 20, 30, 40, 0, 0, 0, 0, 1);
             kstv_pdf_rect(p, 10, 20, 0, 40, 1, 0, 1, 0, 1);
             kstv_pdf_rect(p, 10, 20, 30, nan, 1, 0, 1, 0, 1);
         },
         ""},
        {"polygon fill", [&](kstv_pdf* p) { kstv_pdf_polygon_fill(p, tri_x, tri_y, 3, 0); },
         "q 0 0 0 rg 0 792 m 10 792 l 5 782 l h f Q\n"},
        {"polygon fill draws nothing", [&](kstv_pdf* p) {
             kstv_pdf_polygon_fill(p, tri_x, tri_y, 2, 0);
             kstv_pdf_polygon_fill(p, bad_x, tri_y, 3, 0);
             kstv_pdf_polygon_fill(p, nullptr, tri_y, 3, 0);
         },
         ""},
        {"polygon stroke open and closed", [&](kstv_pdf* p) {
             kstv_pdf_polygon_stroke(p, tri_x, tri_y, 2, nan, 0, 0);
             kstv_pdf_polygon_stroke(p, tri_x, tri_y, 3, 2, 0, 1);
         },
         "q 1 w 0 0 0 RG 0 792 m 10 792 l S Q\nq 2 w 0 0 0 RG 0 792 m 10 792 l 5 782 l s Q\n"},
        {"polygon stroke draws nothing", [&](kstv_pdf* p) {
             kstv_pdf_polygon_stroke(p, tri_x, tri_y, 1, 1, 0, 0);
             kstv_pdf_polygon_stroke(p, bad_x, tri_y, 3, 1, 0, 0);
             kstv_pdf_polygon_stroke(p, tri_x, nullptr, 3, 1, 0, 0);
         },
         ""},
    };
    for (const auto& c : cases) {
        Writer w;
        kstv_pdf_begin_page(w.pdf);
        c.draw(w.pdf);
        const auto streams = content_streams(finish_bytes(w.pdf));
        ASSERT_EQ(streams.size(), 1u) << c.label;
        EXPECT_EQ(streams[0], c.content) << c.label;
    }
    // Without an open page nothing is drawn.
    Writer w;
    kstv_pdf_text(w.pdf, 0, 0, 10, 0, 0, "x");
    kstv_pdf_rect(w.pdf, 0, 0, 10, 10, 1, 0, 1, 0, 1);
    EXPECT_EQ(content_streams(finish_bytes(w.pdf)), std::vector<std::string>{""});
}

TEST(PdfWriterDrawing, TextWidths) {
    const struct {
        const char* text;
        int flags;
        double size;
        double width;
    } cases[] = {
        {"A", 0, 10, 6.67},        {"A", 1, 10, 7.22},       {"A", 2, 10, 6.67},
        {"A", 3, 10, 7.22},        {" ", 0, 1000, 278},      {" ", 1, 1000, 278},
        {"a", 0, 1000, 556},       {"a", 1, 1000, 556},      {"i", 0, 1000, 222},
        {"i", 1, 1000, 278},       {"m", 0, 1000, 833},      {"m", 1, 1000, 889},
        {"W", 0, 1000, 944},       {"W", 1, 1000, 944},      {"@", 0, 1000, 1015},
        {"@", 1, 1000, 975},       {"0123456789", 0, 100, 556}, {"0123456789", 1, 100, 556},
        {"\xE2\x82\xAC", 0, 1000, 556}, {"\xE2\x82\xAC", 1, 1000, 556},
        {"\xE2\x80\xA6", 0, 1000, 1000}, {"\xE2\x80\xA6", 1, 1000, 1000},
        {"\xCE\xA9", 0, 1000, 556},  // outside WinAnsi: measured as "?"
        {"\x01", 0, 1000, 278},      {"\x7F", 1, 1000, 278},
        {"Hi", 0, 12, 11.328},
        {"x", 0, 0, 0},            {"x", 0, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(kstv_pdf_text_width(c.size, c.flags, c.text), c.width, 1e-9)
            << c.text << " flags " << c.flags;
    EXPECT_EQ(kstv_pdf_text_width(10, 0, nullptr), 0);
    // Every WinAnsi code has a width, each a plausible advance.
    for (int code = 1; code < 256; ++code) {
        const char utf8[3] = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F)), 0};
        const char one[2] = {static_cast<char>(code), 0};
        const double w = kstv_pdf_text_width(1000, 0, code < 0x80 ? one : utf8);
        EXPECT_GE(w, 191) << code;
        EXPECT_LE(w, 1015) << code;
    }
}

TEST(PdfWriterDrawing, SameBytesUnderADecimalCommaLocale) {
    const auto make = [] {
        Writer w(595.5, 841.89);
        kstv_pdf_begin_page(w.pdf);
        kstv_pdf_text(w.pdf, 10.25, 20.5, 11.5, 4, 0x808080, "0.5");
        kstv_pdf_line(w.pdf, 0.5, 0.25, 1.75, 2, 0.5, 0x123456);
        return finish_bytes(w.pdf);
    };
    const std::string in_c = make();
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup generates de_DE.UTF-8";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");
    const std::string in_german = make();
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(in_german, in_c);
    EXPECT_NE(in_c.find("/MediaBox [0 0 595.5 841.89]"), std::string::npos);
    EXPECT_NE(in_c.find("q 0.5 w 0.07 0.2 0.34 RG 0.5 841.64 m 1.75 839.89 l S Q"), std::string::npos);
}

}  // namespace
