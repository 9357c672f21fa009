// Text in the faces the screen uses: every character prints and extracts, each face is an
// embedded subset with a ToUnicode map, widths match the screen's measure, characters no face
// has draw the face's missing-glyph box, and hostile text and fonts do no harm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "kstv_ui.h"
#include "pdf_file.hpp"
#include "pdf_test_support.hpp"

namespace {

using kstv::test::quoted;
using kstv::test::run_command;
using kstv::test::TempDir;

// One line of text to draw. A null family asks for the interface face; bits 1 and 2 of the flags
// are bold and italic.
struct Line {
    const char* family;
    int flags;
    std::string text;
};

// Draws each line in turn with its baseline 1.6 times the size below the one before, 22.4 points
// at size 14. Nothing wraps and no second page is begun, so a caller must keep its lines within
// 842 points. The length -1 takes the text up to its terminating zero.
std::string document(const std::vector<Line>& lines, double size = 14) {
    kstv_pdf* pdf = kstv_pdf_create(595, 842);
    kstv_pdf_begin_page(pdf);
    double baseline = 40;
    for (const Line& line : lines) {
        kstv_pdf_draw_text(pdf, 30, baseline, size, line.flags, 0xFF000000, line.family, line.text.c_str(), -1);
        baseline += size * 1.6;
    }
    std::string bytes = kstv::test::finish_bytes(pdf);
    kstv_pdf_destroy(pdf);
    return bytes;
}

// Removes white space so that expected and extracted text compare by their visible characters,
// wherever pdftotext puts gaps and line breaks.
std::string collapse(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\n' && c != '\f' && c != '\t') out += c;
    return out;
}

// The options are passed on unquoted, so one string may hold several. A failed run is recorded and
// its output still returned, which lets the caller's checks go on.
std::string pdftotext(const std::filesystem::path& path, const char* options = "") {
    int status = 0;
    const std::string text = run_command(std::string("pdftotext -enc UTF-8 ") + options + " " + quoted(path) + " - 2>&1", status);
    EXPECT_EQ(status, 0) << text;
    return text;
}

// Asks for both the exit status and qpdf's own closing sentence.
void expect_qpdf_accepts(const std::filesystem::path& path) {
    int status = 0;
    const std::string check = run_command("qpdf --check " + quoted(path) + " 2>&1", status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
}

// The font lines of pdffonts: name, type, and the emb, sub and uni columns.
struct ListedFont {
    std::string name, type;
    bool embedded, subset, unicode;
};

std::vector<ListedFont> pdffonts(const std::filesystem::path& path) {
    int status = 0;
    const std::string out = run_command("pdffonts " + quoted(path) + " 2>&1", status);
    EXPECT_EQ(status, 0) << out;
    std::vector<ListedFont> fonts;
    // The type names contain spaces, so they are spelled out instead of matched as one word. The
    // heading and the dashes have none of them in second place and drop out. A row of a type not
    // listed here drops out too, so a new type must be added to be seen.
    const std::regex row(R"(^(\S+)\s+(CID TrueType|CID Type 0C|CID Type 0C \(OT\)|Type 1|TrueType|CID Type 0)\s+\S+\s+(yes|no)\s+(yes|no)\s+(yes|no))");
    std::size_t start = 0;
    while (start < out.size()) {
        const std::size_t end = out.find('\n', start);
        const std::string line = out.substr(start, end == std::string::npos ? std::string::npos : end - start);
        std::smatch m;
        if (std::regex_search(line, m, row)) fonts.push_back({m[1], m[2], m[3] == "yes", m[4] == "yes", m[5] == "yes"});
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return fonts;
}

const std::vector<Line>& many_scripts() {
    // The literal is split after the euro sign because a hex escape takes every hex digit that
    // follows: without the split, the 12 would become part of \xAC.
    static const std::vector<Line> lines = {
        {"Liberation Sans", 0, "Plain Latin text, caf\xC3\xA9 na\xC3\xAFve \xE2\x82\xAC" "12,50"},
        {"Liberation Sans", 0, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC \xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82"},
        {"Liberation Sans", 0, "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E and \xE4\xB8\xAD\xE6\x96\x87"},  // in no installed face
        {"Liberation Sans", 0, "Smile \xF0\x9F\x98\x80 and \xE2\x98\x83 snow"},
        {"Liberation Sans", 0, "Cafe\xCC\x81 with a combining accent"},
        {"Carlito", 1, "Carlito bold \xC5\x92uvre"},
        {"No Such Family", 2, "Unknown family in the interface face"},
        {nullptr, 3, "Interface bold italic (parentheses) \\ backslash"},
        {"DejaVu Sans", 0, "\xE2\x88\xB0 \xE2\x86\x92 \xE2\x88\x9A \xC3\x9F"},
    };
    return lines;
}

TEST(PdfWriterText, EveryCharacterPrintsAndExtractsAsGiven) {
    TempDir dir;
    const auto path = dir / "scripts.pdf";
    kstv::test::write_file(path, document(many_scripts()));
    expect_qpdf_accepts(path);
    const std::string poppler = collapse(pdftotext(path));
    // The project's own extractor reads the same file, so a mistake has to get past two readers.
    const std::string own = collapse(kstv::test::extract_path(path.string()).text);
    for (const Line& line : many_scripts()) {
        // pdftotext composes the combining accent; compare that line by its other words.
        const std::string want = collapse(line.text.find("\xCC\x81") != std::string::npos ? "with a combining accent" : line.text);
        EXPECT_NE(poppler.find(want), std::string::npos) << line.text << "\n--- pdftotext:\n" << poppler;
        EXPECT_NE(own.find(want), std::string::npos) << line.text << "\n--- extractor:\n" << own;
    }
    // None of the lines contains a question mark, so one in the output would mean that a character
    // was replaced.
    EXPECT_EQ(poppler.find('?'), std::string::npos) << poppler;
}

TEST(PdfWriterText, EveryFaceIsAnEmbeddedSubsetWithAUnicodeMap) {
    TempDir dir;
    const auto path = dir / "fonts.pdf";
    // A copy, so that the lines added here stay out of the shared list. That list uses Liberation
    // Sans only in its regular face; the three added lines bring in bold, italic and bold italic.
    std::vector<Line> lines = many_scripts();
    lines.push_back({"Liberation Sans", 1, "bold"});
    lines.push_back({"Liberation Sans", 2, "italic"});
    lines.push_back({"Liberation Sans", 3, "bold italic"});
    kstv::test::write_file(path, document(lines));
    const std::vector<ListedFont> fonts = pdffonts(path);
    ASSERT_FALSE(fonts.empty());
    std::vector<std::string> names;
    for (const ListedFont& f : fonts) {
        EXPECT_EQ(f.type, "CID TrueType") << f.name;
        EXPECT_TRUE(f.embedded && f.subset && f.unicode) << f.name;
        // The name of a subset starts with a tag of six capitals and a plus sign. The seven
        // characters are cut off below, so ABCDEF+Carlito-Bold is compared as Carlito-Bold.
        EXPECT_TRUE(std::regex_match(f.name, std::regex("[A-Z]{6}\\+.+"))) << f.name;
        names.push_back(f.name.substr(7));
    }
    // Bold and italic are the family's own faces, not slanted or thickened copies.
    for (const char* face : {"LiberationSans", "LiberationSans-Bold", "LiberationSans-Italic",
                             "LiberationSans-BoldItalic", "Carlito-Bold", "DejaVuSans"})
        EXPECT_NE(std::find(names.begin(), names.end(), face), names.end()) << face;
}

// The standard faces stay for a caller that asks for them, and only for WinAnsi text.
TEST(PdfWriterText, StandardFacesOnlyForWinAnsiText) {
    TempDir dir;
    const auto path = dir / "standard.pdf";
    kstv::test::write_file(path, document({{nullptr, KSTV_PDF_TEXT_STANDARD, "Plain caf\xC3\xA9 \xE2\x80\x94 ok"},
                                           {nullptr, KSTV_PDF_TEXT_STANDARD | 1, "Bold"},
                                           {nullptr, KSTV_PDF_TEXT_STANDARD, "Greek \xCE\xA9 is not WinAnsi"}}));
    const std::vector<ListedFont> fonts = pdffonts(path);
    // The fonts are expected in the order the lines first use them. The first two have no subset
    // tag, as the standard faces are not embedded; the omega has no WinAnsi code, so the third
    // line needs an embedded face in spite of its flag.
    ASSERT_EQ(fonts.size(), 3u);
    EXPECT_EQ(fonts[0].name + " " + fonts[0].type, "Helvetica Type 1");
    EXPECT_EQ(fonts[1].name + " " + fonts[1].type, "Helvetica-Bold Type 1");
    EXPECT_TRUE(fonts[2].embedded && fonts[2].unicode) << fonts[2].name;
    EXPECT_NE(collapse(pdftotext(path)).find(collapse("Greek \xCE\xA9 is not WinAnsi")), std::string::npos);
}

// What the PDF measures is what the screen measures: the same face, the same advances, the same
// fallback for characters the face lacks.
TEST(PdfWriterText, WidthsAreTheScreensWidths) {
    // The second text has letter pairs where kerning and ligatures would change the width, so
    // treating them differently in the file and on the screen would show. Other texts make both
    // sides fall back, draw the missing-glyph box or deal with invalid UTF-8.
    const struct {
        const char* family;
        int style;
        const char* text;
    } cases[] = {
        {"Liberation Sans", 0, "The quick brown fox jumps over the lazy dog"},
        {"Liberation Sans", 1, "AVAWATAY fi fl ffi"},
        {"Liberation Sans", 2, "Italic 0123456789"},
        {"Carlito", 3, "Carlito bold italic"},
        {"Liberation Serif", 0, "\xCE\x95\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD\xCE\xB9\xCE\xBA\xCE\xAC"},
        {"Liberation Sans", 0, "Fallback \xE2\x88\xB0 \xE2\x98\x83"},
        {"Liberation Sans", 0, "Missing \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xEE\x80\x80"},
        {"No Such Family", 0, "Interface face"},
        {nullptr, 1, "Interface bold"},
        {"Liberation Sans", 0, "Bad bytes \xED\xA0\x80 \xC3 \x80 end"},
    };
    for (const auto& c : cases)
        for (const float size : {7.5f, 12.0f, 40.0f}) {
            const double pdf = kstv_pdf_measure_text(size, c.style, c.family, c.text, -1);
            // Measuring needs no canvas, hence the null. The arguments come in another order than
            // in the PDF call: text and length first, then size, style and family.
            const float screen = kstv_canvas_measure_text_font(nullptr, c.text, -1, size, c.style, c.family);
            // Without this, two measures that both gave 0 would count as equal.
            EXPECT_GT(pdf, 0) << c.text;
            // The tolerance grows with the size, from 0.0075 at 7.5 to 0.04 at 40, so it is the
            // same share of the em each time.
            EXPECT_NEAR(pdf, screen, 1e-3 * size) << c.text << " at " << size;
        }
    EXPECT_NEAR(kstv_pdf_text_width(12, 1, "Same as the interface face"),
                kstv_canvas_measure_text_styled(nullptr, "Same as the interface face", -1, 12, 1), 1e-2);
    // Null text, a size of 0 and a length of 0 all measure exactly 0. A length of 1 measures just
    // the first letter, the same as a text that ends there.
    EXPECT_EQ(kstv_pdf_measure_text(12, 0, nullptr, nullptr, -1), 0);
    EXPECT_EQ(kstv_pdf_measure_text(0, 0, nullptr, "x", -1), 0);
    EXPECT_EQ(kstv_pdf_measure_text(12, 0, nullptr, "xyz", 0), 0);
    EXPECT_DOUBLE_EQ(kstv_pdf_measure_text(12, 0, nullptr, "xyz", 1), kstv_pdf_measure_text(12, 0, nullptr, "x", -1));
}

// The width a text reader sees for each word is the width the writer measured.
TEST(PdfWriterText, WordBoxesHaveTheMeasuredWidths) {
    TempDir dir;
    const auto path = dir / "boxes.pdf";
    // Single words without spaces or characters that need escaping, so that each gives one box
    // whose text can be compared directly.
    const std::vector<Line> words = {{"Liberation Sans", 0, "Wavy"}, {"Carlito", 1, "Kestova"},
                                     {"Liberation Serif", 2, "\xCE\xB5\xCE\xBB\xCE\xBB\xCE\xB7\xCE\xBD"}};
    kstv::test::write_file(path, document(words, 30));
    const std::string boxes = pdftotext(path, "-bbox");
    const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
    size_t found = 0;
    for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it)
        for (const Line& w : words)
            if ((*it)[3] == w.text) {
                // Counts the matches, because a word that pdftotext lost or split would otherwise
                // go unchecked and the test would still pass.
                ++found;
                EXPECT_NEAR(std::stod((*it)[2]) - std::stod((*it)[1]),
                            kstv_pdf_measure_text(30, w.flags, w.family, w.text.c_str(), -1), 0.05)
                    << w.text;
            }
    EXPECT_EQ(found, words.size()) << boxes;
}

// A character no installed face has draws the face's missing-glyph box, as on the screen, and
// still extracts as itself; each such character keeps its own code.
TEST(PdfWriterText, CharactersNoFaceHasDrawTheBoxAndExtract) {
    TempDir dir;
    const auto path = dir / "boxes.pdf";
    kstv_pdf* pdf = kstv_pdf_create(200, 60);
    kstv_pdf_begin_page(pdf);
    // U+E000, U+65E5 and U+E001 look alike on the page. They can be told apart on extraction only
    // if the shared box does not make them share a code.
    kstv_pdf_draw_text(pdf, 10, 40, 30, 0, 0xFF000000, "Liberation Sans", "\xEE\x80\x80\xE6\x97\xA5\xEE\x80\x81", -1);
    kstv::test::write_file(path, kstv::test::finish_bytes(pdf));
    kstv_pdf_destroy(pdf);
    EXPECT_NE(pdftotext(path).find("\xEE\x80\x80\xE6\x97\xA5\xEE\x80\x81"), std::string::npos);

    int status = 0;
    const std::string out =
        run_command("pdftoppm -r 72 -gray -f 1 -l 1 " + quoted(path) + " " + quoted(dir / "page") + " 2>&1", status);
    ASSERT_EQ(status, 0) << out;
    // At 72 dots per inch a pixel is a point, so the picture is 200 x 60 with one grey byte for
    // each pixel, and the 12000 bytes are counted back from the end.
    const std::string pgm = kstv::test::read_file(dir / "page-1.pgm");
    ASSERT_EQ(pgm.substr(0, 2), "P5");
    // Ink where the three boxes stand (x 10 to 10 + 3 advances, over the baseline), none far right.
    const size_t data = pgm.size() - 200 * 60;
    // Dark pixels go to ink inside x 10 to 99 and y 11 to 42, around the baseline at 40, and to
    // stray anywhere else. The 30 for each advance is the text size, the most a box is expected to
    // take.
    size_t ink = 0, stray = 0;
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 200; ++x) {
            const bool dark = static_cast<unsigned char>(pgm[data + static_cast<size_t>(y) * 200 + x]) < 128;
            if (!dark) continue;
            (x >= 10 && x < 10 + 3 * 30 && y > 10 && y <= 42 ? ink : stray) += 1;
        }
    // More than 60 dark pixels shows that something was really drawn; a blank page would pass the
    // stray check alone.
    EXPECT_GT(ink, 60u);
    EXPECT_EQ(stray, 0u);
}

// Hostile text: encoded surrogates, stray bytes, controls, one line of 100,000 characters, and
// more distinct characters than one font can number.
TEST(PdfWriterText, HostileTextMakesASoundFile) {
    TempDir dir;
    std::string long_line;
    // Mixes Latin, Greek and a character no installed face has, so the font changes again and
    // again within the line. The limit counts bytes, not characters. Steps 1 and 2 put two "word "
    // next to each other, which the extraction check below looks for.
    for (int i = 0; long_line.size() < 100000; ++i) long_line += i % 7 == 0 ? "\xCE\xB1 " : i % 5 == 0 ? "\xE6\x97\xA5" : "word ";
    std::string distinct;
    // 70000 characters are more than the 65536 a two-byte code can number. The range runs on past
    // 0xFFFFF into the next plane, so the lead byte changes from F3 to F4.
    for (char32_t c = 0xF0000; c < 0xF0000 + 70000; ++c) {  // a private-use plane no font fills
        distinct += static_cast<char>(0xF0 | (c >> 18));
        distinct += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        distinct += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        distinct += static_cast<char>(0x80 | (c & 0x3F));
    }
    kstv_pdf* pdf = kstv_pdf_create(595, 842);
    kstv_pdf_begin_page(pdf);
    // The three bad sequences are U+D800 and U+DFFF written as if they were characters, and
    // U+110000, the first value past the end of Unicode.
    kstv_pdf_draw_text(pdf, 10, 20, 12, 0, 0xFF000000, nullptr, "lone \xED\xA0\x80 high, \xED\xBF\xBF low, \xF4\x90\x80\x80 big", -1);
    kstv_pdf_draw_text(pdf, 10, 40, 12, 4 | 8, 0xFF000000, nullptr, "\x01\x02\t\r\x7F\xC2\x85 controls \xC0\xAF overlong", -1);
    kstv_pdf_draw_text(pdf, 10, 60, 12, 0, 0xFF000000, nullptr, long_line.c_str(), -1);
    kstv_pdf_draw_text(pdf, 10, 80, 12, 0, 0xFF000000, nullptr, distinct.c_str(), -1);
    // Sizes a million times larger and smaller than one point must still be written as numbers
    // qpdf accepts.
    kstv_pdf_draw_text(pdf, 10, 100, 1e6, 0, 0xFF000000, nullptr, "huge", -1);
    kstv_pdf_draw_text(pdf, 10, 120, 1e-6, 0, 0xFF000000, nullptr, "tiny", -1);
    EXPECT_GT(kstv_pdf_measure_text(12, 0, nullptr, long_line.c_str(), -1), 1000);
    const auto path = dir / "hostile.pdf";
    kstv::test::write_file(path, kstv::test::finish_bytes(pdf));
    kstv_pdf_destroy(pdf);
    expect_qpdf_accepts(path);
    const std::string text = pdftotext(path);
    // Each of the three bytes of the encoded surrogate becomes a replacement character of its own,
    // not one for the whole sequence.
    EXPECT_NE(text.find("lone \xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD high"), std::string::npos);
    EXPECT_NE(text.find("word word"), std::string::npos);
    // The seventy thousand characters need two fonts of the interface face.
    const std::vector<ListedFont> fonts = pdffonts(path);
    EXPECT_GE(fonts.size(), 2u);
    for (const ListedFont& f : fonts) EXPECT_TRUE(f.embedded && f.unicode) << f.name;
}

// A font file that fontconfig lists but that is cut short is not embedded: the family falls back
// to the interface face. The configuration is private to a child run of this test program, since
// fontconfig reads its configuration once per process.
TEST(PdfWriterText, TruncatedFontFallsBackToAWholeOne) {
    // This variable tells the two runs apart. The child only writes the document to the given path
    // and returns before the part that would start another child.
    const char* out = std::getenv("KSTV_PDF_FONT_CHILD_OUT");
    if (out != nullptr) {
        const std::string bytes = document({{"DejaVu Sans", 0, "Falls back"}});
        kstv::test::write_file(out, bytes);
        return;
    }
    TempDir dir;
    std::filesystem::create_directories(dir / "fonts");
    const std::string dejavu = kstv::test::read_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // Makes sure that the cut at 697000 bytes really shortens the file; with a smaller font,
    // substr() would return it whole and the test would prove nothing.
    ASSERT_GT(dejavu.size(), 700000u);
    kstv::test::write_file(dir / "fonts" / "DejaVuSans.ttf", dejavu.substr(0, 697000));  // glyphs cut off
    // The only whole font the child can find, and so the one the interface face must come from.
    std::filesystem::copy_file("/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
                               dir / "fonts" / "LiberationSans-Regular.ttf");
    // The cache directory is private as well, so the broken font leaves no trace in the user's own
    // font cache.
    kstv::test::write_file(dir / "fonts.conf", "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
                                               "<fontconfig><dir>" + (dir / "fonts").string() + "</dir><cachedir>" +
                                                   (dir / "cache").string() + "</cachedir></fontconfig>\n");
    int status = 0;
    // Checks the ground the test stands on: if fontconfig did not list the cut font, the fallback
    // would come from a missing family instead of a broken file.
    const std::string listed =
        run_command("FONTCONFIG_FILE=" + quoted(dir / "fonts.conf") + " fc-list 2>&1", status);
    ASSERT_NE(listed.find("DejaVuSans.ttf"), std::string::npos) << listed;  // listed, though broken

    const auto path = dir / "fallback.pdf";
    // The link is read here because in the shell /proc/self/exe would name the shell. The filter
    // must repeat this test's name: after a rename it would match nothing, and the child would
    // exit with 0 without writing the file.
    const std::string child = run_command("FONTCONFIG_FILE=" + quoted(dir / "fonts.conf") +
                                              " KSTV_PDF_FONT_CHILD_OUT=" + quoted(path) + " " +
                                              quoted(std::filesystem::read_symlink("/proc/self/exe")) +
                                              " --gtest_filter=PdfWriterText.TruncatedFontFallsBackToAWholeOne 2>&1",
                                          status);
    ASSERT_EQ(status, 0) << child;
    expect_qpdf_accepts(path);
    const std::vector<ListedFont> fonts = pdffonts(path);
    // A single font means that nothing of the cut one was embedded beside the fallback.
    ASSERT_EQ(fonts.size(), 1u);
    EXPECT_EQ(fonts[0].name.substr(7), "LiberationSans");
    EXPECT_TRUE(fonts[0].embedded && fonts[0].unicode);
    EXPECT_NE(pdftotext(path).find("Falls back"), std::string::npos);
}

}  // namespace
