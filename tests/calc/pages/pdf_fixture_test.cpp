// A workbook python3-openpyxl wrote, exported to PDF and read back by poppler: text in three
// scripts prints in embedded subset fonts with Unicode maps, and a number wider than its column
// never prints over the cells beside it.
#include <regex>

#include "pages_fixture.hpp"
#include "support/build_paths.hpp"
#include "support/pdf_fonts.hpp"

namespace kestova::calc::test {
namespace {

class PdfFixture : public PagesTest {};

TEST_F(PdfFixture, ScriptsEmbedAndNumbersStayInTheirCells) {
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0 || !have_tool("pdftotext"))
        GTEST_SKIP() << "python3-openpyxl or poppler-utils are not installed";
    const std::string book = (dir / "fixture.xlsx").string();
    const std::string script = std::string(kstv::test::source_dir()) + "/tests/calc/pages/make_pdf_fixture_xlsx.py";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "' '" + book + "'").c_str()), 0);
    ASSERT_TRUE(grid.open_path(book));
    const std::string path = render();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(std::system(("qpdf --check '" + path + "' >/dev/null 2>&1").c_str()), 0);

    const std::string text = run_command("pdftotext -enc UTF-8 -layout '" + path + "' -");
    EXPECT_NE(text.find("日本語 Ελληνικά"), std::string::npos) << text;
    EXPECT_EQ(text.find('?'), std::string::npos) << text;
    // The neighbours read whole, each word apart from the wide number's cell.
    const std::vector<Word> words = pdf_words(path);
    const auto word = [&](const std::string& t) {
        for (const Word& w : words)
            if (w.text == t) return w;
        return Word{};
    };
    for (const char* neighbour : {"1e-10", "=not", "formula", "after"})
        EXPECT_EQ(word(neighbour).text, neighbour) << text;
    // The 20-digit General number goes through the grid's fitting rule: never its cut digits, but a
    // scientific text that fits or "#", left of its neighbour.
    EXPECT_EQ(text.find("1234567890"), std::string::npos) << text;
    const std::regex fitted_form("^(1(\\.[0-9]+)?E\\+19|#+)$");
    const auto fitted = std::find_if(words.begin(), words.end(), [&](const Word& w) {
        return std::regex_match(w.text, fitted_form) && w.x1 < word("=not").x0 + 0.5 && w.x0 > word("1e-10").x1;
    });
    ASSERT_NE(fitted, words.end()) << text;
    // The formatted number too wide for its column shows as "#", inside its cell: left of "after".
    const std::regex hashes("^#+$");
    const auto hash = std::find_if(words.begin(), words.end(), [&](const Word& w) { return std::regex_match(w.text, hashes); });
    ASSERT_NE(hash, words.end()) << text;
    EXPECT_LT(hash->x1, word("after").x0 + 0.5);
    EXPECT_EQ(text.find("1,234,567.50"), std::string::npos) << text;

    const std::vector<std::string> fonts = kstv::test::pdffonts_rows(path);
    EXPECT_FALSE(fonts.empty());
    for (const std::string& row : fonts) EXPECT_TRUE(kstv::test::embedded_subset_with_unicode(row)) << row;
}

}  // namespace
}  // namespace kestova::calc::test
