// The handle, its getters, cell states and markers, the scratch text and the column type.
#include <gtest/gtest.h>

#include "query_fixture.hpp"

namespace kestova::query::testing {
namespace {

TEST(Table, NewAndNullHandles) {
    Query q;
    EXPECT_EQ(q.cols(), 0);
    EXPECT_EQ(q.rows(), 0);
    EXPECT_STREQ(kstv_query_error(q), "");
    EXPECT_EQ(kstv_query_column_type(q, 0), nullptr);
    EXPECT_EQ(kstv_query_source_text(q), nullptr);

    // A null handle is accepted everywhere here: counts and results are 0, texts are null, and
    // only the error getter returns an empty string.
    EXPECT_EQ(kstv_query_cols(nullptr), 0);
    EXPECT_EQ(kstv_query_rows(nullptr), 0);
    EXPECT_STREQ(kstv_query_error(nullptr), "");
    EXPECT_EQ(kstv_query_header(nullptr, 0), nullptr);
    EXPECT_EQ(kstv_query_cell(nullptr, 0, 0), nullptr);
    EXPECT_EQ(kstv_query_cell_state(nullptr, 0, 0), KSTV_QUERY_CELL_EMPTY);
    EXPECT_EQ(kstv_query_cell_number(nullptr, 0, 0), 0.0);
    EXPECT_EQ(kstv_query_load_delimited(nullptr, "a", 0, 1), 0);
    EXPECT_EQ(kstv_query_filter(nullptr, 0, "=", "x"), 0);
    EXPECT_EQ(kstv_query_steps_serialize(nullptr), nullptr);
    kstv_query_destroy(nullptr);
    kstv_query_set_url_fetcher(nullptr, nullptr, nullptr);
}

TEST(Table, CellsStatesAndMarkers) {
    Query q("a,b\n1,\n x ,y\n");
    EXPECT_EQ(q.state(0, 0), KSTV_QUERY_CELL_VALUE);
    EXPECT_EQ(q.state(0, 1), KSTV_QUERY_CELL_EMPTY);
    // Positions outside the table report the same state as an empty cell; the text getter is what
    // tells them apart.
    EXPECT_EQ(q.state(5, 0), KSTV_QUERY_CELL_EMPTY);
    EXPECT_EQ(q.state(0, -1), KSTV_QUERY_CELL_EMPTY);
    EXPECT_EQ(q.cell(1, 0), " x ");
    EXPECT_EQ(q.cell(2, 0), "<none>");
    EXPECT_EQ(kstv_query_header(q, 2), nullptr);

    // Marker texts come in through loaded text like any other.
    Query m("a\n" + kNull + "\n" + kErr + "\n \n");
    EXPECT_EQ(m.cell(0, 0), kNull);
    // The raw text keeps the marker while the display text is empty for both null and error, so
    // only the state separates them.
    EXPECT_STREQ(kstv_query_cell_display(m, 0, 0), "");
    EXPECT_EQ(m.state(0, 0), KSTV_QUERY_CELL_NULL);
    EXPECT_STREQ(kstv_query_cell_display(m, 1, 0), "");
    EXPECT_EQ(m.state(1, 0), KSTV_QUERY_CELL_ERROR);
    EXPECT_EQ(m.state(2, 0), KSTV_QUERY_CELL_VALUE);  // one blank is a value
    // Getters leave the last error alone.
    EXPECT_EQ(kstv_query_filter(m, 7, "=", "x"), 0);
    kstv_query_cell(m, 0, 0);
    kstv_query_header(m, 9);
    EXPECT_EQ(m.error(), "filter: bad args");
}

TEST(Table, OnlyTheLatestScratchPointerHoldsItsText) {
    Query q("name\nvalue\n");
    const char* header = kstv_query_header(q, 0);
    EXPECT_STREQ(header, "name");
    const char* cell = kstv_query_cell(q, 0, 0);
    EXPECT_STREQ(cell, "value");
    // Callers who need both texts have to copy the first before asking for the second.
    EXPECT_EQ(header, cell);  // the same scratch text, now holding the cell
}

TEST(Table, ColumnTypes) {
    // Blank cells do not stop a column from being a number, but a null marker or any other text
    // does. A column without values is text.
    const struct {
        const char* csv;
        const char* type;
    } cases[] = {
        {"a\n1\n \n2\n", "number"},
        {"a\n1\n\x1FKSTVQ_NULL\n", "text"},
        {"a\n2024-01-05\n", "text"},  // a loaded date text is no number
        {"a\n", "text"},
        {"a\n\n\n", "text"},
        {"a\n1\nx\n", "text"},
    };
    for (const auto& c : cases) {
        Query q(c.csv);
        EXPECT_STREQ(kstv_query_column_type(q, 0), c.type) << c.csv;
    }
    // The temporary handle lives until the end of the full expression, so the pointer is still
    // valid during the call.
    EXPECT_EQ(kstv_query_column_type(Query("a\n1\n").get(), 1), nullptr);
}

// The widest row sets the width: its fourth cell adds Column4, and the short row is filled up with
// empty cells.
TEST(Table, RowsKeepTheirWidth) {
    Query q("a,b,c\n1\n1,2,3,4\n");
    EXPECT_EQ(q.cols(), 4);
    EXPECT_EQ(q.headers(), (std::vector<std::string>{"a", "b", "c", "Column4"}));
    EXPECT_EQ(q.table(), "a,b,c,Column4|1,,,|1,2,3,4");
}

}  // namespace
}  // namespace kestova::query::testing
