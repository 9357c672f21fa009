// Workbooks made by an independent producer (openpyxl), opened and saved by Calc, and read back by
// the independent reader: every item compares equal to the original; pictures and a kept chart
// part come back byte for byte; parts that cannot be read are named and the rest is read.
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "files_fixture.hpp"
#include "kstv_io.h"

namespace kestova::calc::test {
namespace {

bool have_producer() {
    return std::system("/usr/bin/python3 -c 'import openpyxl, PIL' >/dev/null 2>&1") == 0;
}

// The entries of a package whose names begin with `prefix`, with their bytes.
std::vector<std::pair<std::string, std::string>> entries_with(const std::string& path, const std::string& prefix) {
    const std::string listing =
        command_output("/usr/bin/python3 -c \"import sys, zipfile\nfor n in zipfile.ZipFile(sys.argv[1]).namelist(): print(n)\" '" +
            path + "'");
    std::vector<std::pair<std::string, std::string>> out;
    kstv_zip_reader* reader = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &reader, nullptr) != KSTV_OK) return out;
    size_t start = 0;
    while (start < listing.size()) {
        const size_t end = listing.find('\n', start);
        const std::string name = listing.substr(start, end - start);
        start = end == std::string::npos ? listing.size() : end + 1;
        if (name.rfind(prefix, 0) != 0) continue;
        const int64_t size = kstv_zip_reader_entry_size(reader, name.c_str());
        std::string data(static_cast<size_t>(std::max<int64_t>(size, 0)), '\0');
        size_t len = data.size();
        kstv_zip_reader_read_entry(reader, name.c_str(), reinterpret_cast<uint8_t*>(data.data()), &len, nullptr);
        out.emplace_back(name, data);
    }
    kstv_zip_reader_close(reader);
    return out;
}

class RoundTrip : public FilesTest {
protected:
    void SetUp() override {
        FilesTest::SetUp();
        if (!have_producer()) GTEST_SKIP() << "python3-openpyxl or python3-pil is not installed";
        ASSERT_EQ(run_files_script("make_roundtrip_book.py", "'" + dir.str() + "'"), 0);
    }
    // Opens the workbook, saves it as `saved` and answers the status line of the save.
    std::string open_and_save(const std::string& book, const std::string& saved) {
        EXPECT_TRUE(grid.open_path(book));
        EXPECT_EQ(grid.status_text.find("partial import"), std::string::npos) << grid.status_text;
        save_xlsx_at(saved);
        return grid.status_text;
    }
};

// Each item of the fixture, read by openpyxl from the original and from Calc's save.
TEST_F(RoundTrip, EveryItemComesBackAsTheIndependentProducerWroteIt) {
    const std::string book = path("book.xlsx"), saved = path("saved.xlsx");
    EXPECT_EQ(open_and_save(book, saved), "Saved: " + saved);  // nothing named as not kept
    // What Calc shows: the codes' texts and the default font.
    grid.load_sheet(1);
    const struct {
        int32_t row;
        const char* shown;
    } shown[] = {{0, "2023-03-15"}, {1, "15.03.2023"}, {2, "18:00"}, {3, "2023-03-15 18:00"}, {4, "4.50E+04"},
                 {5, "25.6%"},      {6, "45,000.75"},  {7, "45,000.75 \xE2\x82\xAC"}, {8, "45000.75"}, {9, "45000.750"}};
    for (const auto& s : shown) EXPECT_EQ(grid.cell_display_text(0, s.row), s.shown) << s.row;
    EXPECT_EQ(grid.book_font_name, "Arial");
    EXPECT_EQ(grid.book_font_size, 10);
    EXPECT_EQ(kstv_sheet_cell_value_type(grid.sheet, 3, 3), 3);  // D4, a logical constant
    const std::string out =
        command_output("/usr/bin/python3 '" + files_script("check_roundtrip_book.py") + "' '" + book + "' '" + saved + "'");
    EXPECT_EQ(out.find("MISMATCH"), std::string::npos) << out;
    EXPECT_NE(out.find("picture bytes ok"), std::string::npos) << out;
    EXPECT_NE(out.find("cached results ok"), std::string::npos) << out;
}

