// The whole reader: the default font, and what a sheet holds beside its cells.
#include <gtest/gtest.h>

#include "support/temp_dir.hpp"
#include "xlsx_fixture.hpp"

using namespace kstv::test;

namespace {

// Everything kstv_fmt_import_xlsx_styled_v10 reports beyond the styled reader.
struct BookRecord {
    std::vector<std::pair<std::string, double>> books;
    std::vector<Cell> cells;
    kstv_result result = -1;
    kstv_error error{};

    static BookRecord& of(void* user) { return *static_cast<BookRecord*>(user); }
    static void on_book(const kstv_xlsx_book* b, void* user) { of(user).books.emplace_back(b->default_font_name, b->default_font_size); }
    static void on_cell(const kstv_xlsx_cell_ms* c, void* user) {
        Recorder r;
        Recorder::on_cell(c, &r);
        of(user).cells.push_back(r.cells.front());
    }
};

BookRecord read_book(const std::string& path) {
    BookRecord r;
    kstv_xlsx_read_callbacks cb{};
    cb.size = sizeof cb;
    cb.cell = BookRecord::on_cell;
    cb.book = BookRecord::on_book;
    r.result = kstv_fmt_import_xlsx_styled_v10(path.c_str(), &cb, &r, nullptr, &r.error);
    return r;
}

BookRecord read_parts(const TempDir& dir, const std::vector<Part>& parts) {
    const std::string path = (dir / "book.xlsx").string();
    write_package(path, parts);
    return read_book(path);
}

}  // namespace

// The first font is the workbook's default, reported once before the sheets; a cell in a font of
// that size reports no size of its own, one of 11 points does.
TEST(XlsxReadExtras, TheDefaultFontComesFirst) {
    TempDir dir;
    const std::string styles = styles_xml(
        R"(<fonts count="2"><font><sz val="10"/><name val="Arial"/></font><font><b/><sz val="11"/><name val="Arial"/></font></fonts>)"
        R"(<cellXfs count="3"><xf fontId="0"/><xf fontId="1"/><xf fontId="1" numFmtId="11"/></cellXfs>)");
    const BookRecord r = read_parts(
        dir, workbook_parts({{"S", sheet_data(R"(<row r="1"><c r="A1" s="1"><v>1</v></c><c r="B1" s="2"><v>2</v></c></row>)")}},
                            {{"xl/styles.xml", styles}}));
    ASSERT_EQ(r.result, KSTV_OK) << r.error.message;
    ASSERT_EQ(r.books.size(), 1u);
    EXPECT_EQ(r.books[0].first, "Arial");
    EXPECT_EQ(r.books[0].second, 10);
    ASSERT_EQ(r.cells.size(), 2u);
    EXPECT_EQ(r.cells[0].style.font_size, 11);
    EXPECT_EQ(r.cells[1].num_fmt_code, "0.00E+00");
    // No styles part: an empty name and no size.
    const BookRecord plain = read_parts(dir, workbook_parts({{"S", sheet_data("")}}));
    ASSERT_EQ(plain.books.size(), 1u);
    EXPECT_EQ(plain.books[0].first, "");
    EXPECT_EQ(plain.books[0].second, 0);
    // A callbacks record too short to hold the cell callback is refused.
    kstv_xlsx_read_callbacks cb{};
    cb.size = 4;
    kstv_error e{};
    EXPECT_EQ(kstv_fmt_import_xlsx_styled_v10((dir / "book.xlsx").c_str(), &cb, nullptr, nullptr, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_fmt_import_xlsx_styled_v10((dir / "book.xlsx").c_str(), nullptr, nullptr, nullptr, &e), KSTV_ERR_INVALID_ARG);
}
