// The PDF renderer, checked through independent readers of its output (qpdf, poppler's pdftotext
// and pdfinfo when installed) and the project's own text extractor; and Export to PDF.
#include <sys/stat.h>

#include "kstv_fmt_ooxml.h"
#include "pages_fixture.hpp"

namespace kestova::calc::test {
namespace {

// The tests put cells, print settings and drawn objects straight onto the fixture's grid, have it
// rendered to PDF, and read the result back as raw bytes, as positioned words or as pixels.
// Expected positions are worked out by hand in points from the page's top left corner: an 18 point
// margin, then columns of 63 and rows of 16.5 points times the print scale. At the usual 0.97 that
// gives cells of 61.11 x 16.005. A missing external tool skips a test or just the checks that need
// it, and since GTEST_SKIP leaves the test at once, checks that do without the tool stand before
// it.
class Render : public PagesTest {};

TEST_F(Render, OneShortTextOnADefaultPage) {
    set(0, 0, "Hello pages");
    const std::string path = render();
    ASSERT_FALSE(path.empty());
    const std::string pdf = slurp(path);
    // Width comes first, so this one entry means a single page in landscape Letter.
    EXPECT_EQ(media_boxes(pdf), std::vector<std::string>{"792 612"});
    EXPECT_NE(extract_text(path).find("Hello pages"), std::string::npos);
    // Without qpdf just this check is dropped; the position checks below still run.
    if (have_tool("qpdf")) {
        EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
    }
    if (!have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    const std::vector<Word> words = pdf_words(path);
    ASSERT_EQ(words.size(), 2u);
    EXPECT_EQ(words[0].text, "Hello");
    // Scale 0.97: the text starts 3 points into the cell at x 18, size 11 x 0.97.
    EXPECT_NEAR(words[0].x0, 21, 0.6);
    // 10.67 is the font size after scaling, 11 x 0.97; the wide tolerance is there because a
    // word's box follows the font's metrics and not its size alone.
    EXPECT_NEAR(words[0].y1 - words[0].y0, 10.67, 1.5);
}

TEST_F(Render, CentredBlockFromAnOpenedWorkbook) {
    if (!have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    // A workbook asking for a centred print: one short text in A1.
    const std::string book = (dir / "centred.xlsx").string();
    kstv_xlsx_cell_ms cell{};
    cell.text = "Hello";
    const char* names[] = {"Sheet1"};
    kstv_xlsx_pagesetup_ms setup{};
    setup.center_horizontally = 1;
    setup.center_vertically = 1;
    kstv_error err{};
    // The workbook is written to disk and opened again, so the two centring flags checked below
    // have to come out of the file and are not set by hand.
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v2(book.c_str(), names, 1, &cell, 1, nullptr, 0, nullptr, 0, nullptr, 0, &setup,
                                             1, nullptr, 0, &err),
              KSTV_OK)
        << err.message;
    ASSERT_TRUE(grid.open_path(book));
    EXPECT_EQ(grid.center_horizontally, 1);
    EXPECT_EQ(grid.center_vertically, 1);
    struct Case {
        int32_t across, down;
        double x, y;  // the cell's corner: landscape Letter, scale 0.97, a 61.11 x 16.005 block
    };
    // The printable area is 792 - 36 = 756 by 612 - 36 = 576 points. Centred across, the block
    // starts at 18 + 347.4 = 365.4; centred down, at 18 + 280 = 298.
    const Case cases[] = {{0, 0, 18, 18}, {1, 0, 18 + (756 - 61.11) / 2, 18}, {1, 1, 18 + (756 - 61.11) / 2, 18 + (576 - 16.005) / 2}};
    for (const Case& c : cases) {
        // From here on the flags are set directly, which replaces what the file gave and lets each
        // case choose its own pair.
        grid.center_horizontally = c.across;
        grid.center_vertically = c.down;
        const std::vector<Word> words = pdf_words(render());
        ASSERT_EQ(words.size(), 1u);
        // The text begins about 3 points inside its cell, so the case centred across expects the
        // word near x 368.4.
        EXPECT_NEAR(words[0].x0, c.x + 3, 0.6) << c.across << c.down;
        // The text's box sits inside the cell's rows.
        EXPECT_GT(words[0].y0, c.y - 0.5) << c.across << c.down;
        EXPECT_LT(words[0].y1, c.y + 16.005 + 0.5) << c.across << c.down;
    }
}

// The export shows what the conditional formats paint in the sheet view: a rule's own fill and
// text colour, the light red highlight laid over the paper, and no colour where no rule holds.
TEST_F(Render, ConditionalFormatsPrintAsTheSheetShowsThem) {
    if (!have_tool("pdftoppm")) GTEST_SKIP() << "poppler-utils are not installed";
    set(0, 0, "12");
    set(0, 1, "3");
    set(0, 2, "7");
    set(1, 0, "20");
    // Of the 12, 3 and 7 in column A this rule holds for the 12 alone, so just the first row turns
    // green.
    CfRule fill;
    fill.kind = 3;
    fill.value = 10;
    fill.last_row = 2;
    fill.fill = 0xFF00B050u;
    // Holds for the 3 alone. It carries a text colour and no fill, so row 2 must keep white paper
    // under blue digits.
    CfRule text;
    text.kind = 10;
    text.formula = "<5";
    text.last_row = 2;
    text.font_color = 0xFF0000FFu;
    // Names neither a fill nor a text colour, which is what makes the 20 in B1 fall back to the
    // light red highlight.
    CfRule own;
    own.kind = 3;
    own.value = 10;
    own.first_col = own.last_col = 1;
    grid.cf_rules = {fill, text, own};
    const std::string path = render();
    ASSERT_FALSE(path.empty());
    // At 72 dots per inch one pixel is one point, so the image is 792 x 612 and point coordinates
    // can be used as pixel coordinates below.
    ASSERT_EQ(std::system(("pdftoppm -r 72 -f 1 -l 1 '" + path + "' '" + (dir / "page").string() + "'").c_str()), 0);
    const std::string ppm = slurp((dir / "page-1.ppm").string());
    // Has to hold before the subtraction below, which is unsigned and would wrap round to a huge
    // offset on a short file.
    ASSERT_GT(ppm.size(), 792u * 612u * 3u);
    // The pixels are counted back from the end of the file, three bytes each, so the length of the
    // PPM's text header need not be known.
    const size_t data = ppm.size() - 792u * 612u * 3u;
    const auto colour = [&](double x, double y) {
        const size_t at = data + (static_cast<size_t>(y) * 792 + static_cast<size_t>(x)) * 3;
        // The bytes go through unsigned char first: where char is signed, a byte such as 0xD7
        // would be widened as a negative number and fill the higher channels with ones.
        return (static_cast<uint32_t>(static_cast<unsigned char>(ppm[at])) << 16) |
               (static_cast<uint32_t>(static_cast<unsigned char>(ppm[at + 1])) << 8) |
               static_cast<unsigned char>(ppm[at + 2]);
    };
    // Landscape Letter at scale 0.97: cells from (18, 18), 61.11 x 16.005 points.
    const auto cell_x = [](int col) { return 18 + 61.11 * col; };
    const auto cell_y = [](int row) { return 18 + 16.005 * row; };
    // Compares red, green and blue one by one and allows a difference of 8 in each, so rounding in
    // the rasteriser does not fail the test.
    const auto near = [](uint32_t a, uint32_t b) {
        for (int shift = 0; shift <= 16; shift += 8)
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 8) return false;
        return true;
    };
    // Samples are taken 5 points in and 8 down, about half way down the row and well left of the
    // digits, so they see the fill and not the text.
    EXPECT_PRED2(near, colour(cell_x(0) + 5, cell_y(0) + 8), 0x00B050u);
    EXPECT_PRED2(near, colour(cell_x(0) + 5, cell_y(1) + 8), 0xFFFFFFu) << "a text colour alone fills nothing";
    EXPECT_PRED2(near, colour(cell_x(0) + 5, cell_y(2) + 8), 0xFFFFFFu);
    EXPECT_PRED2(near, colour(cell_x(1) + 5, cell_y(0) + 8), 0xFDD7D7u) << "the light red highlight over white";
    // Counts strongly blue pixels in the right part of column A, where the digits stand. White
    // paper fails the red and green limits and the green fill fails the blue one, so only blue
    // text is counted.
    auto blue = [&](int row) {
        int n = 0;
        for (double y = cell_y(row) + 1; y < cell_y(row + 1) - 1; ++y)
            for (double x = cell_x(0) + 30; x < cell_x(1) - 1; ++x) {
                const uint32_t c = colour(x, y);
                n += (c & 0xFF) > 0xB0 && ((c >> 8) & 0xFF) < 0x70 && ((c >> 16) & 0xFF) < 0x70;
            }
        return n;
    };
    EXPECT_GT(blue(1), 3);
    EXPECT_EQ(blue(0), 0);
    EXPECT_EQ(blue(2), 0);
}

// A file's headers and footers print where Calc has none of its own: each section in its place,
// page numbers, the sheet's name, and the first page's own where the file sets it apart.
TEST_F(Render, TheFilesHeadersAndFootersPrintInTheirSections) {
    if (!have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    for (int32_t r = 0; r < 120; ++r) set(0, r, "row");
    SheetState::FilePrint& print = grid.sheets[static_cast<size_t>(grid.active_sheet)]->file_print;
    // Three sections in one string: && stands for a single ampersand, so the left one must read
    // "Left &Co", while the font, size and colour codes must leave no text behind.
    print.odd_header = "&L&\"Arial,Bold\"&14Left &&Co&CPage &P of &N&R&KFF0000Right";
    // The number after &P is added to the page number: page 2 prints the sheet's name and 12, and
    // page 1 would print 11 if it used this footer.
    print.odd_footer = "&C&A &P+10";
    print.first_header = "&CFirst";
    print.different_first = true;
    const std::string sheet = grid.sheets[static_cast<size_t>(grid.active_sheet)]->name;
    std::string path = render();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(page_text(path, 1).find("Left"), std::string::npos) << "the first page's own header";
    EXPECT_NE(page_text(path, 1).find("First"), std::string::npos);
    EXPECT_EQ(page_text(path, 1).find(sheet + " 11"), std::string::npos) << "nor its footer, which it leaves empty";
    const std::string second = page_text(path, 2);
    EXPECT_NE(second.find("Left &Co"), std::string::npos) << second;
    EXPECT_NE(second.find("Page 2 of"), std::string::npos) << second;
    EXPECT_NE(second.find(sheet + " 12"), std::string::npos) << second;
    double left_x = -1, right_x = -1;
    // The left section must start at the left margin and the right one end at the right margin.
    // Both start at -1, so a word that is not found fails the checks below.
    for (const Word& w : pdf_words(path)) {
        if (w.page == 2 && w.text == "Left") left_x = w.x0;
        if (w.page == 2 && w.text == "Right") right_x = w.x1;
    }
    EXPECT_NEAR(left_x, 18, 1);
    const std::vector<std::string> boxes = media_boxes(slurp(path));
    ASSERT_EQ(boxes.size(), 2u);
    // stod stops at the space and so reads the page's width: a box of "612 792" puts the right
    // edge at 594.
    EXPECT_NEAR(right_x, std::stod(boxes[1]) - 18, 1) << second;
    // Codes cut short or out of bounds print what they can.
    print.different_first = false;
    // These cover a lone ampersand, an unclosed font name, a short colour, a missing or oversized
    // number, a very long run and a control character. Only a file that is not empty is asked for,
    // not a particular text.
    for (const std::string& code : {std::string("&"), std::string("ab&\"unterminated"), std::string("&K12"),
                                    std::string("&P+"), std::string("x&P-99999999999"), std::string("&99999999999999"),
                                    std::string(100000, '&'), std::string("&Z&G&Q\x01")}) {
        print.odd_header = code;
        EXPECT_FALSE(render("codes.pdf").empty()) << code.substr(0, 40);
    }
    print.odd_header = "ab&\"unterminated";
    EXPECT_NE(page_text(render("cut.pdf"), 1).find("ab"), std::string::npos);
    // Calc's own header takes the place of the file's.
    print.odd_header = "&LLeft";
    // The file's header stays set to "Left", so its absence on page 2 shows that Calc's own header
    // replaces it and is not printed beside it.
    grid.header_text = "Mine";
    path = render("own.pdf");
    EXPECT_EQ(page_text(path, 2).find("Left"), std::string::npos);
    EXPECT_NE(page_text(path, 2).find("Mine"), std::string::npos);
}

TEST_F(Render, NothingToPrint) {
    // Starts with stale bytes to show that a refused render empties the buffer and does not leave
    // old content for the caller.
    std::vector<uint8_t> bytes{1, 2, 3};
    EXPECT_FALSE(grid.render_pdf(bytes));
    EXPECT_TRUE(bytes.empty());
    set(0, 0, "x");
    grid.print_area = Span4{3, 3, 1, 1};  // inverted
    EXPECT_FALSE(grid.render_pdf(bytes));
    grid.print_area = Span4{5, 5, 6, 6};  // empty cells still print
    EXPECT_TRUE(grid.render_pdf(bytes));
    // A successful render must leave no refusal text, or a caller would report an error for a good
    // file.
    EXPECT_TRUE(grid.pdf_refusal.empty());
    // The whole grid as print area is refused at once instead of drawing millions of pages.
    grid.print_area = Span4{0, 0, kMaxCol, kMaxRow};
    EXPECT_FALSE(grid.render_pdf(bytes));
    EXPECT_TRUE(bytes.empty());
    // rfind with position 0 matches only at the start, so this checks the prefix and leaves the
    // rest of the message free.
    EXPECT_EQ(grid.pdf_refusal.rfind("Too many pages to print: ", 0), 0u) << grid.pdf_refusal;
    // The print area is still the whole grid, so the preview meets the same refusal and must show
    // it in the status bar.
    grid.print_preview();
    EXPECT_EQ(grid.status_text, grid.pdf_refusal);
}

TEST_F(Render, WideRangeShrinksToFortyPercentAndNumbersPages) {
    // Ten landscape pages wide at 100 %: 120 columns.
    for (int32_t c = 0; c < 120; ++c) set(c, 0, "c" + std::to_string(c));
    std::string path = render("plain.pdf");
    std::string pdf = slurp(path);
    const int pages = page_count(pdf);
    // At 0.4 a landscape band holds 756 / (63 x 0.4) = 30 columns: four bands.
    EXPECT_EQ(pages, 4);
    if (have_tool("pdftotext")) {
        // With neither header nor footer set, no page number may appear, even on several pages.
        for (const Word& w : pdf_words(path)) EXPECT_EQ(w.text.rfind("Page", 0), std::string::npos) << w.text;
        // Column numbers count from 0: page 1 holds c0 to c29, so page 2 has to begin with c30.
        EXPECT_NE(page_text(path, 2).find("c30"), std::string::npos);
        EXPECT_EQ(page_text(path, 2).find("c29 "), std::string::npos);
    }
    // A footer text is enough to bring in the page numbers, which the run above did not have.
    grid.footer_text = "Quarterly";
    path = render("footer.pdf");
    EXPECT_NE(extract_text(path).find("Page 1 of 4"), std::string::npos);
    if (!have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    const std::vector<Word> words = pdf_words(path);
    // "Page k of 4": its last word ends at the right margin, in the bottom margin.
    int numbers = 0;
    // Looks for four words in a row, "Page k of 4"; adding 3 to i, not subtracting it from the
    // size, keeps the bound right for lists shorter than four words.
    for (size_t i = 0; i + 3 < words.size(); ++i) {
        if (words[i].text != "Page" || words[i + 2].text != "of") continue;
        ++numbers;
        EXPECT_EQ(words[i + 1].text, std::to_string(words[i].page));
        EXPECT_EQ(words[i + 3].text, "4");
        EXPECT_NEAR(words[i + 3].x1, 792 - 18, 1.0);
        // 612 - 18 = 594 is where the printable area ends, so the number must lie wholly below it
        // and not over the cells.
        EXPECT_GT(words[i].y0, 612 - 18);
    }
    EXPECT_EQ(numbers, 4);
    bool centred = false;
    // The footer's middle must fall on the page's middle, 792 / 2 = 396, whatever the width of the
    // word.
    for (const Word& w : words)
        if (w.text == "Quarterly" && w.page == 1) centred = std::abs((w.x0 + w.x1) / 2 - 396) < 1.0;
    EXPECT_TRUE(centred);
}

TEST_F(Render, HeaderAloneOnOnePageHasNoNumber) {
    set(0, 0, "x");
    grid.header_text = "Report";
    const std::string text = extract_text(render());
    EXPECT_NE(text.find("Report"), std::string::npos);
    EXPECT_EQ(text.find("Page"), std::string::npos);
    // The same header gets a number once there is more than one page: row 200 at 100 % in portrait
    // is far beyond one page. The wording follows the grid's language.
    grid.spanish = true;
    grid.scale_percent = 100;
    grid.orientation = kOrientPortrait;
    set(0, 199, "y");
    EXPECT_NE(extract_text(render()).find("Página 1 de"), std::string::npos);
}

TEST_F(Render, RowBreakEndsTheFirstPage) {
    grid.scale_percent = 100;
    for (int32_t r = 0; r < 30; ++r) set(0, r, "row" + std::to_string(r + 1));
    // A break names the last row before it, counted from 0, so 9 ends page 1 after "row10". The 30
    // rows take 495 points and would fit one page without it.
    grid.row_breaks = {9};
    const std::string path = render();
    EXPECT_EQ(page_count(slurp(path)), 2);
    if (!have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    EXPECT_NE(page_text(path, 1).find("row10"), std::string::npos);
    EXPECT_EQ(page_text(path, 1).find("row11"), std::string::npos);
    EXPECT_NE(page_text(path, 2).find("row11"), std::string::npos);
}

TEST_F(Render, RepeatedTitlesStayInsideThePrintableArea) {
    if (!have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    grid.scale_percent = 100;
    grid.orientation = kOrientPortrait;
    for (int32_t r = 0; r < 200; ++r) set(0, r, "r" + std::to_string(r + 1));
    // For titles the first pair is the rows, 0 to 1, and the -1 pair means no repeated columns.
    grid.print_titles = Span4{0, 1, -1, -1};
    struct Case {
        Span4 area;
        const char* what;
    };
    // An empty area prints everything used, with the titles as its first rows. The second area
    // starts at row 5, so the titles are drawn in addition even on page 1.
    const Case cases[] = {{Span4{}, "titles inside the range"}, {Span4{0, 4, 0, 199}, "range below the titles"}};
    for (const Case& c : cases) {
        grid.print_area = c.area;
        const std::string path = render();
        const std::vector<Word> words = pdf_words(path);
        ASSERT_FALSE(words.empty()) << c.what;
        int pages = 0;
        for (const Word& w : words) {
            // Repeated titles use up height on every page they appear on; if the page breaks did
            // not allow for that, the last rows would run past 792 - 18 = 774.
            EXPECT_LE(w.y1, 792 - 18 + 0.5) << c.what << ": " << w.text << " on page " << w.page;
            pages = std::max(pages, w.page);
        }
        // With a single page the loop below would check nothing and the test would pass without
        // proving anything.
        ASSERT_GE(pages, 2) << c.what;
        // Every page after the first begins with the two title rows.
        for (int p = 2; p <= pages; ++p) {
            std::vector<std::string> on_page;
            for (const Word& w : words)
                if (w.page == p) on_page.push_back(w.text);
            // Three words mean the two titles and at least one row of data, so a page of titles
            // alone fails.
            ASSERT_GE(on_page.size(), 3u);
            EXPECT_EQ(on_page[0], "r1") << c.what << " page " << p;
            EXPECT_EQ(on_page[1], "r2") << c.what << " page " << p;
        }
    }
}

TEST_F(Render, AutomaticMatchesThePageView) {
    struct Case {
        int32_t cols, rows;
        const char* box;
    };
    const Case cases[] = {{3, 200, "612 792"}, {30, 20, "792 612"}};
    for (const Case& c : cases) {
        // The grid and its first sheet state hold the same handle, so both must be pointed at the
        // new sheet once the old one is destroyed; otherwise the state would keep a dead handle.
        kstv_sheet_destroy(grid.sheet);
        grid.sheet = kstv_sheet_create();
        grid.sheets[0]->sheet = grid.sheet;
        for (int32_t r = 0; r < c.rows; ++r) set(c.cols - 1, r, "1");
        set(0, 0, "a");
        const std::vector<std::string> boxes = media_boxes(slurp(render()));
        ASSERT_FALSE(boxes.empty());
        EXPECT_EQ(boxes[0], c.box) << c.cols << " x " << c.rows;
        std::vector<int32_t> col_ends, row_ends;
        // The ends are the last row or column of each page, counted from 0. 756 points hold 45
        // rows of 16.5, so the first page ends at 44, and 12 columns of 63, so it ends at 11.
        grid.compute_page_breaks(0, 0, col_ends, row_ends);
        if (c.rows == 200) EXPECT_EQ(row_ends[0], 44);
        else EXPECT_EQ(col_ends[0], 11);
    }
}

TEST_F(Render, MergesAcrossBandsAndFills) {
    if (!have_tool("pdftotext")) GTEST_SKIP() << "poppler-utils are not installed";
    grid.scale_percent = 100;
    grid.orientation = kOrientLandscape;
    // A centred title over A1:BH1 (at 40 % two landscape bands of 30 columns) and a filled merge
    // A3:C4.
    set(0, 0, "Centred title over two pages");
    grid.merges[cell_key(0, 0)] = MergeRange{0, 0, 59, 0};
    grid.cell_styles[cell_key(0, 0)].h_align = 2;
    grid.cell_styles[cell_key(0, 0)].fill_color = 0xFFFF0000;
    grid.cell_styles[cell_key(0, 0)].borders = 15;
    grid.merges[cell_key(0, 2)] = MergeRange{0, 2, 2, 3};
    grid.cell_styles[cell_key(0, 2)].fill_color = 0xFF00FF00;
    set(59, 5, "end");
    const std::string path = render();
    const std::string pdf = slurp(path);
    // At a true 100 % the 60 columns would be 3780 points wide, five pages of 756. Two pages show
    // that a wide range is still shrunk.
    EXPECT_EQ(page_count(pdf), 2);
    // The title is centred on the whole range, which is centred on the page boundary: its words
    // fall on both pages.
    bool first = false, second = false;
    // The range's middle lies between columns 30 and 31, where page 1 ends, so the title's first
    // word must show on page 1 and its last on page 2.
    for (const Word& w : pdf_words(path)) {
        if (w.text == "Centred") first = first || w.page == 1;
        if (w.text == "pages") second = second || w.page == 2;
    }
    EXPECT_TRUE(first);
    EXPECT_TRUE(second);
    // have_tool is asked only when the command fails, so a missing qpdf passes and a real
    // complaint from it does not.
    EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()) == 0 || !have_tool("qpdf"), true);
}

TEST_F(Render, PicturesAndDrawings) {
    set(2, 2, "x");
    DrawObject picture;
    picture.col = 1;
    picture.row = 1;
    picture.width = picture.height = 40;
    picture.pixel_width = picture.pixel_height = 2;
    // A 2 x 2 picture with a half transparent, two opaque and one fully transparent pixel: the
    // mixed alpha is what calls for the soft mask looked for below.
    picture.pixels = std::make_shared<std::vector<uint32_t>>(std::vector<uint32_t>{0x80FF0000, 0xFF00FF00, 0xFF0000FF, 0});
    grid.objects.push_back(picture);
    DrawObject drawing = picture;
    // Drops only this copy's share of the pixels, so the drawing is left with its metafile alone
    // while the picture added before keeps its image.
    drawing.pixels.reset();
    auto list = std::make_shared<wmf::CommandList>();
    wmf::DrawCmd cmd;
    // Six numbers are three x, y pairs, all of which the first contour uses up, so the second one
    // has no points left to draw.
    const float points[] = {0, 0, 1, 0, 1, 1};
    const int32_t contours[] = {3, 99};  // the second contour claims more points than there are
    list->add_points(cmd, points);
    list->add_contours(cmd, contours);
    cmd.fill = 0xFF112233;
    cmd.stroke = 0xFF445566;
    cmd.stroke_width = 0.01f;
    cmd.closed = true;
    list->add(cmd);
    drawing.metafile = list;
    grid.objects.push_back(drawing);
    const std::string path = render();
    const std::string pdf = slurp(path);
    EXPECT_NE(pdf.find("/SMask"), std::string::npos);
    // Besides the soft mask, the file must still be well formed after the contour that claims too
    // many points.
    if (have_tool("qpdf")) {
        EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);
    }
}

}  // namespace
}  // namespace kestova::calc::test
