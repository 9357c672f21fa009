// Border edges through .xlsx: each edge of a cell keeps the line the producer (openpyxl) gave it,
// double, dashed and dotted ones included, and an edge Calc's pen restyles is saved as drawn.
#include "files_fixture.hpp"

namespace kestova::calc::test {
namespace {

class BorderSides : public FilesTest {
protected:
    std::string book(const char* mode, const std::string& path) {
        return files_script_output("border_book.py", std::string(mode) + " '" + path + "'");
    }
};

}  // namespace

TEST_F(BorderSides, EachEdgeKeepsItsLine) {
    if (!have_openpyxl()) GTEST_SKIP() << "python3-openpyxl is not installed";
    const std::string made = path("borders.xlsx"), saved = path("borders-saved.xlsx");
    book("make", made);
    ASSERT_TRUE(grid.open_path(made));
    save_xlsx_at(saved);
    EXPECT_EQ(book("read", saved), book("read", made));
    EXPECT_EQ(book("read", saved), "A1 thin thick dashed double\nB2 dotted None medium None\nC3 thin thin thin thin\n");

    // The pen's thick line over C3's edges: saved thick, as the screen draws them.
    grid.set_active_cell(2, 2);
    grid.border_style = 3;
    grid.apply_border_pen();
    save_xlsx_at(saved);
    EXPECT_EQ(book("read", saved), "A1 thin thick dashed double\nB2 dotted None medium None\nC3 thick thick thick thick\n");
}

}  // namespace kestova::calc::test
