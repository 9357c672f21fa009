// Files made to hurt: loops, absurd numbers, deep nesting, huge maps, deflate bombs, broken
// structure. Each gives result 1 with valid UTF-8, in bounded time (the test time-out) and
// bounded memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <string>
#include <vector>

#include "cairo_document.hpp"
#include "pdf_file.hpp"
#include "pdf_test_support.hpp"

namespace {

using kstv::test::build_pdf;
using kstv::test::deflate_bytes;
using kstv::test::Extracted;
using kstv::test::stream_object;

// For cases that need a named encoding: with WinAnsi the bytes 0x93 and 0x94 become curly quotes,
// which the /Length case expects around "ok".
const std::string kHostileHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";

// Makes the page object 3 in every case, so a page dictionary can name itself as "3 0 R". The
// object list gets no catalog or page tree unless the case passes one, so the page has to be found
// without them.
std::string page_with(const std::string& page_dict, const std::vector<std::pair<int, std::string>>& more = {}) {
    std::vector<std::pair<int, std::string>> objects = {{3, page_dict}};
    for (const auto& object : more) objects.push_back(object);
    return build_pdf(objects);
}

// Reserves the full size first, since some cases build strings of megabytes: 100,000 range lines
// of 21 bytes make 2.1 MB.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// Every case must come back as result 1 with valid UTF-8; `text` is checked when not null.
struct HostileCase {
    const char* label;
    std::string file;
    // Null accepts any valid text, for cases where the exact result is not pinned down. An empty
    // string is stricter: it demands that no text comes out.
    const char* text;
};

// Uses EXPECT and not ASSERT, so one failing case does not hide the ones after it; the label tells
// which case failed.
void expect_survives(const HostileCase& c, const kstv::test::TempDir& dir) {
    const Extracted e = kstv::test::extract_bytes(dir, c.file);
    EXPECT_EQ(e.rc, 1) << c.label;
    EXPECT_EQ(e.len, e.text.size() + 1) << c.label;
    EXPECT_TRUE(kstv::test::is_valid_utf8(e.text)) << c.label;
    if (c.text != nullptr) {
        EXPECT_EQ(e.text, c.text) << c.label;
    }
}

// Linux gives ru_maxrss in KiB, hence the division. It is the highest value the process has ever
// reached and does not fall again, so earlier work in the same process counts too.
long peak_rss_mib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

TEST(PdfExtractHostile, LoopsNumbersAndNesting) {
    // The octal escapes are the bytes 0x93 and 0x94. The pages that show this stream define no
    // font /F1, and the expected text is then only "x", without the two quotes.
    const std::string shown = stream_object("", "BT /F1 12 Tf (\\223x\\224) Tj ET");
    const std::string huge_digits(1 << 20, '7');
    // Numbers above 32 bits are chosen so that truncation would show: 4294967299 is 2^32 + 3 and
    // would turn into object 3, while 4294967300 and 4294967301 would turn into the existing
    // objects 4 and 5. Empty text proves that they were not matched. In the overlapping case,
    // 20,000 pieces of 12 bytes give /First 240000. Half of the 20,000 members read start at
    // offset 0 of 100,000 bytes, so copying each to the end would take about 1 GB.
    const HostileCase cases[] = {
        {"/Parent loop", page_with("<< /Type /Page /Parent 10 0 R /Contents 4 0 R >>",
                                   {{4, shown}, {10, "<< /Type /Pages /Parent 11 0 R >>"}, {11, "<< /Type /Pages /Parent 10 0 R >>"}}),
         "x"},
        {"page is its own parent", page_with("<< /Type /Page /Parent 3 0 R /Contents 4 0 R >>", {{4, shown}}), "x"},
        {"/Contents is the page", page_with("<< /Type /Page /Contents 3 0 R >>"), ""},
        {"/Contents array of itself", page_with("<< /Type /Page /Contents [" + repeated("3 0 R ", 10000) + "] >>"), ""},
        {"/Length 99999999999", page_with("<< /Type /Page /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
                                          {{4, "<< /Length 99999999999 >>\nstream\nBT /F1 12 Tf (\\223ok\\224) Tj ET\nendstream"}, {5, kHostileHelvetica}}),
         "\xE2\x80\x9Cok\xE2\x80\x9D"},
        {"broken cross-reference table",
         "%PDF-1.4\n3 0 obj\n<< /Type /Page /Contents 4 0 R >>\nendobj\n4 0 obj\n" + stream_object("", "BT (still here) Tj ET") +
             "\nendobj\nxref\n0 99999999\n0000000000 65535 f \n00000000zz 00000 n \ntrailer\n<< /Size -5 /Root 77 0 R >>\n"
             "startxref\n123456789012345678901234567890\n%%EOF\n",
         "still here"},
        {"no endobj anywhere", "%PDF-1.4\n3 0 obj\n<< /Type /Page /Contents 4 0 R >>\n4 0 obj\n<< >>\nstream\nBT (tail) Tj ET", nullptr},
        {"object numbers beyond 32 bits", "%PDF-1.4\n99999999999999999999 0 obj\n<< /Type /Page /Contents 4 0 R >>\nendobj\n"
                                          "4294967299 0 obj\n<< >>\nendobj\n", ""},
        {"references beyond 32 bits", page_with("<< /Type /Page /Contents 4294967300 0 R /Resources 4294967301 0 R >>",
                                               {{4, shown}, {5, shown}}), ""},
        {"/N 2147483647", build_pdf({{8, stream_object("/Type /ObjStm /N 2147483647 /First 4", "3 0 << /Type /Page >>")}}), ""},
        {"/First and offsets near 2^31",
         build_pdf({{8, stream_object("/Type /ObjStm /N 2 /First 2147483647", "3 2147483647 4 2147483647 " + std::string(64, ' '))},
                    {9, stream_object("/Type /ObjStm /N 2 /First 20", "3 2147483640 4 2147483647 << /Type /Page >>")}}),
         ""},
        {"object stream with overlapping members",
         build_pdf({{8, stream_object("/Type /ObjStm /N 20000 /First 240000",
                                      repeated("9 0 9 99999 ", 20000) + std::string(100000, 'a'))}}),
         ""},
        {"100,000 nested parentheses", page_with("<< /Type /Page /Contents 4 0 R >>",
                                                  {{4, stream_object("", "BT " + std::string(100000, '(') + "deep Tj ET")}}),
         nullptr},
        {"100,000 nested dictionaries", page_with("<< /Type /Page /Contents 4 0 R >>",
                                                   {{4, stream_object("", repeated("<< /A ", 100000) + "BT (flat) Tj ET")}}),
         "flat"},
        {"unclosed hex and trailing backslash", page_with("<< /Type /Page /Contents 4 0 R >>",
                                                          {{4, stream_object("", "BT (ab\\") }}),
         "ab"},
        {"a million digits after a font name", page_with("<< /Type /Page /Contents 4 0 R >>",
                                                         {{4, stream_object("", "/F1 " + huge_digits + " Tf (" + huge_digits + ") Tj <" + huge_digits)}}),
         nullptr},
        {"nothing but obj keywords", "%PDF-1.4\n" + repeated("1 0 obj ", 200000), ""},
        {"endstream missing", page_with("<< /Type /Page /Contents 4 0 R >>", {{4, "<< /Filter /FlateDecode >>\nstream\n\x78\x9c"}}), ""},
    };
    kstv::test::TempDir dir;
    for (const auto& c : cases) expect_survives(c, dir);
}

TEST(PdfExtractHostile, CMapsWithHugeRangesAndInvalidDestinations) {
    // The reference to object 6 must agree with the number under which with_cmap stores the CMap.
    const std::string font = "<< /Type /Font /Subtype /Type0 /BaseFont /X /ToUnicode 6 0 R >>";
    // Lays out a file with the page as object 3, its content as 4, the font as 5 and the CMap as
    // 6, so a case has to supply only the CMap and the codes to show.
    const auto with_cmap = [&](const std::string& cmap, const std::string& content) {
        return page_with("<< /Type /Page /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
                         {{4, stream_object("", content)}, {5, font}, {6, stream_object("", cmap)}});
    };
    // Each line maps all 65,536 codes, so expanding them one by one would mean over 6.5 billion
    // assignments. All lines agree, so codes 0000 and 0001 must give "AB" whichever line is used.
    const std::string full_ranges = "100000 beginbfrange\n" + repeated("<0000> <FFFF> <0041>\n", 100000) + "endbfrange";
    std::string shifting;
    for (int i = 0; i < 100000; ++i) {
        char entry[64];
        std::snprintf(entry, sizeof entry, "<%04X> <FFFF> <%04X>\n", i % 0x10000, 0x4E00 + i % 7);
        shifting += entry;
    }
    // For invalid destinations, a lone surrogate such as D800 and the pair DC00 DC00 each become
    // one U+FFFD, while DBFF DFFF is the valid U+10FFFF. Ranges count upwards: 0011 lands on DC00,
    // again a lone surrogate, and 0021 would lie one past U+10FFFF, so both become U+FFFD. In the
    // last case no entry covers code 0041, and the expected "A" is the code itself taken as a
    // character.
    const HostileCase cases[] = {
        {"100,000 full ranges", with_cmap(full_ranges, "BT /F1 12 Tf <00000001> Tj ET"), "AB"},
        {"100,000 overlapping ranges", with_cmap("beginbfrange\n" + shifting + "endbfrange",
                                                 "BT /F1 12 Tf <0000> Tj ET"), nullptr},
        {"100,000 sections", with_cmap(repeated("beginbfchar endbfchar ", 100000) + "beginbfchar <0001> <0078> endbfchar",
                                       "BT /F1 12 Tf <0001> Tj ET"), "x"},
        {"invalid Unicode destinations",
         with_cmap("3 beginbfchar <0001> <D800> <0002> <DC00DC00> <0003> <DBFFDFFF> endbfchar\n"
                   "2 beginbfrange <0010> <0011> <DBFF> <0020> <0021> <DBFFDFFF> endbfrange",
                   "BT /F1 12 Tf <00010002000300100011 00200021> Tj ET"),
         "\xEF\xBF\xBD\xEF\xBF\xBD\xF4\x8F\xBF\xBF\xEF\xBF\xBD\xEF\xBF\xBD\xF4\x8F\xBF\xBF\xEF\xBF\xBD"},
        {"source codes above 0xFFFF", with_cmap("1 beginbfrange <FFFFFFF0> <FFFFFFFF> <0041> endbfrange "
                                                "1 beginbfchar <123456789ABC> <0042> endbfchar",
                                                "BT /F1 12 Tf <0041> Tj ET"), "A"},
    };
    kstv::test::TempDir dir;
    for (const auto& c : cases) expect_survives(c, dir);

    // 20,000 fonts naming one CMap of 30,000 entries: it is read once, not once per font.
    std::string entries = "30000 beginbfchar\n";
    for (int i = 0; i < 30000; ++i) {
        char entry[32];
        // Destinations cycle through 80 characters from U+3041, so codes 0000 and 0001 give U+3041
        // and U+3042, the two characters expected below.
        std::snprintf(entry, sizeof entry, "<%04X> <%04X>\n", i, 0x3041 + i % 80);
        entries += entry;
    }
    std::vector<std::pair<int, std::string>> objects = {
        {3, "<< /Type /Page /Resources << /Font << /F1 10 0 R >> >> /Contents 4 0 R >>"},
        {4, stream_object("", "BT /F1 12 Tf <00000001> Tj ET")},
        {6, stream_object("", entries + "endbfchar")}};
    // The fonts take the numbers 10 to 20,009, clear of objects 3, 4 and 6. The page uses only the
    // first, but reading the CMap for each font would mean 600 million entries.
    for (int i = 0; i < 20000; ++i)
        objects.push_back({10 + i, "<< /Type /Font /Subtype /Type0 /BaseFont /X /ToUnicode 6 0 R >>"});
    expect_survives({"one CMap for 20,000 fonts", build_pdf(objects), "\xE3\x81\x81\xE3\x81\x82"}, dir);
}

TEST(PdfExtractHostile, ThousandDeflateBombs) {
    // 1,000 streams of 64 KiB that each inflate to 64 MiB: object streams, ToUnicode maps of
    // fonts, and one page naming a bomb 1,000 times as its content. A budget of inflated bytes
    // per call bounds the work; the stored text of the last page still comes out.
    const std::string bomb = deflate_bytes(std::string(64u << 20, '\0'));
    std::vector<std::pair<int, std::string>> objects;
    std::string refs;
    // Each round uses three numbers: an object stream, a font and the font's map. The last round
    // ends at 1509, well below the page objects from 5000 on.
    for (int i = 0; i < 500; ++i) {
        objects.push_back({10 + 3 * i, stream_object("/Type /ObjStm /N 1 /First 0 /Filter /FlateDecode", bomb)});
        objects.push_back({11 + 3 * i, "<< /Type /Font /Subtype /Type0 /ToUnicode " + std::to_string(12 + 3 * i) + " 0 R >>"});
        objects.push_back({12 + 3 * i, stream_object("/Filter /FlateDecode", bomb)});
        refs += std::to_string(12 + 3 * i) + " 0 R ";
    }
    // The 500 references are listed twice, which makes the 1,000 content streams of this page.
    objects.push_back({5000, "<< /Type /Page /Contents [" + refs + refs + "] >>"});
    objects.push_back({5001, "<< /Type /Page /Contents 5002 0 R >>"});
    // Stored without a filter, so showing this text needs no inflating even after the bombs have
    // used up the budget.
    objects.push_back({5002, stream_object("", "BT (after the bombs) Tj ET")});
    kstv::test::TempDir dir;
    const auto path = dir / "bombs.pdf";
    kstv::test::write_file(path, build_pdf(objects));
    // Frees about 64 MB of object strings before the extraction, so they are not held on top of
    // the memory the extractor needs.
    objects.clear();

    char buf[256];
    size_t len = sizeof buf;
    ASSERT_EQ(kstv_pdf_extract_text_file(path.c_str(), buf, &len), 1);
    // An exact match: the page full of bombs may not add even an empty line before this text.
    EXPECT_STREQ(buf, "after the bombs");
    // 2048 MiB equals 32 fully inflated bombs held at once, so keeping many of the 1,000 results
    // in memory would break the limit.
    EXPECT_LT(peak_rss_mib(), 2048);
}

TEST(PdfExtractHostile, TruncatedFilesGivePartialText) {
    kstv::test::TempDir dir;
    const auto cairo = dir / "cairo.pdf";
    ASSERT_TRUE(kstv::test::write_cairo_pdf(cairo.string(), {{"First page words"}, {"Second page words"}}));
    kstv_pdf* pdf = kstv_pdf_create(612, 792);
    for (int i = 0; i < 5; ++i) {
        kstv_pdf_begin_page(pdf);
        kstv_pdf_text(pdf, 10, 10, 12, 0, 0, ("Line " + std::to_string(i)).c_str());
    }
    kstv_pdf* standard = kstv_pdf_create(612, 792);
    for (int i = 0; i < 5; ++i) {
        kstv_pdf_begin_page(standard);
        kstv_pdf_text(standard, 10, 10, 12, KSTV_PDF_TEXT_STANDARD, 0, ("Line " + std::to_string(i)).c_str());
    }
    // The order matters: files[2], the document in the standard faces, is used again below. The
    // bytes are taken before the two writers are destroyed.
    const std::vector<std::string> files = {kstv::test::read_file(cairo), kstv::test::finish_bytes(pdf),
                                            kstv::test::finish_bytes(standard)};
    kstv_pdf_destroy(pdf);
    kstv_pdf_destroy(standard);
    for (const std::string& file : files) {
        // The step grows with the file so that each file gets at most 150 cuts: 30,000 bytes give
        // a step of 201. The first cut is at 0 and tests an empty file.
        for (size_t cut = 0; cut < file.size(); cut += 1 + file.size() / 150) {
            const HostileCase c{"truncated", file.substr(0, cut), nullptr};
            expect_survives(c, dir);
        }
    }
    // Our own file in the standard faces, cut after its third page's content, still gives the
    // first three lines (embedded fonts come at the end of the file, so they are cut away).
    const kstv::test::PdfFile own(files[2]);
    // Looks up the object number of the third page's content, so the cut does not depend on how
    // the writer numbers its objects.
    const int third = kstv::test::PdfFile::reference(own.object(own.pages()[2]), "/Contents");
    const size_t cut = own.bytes().find(std::to_string(third) + " 0 obj\n");
    ASSERT_NE(cut, std::string::npos);
    // The 7 is the length of "endobj\n", so the content object is kept whole and everything after
    // it is dropped.
    const Extracted e = kstv::test::extract_bytes(dir, own.bytes().substr(0, own.bytes().find("endobj\n", cut) + 7));
    EXPECT_EQ(e.text, "Line 0\nLine 1\nLine 2");
}

}  // namespace
