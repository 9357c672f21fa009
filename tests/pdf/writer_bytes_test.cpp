// The writer's file, read back object by object: structure, pages, images, information, the
// operators each drawing call writes, and the file writer that streams its pages.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "pdf_file.hpp"
#include "pdf_test_support.hpp"

namespace {

using kstv::test::finish_bytes;
using kstv::test::PdfFile;
using namespace std::string_literals;

// Drives the writer through its C interface and checks the finished bytes, mostly as exact object
// bodies and content streams. A typical test opens a page on a Writer, draws, takes the bytes
// through finish_bytes and lets PdfFile split them into objects, pages and streams. Callers
// measure y downward from the top of the page while the stream measures it upward, so expected y
// values are the page height minus the given ones. Writer owns its handle and destroys it at scope
// end, also when an ASSERT returns early; the file writer test handles its pointers by hand
// because it checks what destroying does.
struct Writer {
    explicit Writer(double w = 612, double h = 792) : pdf(kstv_pdf_create(w, h)) {}
    ~Writer() { kstv_pdf_destroy(pdf); }
    kstv_pdf* pdf;
};

// Moves on by one character after a match, so overlapping matches count: "aa" occurs twice in
// "aaa".
size_t count_of(const std::string& text, const std::string& piece) {
    size_t n = 0;
    for (size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1)) ++n;
    return n;
}

TEST(PdfWriterDocument, CreateRejectsSizesNotAboveZero) {
    // NaN makes every ordered comparison false, so a size check written as "reject when <= 0"
    // would let it through. Both the memory and the file constructor must refuse it, in either
    // dimension.
    const double nan = std::nan("");
    for (const auto& [w, h] : std::vector<std::pair<double, double>>{{0, 792}, {612, -1}, {nan, 792}, {612, nan}}) {
        EXPECT_EQ(kstv_pdf_create(w, h), nullptr) << w << " x " << h;
        EXPECT_EQ(kstv_pdf_create_file("/tmp/x.pdf", w, h), nullptr) << w << " x " << h;
    }
    EXPECT_EQ(kstv_pdf_create_file(nullptr, 612, 792), nullptr);
    EXPECT_EQ(kstv_pdf_create_file("", 612, 792), nullptr);
    EXPECT_EQ(kstv_pdf_create_file("/nonexistent-folder/x.pdf", 612, 792), nullptr);
    EXPECT_EQ(kstv_pdf_finish(nullptr, nullptr, nullptr), 0);
    size_t len = 5;
    EXPECT_EQ(kstv_pdf_finish(nullptr, nullptr, &len), 0);
    Writer w;
    EXPECT_EQ(kstv_pdf_finish(w.pdf, nullptr, nullptr), 0);
    // Null handles are ignored everywhere.
    kstv_pdf_begin_page(nullptr);
    kstv_pdf_text(nullptr, 0, 0, 12, 0, 0, "x");
    kstv_pdf_draw_text(nullptr, 0, 0, 12, 0, 0xFF000000, nullptr, "x", -1);
    kstv_pdf_save(nullptr);
    kstv_pdf_restore(nullptr);
    EXPECT_EQ(kstv_pdf_image_jpeg(nullptr, 0, 0, 1, 1, "x", 1), 0);
    kstv_pdf_destroy(nullptr);
}

