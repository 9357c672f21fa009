// Hostile and huge inputs: a workbook with one far cell, wrong sidecars and recent lists.
#include "files_fixture.hpp"
#include "kstv_fmt_ooxml.h"

namespace kestova::calc::test {
namespace {

// Two kinds of oversized or malformed input are pushed through the fixture's shared grid. The
// first test writes a workbook with the exporter, opens it, and measures the work of summary, undo
// capture and save as differences of a running visit counter. The second writes raw text where the
// grid looks for its sidecar and recent list, calls the loaders directly, and checks which grid
// state changed.
class HostileFiles : public FilesTest {};

TEST_F(HostileFiles, OneFarCellIsVisitedNotItsRectangle) {
    const std::string book = path("far.xlsx");
    // Row comes first, zero-based: 1048575 and 16383 are the sheet's last row and column. The
    // values 1 and 2 give the sum 3 looked for in the summary.
    const kstv_xlsx_cell cells[] = {{0, 0, 1, 1, nullptr, nullptr, 0, {}}, {1048575, 16383, 1, 2, nullptr, nullptr, 0, {}}};
    ASSERT_EQ(kstv_fmt_export_xlsx(book.c_str(), "Far", cells, 2, nullptr), KSTV_OK);
    ASSERT_TRUE(grid.open_path(book));

    auto visits = [] { return cell_walk_visits().load(); };
    int64_t before = visits();
    grid.select_all();
    grid.select_all();  // the whole sheet
    ASSERT_EQ(grid.selection_rect(), (CellRect{0, 0, kMaxCol, kMaxRow}));
    // The counter only accumulates, so it is read again just before each measured step. A
    // difference of 2 means one visit per filled cell, not 1048576 × 16384 positions.
    before = visits();
    const std::string summary = grid.status_summary();
    EXPECT_NE(summary.find("3"), std::string::npos) << summary;
    EXPECT_EQ(visits() - before, 2);

    UndoState snap;
    before = visits();
    EXPECT_TRUE(grid.capture_undo_state(snap));
    EXPECT_EQ(snap.inputs.size(), 2u);
    EXPECT_EQ(visits() - before, 2);

    const std::string copy = path("copy.xlsx");
    before = visits();
    save_xlsx_at(copy);
    EXPECT_EQ(grid.status_text, "Saved: " + copy);
    EXPECT_EQ(visits() - before, 2);

    for (int which = 0; which < 2; ++which) {
        SCOPED_TRACE(which == 0 ? "html" : "csv");
        const std::string out = path(which == 0 ? "far.html" : "far.csv");
        if (which == 0) EXPECT_FALSE(grid.export_to_html(out));
        else grid.save_csv(out);
        // The CSV call's result is not looked at, so its refusal shows only in the status text and
        // the absent file.
        grid.finish_saves(true);
        EXPECT_EQ(grid.status_text, "Too large to export (1048576 rows × 16384 columns)");
        EXPECT_FALSE(exists(out));
    }
    grid.spanish = true;
    EXPECT_FALSE(grid.export_to_html(path("far.html")));
    EXPECT_EQ(grid.status_text, "Demasiado grande para exportar (1048576 filas × 16384 columnas)");
}

TEST_F(HostileFiles, SidecarsOfWrongTypesLoadWithoutHarm) {
    const std::string book = path("book.xlsx");
    const struct {
        const char* what;
        std::string json;
        const char* title;  // after the load
        bool tracking;
    } cases[] = {
        {"not JSON", "{\"title\": ", "", false},
        {"a number as title keeps the old properties", "{\"title\": 5, \"trackChanges\": true}", "old", false},
        {"the top level an array", "[1,2,3]", "old", false},
        {"a wrong type later stops there", "{\"title\": \"T\", \"trackChanges\": \"yes\"}", "T", false},
        {"good", "{\"title\": \"T\", \"trackChanges\": true, \"changeLog\": [{\"seq\": 1}, 7]}", "T", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid.props = DocProperties{};
        // Starting from "old" tells the outcomes apart: an empty title means the properties were
        // reset, "old" that they were left alone.
        grid.props.title = "old";
        grid.track_changes = false;
        write_file(sidecar_path(book), c.json);
        grid.load_properties(book);
        EXPECT_EQ(grid.props.title, c.title);
        EXPECT_EQ(grid.track_changes, c.tracking);
    }
    // A million elements of every kind.
    std::string big = "{\"changeLog\": [";
    for (int i = 0; i < 1000000; ++i) big += i == 0 ? "{}" : ",{}";
    big += "], \"sheets\": [";
    // One entry carries a format at row -1, which must not reach the grid; the other 999999 are
    // plain numbers.
    for (int i = 0; i < 1000000; ++i) big += i == 0 ? "{\"customFormats\": [{\"r\": -1}]}" : ",5";
    big += "]}";
    write_file(sidecar_path(book), big);
    grid.load_properties(book);
    EXPECT_EQ(grid.change_log.size(), 1000000u);
    EXPECT_TRUE(grid.custom_formats.empty());

    std::string recent = "[";
    for (int i = 0; i < 1000000; ++i) recent += i == 0 ? "\"/a/0.xlsx\"" : ",{\"path\": 3},\"/a/x.xlsx\"";
    recent += "]";
    write_file(grid.recent_files_path(), recent);
    grid.load_recent_files();
    // Only two distinct paths were written, so ten entries show a cap on length and that repeats
    // are not merged.
    EXPECT_EQ(grid.recent_files.size(), 10u);
    // An object in place of the array empties the ten entries loaded above.
    write_file(grid.recent_files_path(), "{\"path\": \"/a\"}");
    grid.load_recent_files();
    EXPECT_TRUE(grid.recent_files.empty());
}

}  // namespace
}  // namespace kestova::calc::test
