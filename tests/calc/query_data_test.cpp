// Get Data's pieces without a window: reading the source file, the preview texts, the step
// keywords handed to the query engine, writing a query's table into the sheet and the query
// connection's lifetime.
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "calc_support.hpp"
#include "kstv_query.h"
#include "query_editor.hpp"
#include "query_source.hpp"

namespace kestova::calc::test {
namespace {

// Binary mode and truncation put exactly the given bytes on disk, so the tests can set size limits
// to the byte. The stream closes on return, before a reader opens the path.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

TEST(QuerySource, ReadsUpToTheLimitAndRefusesWhatIsNotAFile) {
    kstv::test::TempDir dir;
    const std::string path = (dir / "data.csv").string();
    std::string text = "stale";
    // The explicit length of 10 carries the text past its NUL; a plain C string would end there.
    // The literal is split after \0 because "\02" would be read as one octal escape.
    write_file(path, std::string("a,b\r\n1,\0" "2\n", 10));
    ASSERT_TRUE(read_source_file(path, 10, text));
    EXPECT_EQ(text, std::string("a,b\r\n1,\0" "2\n", 10)) << "raw bytes, NUL and CR kept";
    EXPECT_FALSE(read_source_file(path, 9, text)) << "one byte over the limit";
    // The variable still held the ten bytes of the successful read, so an empty string here shows
    // that a refusal clears the caller's text.
    EXPECT_TRUE(text.empty());
    // Bigger than one 65536-byte chunk, and exactly at the limit.
    const std::string big(200000, 'x');
    // 200000 bytes are three full chunks of 65536 and a rest of 3392, so both the joining of
    // chunks and the short last one count towards the size checked below.
    write_file(path, big);
    ASSERT_TRUE(read_source_file(path, big.size(), text));
    EXPECT_EQ(text.size(), big.size());
    EXPECT_FALSE(read_source_file(path, big.size() - 1, text));
    text = "stale";
    EXPECT_FALSE(read_source_file((dir / "missing.csv").string(), 100, text));
    EXPECT_TRUE(text.empty());
    // On POSIX a directory can be opened for reading, so a successful open is not enough to accept
    // a path.
    EXPECT_FALSE(read_source_file(dir.str(), 100, text)) << "a folder";
    const std::string fifo = (dir / "pipe.csv").string();
    // Nobody opens the writing end. A plain blocking open for reading would therefore hang the
    // whole test run instead of failing.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_FALSE(read_source_file(fifo, 100, text)) << "a FIFO is refused at once, not waited on";
}

TEST(QuerySource, PreviewTextCutsBeforeASplitCharacter) {
    // The limit of 14 counts bytes, and the three-byte ellipsis comes on top of it. Twelve letters
    // and a two-byte ñ fill the 14 exactly. After thirteen letters the ñ would need byte 15, so it
    // is dropped whole. Of five three-byte euro signs four remain, 12 bytes, since the fifth would
    // end at byte 15.
    const struct {
        const char* text;
        const char* shown;
    } cases[] = {
        {"short", "short"},
        {"exactly14bytes", "exactly14bytes"},
        {"fifteen bytes..", "fifteen bytes.\xE2\x80\xA6"},
        // A character that ends at the cut stays; one the cut would split goes.
        {"abcdefghijkl\xC3\xB1o", "abcdefghijkl\xC3\xB1\xE2\x80\xA6"},
        {"abcdefghijklm\xC3\xB1", "abcdefghijklm\xE2\x80\xA6"},
        {"\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC\xE2\x80\xA6"},
        {nullptr, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(preview_text(c.text, 14), c.shown) << (c.text ? c.text : "(null)");
}

// Each test gets a fresh query of three columns and three data rows; the first line becomes the
// headers. Steps change this one query in place, so a later step in a test works on what the
// earlier ones left.
class QuerySteps : public ::testing::Test {
protected:
    void SetUp() override {
        q = kstv_query_create();
        ASSERT_EQ(kstv_query_load_delimited(q, "Name,Qty,When\nada,3,2024-01-05\nbo,12,2024-02-01\nada,5,x\n", 0, 1), 1);
    }
    void TearDown() override { kstv_query_destroy(q); }
    std::string label(int32_t i) {
        const char* text = kstv_query_step_label(q, i);
        return text != nullptr ? text : "";
    }
    kstv_query* q = nullptr;
};

// The steps build on each other, so column numbers refer to the table at that moment. The index
// column goes in front, at position 0, which makes column 1 Name and no longer Qty when the rename
// runs. Reordering the entries therefore changes which columns they touch.
TEST_F(QuerySteps, EveryKindReachesItsEngineCall) {
    // Each kind with the answers its form would give; the step count grows by one each time.
    const QueryStepChoice steps[] = {
        {kStepTransform, 0, -1, 0, "", ""},             // upper
        {kStepSort, 1, -1, 1, "", ""},                  // descending
        {kStepFilter, 1, -1, 4, "2", ""},               // ">"
        {kStepComputed, -1, -1, 0, "Twice", "[Qty] * 2"},
        {kStepIndex, -1, -1, 0, "", ""},
        {kStepRename, 1, -1, 0, "First", ""},
        {kStepSplit, 1, -1, 0, "A", ""},
        {kStepColumnType, 2, -1, 0, "", ""},            // number
        {kStepColumnType, 2, -1, 99, "", ""},           // outside the table: the first entry
        {kStepKeepRows, -1, -1, 0, "0", "10"},
        {kStepRemoveColumn, 0, -1, 0, "", ""},
        {kStepDedupe, -1, -1, 0, "", ""},
        {kStepTrim, -1, -1, 0, "", ""},
        {kStepRemoveBlank, -1, -1, 0, "", ""},
    };
    int32_t count = 0;
    for (const QueryStepChoice& s : steps) {
        // A fatal check, because after one refused step the expected count would be wrong for each
        // step that follows.
        ASSERT_EQ(apply_query_step(q, s, false), 1) << s.kind << ": " << kstv_query_error(q);
        EXPECT_EQ(kstv_query_step_count(q), ++count);
    }
}

TEST_F(QuerySteps, KeepRowsCountsSaturateInsteadOfOverflowing) {
    // An overlong count keeps every row; "abc" reads as 0.
    ASSERT_EQ(apply_query_step(q, {kStepKeepRows, -1, -1, 0, "0", "99999999999999999999"}, false), 1);
    // The count has twenty digits, more than a 64-bit integer can hold. Saturated, it exceeds the
    // table, so all three rows stay.
    EXPECT_EQ(kstv_query_rows(q), 3);
    ASSERT_EQ(apply_query_step(q, {kStepKeepRows, -1, -1, 2, "1", "abc"}, false), 1);
    EXPECT_EQ(kstv_query_rows(q), 0) << "range from 1 for 0 rows";
    // The range step above left no rows. A new table is loaded so that a count that removes
    // nothing can be told from one that removes everything.
    ASSERT_EQ(kstv_query_load_delimited(q, "a\n1\n2\n3\n", 0, 1), 1);
    ASSERT_EQ(apply_query_step(q, {kStepKeepRows, -1, -1, 3, "0", "-99999999999999999999"}, false), 1);
    EXPECT_EQ(kstv_query_rows(q), 3) << "a negative count removes nothing";
}

TEST_F(QuerySteps, TheInterfaceLanguageNamesTheIndexAndReadsDates) {
    ASSERT_EQ(apply_query_step(q, {kStepIndex, -1, -1, 0, "", ""}, true), 1);
    // The last argument of the step call selects Spanish, which shows in the header the index step
    // creates. The new column is the first one, so it is read at 0.
    EXPECT_EQ(kstv_query_header(q, 0), std::string("Índice"));
    // With the index column in front, columns 1 and 2 are Name and Qty here.
    EXPECT_EQ(apply_query_step(q, {kStepGroupBy, 1, 2, 3, "", ""}, false), 1) << kstv_query_error(q);
    // Refusals come back as 0 with the engine's reason.
    EXPECT_EQ(apply_query_step(q, {kStepComputed, -1, -1, 0, "x", "[Missing] +"}, false), 0);
    EXPECT_NE(std::string(kstv_query_error(q)), "");
    // Column 40 lies far outside the table; the step is refused like the bad formula above.
    EXPECT_EQ(apply_query_step(q, {kStepRemoveColumn, 40, -1, 0, "", ""}, false), 0);
}

// ---- Writing the result ----

class QueryResult : public GridTest {
protected:
    // The caller owns the returned query and has to destroy it. Writing it to the grid does not
    // take it over, as the tests write the same query more than once.
    kstv_query* load(const char* csv) {
        kstv_query* q = kstv_query_create();
        EXPECT_EQ(kstv_query_load_delimited(q, csv, 0, 1), 1);
        return q;
    }
    std::string in(const char* a1) const {
        int32_t c = 0, r = 0;
        kstv_compute_parse_ref(a1, &c, &r);
        return grid.cell_input(c, r);
    }
};

TEST_F(QueryResult, FormulasArriveAsTextAndNullsClear) {
    kstv_query* q = load("Item,Value,=Head\n=1+1,'quoted,-5\n+7,x,\n");
    // Query rows count from 0 below the header, so row 1, column 1 is the x that would land in B3.
    // Making it null lets the test see the old content of B3 go.
    ASSERT_EQ(kstv_query_set_cell_null(q, 1, 1), 1);
    set("B3", "old");
    grid.write_query_result(q, 0, 0);
    EXPECT_EQ(in("A1"), "Item");
    EXPECT_EQ(in("C1"), "'=Head") << "a header beginning with = stays text";
    EXPECT_EQ(in("A2"), "'=1+1");
    EXPECT_EQ(kstv_sheet_cell_kind(grid.sheet, 0, 1), 2) << "text, not a formula";
    EXPECT_EQ(grid.cell_display_text(0, 1), "=1+1");
    // The value's own apostrophe is still displayed; it must not be taken for the mark that makes
    // a cell text.
    EXPECT_EQ(grid.cell_display_text(1, 1), "'quoted");
    EXPECT_EQ(in("C2"), "-5");
    EXPECT_EQ(kstv_sheet_cell_kind(grid.sheet, 2, 1), 1) << "a leading minus may read as a number";
    EXPECT_EQ(in("A3"), "+7");
    EXPECT_EQ(in("B3"), "") << "a null cell clears its sheet cell";
    // The header counts as a row of the block: one header and two data rows.
    EXPECT_EQ(grid.query_rows, 3);
    EXPECT_EQ(grid.query_cols, 3);
    EXPECT_EQ(grid.query_sheet, grid.sheet);
    kstv_query_destroy(q);
}

TEST_F(QueryResult, ASmallerReloadClearsTheRestOfItsBlock) {
    kstv_query* big = load("a,b,c\n1,2,3\n4,5,6\n7,8,9\n");
    kstv_query* small = load("a,b\n1,2\n");
    set("E1", "beside");
    grid.write_query_result(big, 1, 1);  // B2:D5
    // The second write covers B2:C3. The grid remembers the size of the first block at this
    // anchor, and the cells left over from it have to be emptied.
    grid.write_query_result(small, 1, 1);
    EXPECT_EQ(in("B2"), "a");
    EXPECT_EQ(in("C3"), "2");
    for (const char* gone : {"D2", "D3", "B4", "C4", "D4", "B5", "D5"}) EXPECT_EQ(in(gone), "") << gone;
    EXPECT_EQ(in("E1"), "beside");
    // Another anchor leaves the earlier block where it is.
    grid.write_query_result(big, 1, 1);
    // The anchor is now G1, so the remembered block at B2 does not belong to this write and keeps
    // its values.
    grid.write_query_result(small, 6, 0);
    EXPECT_EQ(in("D5"), "9");
    EXPECT_EQ(in("G1"), "a");
    kstv_query_destroy(big);
    kstv_query_destroy(small);
}

TEST_F(QueryResult, TheSheetEdgesBoundTheBlock) {
    kstv_query* q = load("a,b,c\n1,2,3\n4,5,6\n");
    // Starting one column before the last leaves room for a and b, so c is dropped. Row 2 of the
    // last column then holds the 5 of the second data row.
    grid.write_query_result(q, kMaxCol - 1, 0);
    EXPECT_EQ(grid.query_cols, 2);
    EXPECT_EQ(grid.cell_input(kMaxCol, 2), "5");
    int32_t max_col = 0, max_row = 0, count = 0;
    kstv_sheet_used_bounds(grid.sheet, &max_col, &max_row, &count);
    EXPECT_EQ(max_col, kMaxCol) << "nothing past the last column";
    grid.write_query_result(q, 0, kMaxRow - 1);
    EXPECT_EQ(grid.query_rows, 2) << "the header and one row fit";
    EXPECT_EQ(grid.cell_input(0, kMaxRow), "1");
    kstv_query_destroy(q);
}

// Deleting the query's sheet empties the query connection; the streamed connection names no
// sheet and stays.
TEST_F(QueryResult, DeletingTheQuerySheetEmptiesOnlyTheQueryConnection) {
    // The new sheet becomes the active one, so the query is written to sheet 1, the one deleted
    // below.
    grid.add_sheet();
    kstv_query* q = load("a\n1\n");
    grid.write_query_result(q, 0, 0);
    // Set by hand, since writing the result does not need them; the deletion has to empty these
    // two and leave the streamed path.
    grid.query_spec = "spec";
    grid.query_source = "/data/source.csv";
    grid.ext_data_path = "/data/stream.csv";
    grid.delete_sheet(1);
    EXPECT_EQ(grid.query_sheet, nullptr);
    EXPECT_EQ(grid.query_sheet_uid, 0u);
    EXPECT_TRUE(grid.query_spec.empty());
    EXPECT_TRUE(grid.query_source.empty());
    EXPECT_EQ(grid.ext_data_path, "/data/stream.csv");
    kstv_query_destroy(q);
}

}  // namespace
}  // namespace kestova::calc::test