TEST(PdfWriterDocument, EmptyWriterGivesOneBlankPage) {
    Writer w;
    const PdfFile file(finish_bytes(w.pdf));
    // The header is 15 bytes: nine for the version line, then a percent sign, four bytes above 127
    // and a newline. The catalog object takes the next 49, which pins it as object 1 pointing at
    // page tree 2, the number PdfFile::pages relies on.
    EXPECT_EQ(file.bytes().substr(0, 15), "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
    EXPECT_EQ(file.bytes().substr(15, 49), "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n");
    file.expect_sound();
    ASSERT_EQ(file.pages().size(), 1u);
    EXPECT_EQ(file.contents(), std::vector<std::string>{""});
    EXPECT_NE(file.object(file.pages()[0]).find("/MediaBox [0 0 612 792] /Resources << >>"), std::string::npos);
    EXPECT_EQ(file.trailer().find("/Info"), std::string::npos);
    EXPECT_EQ(file.bytes().find("/Font"), std::string::npos);  // no text, no font
    EXPECT_EQ(file.bytes().substr(file.bytes().size() - 6), "%%EOF\n");
}

TEST(PdfWriterDocument, EachPictureIsStoredOnceWithAMaskOnlyForAlpha) {
    // Pixels are 0xAARRGGBB. The first has alpha 0x80 and colour FF 00 00, which is why the mask
    // below holds 80 FF and the colour stream starts with FF 00 00.
    const uint32_t with_alpha[2] = {0x80FF0000, 0xFF00FF00};
    const uint32_t opaque[1] = {0xFF0000FF};
    const uint32_t one_off[4] = {0xFF336699, 0xFF336699, 0xFF336699, 0xFE336699};
    Writer w;
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_image(w.pdf, 0, 0, 20, 10, with_alpha, 2, 1);
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_image(w.pdf, 5, 6, 7, 8, opaque, 1, 1);
    kstv_pdf_image(w.pdf, 50, 60, 70, 80, with_alpha, 2, 1);  // the same pixels again
    kstv_pdf_image(w.pdf, 0, 0, 10, 10, one_off, 2, 2);       // one alpha of 254 is enough
    const PdfFile file(finish_bytes(w.pdf));
    file.expect_sound();

    // Four draws use three different pictures, and two of those have an alpha below 255. Object
    // numbers ascend in order of first use, so index 0 is with_alpha, 1 is opaque and 2 is
    // one_off.
    const std::vector<int> colour = file.objects_with("/ColorSpace /DeviceRGB");
    const std::vector<int> masks = file.objects_with("/ColorSpace /DeviceGray");
    ASSERT_EQ(colour.size(), 3u);
    ASSERT_EQ(masks.size(), 2u);
    EXPECT_EQ(file.stream(masks[0]), "\x80\xFF");
    // The s suffix keeps the zero bytes; a plain literal would be cut at the first one.
    EXPECT_EQ(file.stream(colour[0]), "\xFF\x00\x00\x00\xFF\x00"s);
    EXPECT_EQ(PdfFile::reference(file.object(colour[0]), "/SMask"), masks[0]);
    EXPECT_EQ(file.object(colour[1]).find("/SMask"), std::string::npos);
    EXPECT_EQ(file.stream(colour[1]), "\x00\x00\xFF"s);

    const auto pages = file.pages();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NE(file.object(pages[0]).find("/XObject << /Im0 " + std::to_string(colour[0]) + " 0 R >>"),
              std::string::npos);
    // Names belong to the picture, not to the page: the second page draws Im1 first, yet Im0 still
    // means the picture from page one and is listed first.
    EXPECT_NE(file.object(pages[1]).find("/XObject << /Im0 " + std::to_string(colour[0]) + " 0 R /Im1 " +
                                         std::to_string(colour[1]) + " 0 R /Im2 " + std::to_string(colour[2]) +
                                         " 0 R >>"),
              std::string::npos);
    const auto contents = file.contents();
    // The matrix scales the unit square to the drawn size and places its lower left corner: 792 -
    // 0 - 10 = 782. On the second page, 792 - 6 - 8 = 778 and 792 - 60 - 80 = 652.
    EXPECT_EQ(contents[0], "q 20 0 0 10 0 782 cm /Im0 Do Q\n");
    EXPECT_EQ(contents[1],
              "q 7 0 0 8 5 778 cm /Im1 Do Q\nq 70 0 0 80 50 652 cm /Im0 Do Q\nq 10 0 0 10 0 782 cm /Im2 Do Q\n");
}

TEST(PdfWriterDocument, ImagesThatCannotDrawAddNothing) {
    const std::vector<uint32_t> pixels(4, 0xFF336699);
    Writer w;
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_image(w.pdf, 0, 0, 10, 10, nullptr, 2, 2);
    kstv_pdf_image(w.pdf, 0, 0, 10, 10, pixels.data(), 0, 2);
    kstv_pdf_image(w.pdf, 0, 0, 0, 10, pixels.data(), 2, 2);
    kstv_pdf_image(w.pdf, 0, 0, 10, std::nan(""), pixels.data(), 2, 2);
    // 2^15 by 2^14 is 2^29 pixels, while the buffer holds four, so the call has to refuse on the
    // dimensions before it reads a pixel.
    kstv_pdf_image(w.pdf, 0, 0, 10, 10, pixels.data(), 1 << 15, 1 << 14);  // past the pixel limit
    // The last argument is the distance between rows in bytes: two pixels need 8, so 4 would make
    // the rows overlap.
    kstv_pdf_image_v2(w.pdf, 0, 0, 10, 10, pixels.data(), 2, 2, 4);        // rows overlap
    const PdfFile file(finish_bytes(w.pdf));
    EXPECT_EQ(file.contents(), std::vector<std::string>{""});
    EXPECT_TRUE(file.objects_with("/Subtype /Image").empty());
}

TEST(PdfWriterDocument, RowsOfALargerBlock) {
    // The right half of a 4 x 2 block: rows 16 bytes apart, 2 pixels each.
    const uint32_t block[8] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004,
                               0xFF000005, 0xFF000006, 0xFF000007, 0xFF000008};
    Writer w;
    kstv_pdf_begin_page(w.pdf);
    // Starts at 0xFF000003; 16 bytes further is four pixels on, at 0xFF000007. The second row ends
    // exactly at the end of the block.
    kstv_pdf_image_v2(w.pdf, 0, 0, 10, 10, block + 2, 2, 2, 16);
    const PdfFile file(finish_bytes(w.pdf));
    const std::vector<int> colour = file.objects_with("/ColorSpace /DeviceRGB");
    ASSERT_EQ(colour.size(), 1u);
    EXPECT_EQ(file.stream(colour[0]), "\x00\x00\x03\x00\x00\x04\x00\x00\x07\x00\x00\x08"s);
}

