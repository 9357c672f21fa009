// Row steps, shaping, replacement, splits, grouping, pivots, unpivot, transpose and the profile.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "aggregates.hpp"
#include "query_fixture.hpp"

namespace kestova::query::testing {
namespace {


// k00 names the same column twice for the duplicate checks, and k1 is out of range on the
// one-column tables. They are at namespace scope so that the lambdas need no capture.
const int32_t k0[] = {0}, k1[] = {1}, k01[] = {0, 1}, k00[] = {0, 0};

// Fills work on empty cells, dedupes on cell text, and the error steps on the error texts; failed
// calls must leave no trace in the table or the step list.
TEST(RowSteps, FillDedupeKeepErrors) {
    // Only a truly empty cell is filled: a space counts as a value, and so does null, which is
    // copied downwards like any other. Empty cells before the first value stay empty, and a filled
    // number is still a number. Dedupe compares exact text, so x and X, or 1 and 1.0, stay apart.
    // An error is "#ERR!" alone or followed by a colon; "#ERR", "#ERR!x" and the 0x1F error marker
    // do not count.
    check_steps({
        {"v\na\n\"\"\n\"\"\nb\n\"\"\n", [](kstv_query* q) { return kstv_query_fill_down(q, 0); }, "v|a|a|a|b|b"},
        {"v\n\"\"\n7\n\"\"\n", [](kstv_query* q) { return kstv_query_fill_down(q, 0); }, "v||7|7", "e|n|n"},
        {"v\nx\n" + kNull + "\n\"\"\n", [](kstv_query* q) { return kstv_query_fill_down(q, 0); }, "v|x|<null>|<null>"},
        {"v\n\"\"\n\"\"\nc\n", [](kstv_query* q) { return kstv_query_fill_up(q, 0); }, "v|c|c|c"},
        {"v\n \n\"\"\n", [](kstv_query* q) { return kstv_query_fill_down(q, 0); }, "v| | "},
        {"a,b\nx,1\nx,1\nX,1\n1,b\n1.0,b\n", [](kstv_query* q) { return kstv_query_dedupe(q); }, "a,b|x,1|X,1|1,b|1.0,b"},
        {"n,t\n1,x\n2,x\n3,y\n", [](kstv_query* q) { return kstv_query_dedupe_by(q, k1, 1); }, "n,t|1,x|3,y"},
        {"v\n#ERR!:div\n#ERR\n#ERR!x\n" + kErr + "\n#ERR!\n", [](kstv_query* q) { return kstv_query_keep_errors(q, -1); },
         "v|#ERR!:div|#ERR!"},
        {"v,w\n1,#ERR!\n#ERR!,2\n3,4\n", [](kstv_query* q) { return kstv_query_remove_errors(q, 1); }, "v,w|#ERR!,2|3,4"},
        {"v,w\n1,#ERR!\n#ERR!,2\n3,4\n", [](kstv_query* q) { return kstv_query_remove_errors(q, -1); }, "v,w|3,4"},
        {"v\n1\n", [](kstv_query* q) { return kstv_query_keep_errors(q, -1); }, "v"},
    });
    // On these one-column tables column 1 is the first index out of range. A null key list and a
    // repeated key have messages of their own, so a caller can tell them from a bad index.
    check_failures({
        {"v\n1\n", [](kstv_query* q) { return kstv_query_fill_down(q, 1); }, "fill_down: bad column"},
        {"v\n1\n", [](kstv_query* q) { return kstv_query_fill_up(q, -1); }, "fill_up: bad column"},
        {"v\n1\n", [](kstv_query* q) { return kstv_query_dedupe_by(q, k00, 2); }, "dedupe_by: duplicate key column"},
        {"v\n1\n", [](kstv_query* q) { return kstv_query_dedupe_by(q, k1, 1); }, "dedupe_by: bad column"},
        {"v\n1\n", [](kstv_query* q) { return kstv_query_dedupe_by(q, nullptr, 1); }, "dedupe_by: no columns"},
        {"v\n1\n", [](kstv_query* q) { return kstv_query_keep_errors(q, 1); }, "keep_errors: bad column"},
        {"v\n1\n", [](kstv_query* q) { return kstv_query_remove_errors(q, 1); }, "remove_errors: bad column"},
    });
}

TEST(RowSteps, KeepRows) {
    // The rows hold their own index, so the expected text shows which ones were kept. A range
    // starting at 10 of 5 rows gives none, and removing the last 9 removes all 5. Alternate keeps
    // rows 0, 2 and 4 whatever offset and count say. An offset of -3 is taken as 0, and the label
    // records that corrected value and the mode in lower case.
    const struct {
        const char* mode;
        int32_t offset, count;
        // Includes the header, so "v" alone means that no row was kept.
        const char* kept;
        const char* label;
    } cases[] = {
        {"first", 0, 0, "v", "keep rows first (off 0, n 0)"},
        {"last", 0, 2, "v|3|4", "keep rows last (off 0, n 2)"},
        {"range", 1, 2, "v|1|2", "keep rows range (off 1, n 2)"},
        {"range", 10, 2, "v", "keep rows range (off 10, n 2)"},
        {"remove_last", 0, 9, "v", "keep rows remove_last (off 0, n 9)"},
        {"removeFirst", 0, 2, "v|2|3|4", "keep rows removefirst (off 0, n 2)"},
        {"alternate", 5, 5, "v|0|2|4", "keep rows alternate (off 5, n 5)"},
        {"First", -3, 1, "v|0", "keep rows first (off 0, n 1)"},
    };
    for (const auto& c : cases) {
        Query q("v\n0\n1\n2\n3\n4\n");
        ASSERT_EQ(kstv_query_keep_rows(q, c.mode, c.offset, c.count), 1);
        EXPECT_EQ(q.table(), c.kept) << c.mode;
        EXPECT_EQ(q.label(0), c.label);
    }
    check_failures({
        {"v\n1\n", [](kstv_query* q) { return kstv_query_keep_rows(q, "top", 0, 1); }, "keep_rows: unknown mode 'top'"},
        {"v\n1\n", [](kstv_query* q) { return kstv_query_keep_rows(q, "", 0, 1); }, "keep_rows: empty mode"},
    });
}

// Cases that join two calls with & run both of them, but C++ does not fix which runs first. Pair
// only calls whose result is the same in either order, as two reversals are.
TEST(Shaping, SortSelectRemoveRename) {
    // Numbers sort by value, and an empty cell lands between -1 and 9. Texts sort without regard
    // to case and character by character, so a10 comes before a9. One null makes 10 and 9 compare
    // as texts, which puts 10 first. Equal keys keep their input order in a descending sort too:
    // 2,b stays before 2,d. When blank rows are removed, a row of spaces and tabs goes but a row
    // holding null stays.
    check_steps({
        {"v\n10\n9\n\"\"\n-1\n", [](kstv_query* q) { return kstv_query_sort(q, 0, 0); }, "v|-1||9|10"},
        {"v\nb\nA\na\n", [](kstv_query* q) { return kstv_query_sort(q, 0, 0); }, "v|A|a|b"},
        {"v\napple\nBanana\ncherry\na10\na9\n", [](kstv_query* q) { return kstv_query_sort(q, 0, 0); }, "v|a10|a9|apple|Banana|cherry"},
        {"v\n10\n9\n" + kNull + "\n", [](kstv_query* q) { return kstv_query_sort(q, 0, 0); }, "v|<null>|10|9"},
        {"k,v\n1,a\n2,b\n1,c\n2,d\n", [](kstv_query* q) { return kstv_query_sort(q, 0, 1); }, "k,v|2,b|2,d|1,a|1,c"},
        {"a,b,c\n1,2,3\n", [](kstv_query* q) {
             // A column may be picked more than once and in a new order; the repeated header is
             // not changed.
             const int32_t cols[] = {2, 0, 2};
             return kstv_query_select(q, cols, 3);
         }, "c,a,c|3,1,3"},
        {"a,b\n1,2\n", [](kstv_query* q) { return kstv_query_remove_column(q, 0); }, "b|2"},
        {"a\n\"\"\n", [](kstv_query* q) { return kstv_query_remove_column(q, 0) & kstv_query_remove_blank_rows(q); }, ""},
        {"a,b\n1,2\n", [](kstv_query* q) { return kstv_query_rename(q, 1, ""); }, "a,|1,2"},
        {"a\n \t\n" + kNull + "\nx\n", [](kstv_query* q) { return kstv_query_remove_blank_rows(q); }, "a|<null>|x"},
        {"a\n1\n2\n", [](kstv_query* q) { return kstv_query_reverse_rows(q) & kstv_query_reverse_rows(q); }, "a|1|2"},
    });
    check_failures({
        {"a\n1\n", [](kstv_query* q) { return kstv_query_sort(q, 1, 0); }, "sort: bad column"},
        {"a\n1\n", [](kstv_query* q) {
             // The first index is valid and the second is not: the whole call is refused and the
             // table is not cut down to the valid part.
             const int32_t cols[] = {0, 1};
             return kstv_query_select(q, cols, 2);
         }, "select: bad column"},
        {"a\n1\n", [](kstv_query* q) { return kstv_query_select(q, k0, 0); }, "select: no columns"},
        {"a\n1\n", [](kstv_query* q) { return kstv_query_remove_column(q, 1); }, "remove: bad column"},
        {"a\n1\n", [](kstv_query* q) { return kstv_query_rename(q, 0, nullptr); }, "rename: bad args"},
    });
    Query q("a\n1\n");
    kstv_query_sort(q, 0, 1);
    kstv_query_trim(q, -1);
    // No cell is an error, so this leaves no rows; the step after it still succeeds on the empty
    // table and is recorded.
    kstv_query_keep_errors(q, -1);
    kstv_query_replace_errors(q, 4 - 4, "x");
    EXPECT_EQ(q.label(0), "sort col 0 desc");
    EXPECT_EQ(q.label(1), "trim all cols");
    EXPECT_EQ(q.label(2), "keep errors in any col");
    EXPECT_EQ(q.label(3), "replace errors in col 0");
}

TEST(Replacement, Steps) {
    // The search goes on behind the inserted text, so replacing a by aa ends, and matches do not
    // overlap: aaa gives Xa. The cell's kind follows its new text: 1.5 turns into a text and N12
    // into a number. Mode names ignore case but the searched text does not, so n/a stays. The
    // empty mode skips null cells. Row -1 sets the whole column to null, and works on a table
    // without rows.
    check_steps({
        {"v\nbanana\n", [](kstv_query* q) { return kstv_query_replace(q, 0, "a", "aa"); }, "v|baanaanaa"},
        {"v\naaa\nAAA\n", [](kstv_query* q) { return kstv_query_replace(q, -1, "aa", "X"); }, "v|Xa|AAA"},
        {"v\n1.5\n", [](kstv_query* q) { return kstv_query_replace(q, 0, ".", ","); }, "v|1,5", "t"},
        {"v\nN12\n", [](kstv_query* q) { return kstv_query_replace(q, 0, "N", nullptr); }, "v|12", "n"},
        {"v\nN/A\nn/a\nN/A!\n\"\"\n", [](kstv_query* q) { return kstv_query_replace_values(q, 0, "N/A", "-", "WHOLE"); },
         "v|-|n/a|N/A!|"},
        {"v\nx\n\"\"\n" + kNull + "\n", [](kstv_query* q) { return kstv_query_replace_values(q, 0, nullptr, "0", "Empty"); },
         "v|x|0|<null>"},
        {"v\nabc\n", [](kstv_query* q) { return kstv_query_replace_values(q, 0, "b", "B", nullptr); }, "v|aBc"},
        {"v\n#ERR!\n#ERR!:x\n" + kErr + "\n#N/A\n", [](kstv_query* q) { return kstv_query_replace_errors(q, -1, "0"); },
         "v|0|0|<err>|#N/A"},
        {"v,w\n1,2\n3,4\n", [](kstv_query* q) { return kstv_query_set_cell_null(q, -1, 1); }, "v,w|1,<null>|3,<null>"},
        {"v\n", [](kstv_query* q) { return kstv_query_set_cell_null(q, -1, 0); }, "v"},
    });
    // Several calls have two things wrong, which fixes the order of the checks: the empty search
    // text is reported before the bad column, and an unknown mode before both. The last case would
    // grow a cell to 100000 times 1000, or 100 million, characters and must be refused with the
    // table unchanged.
    check_failures({
        {"v\nx\n", [](kstv_query* q) { return kstv_query_replace(q, 5, "", "y"); }, "replace: empty find"},
        {"v\nx\n", [](kstv_query* q) { return kstv_query_replace(q, 5, "x", "y"); }, "replace: bad column"},
        {"v\nx\n", [](kstv_query* q) { return kstv_query_replace_values(q, 5, "", "y", "odd"); }, "replace_values: unknown mode 'odd'"},
        {"v\nx\n", [](kstv_query* q) { return kstv_query_replace_values(q, 0, "", "y", "sub"); }, "replace_values: empty find"},
        {"v\nx\n", [](kstv_query* q) { return kstv_query_replace_errors(q, 1, "y"); }, "replace_errors: bad column"},
        {"v\nx\n", [](kstv_query* q) { return kstv_query_set_cell_null(q, 0, -1); }, "set_cell_null: bad column"},
        {"v\nx\n", [](kstv_query* q) { return kstv_query_set_cell_null(q, 1, 0); }, "set_cell_null: bad row"},
        {"v\n" + std::string(100000, 'a') + "\n", [](kstv_query* q) { return kstv_query_replace(q, 0, "a", std::string(1000, 'b').c_str()); },
         "replace: result too large"},
    });
    Query q("v\nx\n");
    kstv_query_replace_values(q, 0, "x", "y", nullptr);
    // Replacing values through this call changes the table but records no step, so a refresh would
    // not repeat it.
    EXPECT_EQ(q.steps(), 0);
    // Null is tested through the cell state here, and not only through its marker text.
    kstv_query_set_cell_null(q, 0, 0);
    EXPECT_EQ(q.state(0, 0), KSTV_QUERY_CELL_NULL);
}

TEST(Splits, ColumnsAndRows) {
    // The widest row decides how many columns appear, and shorter rows are padded with empty
    // cells. With no match, or no rows at all, one column named v.1 remains. The separator is
    // matched from the left, so ":::" split on "::" gives an empty part and ":". Parts keep their
    // spaces, and " 42 " still counts as a number. Splitting to rows keeps an empty cell as one
    // row.
    check_steps({
        {"v,w\n\"a,b,c\",1\na,2\n", [](kstv_query* q) { return kstv_query_split_column(q, 0, ","); }, "v.1,v.2,v.3,w|a,b,c,1|a,,,2"},
        {"v\n\"a,,b\"\n", [](kstv_query* q) { return kstv_query_split_column(q, 0, ","); }, "v.1,v.2,v.3|a,,b"},
        {"v\nxy\n", [](kstv_query* q) { return kstv_query_split_column(q, 0, ","); }, "v.1|xy"},
        {"v\n", [](kstv_query* q) { return kstv_query_split_column(q, 0, ","); }, "v.1"},
        {"v\n\" 42 ;x\"\n", [](kstv_query* q) { return kstv_query_split_column(q, 0, ";"); }, "v.1,v.2| 42 ,x", "nt"},
        {"v\n:::\n", [](kstv_query* q) { return kstv_query_split_column(q, 0, "::"); }, "v.1,v.2|,:"},
        {"v\nabcdefg\nab\n", [](kstv_query* q) { return kstv_query_split_column_at(q, 0, 3, nullptr, 0); }, "v.1,v.2,v.3|abc,def,g|ab,,"},
        {"v\nabcdef\nab\n", [](kstv_query* q) {
             // The positions are sorted, and duplicates and values below 1 are dropped, which
             // leaves 2 and 4: abcdef becomes ab, cd and ef. The shorter ab ends at the first cut
             // and gets two empty cells.
             const int32_t pos[] = {4, 2, 2, -1};
             return kstv_query_split_column_at(q, 0, 0, pos, 4);
         }, "v.1,v.2,v.3|ab,cd,ef|ab,,"},
        {"v,w\na;b,1\n\"\",2\n", [](kstv_query* q) { return kstv_query_split_to_rows(q, 0, ";"); }, "v,w|a,1|b,1|,2"},
    });
    Query q("v\nabcdef\n");
    const int32_t pos[] = {4, 2, 2, -1};
    ASSERT_EQ(kstv_query_split_column_at(q, 0, 0, pos, 4), 1);
    EXPECT_EQ(q.label(0), "split col 0 at 2 position(s)");
    // The step records the cleaned list 2,4 and not the four values passed. The literals are split
    // after each separator because a digit following it would be read as part of the hex escape.
    EXPECT_EQ(q.spec().find("25\x1F" "0\x1F" "0\x1F" "1\x1F" "2,4\x1F") != std::string::npos, true) << q.spec();
    Query none("v\nabcdef\n");
    // Both positions are dropped, so the column stays in one piece under its new name. The replay
    // has to accept that step as well, even though a direct call with no positions and a width of
    // 0 is refused.
    const int32_t nothing[] = {0, -2};
    ASSERT_EQ(kstv_query_split_column_at(none, 0, 0, nothing, 2), 1);
    EXPECT_EQ(none.table(), "v.1|abcdef");
    Query replayed;
    ASSERT_EQ(kstv_query_apply_spec(replayed, none.spec().c_str()), 1) << replayed.error();
    EXPECT_EQ(replayed.table(), none.table());
    check_failures({
        {"v\nx\n", [](kstv_query* q) { return kstv_query_split_column(q, 0, ""); }, "split: bad args"},
        {"v\nx\n", [](kstv_query* q) { return kstv_query_split_column_at(q, 1, 2, nullptr, 0); }, "split_at: bad column"},
        {"v\nx\n", [](kstv_query* q) { return kstv_query_split_column_at(q, 0, 0, nullptr, 0); }, "split_at: width must be >= 1"},
        {"v\nx\n", [](kstv_query* q) { return kstv_query_split_to_rows(q, 0, nullptr); }, "split_to_rows: bad args"},
    });
}

TEST(Grouping, GroupBy) {
    // Groups appear in the order their keys are first seen; a and A are separate groups, and an
    // empty key forms its own. An average over no numbers is empty, not zero. The count column is
    // called "count" even if the key column already has that name.
    check_steps({
        {"k,Amount\na,1\nb,2\na,3\n", [](kstv_query* q) { return kstv_query_group_by(q, 0, 1, "sum"); }, "k,sum_of_Amount|a,4|b,2"},
        {"k,Amount\na,1\na,2\nA,x\n", [](kstv_query* q) { return kstv_query_group_by(q, 0, 1, "AVG"); }, "k,avg_of_Amount|a,1.5|A,"},
        {"count,v\n1,x\n1,y\n\"\",z\n", [](kstv_query* q) { return kstv_query_group_by(q, 0, 1, "count"); }, "count,count|1,2|,1",
         "nn|en"},
    });
    check_failures({
        {"k,v\n1,2\n", [](kstv_query* q) { return kstv_query_group_by(q, 0, 1, "average"); }, "group_by: unknown agg 'average'"},
        {"k,v\n1,2\n", [](kstv_query* q) { return kstv_query_group_by(q, 0, 2, "sum"); }, "group_by: bad args"},
        {"k,v\n1,2\n", [](kstv_query* q) { return kstv_query_group_by(q, 0, 1, nullptr); }, "group_by: bad args"},
    });
    Query q("k,v\n1,2\n");
    kstv_query_group_by(q, 0, 1, "Max");
    // The label shows the aggregate in lower case, however the caller wrote it.
    EXPECT_EQ(q.label(0), "group by col 0, max col 1");
}

TEST(Grouping, MultiAndNested) {
    // Group a holds 1, 5, 2, 8 and has the mean 4. Its squared deviations 9, 1, 4 and 16 add up to
    // 30, and 30 divided by 3 is 10, whose root is 3.16: the deviation divides by n - 1. Its
    // median is the mean of 2 and 5. Group b has eight values with sum 40 and mean 5.
    const char* const csv = "k,Amount\na,1\na,5\na,2\na,8\nb,2\nb,4\nb,4\nb,4\nb,5\nb,5\nb,7\nb,9\n";
    const struct {
        std::vector<const char*> aggregates;
        const char* table;
    } cases[] = {
        {{"median"}, "k,median_of_Amount|a,3.5|b,4.5"},
        {{"stddev"}, "k,stddev_of_Amount|a,3.1622776601683795|b,2.138089935299395"},
        {{"Mean", "count"}, "k,mean_of_Amount,count|a,4,4|b,5,8"},
        {{"sum", "sum"}, "k,sum_of_Amount,sum_of_Amount_2|a,16,16|b,40,40"},
        {{"first", "last", "distinctcount"}, "k,first_of_Amount,last_of_Amount,distinctcount_of_Amount|a,1,8,4|b,2,9,5"},
    };
    for (const auto& c : cases) {
        Query q(csv);
        // Columns and aggregates are parallel arrays, so there must be as many entries here as
        // aggregates; each one reads Amount. Asking for the same output twice gives the second a
        // suffix.
        std::vector<int32_t> columns(c.aggregates.size(), 1);
        ASSERT_EQ(kstv_query_group_by_multi(q, k0, 1, columns.data(), c.aggregates.data(), nullptr,
                                            static_cast<int32_t>(c.aggregates.size())),
                  1)
            << q.error();
        EXPECT_EQ(q.table(), c.table);
        // The multi-column grouping records no step, unlike the nested one below.
        EXPECT_EQ(q.steps(), 0);
    }
    // An empty cell counts as one distinct value, so 7 and empty make 2. The deviation uses only
    // the two sevens and is 0.
    Query fig("k,v\nx,7\nx,\nx,7\nx,\n");
    const char* distinct[] = {"distinctcount", "first", "stddev"};
    const int32_t ones[] = {1, 1, 1};
    ASSERT_EQ(kstv_query_group_by_multi(fig, k0, 1, ones, distinct, nullptr, 3), 1);
    EXPECT_EQ(fig.table(), "k,distinctcount_of_v,first_of_v,stddev_of_v|x,2,7,0");

    Query nested("k,v\na,1\nb,\"x,y\"\na,3\n");
    const char* sums[] = {"sum"};
    const char* names[] = {"total"};
    // An empty name for the count or the rows column selects the default, count or AllRows, while
    // null leaves that column out.
    ASSERT_EQ(kstv_query_group_nested(nested, k0, 1, "", k1, sums, names, 1, ""), 1) << nested.error();
    EXPECT_EQ(nested.headers(), (std::vector<std::string>{"k", "count", "total", "AllRows"}));
    // The rows of a group are stored as CSV text with their header line, and a field containing a
    // comma is quoted again.
    EXPECT_EQ(nested.cell(0, 3), "k,v\na,1\na,3\n");
    EXPECT_EQ(nested.cell(1, 3), "k,v\nb,\"x,y\"\n");
    EXPECT_FALSE(nested.number(0, 3));
    EXPECT_EQ(nested.label(0), "group nested (1 key col(s))");
    Query rows_only("k\na\n");
    // With neither a count nor aggregates, the rows column alone is enough output for the call to
    // succeed.
    EXPECT_EQ(kstv_query_group_nested(rows_only, k0, 1, nullptr, nullptr, nullptr, nullptr, 0, "R"), 1);
    check_failures({
        {"k\na\n", [](kstv_query* q) { return kstv_query_group_nested(q, k0, 1, nullptr, nullptr, nullptr, nullptr, 0, nullptr); },
         "group_nested: no output requested"},
        {"k\na\n", [](kstv_query* q) {
             // One aggregate is announced but its column list is null, so the call is refused even
             // though a count column was asked for.
             const char* aggs[] = {"sum"};
             return kstv_query_group_nested(q, k0, 1, "n", nullptr, aggs, nullptr, 1, nullptr);
         }, "group_nested: no aggregates"},
        {"k\na\n", [](kstv_query* q) {
             const char* aggs[] = {"sum"};
             // Steps are written as fields separated by 0x1F, so a name holding one is refused.
             // The literal is split because b is a hex digit.
             const char* bad[] = {"a\x1F" "b"};
             return kstv_query_group_nested(q, k0, 1, nullptr, k0, aggs, bad, 1, nullptr);
         }, "group_nested: name may not contain 0x1F"},
        {"k\na\n", [](kstv_query* q) {
             const char* aggs[] = {"mode"};
             return kstv_query_group_by_multi(q, k0, 1, k0, aggs, nullptr, 1);
         }, "group_by_multi: unknown agg 'mode'"},
        {"k\na\n", [](kstv_query* q) {
             // A null aggregate name is reported separately from an unknown one, so it must be
             // checked before the name is read.
             const char* aggs[] = {nullptr};
             return kstv_query_group_by_multi(q, k0, 1, k0, aggs, nullptr, 1);
         }, "group_by_multi: null aggregate"},
        {"k\na\n", [](kstv_query* q) {
             // The table has one column, so key column 1 is out of range; the case after this one
             // tests the same index for an aggregate.
             const char* aggs[] = {"sum"};
             return kstv_query_group_by_multi(q, k1, 1, k0, aggs, nullptr, 1);
         }, "group_by_multi: bad key column"},
        {"k\na\n", [](kstv_query* q) {
             const char* aggs[] = {"sum"};
             return kstv_query_group_by_multi(q, k0, 1, k1, aggs, nullptr, 1);
         }, "group_by_multi: bad aggregate column"},
    });
}

TEST(Pivots, StepsAndAggregates) {
    // The pair a and x occurs twice, with 1 and 5, so the result tells the aggregates apart, and
    // the pair b and x is missing.
    const char* const csv = "k,a,v\na,x,1\na,y,2\nb,y,3\na,x,5\n";
    // Without an aggregate the last value wins, so a and x gives 5; the sum gives 6 and the count
    // 2. A missing pair stays empty even for a count. An empty attribute becomes a column with an
    // empty header, and an attribute equal to the key's header is not renamed. With no rows only
    // the key column is left.
    check_steps({
        {csv, [](kstv_query* q) { return kstv_query_pivot(q, 0, 1, 2); }, "k,x,y|a,5,2|b,,3"},
        {csv, [](kstv_query* q) { return kstv_query_pivot_agg(q, 0, 1, 2, "SUM"); }, "k,x,y|a,6,2|b,,3"},
        {csv, [](kstv_query* q) { return kstv_query_pivot_agg(q, 0, 1, 2, "count"); }, "k,x,y|a,2,1|b,,1"},
        {csv, [](kstv_query* q) { return kstv_query_pivot_adv(q, 0, 1, 2, "none"); }, "k,x,y|a,5,2|b,,3"},
        {"k,a,v\na,x,1\na,x,w\na,x,\"\"\n", [](kstv_query* q) {
             // Texts and empty cells count as distinct values too, so 1, w and empty make 3.
             return kstv_query_pivot_adv(q, 0, 1, 2, "distinctcount") & kstv_query_keep_rows(q, "first", 0, 9);
         }, "k,x|a,3"},
        {"k,a,v\na,x,1\na,x,1\na,x,2\n", [](kstv_query* q) { return kstv_query_pivot_agg(q, 0, 1, 2, "avg"); }, "k,x|a,1.3333333333333333"},
        {"k,a,v\na,x,4\na,x,1\na,x,3\na,x,2\n", [](kstv_query* q) { return kstv_query_pivot_adv(q, 0, 1, 2, "median"); }, "k,x|a,2.5"},
        {"k,a,v\na,x,t\n", [](kstv_query* q) { return kstv_query_pivot_adv(q, 0, 1, 2, "sum"); }, "k,x|a,"},
        {"k,a,v\na,k,1\nb,,2\n", [](kstv_query* q) { return kstv_query_pivot(q, 0, 1, 2); }, "k,k,|a,1,|b,,2"},
        {"k,a,v\n", [](kstv_query* q) { return kstv_query_pivot(q, 0, 1, 2); }, "k"},
        {"k,a\na,x\n", [](kstv_query* q) { return kstv_query_pivot(q, 0, 1, 0); }, "k,x|a,a"},
    });
    // Median belongs to the extended pivot only, and the plain aggregate pivot must refuse it. An
    // attribute column equal to the key is refused as well.
    check_failures({
        {csv, [](kstv_query* q) { return kstv_query_pivot(q, 0, 0, 2); }, "pivot: attribute and key are the same column"},
        {csv, [](kstv_query* q) { return kstv_query_pivot_agg(q, 0, 1, 3, "sum"); }, "pivot_agg: bad column"},
        {csv, [](kstv_query* q) { return kstv_query_pivot_agg(q, 0, 1, 2, nullptr); }, "pivot_agg: bad args"},
        {csv, [](kstv_query* q) { return kstv_query_pivot_agg(q, 0, 1, 2, "median"); }, "pivot_agg: unknown agg 'median'"},
        {csv, [](kstv_query* q) { return kstv_query_pivot_adv(q, 0, 1, 2, ""); }, "pivot_adv: unknown agg ''"},
    });
    PivotAccumulator acc;
    // The added order is neither sorted nor the order of the texts. By value the middle pair is 2
    // and 3, giving 2.5; sorted as texts it would be 10 and 2, giving 6.
    for (const char* t : {"1", "3", "2", "10"}) pivot_accumulate(acc, make_cell(std::string(t)));
    EXPECT_EQ(reduce_pivot_aggregate(PivotAggregate::Median, &acc).text, "2.5");
    // A null accumulator stands for a pair that had no rows, and its count is an empty cell, not
    // 0.
    EXPECT_EQ(reduce_pivot_aggregate(PivotAggregate::Count, nullptr).text, "");
}

TEST(Reshaping, UnpivotTransposeProfile) {
    // Two rows with two folded columns give four rows; an empty value still gets its row. Folded
    // headers become ordinary cells, so 2019 is flagged as a number. Null and empty names both
    // select Attribute and Value. A transpose with headers moves them into the first column and
    // takes the new headers from the old first column, so doing it twice restores the table.
    // Without rows the plain transpose leaves three rows and no columns.
    check_steps({
        {"Id,2019,2020\n1,a,b\n2,c,\"\"\n", [](kstv_query* q) { return kstv_query_unpivot(q, k0, 1, nullptr, ""); },
         "Id,Attribute,Value|1,2019,a|1,2020,b|2,2019,c|2,2020,", "nnt|nnt|nnt|nne"},
        {"a,b,c\n1,2,3\n", [](kstv_query* q) {
             // The listed columns are identifiers here because the flag after the count is 0. They
             // come out in table order, a before c, although c is listed first.
             const int32_t cols[] = {2, 0};
             return kstv_query_unpivot_cols(q, cols, 2, 0, "A", "V");
         }, "a,c,A,V|1,3,b,2"},
        {"a,b,c\n1,2,3\n4,5,6\n", [](kstv_query* q) { return kstv_query_transpose(q, 0); }, "Column1,Column2|1,4|2,5|3,6"},
        {"a,b,c\n1,2,3\n4,5,6\n", [](kstv_query* q) { return kstv_query_transpose(q, 1); }, "a,1,4|b,2,5|c,3,6"},
        {"a,b,c\n", [](kstv_query* q) { return kstv_query_transpose(q, 0); }, "|||"},
        {"a,b\n1,x\n2,y\n", [](kstv_query* q) { return kstv_query_transpose(q, 1) & kstv_query_transpose(q, 1); }, "a,b|1,x|2,y"},
    });
    // A null list with a count of 1 is a bad argument, while a valid list naming the only column
    // leaves nothing to fold; the two have different messages.
    check_failures({
        {"a\n1\n", [](kstv_query* q) { return kstv_query_unpivot(q, k00, 2, nullptr, nullptr); }, "unpivot: duplicate id column"},
        {"a\n1\n", [](kstv_query* q) { return kstv_query_unpivot(q, k0, 1, nullptr, nullptr); }, "unpivot: no columns to fold"},
        {"a\n1\n", [](kstv_query* q) { return kstv_query_unpivot(q, k1, 1, nullptr, nullptr); }, "unpivot: bad id column"},
        {"a\n1\n", [](kstv_query* q) { return kstv_query_unpivot(q, nullptr, 1, nullptr, nullptr); }, "unpivot: bad args"},
        // Every column listed as an identifier leaves none to fold (with fold_listed set they
        // would all be folded instead).
        {"a\n1\n", [](kstv_query* q) { return kstv_query_unpivot_cols(q, k0, 1, 0, nullptr, nullptr); }, "unpivot_cols: no columns to fold"},
        {"a\n1\n", [](kstv_query* q) { return kstv_query_unpivot_cols(q, k00, 2, 1, nullptr, nullptr); }, "unpivot_cols: duplicate column"},
    });
    Query none;
    // With a count of 0 the null list is accepted, and the call fails later because the handle has
    // no columns.
    EXPECT_EQ(kstv_query_unpivot(none, nullptr, 0, nullptr, nullptr), 0);
    EXPECT_EQ(none.error(), "unpivot: no columns to fold");

    Query p("n,t,b,d,2024\n1,a,TRUE,2024-01-05,\"\"\n2,b,false,2024/13/45,\"\"\n\"\",a,true,2024.01.05 x,\"\"\n");
    // An empty search text keeps all three rows but records a step, so the check below can show
    // that profiling adds none.
    kstv_query_filter(p, 0, "contains", "");
    ASSERT_EQ(kstv_query_profile_columns(p), 1);
    // In t, the values a, b, a give 2 distinct but 1 unique, as only b occurs once. TRUE and true
    // are two distinct values. The average of n skips the empty cell: 1 and 2 give 1.5. A date is
    // recognised by its form, so 2024/13/45 counts, and minimum and maximum follow the text, where
    // a dash sorts before a slash.
    EXPECT_EQ(p.table(),
              "Column,Type,Count,Empty,Error,Distinct,Unique,Min,Max,Avg|"
              "n,integer,3,1,0,2,2,1,2,1.5|t,text,3,0,0,2,1,a,b,|b,boolean,3,0,0,3,3,TRUE,true,|"
              "d,date,3,0,0,3,3,2024-01-05,2024/13/45,|2024,empty,3,3,0,0,0,,,");
    // The header 2024 becomes a cell of the profile and is flagged as a number like any other cell
    // with that text.
    EXPECT_TRUE(p.number(4, 0));
    EXPECT_EQ(p.steps(), 1);
    Query bare;
    kstv_query_profile_columns(bare);
    // Profiling a handle without a table still produces the ten headers, with no rows.
    EXPECT_EQ(bare.cols(), 10);
    EXPECT_EQ(bare.rows(), 0);
}

}  // namespace
}  // namespace kestova::query::testing
