// Text extraction of hand-made files: each case is the bytes of a small PDF and its text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pdf_test_support.hpp"

namespace {

using kstv::test::build_pdf;
using kstv::test::deflate_bytes;
using kstv::test::one_page_pdf;
using kstv::test::stream_object;
using Objects = std::vector<std::pair<int, std::string>>;

// Builds small PDF files in memory from numbered object bodies, extracts each and compares the
// text byte for byte. helvetica_page and cmap_page put a content stream into a one-page file,
// while the other builders call build_pdf for layouts of their own. Objects refer to each other by
// number, so a font that names 6 0 R as its map works only in a file that has the map there.
const std::string kHelvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
const std::string kF1 = "<< /Font << /F1 5 0 R >> >>";

// A page whose content is shown in Helvetica (WinAnsi) as /F1.
std::string helvetica_page(const std::string& content) {
    return one_page_pdf(kF1, content, {{5, kHelvetica}});
}

// A page showing `content` with font object 5 (named `name`) and its ToUnicode CMap object 6.
std::string cmap_page(const std::string& font, const std::string& cmap, const std::string& content,
                      const std::string& name = "F1") {
    // The name goes into the resources unescaped and is compared as written: /F.1#20 finds its
    // font, while /F.1 finds none and its code 01 shows nothing, so that case gives a single é.
    return one_page_pdf("<< /Font << /" + name + " 5 0 R >> >>", content,
                        {{5, font}, {6, stream_object("", cmap)}});
}

// The codespace is two bytes wide in every map, yet one-byte sources such as 01 have to match as
// well. Destinations are UTF-16: D83D DE00 becomes one four-byte UTF-8 character, and of 0066 0069
// only the f is kept. A range beats a single entry for the same code, so 41 gives a although a
// later bfchar says 5A.
std::string cmap(const std::string& sections) {
    return "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
           "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
           sections + "\nendcmap CMapName currentdict /CMap defineresource pop end end";
}

const std::string kTrueTypeWithMap = "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /ToUnicode 6 0 R >>";
// Codes are two bytes here: 00010019 is 1 and 19 hex, which the full range starting at 41 hex
// turns into 42 and 5A, B and Z. The range up to 10000 hex in the same case is passed over; it
// would have given b and z. cmap_page adds no object 7, so the text has to come out without the
// descendant font.
const std::string kType0WithMap = "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+Noto /Encoding /Identity-H "
                                  "/DescendantFonts [7 0 R] /ToUnicode 6 0 R >>";

// Page 3 with no resources of its own under a chain of `levels` /Pages nodes; the top one holds
// the font. The content shows a left and a right double quote around x in WinAnsi.
std::string inherited_resources(int levels) {
    // The catalogue points at node 10, the lowest of the chain, so the font is found only by
    // climbing /Parent. The quotes tell whether it was: bytes 93 and 94 hex are shown through
    // WinAnsi but dropped without a font, leaving x. Eight levels still reach it, nine do not.
    Objects objects = {{1, "<< /Type /Catalog /Pages 10 0 R >>"},
                       {3, "<< /Type /Page /Parent 10 0 R /Contents 4 0 R >>"},
                       {4, stream_object("", "BT /F1 12 Tf (\\223x\\224) Tj ET")},
                       {5, kHelvetica}};
    for (int i = 0; i < levels; ++i) {
        const bool top = i + 1 == levels;
        // Each node has the one below as its kid and the one above as its parent. For two levels,
        // object 10 gets kid 3 and parent 11, and object 11 gets kid 10 and the resources.
        objects.push_back({10 + i, "<< /Type /Pages /Count 1 /Kids [" +
                                       std::to_string(i == 0 ? 3 : 9 + i) + " 0 R]" +
                                       (top ? " /Resources " + kF1 : " /Parent " + std::to_string(11 + i) + " 0 R") +
                                       " >>"});
    }
    return build_pdf(objects);
}

std::string object_stream_page() {
    // The page dictionary and a second copy of object 4 live in a compressed object stream; the
    // copy must not replace the object 4 found directly in the file.
    const std::string page = "<< /Type /Page /Parent 2 0 R /Resources " + kF1 + " /Contents 4 0 R >>";
    const std::string shadow = stream_object("", "BT /F1 12 Tf (Shadow) Tj ET");
    // Pairs of object number and offset, counted from /First, which is the length of this header.
    // The copy starts one past the page because of the space between them: a page of 100 bytes
    // gives 3 0 4 101.
    const std::string header = "3 0 4 " + std::to_string(page.size() + 1) + " ";
    const std::string data = header + page + " " + shadow;
    // Object 3 is given only inside the compressed stream, so without unpacking it there is no
    // page.
    return build_pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>"},
                      {4, stream_object("", "BT /F1 12 Tf (From the object stream page) Tj ET")},
                      {5, kHelvetica},
                      {8, stream_object("/Type /ObjStm /N 2 /First " + std::to_string(header.size()) +
                                            " /Filter /FlateDecode",
                                        deflate_bytes(data))}});
}

