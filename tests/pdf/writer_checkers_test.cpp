// The writer's files as independent tools see them: qpdf checks the structure, poppler's
// pdftotext and pdfinfo read the text and the title back, pdftoppm renders a page.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>
#include <vector>

#include "pdf_test_support.hpp"

namespace {

using kstv::test::quoted;
using kstv::test::run_command;

// Every WinAnsi character as UTF-8, in code order, without the C0 controls, in lines of at
// most 32 characters.
std::vector<std::string> every_winansi_character() {
    // Entry i is the character of code 0x80 + i, so 0x20AC stands for code 0x80. A 0 marks a code
    // without a character: 0x81, 0x8D, 0x8F, 0x90 and 0x9D.
    static const uint16_t high[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    std::vector<std::string> lines;
    int count = 0;
    const auto put = [&](uint32_t cp) {
        // The counter is tested before it grows, so the first call opens the first line and back()
        // below has a string to return. The 215 characters make seven lines, the last with 23.
        if (count++ % 32 == 0) lines.emplace_back();
        std::string& out = lines.back();
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            // Three bytes are enough, as the highest character in the table is 0x2122. 0x20AC
            // becomes E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    };
    // Starts after the space, which without_spaces() would remove from both sides of the
    // comparison anyway.
    for (uint32_t c = 0x21; c < 0x7F; ++c) put(c);
    for (const uint16_t cp : high)
        if (cp != 0) put(cp);
    // Codes from 0xA1 up equal their Unicode values, so they need no table. The no-break space
    // 0xA0 is left out.
    for (uint32_t c = 0xA1; c <= 0xFF; ++c)
        if (c != 0xAD) put(c);  // the soft hyphen is invisible by design
    return lines;
}

// A document using every drawing call, the four faces, every WinAnsi character and a title
// outside the Basic Multilingual Plane.
std::string sample_document(const std::vector<std::string>& lines) {
    // The half point in the width is deliberate: the pdfinfo check looks for 595.5, so a writer
    // that rounds page sizes fails.
    kstv_pdf* pdf = kstv_pdf_create(595.5, 842);
    kstv_pdf_set_info(pdf, "Report \xF0\x9F\x98\x80 2026", "Kestova test");
    kstv_pdf_begin_page(pdf);
    double y = 40;
    // Flags cycle through the faces 0 to 3 and add 4 on every third line, so twelve lines meet all
    // eight combinations. Twelve lines from y 40 in steps of 24 leave y at 328, clear of the
    // shapes that begin at 400.
    for (size_t i = 0; i < lines.size(); ++i, y += 24)
        kstv_pdf_text(pdf, 40, y, 12, static_cast<int>(i % 4) | (i % 3 == 0 ? 4 : 0), 0x202060,
                      lines[i].c_str());
    kstv_pdf_text(pdf, 40, y, 12, 8, 0x800000, "struck out");
    kstv_pdf_line(pdf, 40, 400, 550, 400, 2, 0x0000FF);
    kstv_pdf_rect(pdf, 40, 420, 200, 80, 1, 0xE0E0E0, 1, 0x444444, 1);
    const double xs[5] = {300, 360, 420, 400, 320}, ys[5] = {420, 440, 420, 500, 500};
    kstv_pdf_polygon_fill(pdf, xs, ys, 5, 0x00A000);
    kstv_pdf_polygon_stroke(pdf, xs, ys, 5, 1.5, 0x000000, 1);
    // Takes just the first three of the five points, and the other value of the last argument.
    kstv_pdf_polygon_stroke(pdf, xs, ys, 3, 0.5, 0xFF0000, 0);
    // Rows run one after another, with alpha in the top byte, then red, green and blue. Alpha is c
    // * 4, from 0 in the first column to 252 in the last, so the picture is translucent
    // throughout.
    std::vector<uint32_t> pixels(64 * 32);
    for (int r = 0; r < 32; ++r)
        for (int c = 0; c < 64; ++c)
            pixels[r * 64 + c] = (static_cast<uint32_t>(c * 4) << 24) | (static_cast<uint32_t>(r * 8) << 16) |
                                 (static_cast<uint32_t>(c * 4) << 8) | 0x80;
    kstv_pdf_image(pdf, 40, 520, 128, 64, pixels.data(), 64, 32);
    // Alpha 0xFF in all sixteen pixels gives the opaque case, scaled from 4 x 4 pixels to 32 x 32
    // points.
    std::vector<uint32_t> opaque(16, 0xFFFF8000);
    kstv_pdf_image(pdf, 200, 520, 32, 32, opaque.data(), 4, 4);
    // Begins the second page while the first is still open; the pdfinfo check expects exactly two
    // pages from this.
    kstv_pdf_begin_page(pdf);
    kstv_pdf_text(pdf, 40, 40, 14, 1, 0, "Second page");
    kstv_pdf_end_page(pdf);
    std::string bytes = kstv::test::finish_bytes(pdf);
    kstv_pdf_destroy(pdf);
    return bytes;
}

// Drops spaces, line ends and the form feed pdftotext puts after a page. Applied to both the
// expected and the extracted text, it keeps the layout pdftotext chooses from deciding the result.
std::string without_spaces(const std::string& text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\n' && c != '\f') out += c;
    return out;
}

TEST(PdfWriterCheckers, QpdfPdftotextAndPdfinfoAcceptTheFile) {
    kstv::test::TempDir dir;
    // The order matters: sample_document() gives line i the face i % 4, so the first four texts
    // name the face they are drawn in.
    std::vector<std::string> lines = {
        "Regular Hello", "Bold Kestova", "Italic caf\xC3\xA9 na\xC3\xAFve", "BoldItalic \xE2\x82\xAC 12,50",
        "\xE2\x80\x9CQuoted\xE2\x80\x9D \xE2\x80\x94 \xC5\x92uvre \xC3\x85ngstr\xC3\xB6m",
    };
    for (const std::string& line : every_winansi_character()) lines.push_back(line);
    const auto path = dir / "sample.pdf";
    kstv::test::write_file(path, sample_document(lines));

    int status = 0;
    // Error output is joined to the normal output so that a failure message shows what the tool
    // complained about.
    const std::string check = run_command("qpdf --check " + quoted(path) + " 2>&1", status);
    EXPECT_EQ(status, 0) << check;
    EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;

    const std::string text = run_command("pdftotext -enc UTF-8 " + quoted(path) + " - 2>&1", status);
    // Stops here on failure, since the searches below would then run over an error message instead
    // of the text.
    ASSERT_EQ(status, 0) << text;
    const std::string flat = without_spaces(text);
    for (const std::string& line : lines)
        EXPECT_NE(flat.find(without_spaces(line)), std::string::npos) << line << "\n--- got:\n" << text;
    EXPECT_NE(text.find("struck out"), std::string::npos);
    EXPECT_NE(text.find("Second page"), std::string::npos);

    const std::string info = run_command("pdfinfo -enc UTF-8 " + quoted(path) + " 2>&1", status);
    EXPECT_EQ(status, 0) << info;
    // The title has U+1F600, which takes a surrogate pair in UTF-16; it must come back as the same
    // four UTF-8 bytes.
    EXPECT_NE(info.find("Report \xF0\x9F\x98\x80 2026"), std::string::npos) << info;
    EXPECT_NE(info.find("Kestova test"), std::string::npos) << info;
    // The line end is part of the match, so 20 or more pages cannot pass for 2.
    EXPECT_NE(info.find("Pages:           2\n"), std::string::npos) << info;
    EXPECT_NE(info.find("595.5 x 842 pts"), std::string::npos) << info;
}

// The width tables against the standard font metrics poppler builds in: every character with
// a glyph, drawn alone at size 50 in both width classes, measured by pdftotext's word boxes.
TEST(PdfWriterCheckers, WidthsMatchPopplersStandardFontMetrics) {
    std::vector<std::string> characters;
    for (const std::string& line : every_winansi_character()) {
        for (size_t i = 0; i < line.size();) {
            const auto lead = static_cast<unsigned char>(line[i]);
            // The lead byte gives the length of the character: below 0x80 one byte, below 0xE0
            // two, otherwise three. Four-byte characters do not occur in this list.
            const size_t n = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : 3;
            characters.push_back(line.substr(i, n));
            i += n;
        }
    }
    kstv::test::TempDir dir;
    for (const int flags : {0, 1}) {
        kstv_pdf* pdf = kstv_pdf_create(2000, 3000);
        kstv_pdf_begin_page(pdf);
        // Ten characters to a row, 150 points apart at size 50, so that pdftotext sees each as a
        // word of its own. The 215 characters fill 22 rows, the last at y 1280, well inside the
        // page.
        for (size_t i = 0; i < characters.size(); ++i)
            kstv_pdf_text(pdf, 20 + static_cast<double>(i % 10) * 150, 20 + static_cast<double>(i / 10) * 60, 50,
                          flags | KSTV_PDF_TEXT_STANDARD, 0, characters[i].c_str());
        const auto path = dir / "widths.pdf";
        kstv::test::write_file(path, kstv::test::finish_bytes(pdf));
        kstv_pdf_destroy(pdf);

        int status = 0;
        const std::string boxes = run_command("pdftotext -enc UTF-8 -bbox " + quoted(path) + " - 2>&1", status);
        ASSERT_EQ(status, 0) << boxes;
        // Maps each extracted word, here a single character, to the width of its box, xMax - xMin.
        std::map<std::string, double> measured;
        const std::regex word(R"re(<word xMin="([0-9.]+)" yMin="[0-9.]+" xMax="([0-9.]+)"[^>]*>([^<]*)</word>)re");
        for (auto it = std::sregex_iterator(boxes.begin(), boxes.end(), word); it != std::sregex_iterator(); ++it) {
            std::string text = (*it)[3];
            // Undoes the escaping of the markup. The ampersand comes last, so that text such as
            // &amp;lt; turns into &lt; and is not decoded a second time.
            for (const auto& [entity, plain] : std::vector<std::pair<std::string, std::string>>{
                     {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&amp;", "&"}})
                for (size_t at; (at = text.find(entity)) != std::string::npos;) text.replace(at, entity.size(), plain);
            measured[text] = std::stod((*it)[2]) - std::stod((*it)[1]);
        }
        for (const std::string& c : characters) {
            const auto found = measured.find(c);
            // A lost character is reported and skipped, so one gap does not hide the results for
            // the others.
            if (found == measured.end()) {
                ADD_FAILURE() << "pdftotext lost " << c;
                continue;
            }
            // At size 50 one thousandth of the em is 0.05 points, so a tolerance of 0.02 catches a
            // table entry that is off by a single unit.
            EXPECT_NEAR(kstv_pdf_text_width(50, flags | KSTV_PDF_TEXT_STANDARD, c.c_str()), found->second, 0.02)
                << c << " flags " << flags;
        }
    }
}

TEST(PdfWriterCheckers, PageRendersWithImagesAndShapes) {
    kstv::test::TempDir dir;
    const auto path = dir / "render.pdf";
    kstv::test::write_file(path, sample_document({"Rendered text"}));
    int status = 0;
    // 36 dots per inch is half a pixel per point, which keeps the picture of the page small.
    const std::string out = run_command("pdftoppm -r 36 -png -f 1 -l 1 " + quoted(path) + " " +
                                            quoted(dir / "page") + " 2>&1",
                                        status);
    ASSERT_EQ(status, 0) << out;
    // pdftoppm pads the page number to the digits of the page count. With two pages the name is
    // page-1; with ten or more it would be page-01.
    const std::string png = kstv::test::read_file(dir / "page-1.png");
    // Guards the substr() below; the letters PNG are bytes 1 to 3 of the eight-byte signature.
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    // Keep a copy for a look by eye when asked for.
    if (const char* keep = std::getenv("KSTV_KEEP_RENDER")) kstv::test::write_file(keep, png);
}

}  // namespace