// A chart of a kind Calc does not draw and an EMF picture: both kept byte for byte, nothing named
// as lost.
TEST_F(RoundTrip, AChartCalcDoesNotDrawAndAnEmfPictureAreKept) {
    const std::string book = path("kept.xlsx"), saved = path("kept-saved.xlsx");
    EXPECT_EQ(open_and_save(book, saved), "Saved: " + saved);
    ASSERT_EQ(grid.charts.size(), 1u);
    EXPECT_EQ(grid.charts[0].kind, -1);
    ASSERT_EQ(grid.objects.size(), 1u);
    EXPECT_TRUE(grid.objects[0].pixels != nullptr);  // a placeholder card
    EXPECT_EQ(grid.objects[0].source_format, "emf");
    const auto charts_before = entries_with(book, "xl/charts/chart"), charts_after = entries_with(saved, "xl/charts/chart");
    const auto media_before = entries_with(book, "xl/media/"), media_after = entries_with(saved, "xl/media/");
    ASSERT_EQ(charts_before.size(), 1u);
    ASSERT_EQ(charts_after.size(), 1u);
    EXPECT_EQ(charts_after[0].second, charts_before[0].second);
    ASSERT_EQ(media_after.size(), 1u);
    EXPECT_EQ(media_after[0].second, media_before[0].second);
    EXPECT_EQ(media_after[0].first.substr(media_after[0].first.size() - 4), ".emf");
}

// Hostile parts: a picture whose media part is missing, a chart part that is not well-formed and a
// note outside the sheet. The workbook opens with its cells, each item named as not read.
TEST_F(RoundTrip, PartsThatCannotBeReadAreNamedAndTheRestIsRead) {
    const std::string book = path("kept.xlsx"), broken = path("broken.xlsx");
    const std::string rewrite =
        "/usr/bin/python3 -c \"import sys, zipfile\n"
        "src = zipfile.ZipFile(sys.argv[1]); out = zipfile.ZipFile(sys.argv[2], 'w')\n"
        "for i in src.infolist():\n"
        "    d = src.read(i.filename)\n"
        "    if i.filename.startswith('xl/media/'): continue\n"
        "    if i.filename.startswith('xl/charts/chart'): d = d[:len(d) // 2]\n"
        "    if i.filename == 'xl/worksheets/_rels/sheet1.xml.rels': d = d.replace(b'</Relationships>', "
        "b'<Relationship Id=\\\"cm\\\" Type=\\\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/comments\\\" "
        "Target=\\\"../comments9.xml\\\"/></Relationships>')\n"
        "    out.writestr(i.filename, d)\n"
        "out.writestr('xl/comments9.xml', '<comments xmlns=\\\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\\\">"
        "<authors><author/></authors><commentList><comment ref=\\\"XFE1048577\\\" authorId=\\\"0\\\"><text><t>far</t></text>"
        "</comment><comment ref=\\\"A2\\\" authorId=\\\"0\\\"><text><t>near</t></text></comment></commentList></comments>')\n"
        "out.close()\" '" + book + "' '" + broken + "'";
    ASSERT_EQ(std::system(rewrite.c_str()), 0);
    ASSERT_TRUE(grid.open_path(broken));
    const std::string status = grid.status_text;
    EXPECT_NE(status.find("partial import"), std::string::npos) << status;
    EXPECT_NE(status.find("picture of sheet 'K'"), std::string::npos) << status;
    EXPECT_NE(status.find("chart of sheet 'K'"), std::string::npos) << status;
    EXPECT_NE(status.find("note at 'XFE1048577' of sheet 'K'"), std::string::npos) << status;
    for (int32_t r = 0; r < 3; ++r) EXPECT_EQ(grid.cell_display_text(0, r), std::to_string(r + 1));
    EXPECT_EQ(grid.notes.size(), 1u);
    EXPECT_EQ(grid.notes[cell_key(0, 1)], "near");
    EXPECT_TRUE(grid.charts.empty());
    EXPECT_TRUE(grid.objects.empty());
    // The first save of a workbook read in part asks where to go.
    EXPECT_TRUE(grid.save_as_next);
}

}  // namespace
}  // namespace kestova::calc::test