std::string incremental_update() {
    std::string file = build_pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                  {2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>"},
                                  {3, "<< /Type /Page /Parent 2 0 R /Resources " + kF1 + " /Contents 7 0 R >>"},
                                  {5, kHelvetica},
                                  {7, stream_object("", "BT /F1 12 Tf (Old text) Tj ET")}});
    // The later object 7 wins. Its table gives offset 0 and no startxref follows, so the new text
    // is not reachable through the table, only by reading the objects themselves.
    file += "7 0 obj\n" + stream_object("", "BT /F1 12 Tf (New text) Tj ET") +
            "\nendobj\nxref\n7 1\n0000000000 00000 n \ntrailer\n<< /Size 8 /Root 1 0 R >>\n%%EOF\n";
    return file;
}

TEST(PdfExtractFixtures, TextOfEachFile) {
    // T* and Td start a line, but a space already at the end stands in for the break; Tm and TJ
    // offsets add nothing. The break of the ' operator falls after its string, so b, then c shown
    // with ', then d gives bc and d on the next line. White space shrinks to one space, and two T*
    // to one break. An odd hex string gets a closing 0: 415 is 41 and 50, AP.
    const struct {
        const char* label;
        // Several cases pass no catalogue or page tree, and object 3 has to be found as a page all
        // the same. A stream whose filter is not handled or fails is read as it stands, which is
        // why the LZW and false deflate cases hold plain operators.
        std::string file;
        // In UTF-8. An empty text is a success too, for a page without content as for 50
        // asterisks, while 40 come out whole.
        std::string text;
    } cases[] = {
        // Content operators
        {"Td starts a line", helvetica_page("BT /F1 12 Tf (Hello) Tj 0 -14 Td (World) Tj ET"), "Hello\nWorld"},
        {"TJ offsets add no space", helvetica_page("BT /F1 12 Tf [(Hel) -5000 (lo)] TJ ET"), "Hello"},
        {"a trailing space stands in for the break", helvetica_page("BT /F1 12 Tf (Hello ) Tj 0 -14 Td (World) Tj ET"), "Hello World"},
        {"Tm runs on", helvetica_page("BT /F1 12 Tf (ab) Tj 1 0 0 1 5 5 Tm (cd) Tj ET"), "abcd"},
        {"T* and quote operators", helvetica_page("BT /F1 12 Tf (a) Tj T* (b) Tj (c) ' (d) Tj ET"), "a\nbc\nd"},
        {"literal escapes", helvetica_page(R"~(BT /F1 12 Tf (a\)b\061 \(n\)\\ \q) Tj ET)~"), "a)b1 (n)\\ q"},
        {"nested parentheses", helvetica_page("BT /F1 12 Tf ((x) y) Tj ET"), "(x) y"},
        {"odd hex string", helvetica_page("BT /F1 12 Tf <415> Tj ET"), "AP"},
        {"hex with spaces", helvetica_page("BT /F1 12 Tf <48 65 6c6C 6f> Tj ET"), "Hello"},
        {"inline dictionary before BDC", helvetica_page("/P << /MCID 0 >> BDC BT /F1 12 Tf (Hi) Tj ET EMC"), "Hi"},
        {"white space folded", helvetica_page("BT /F1 12 Tf (  a \t  b) Tj T* T* (c) Tj ET"), "a b\nc"},
        {"50 punctuation bytes", helvetica_page("BT /F1 12 Tf (" + std::string(50, '*') + ") Tj ET"), ""},
        {"40 punctuation bytes", helvetica_page("BT /F1 12 Tf (" + std::string(40, '*') + ") Tj ET"), std::string(40, '*')},
        // WinAnsi
        {"WinAnsi Helvetica", helvetica_page(R"(BT /F1 12 Tf (\223quoted\224 caf\351 \200) Tj ET)"),
         "\xE2\x80\x9Cquoted\xE2\x80\x9D caf\xC3\xA9 \xE2\x82\xAC"},
        {"subset font drops 0x93",
         one_page_pdf(kF1, R"(BT /F1 12 Tf (\223x\224) Tj ET)",
                      {{5, "<< /Type /Font /Subtype /TrueType /BaseFont /ABCDEF+Helvetica /Encoding /WinAnsiEncoding >>"}}),
         "x"},
        {"no font at all", one_page_pdf("<< >>", R"(BT (\223plain\351) Tj ET)"), "plain"},
        // ToUnicode maps
        {"Cairo-style name /f-0-0", cmap_page(kTrueTypeWithMap, cmap("2 beginbfchar <01> <00E9> <02> <20AC> endbfchar"),
                                             "BT /f-0-0 12 Tf <0102> Tj ET", "f-0-0"),
         "\xC3\xA9\xE2\x82\xAC"},
        {"names with . and # as written", cmap_page(kTrueTypeWithMap, cmap("1 beginbfchar <01> <00E9> endbfchar"),
                                                   "BT /F.1#20 12 Tf <01> Tj /F.1 12 Tf <01> Tj ET", "F.1#20"),
         "\xC3\xA9"},
        {"bfchar 0003 to space", cmap_page(kTrueTypeWithMap, cmap("1 beginbfchar <0003> <0020> endbfchar"),
                                          "BT /F1 12 Tf <004100030042> Tj ET"),
         "A B"},
        {"surrogate pair destination", cmap_page(kType0WithMap, cmap("1 beginbfchar <0001> <D83DDE00> endbfchar"),
                                                "BT /F1 12 Tf <0001> Tj ET"),
         "\xF0\x9F\x98\x80"},
        {"range wins over char", cmap_page(kTrueTypeWithMap, cmap("1 beginbfrange <41> <42> <0061> endbfrange\n"
                                                                  "1 beginbfchar <41> <005A> endbfchar"),
                                          "BT /F1 12 Tf (AB) Tj ET"),
         "ab"},
        {"full range and a too wide one", cmap_page(kType0WithMap, cmap("2 beginbfrange <0000> <FFFF> <0041> "
                                                                        "<0000> <10000> <0061> endbfrange"),
                                                   "BT /F1 12 Tf <00010019> Tj ET"),
         "BZ"},
        {"ligature keeps its first character", cmap_page(kTrueTypeWithMap, cmap("1 beginbfchar <01> <00660069> endbfchar"),
                                                        "BT /F1 12 Tf <01> Tj ET"),
         "f"},
        {"array destination", cmap_page(kType0WithMap, cmap("1 beginbfrange <0001> <0002> [<0078> <0079>] endbfrange"),
                                       "BT /F1 12 Tf <0001> Tj ET"),
         "x"},
        {"unmapped code shows its printable low byte", cmap_page(kType0WithMap, cmap("1 beginbfchar <0001> <00E9> endbfchar"),
                                                                "BT /F1 12 Tf <000100410002> Tj ET"),
         "\xC3\xA9" "A"},
        {"composite font without a map", one_page_pdf(kF1, "BT /F1 12 Tf <00410042> Tj ET",
                                                      {{5, "<< /Type /Font /Subtype /Type0 /BaseFont /X /Encoding /Identity-H >>"}}),
         "AB"},
        // Objects and streams
        {"incremental update of object 7", incremental_update(), "New text"},
        {"object stream", object_stream_page(), "From the object stream page"},
        {"zlib stream", build_pdf({{3, "<< /Type /Page /Resources " + kF1 + " /Contents 4 0 R >>"},
                                   {4, stream_object("/Filter /FlateDecode", deflate_bytes("BT /F1 12 Tf (Zlib) Tj ET"))},
                                   {5, kHelvetica}}),
         "Zlib"},
        {"raw deflate", build_pdf({{3, "<< /Type /Page /Resources " + kF1 + " /Contents 4 0 R >>"},
                                   {4, stream_object("/Filter /FlateDecode", deflate_bytes("BT /F1 12 Tf (Raw deflate) Tj ET", true))},
                                   {5, kHelvetica}}),
         "Raw deflate"},
        {"LZW handed out raw", build_pdf({{3, "<< /Type /Page /Contents 4 0 R >>"},
                                          {4, stream_object("/Filter /LZWDecode", "BT (Left raw) Tj ET")}}),
         "Left raw"},
        {"undecodable stream read raw", build_pdf({{3, "<< /Type /Page /Contents 4 0 R >>"},
                                                        {4, stream_object("/Filter /FlateDecode", "BT (Not deflate) Tj ET")}}),
         "Not deflate"},
        {"stream after CR LF, data before CR LF", build_pdf({{3, "<< /Type /Page /Contents 4 0 R >>"},
                                                            {4, "<< >>\nstream\r\n(CRLF)\r\nendstream"}}),
         "CRLF"},
        {"resources on the grandparent", inherited_resources(2), "\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"resources eight levels up", inherited_resources(8), "\xE2\x80\x9Cx\xE2\x80\x9D"},
        {"resources nine levels up", inherited_resources(9), "x"},
        {"a page without content", build_pdf({{3, "<< /Type /Page >>"}}), ""},
    };
    kstv::test::TempDir dir;
    for (const auto& c : cases) {
        const kstv::test::Extracted e = kstv::test::extract_bytes(dir, c.file);
        EXPECT_EQ(e.rc, 1) << c.label;
        EXPECT_EQ(e.text, c.text) << c.label;
        // The length counts the closing zero byte, so an empty text reports 1.
        EXPECT_EQ(e.len, e.text.size() + 1) << c.label;
    }
}

TEST(PdfExtractFixtures, ContentsArrayJoinsItsStreams) {
    // The streams form one content: the BT and the font chosen in object 4 still hold in object 6,
    // where WinAnsi turns the octal bytes into quotes. Each is unpacked by its own filter, and
    // object 99, which is not in the file, is skipped.
    const std::string file = build_pdf({{3, "<< /Type /Page /Resources " + kF1 + " /Contents [4 0 R 99 0 R 6 0 R] >>"},
                                        {4, stream_object("", "BT /F1 12 Tf (one) Tj")},
                                        {5, kHelvetica},
                                        {6, stream_object("/Filter /FlateDecode", deflate_bytes("T* (\\223two\\224) Tj ET"))}});
    kstv::test::TempDir dir;
    EXPECT_EQ(kstv::test::extract_bytes(dir, file).text, "one\n\xE2\x80\x9Ctwo\xE2\x80\x9D");
}

}  // namespace