TEST(PdfWriterDocument, TitlesAreUtf16WithReplacementForInvalidScalars) {
    // Each malformed sequence gives a single FFFD however many bytes it spans, and reading resumes
    // after it: ED A0 80 followed by x becomes FFFD 0078. U+1F600 less 0x10000 is 0xF600, which
    // splits into D83D and DE00. The literal before "a" is split because a would otherwise be read
    // as another hex digit.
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
        const PdfFile file(finish_bytes(w.pdf));
        const int info = PdfFile::reference(file.trailer(), "/Info");
        ASSERT_GT(info, 0) << c.hex;
        // The whole dictionary is compared, so the order of the keys and the spacing count too.
        // The producer goes through the same UTF-16 encoding as the title.
        EXPECT_EQ(file.object(info), std::string("<< /Title ") + c.hex + " /Producer <FEFF004B006500730074006F00760061> >>\n")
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
    EXPECT_EQ(finish_bytes(w.pdf), first);

    // Information may still change after a finish and must lead to new bytes, even though no page
    // was touched. A null producer is allowed.
    kstv_pdf_set_info(w.pdf, "Title", nullptr);
    const PdfFile with_info(finish_bytes(w.pdf));
    with_info.expect_sound();
    EXPECT_GT(PdfFile::reference(with_info.trailer(), "/Info"), 0);

    // A finished memory writer accepts further pages: the first one stays and the next finish
    // covers both. The extracted text separates the pages with a newline.
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_text(w.pdf, 10, 10, 12, 0, 0, "two");
    const std::string two_pages = finish_bytes(w.pdf);
    const PdfFile file(two_pages);
    file.expect_sound();
    EXPECT_EQ(file.pages().size(), 2u);
    kstv::test::TempDir dir;
    EXPECT_EQ(kstv::test::extract_bytes(dir, two_pages).text, "one\ntwo");

    // A short destination receives a prefix and its length.
    char prefix[10];
    // len goes in as the capacity and comes back as the number of bytes copied. The call still
    // returns 1, so a caller has to compare lengths to notice a short buffer.
    size_t len = sizeof prefix;
    EXPECT_EQ(kstv_pdf_finish(w.pdf, prefix, &len), 1);
    EXPECT_EQ(len, 10u);
    EXPECT_EQ(std::string(prefix, 10), two_pages.substr(0, 10));
}

TEST(PdfWriterDocument, PagesKeepTheirOwnSizes) {
    Writer w(595.5, 842);
    kstv_pdf_begin_page(w.pdf);
    // Beginning a page while one is open ends the open one, which stays in the file as a blank
    // page. That is why contents[0] is empty and the line lands in contents[1].
    kstv_pdf_begin_page(w.pdf);
    kstv_pdf_line(w.pdf, 0, 0, 1, 1, 1, 0);
    kstv_pdf_end_page(w.pdf);
    kstv_pdf_end_page(w.pdf);  // no open page: nothing more
    kstv_pdf_begin_page_size(w.pdf, 842, 595.5);
    kstv_pdf_line(w.pdf, 0, 0, 1, 1, 1, 0);  // flipped against this page's height
    // Neither dimension is usable, so the page takes the size given at creation, 595.5 by 842.
    // This begin also ends the 842 by 595.5 page.
    kstv_pdf_begin_page_size(w.pdf, -1, std::nan(""));
    const PdfFile file(finish_bytes(w.pdf));
    const auto pages = file.pages();
    ASSERT_EQ(pages.size(), 4u);
    EXPECT_NE(file.object(pages[0]).find("/MediaBox [0 0 595.5 842]"), std::string::npos);
    EXPECT_NE(file.object(pages[2]).find("/MediaBox [0 0 842 595.5]"), std::string::npos);
    EXPECT_NE(file.object(pages[3]).find("/MediaBox [0 0 595.5 842]"), std::string::npos);
    const auto contents = file.contents();
    EXPECT_EQ(contents[0], "");
    EXPECT_EQ(contents[1], "q 1 w 0 0 0 RG 0 842 m 1 841 l S Q\n");
    EXPECT_EQ(contents[2], "q 1 w 0 0 0 RG 0 595.5 m 1 594.5 l S Q\n");
}

// A file writer puts each page into the temporary file as it ends and the file in place of the
// target only at a successful finish.
TEST(PdfWriterDocument, FileWriterReplacesItsTargetOnlyAtFinish) {
    kstv::test::TempDir dir;
    const auto target = dir / "out.pdf";
    const auto files_in_dir = [&] {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir.path())) ++n;
        return n;
    };
    kstv::test::write_file(target, "old");
    {
        kstv_pdf* pdf = kstv_pdf_create_file(target.c_str(), 612, 792);
        ASSERT_NE(pdf, nullptr);
        kstv_pdf_begin_page(pdf);
        kstv_pdf_text(pdf, 10, 10, 12, 0, 0, "abandoned");
        kstv_pdf_end_page(pdf);
        // The unfinished output lives in the target's own folder, which is why counting directory
        // entries is enough to see it appear and go away.
        EXPECT_EQ(files_in_dir(), 2u);  // the target and the temporary file
        kstv_pdf_destroy(pdf);          // no finish: the target stays as it was
    }
    EXPECT_EQ(kstv::test::read_file(target), "old");
    EXPECT_EQ(files_in_dir(), 1u);

    kstv_pdf* pdf = kstv_pdf_create_file(target.c_str(), 612, 792);
    ASSERT_NE(pdf, nullptr);
    std::uintmax_t written_before = 0;
    for (int page = 1; page <= 3; ++page) {
        kstv_pdf_begin_page(pdf);
        kstv_pdf_text(pdf, 10, 10, 12, 0, 0, ("Page " + std::to_string(page)).c_str());
        kstv_pdf_end_page(pdf);
        std::uintmax_t temp_size = 0;
        // Whatever is not the target must be the temporary file, so the test does not depend on
        // its name.
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            if (entry.path() != target) temp_size = entry.file_size();
        std::fflush(nullptr);
        EXPECT_GE(temp_size, written_before);
        written_before = temp_size;
    }
    size_t length = 0;
    // With a null destination, a file writer's finish completes the file and reports its length.
    // One call is enough, unlike the size-then-copy pair in finish_bytes.
    ASSERT_EQ(kstv_pdf_finish(pdf, nullptr, &length), 1);
    const std::string bytes = kstv::test::read_file(target);
    EXPECT_EQ(length, bytes.size());
    EXPECT_EQ(files_in_dir(), 1u);
    // Nothing changes the finished file.
    kstv_pdf_begin_page(pdf);
    kstv_pdf_text(pdf, 10, 10, 12, 0, 0, "late");
    size_t again = 0;
    // A repeated finish succeeds with the same length, although a page was begun in between. The
    // target is read again only after destroy, so that call is covered as well.
    EXPECT_EQ(kstv_pdf_finish(pdf, nullptr, &again), 1);
    EXPECT_EQ(again, length);
    kstv_pdf_destroy(pdf);
    EXPECT_EQ(kstv::test::read_file(target), bytes);
    const PdfFile file(bytes);
    file.expect_sound();
    EXPECT_EQ(kstv::test::extract_path(target.string()).text, "Page 1\nPage 2\nPage 3");
}

// Each case draws on a fresh 612 x 792 page and gives the whole content stream.
TEST(PdfWriterDrawing, OperatorsOfEachCall) {
    // Static, so the lambdas with an empty capture list can use them. The arrays below are locals
    // captured by reference, which holds because every case runs before this test returns.
    static const double nan = std::nan("");
    static const double inf = std::numeric_limits<double>::infinity();
    const double tri_x[3] = {0, 10, 5}, tri_y[3] = {0, 0, 10};
    const double bad_x[3] = {0, nan, 5};
    // Move and line take one point each, a cubic takes three and close takes none. So the square
    // has four verbs with three points, and the curve two verbs with four points.
    const uint8_t square[] = {KSTV_PDF_PATH_MOVE, KSTV_PDF_PATH_LINE, KSTV_PDF_PATH_LINE, KSTV_PDF_PATH_CLOSE};
    const double square_pts[] = {0, 0, 10, 0, 10, 10};
    const uint8_t curve[] = {KSTV_PDF_PATH_MOVE, KSTV_PDF_PATH_CUBIC};
    const double curve_pts[] = {0, 0, 1, 2, 3, 4, 5, 6};
    // In kstv_pdf_text, y is the top of the text and the baseline lies 0.718 of the size below it:
    // 792 - 20 - 12 * 0.718 = 763.38. The underline starts 0.12 of the size lower, at 761.94, and
    // is as wide as the text, 11.33. At size 5 its height stops at 0.4.
    const struct {
        const char* label;
        std::function<void(kstv_pdf*)> draw;
        std::string content;
    } cases[] = {
        {"standard text with underline", [](kstv_pdf* p) { kstv_pdf_text(p, 10, 20, 12, 4 | 16, 0, "Hi"); },
         "BT /H1 12 Tf 0 0 0 rg 10 763.38 Td (Hi) Tj ET\nq 0 0 0 rg 10 761.94 11.33 0.86 re f Q\n"},
        {"standard bold italic strike", [](kstv_pdf* p) { kstv_pdf_text(p, 0, 0, 14, 1 | 2 | 8 | 16, 0xFF0000, "A"); },
         "BT /H4 14 Tf 1 0 0 rg 0 781.95 Td (A) Tj ET\nq 1 0 0 rg 0 785.59 10.11 1 re f Q\n"},
        {"standard italic and bold faces", [](kstv_pdf* p) {
             // Faces are chosen by the bold (1) and italic (2) bits: H1 plain, H2 bold, H3 italic,
             // H4 both. Colour bytes are divided by 255 and rounded to two decimals, so 0x44 gives
             // 68 / 255 = 0.27.
             kstv_pdf_text(p, 0, 0, 10, 2 | 16, 0x444444, "i");
             kstv_pdf_text(p, 0, 0, 10, 1 | 16, 0xE0E0E0, "b");
         },
         "BT /H3 10 Tf 0.27 0.27 0.27 rg 0 784.82 Td (i) Tj ET\n"
         "BT /H2 10 Tf 0.88 0.88 0.88 rg 0 784.82 Td (b) Tj ET\n"},
        {"standard thin bars at small sizes", [](kstv_pdf* p) { kstv_pdf_text(p, 0, 0, 5, 4 | 16, 0, "."); },
         "BT /H1 5 Tf 0 0 0 rg 0 788.41 Td (.) Tj ET\nq 0 0 0 rg 0 787.81 1.39 0.4 re f Q\n"},
        {"standard escapes", [](kstv_pdf* p) { kstv_pdf_text(p, 0, 0, 10, 16, 0, "(a)\t\x01\\\n\r"); },
         "BT /H1 10 Tf 0 0 0 rg 0 784.82 Td (\\(a\\)\\t\\001\\\\\\n\\r) Tj ET\n"},
        {"standard winansi bytes", [](kstv_pdf* p) {
             // UTF-8 input ends up as one WinAnsi byte per character: the euro sign as 80, n with
             // tilde as F1, the bullet as 95. These bytes are written raw, while the 0x01 of the
             // case before becomes an octal escape.
             kstv_pdf_text(p, 0, 0, 10, 16, 0, "\xE2\x82\xAC \xC3\xB1 \xE2\x80\xA2\x7F");
         },
         "BT /H1 10 Tf 0 0 0 rg 0 784.82 Td (\x80 \xF1 \x95\x7F) Tj ET\n"},
        {"standard at a baseline with alpha", [](kstv_pdf* p) {
             // Here y is the baseline itself, so 792 - 100 = 692 with no ascent taken off. Alpha
             // 0x80 selects the graphics state GS128 inside its own q and Q, and length 1 leaves
             // out the b.
             kstv_pdf_draw_text(p, 1, 100, 10, 16, 0x80FF0000, nullptr, "ab", 1);
         },
         "q /GS128 gs \nBT /H1 10 Tf 1 0 0 rg 1 692 Td (a) Tj ET\nQ\n"},
        {"no text drawn", [](kstv_pdf* p) {
             kstv_pdf_text(p, 0, 0, 10, 0, 0, "");
             kstv_pdf_text(p, 0, 0, 10, 0, 0, nullptr);
             kstv_pdf_text(p, 0, 0, 0, 0, 0, "x");
             kstv_pdf_text(p, 0, 0, nan, 0, 0, "x");
             // kstv_pdf_draw_text reads the top byte of the colour as alpha, so 0x00FFFFFF is
             // invisible. kstv_pdf_text has no alpha: its colour 0 is opaque black.
             kstv_pdf_draw_text(p, 0, 0, 10, 0, 0x00FFFFFF, nullptr, "transparent", -1);
             kstv_pdf_draw_text(p, 0, 0, 10, 0, 0xFF000000, nullptr, "x", 0);
         },
         ""},
        {"line width not above 0", [](kstv_pdf* p) { kstv_pdf_line(p, 0, 0, 100, 100, -2, 0xFF0000); },
         "q 1 w 1 0 0 RG 0 792 m 100 692 l S Q\n"},
        {"number formatting", [](kstv_pdf* p) {
             // Coordinates are rounded to two decimals and lose trailing zeros: 1/3 becomes 0.33
             // and 100.10 becomes 100.1. -0.001 must come out as 0, not as -0.
             kstv_pdf_line(p, 1.0 / 3, 792 - 100.10, -0.001, 791.5, 612, 0xAAAAAA);
             // Not-a-number and infinity are written as 0, because neither has a form a PDF reader
             // could parse.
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
             // One bad coordinate drops the whole polygon, whereas kstv_pdf_line above replaces it
             // with 0 and still draws.
             kstv_pdf_polygon_fill(p, bad_x, tri_y, 3, 0);
             kstv_pdf_polygon_fill(p, nullptr, tri_y, 3, 0);
         },
         ""},
        {"polygon stroke open and closed", [&](kstv_pdf* p) {
             // An unusable width becomes 1 here and in kstv_pdf_line, but a rectangle given width
             // 0 gets 0.5, and kstv_pdf_stroke_path keeps 0 and turns NaN into 0. The last
             // argument picks between S, which leaves the outline open, and s, which closes it
             // first.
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
        {"path fill, even-odd and with alpha", [&](kstv_pdf* p) {
             kstv_pdf_fill_path(p, square, 4, square_pts, 3, 0xFF0000FF, 0);
             // The last argument selects the even-odd rule, written f* instead of f. Alpha 0x40 is
             // 64, hence GS64; the opaque fill before it names no graphics state.
             kstv_pdf_fill_path(p, curve, 2, curve_pts, 4, 0x40FF0000, 1);
         },
         "q 0 0 1 rg 0 792 m 10 792 l 10 782 l h f Q\nq /GS64 gs 1 0 0 rg 0 792 m 1 790 3 788 5 786 c f* Q\n"},
        {"path stroke caps and joins", [&](kstv_pdf* p) {
             kstv_pdf_stroke_path(p, curve, 2, curve_pts, 4, 0xFF000000, 2, 1, 1);
             kstv_pdf_stroke_path(p, square, 4, square_pts, 3, 0xFF000000, 0, 2, 2);
             // Join 0 is the mitred one and the only one of the three that also writes a miter
             // limit, 4 M.
             kstv_pdf_stroke_path(p, square, 4, square_pts, 3, 0xFF000000, nan, 0, 0);
         },
         "q 2 w 1 J 1 j 0 0 0 RG 0 792 m 1 790 3 788 5 786 c S Q\n"
         "q 0 w 2 J 2 j 0 0 0 RG 0 792 m 10 792 l 10 782 l h S Q\n"
         "q 0 w 0 J 0 j 4 M 0 0 0 RG 0 792 m 10 792 l 10 782 l h S Q\n"},
        {"paths that do not draw", [&](kstv_pdf* p) {
             const uint8_t no_move[] = {KSTV_PDF_PATH_LINE};
             const uint8_t unknown[] = {KSTV_PDF_PATH_MOVE, 9};
             const double bad[] = {0, nan, 1, 1};
             kstv_pdf_fill_path(p, no_move, 1, square_pts, 3, 0xFF000000, 0);
             // The move is valid and only the second verb is not, yet the expected stream is
             // empty: a rejected path must leave no partial operators behind.
             kstv_pdf_fill_path(p, unknown, 2, square_pts, 3, 0xFF000000, 0);
             kstv_pdf_fill_path(p, curve, 2, curve_pts, 3, 0xFF000000, 0);  // a cubic short of points
             kstv_pdf_fill_path(p, square, 2, bad, 2, 0xFF000000, 0);
             kstv_pdf_fill_path(p, square, 4, square_pts, 3, 0x00000000, 0);  // transparent
             kstv_pdf_stroke_path(p, nullptr, 1, square_pts, 3, 0xFF000000, 1, 0, 0);
             kstv_pdf_clip_path(p, square, 4, nullptr, 3, 0);
         },
         ""},
        {"clip, transform and the state around them", [&](kstv_pdf* p) {
             // The matrix is rewritten for the upward y axis: b and c change sign, e becomes 100 -
             // 1 * 792 = -692 and f becomes 792 - 0 * 792 - 50 = 742.
             const double turn[6] = {0, 1, -1, 0, 100, 50};  // a quarter turn, then a shift
             // The determinant is 1 * 4 - 2 * 2 = 0, so the matrix cannot be inverted and the call
             // writes no cm.
             const double singular[6] = {1, 2, 2, 4, 0, 0};
             kstv_pdf_save(p);
             kstv_pdf_clip_path(p, square, 4, square_pts, 3, 1);
             kstv_pdf_transform(p, turn);
             kstv_pdf_transform(p, singular);
             kstv_pdf_transform(p, nullptr);
             kstv_pdf_restore(p);
             kstv_pdf_restore(p);  // unmatched: nothing
             kstv_pdf_save(p);     // left open: closed with the page
         },
         "q\n0 792 m 10 792 l 10 782 l h W* n\n0 -1 1 0 -692 742 cm\nQ\nq\nQ\n"},
    };
    for (const auto& c : cases) {
        Writer w;
        kstv_pdf_begin_page(w.pdf);
        c.draw(w.pdf);
        const PdfFile file(finish_bytes(w.pdf));
        const auto contents = file.contents();
        ASSERT_EQ(contents.size(), 1u) << c.label;
        EXPECT_EQ(contents[0], c.content) << c.label;
    }
    // Without an open page nothing is drawn.
    Writer w;
    kstv_pdf_text(w.pdf, 0, 0, 10, 0, 0, "x");
    kstv_pdf_rect(w.pdf, 0, 0, 10, 10, 1, 0, 1, 0, 1);
    kstv_pdf_save(w.pdf);
    EXPECT_EQ(PdfFile(finish_bytes(w.pdf)).contents(), std::vector<std::string>{""});
}

// A transform in page coordinates lands where the same transform puts a point on screen.
TEST(PdfWriterDrawing, TransformsComposeInPageCoordinates) {
    Writer w(200, 100);
    kstv_pdf_begin_page(w.pdf);
    const double shift[6] = {1, 0, 0, 1, 30, 20};
    const double scale[6] = {2, 0, 0, 3, 0, 0};
    kstv_pdf_transform(w.pdf, shift);
    kstv_pdf_transform(w.pdf, scale);  // applied first: (1, 1) -> (2, 3) -> (32, 23)
    const PdfFile file(finish_bytes(w.pdf));
    const std::string c = file.contents()[0];
    double m1[6], m2[6];
    // All twelve numbers must be read, otherwise the matrices below would hold uninitialised
    // values.
    ASSERT_EQ(std::sscanf(c.c_str(), "%lf %lf %lf %lf %lf %lf cm\n%lf %lf %lf %lf %lf %lf cm", &m1[0], &m1[1], &m1[2],
                          &m1[3], &m1[4], &m1[5], &m2[0], &m2[1], &m2[2], &m2[3], &m2[4], &m2[5]),
              12)
        << c;
    // The stream point of page point (1, 1) is (1, 99); both matrices take it to (32, 100 - 23).
    double x = 1, y = 99;
    const auto apply = [&](const double* m) {
        // Both results are computed before either is stored, since ny still needs the old x.
        const double nx = m[0] * x + m[2] * y + m[4], ny = m[1] * x + m[3] * y + m[5];
        x = nx, y = ny;
    };
    // A later cm acts on a point before the earlier ones, so m2 comes first: (1, 99) goes to (2, 3
    // * 99 - 200 = 97), then m1 moves it to (32, 97 - 20 = 77).
    apply(m2);
    apply(m1);
    EXPECT_NEAR(x, 32, 1e-6);
    EXPECT_NEAR(y, 77, 1e-6);
}

TEST(PdfWriterDrawing, StandardTextWidths) {
    // Widths are sums of per-character advances in thousandths of the size: "Hi" is (722 + 222) *
    // 12 / 1000 = 11.328. Bit 16 is added in the loop, so flags here only choose bold or italic.
    // Sizes of 0 or less measure 0.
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
        {"\x01", 0, 1000, 278},      {"\x7F", 1, 1000, 278},
        {"Hi", 0, 12, 11.328},
        {"x", 0, 0, 0},            {"x", 0, -1, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(kstv_pdf_text_width(c.size, c.flags | 16, c.text), c.width, 1e-9)
            << c.text << " flags " << c.flags;
    EXPECT_EQ(kstv_pdf_text_width(10, 16, nullptr), 0);
    // Every WinAnsi code has a width, each a plausible advance.
    for (int code = 1; code < 256; ++code) {
        // Codes from 0x80 are split into two UTF-8 bytes: 0xE9 gives C3 A9. The loop starts at 1
        // because a zero byte would end the string.
        const char utf8[3] = {static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F)), 0};
        const char one[2] = {static_cast<char>(code), 0};
        const double w = kstv_pdf_text_width(1000, 16, code < 0x80 ? one : utf8);
        EXPECT_GE(w, 191) << code;
        EXPECT_LE(w, 1015) << code;
    }
    // A text outside WinAnsi is not drawn in the standard faces, so it is not measured there.
    EXPECT_DOUBLE_EQ(kstv_pdf_text_width(10, 16, "\xCE\xA9"), kstv_pdf_text_width(10, 0, "\xCE\xA9"));
}

TEST(PdfWriterDrawing, SameBytesUnderADecimalCommaLocale) {
    const auto make = [] {
        Writer w(595.5, 841.89);
        kstv_pdf_begin_page(w.pdf);
        kstv_pdf_text(w.pdf, 10.25, 20.5, 11.5, 4, 0x808080, "0.5");
        kstv_pdf_line(w.pdf, 0.5, 0.25, 1.75, 2, 0.5, 0x123456);
        const double turn[6] = {0.5, 0.866025, -0.866025, 0.5, 0, 0};
        kstv_pdf_transform(w.pdf, turn);
        return finish_bytes(w.pdf);
    };
    const std::string in_c = make();
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "de_DE.UTF-8"), nullptr) << "scripts/setup generates de_DE.UTF-8";
    char probe[16];
    // Proves that the comma locale really affects printf-style output; without this, equal bytes
    // would show nothing.
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    EXPECT_STREQ(probe, "0,5");
    const std::string in_german = make();
    // Restored before the comparisons, so a failing check cannot leave the comma locale to later
    // tests.
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(in_german, in_c);
    const PdfFile file(in_c);
    EXPECT_NE(file.object(file.pages()[0]).find("/MediaBox [0 0 595.5 841.89]"), std::string::npos);
    const std::string content = file.contents()[0];
    EXPECT_NE(content.find("q 0.5 w 0.07 0.2 0.34 RG 0.5 841.64 m 1.75 839.89 l S Q"), std::string::npos);
    // Matrix entries keep six decimals where coordinates keep two: e is -0.866025 * 841.89 =
    // -729.097787 and f is 841.89 - 0.5 * 841.89 = 420.945.
    EXPECT_NE(content.find("0.5 -0.866025 0.866025 0.5 -729.097787 420.945 cm"), std::string::npos) << content;
    EXPECT_EQ(count_of(content, ","), 0u);
}

}  // namespace
