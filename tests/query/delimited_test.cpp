// Delimiter sniffing, field splitting, loading and the comma-separated writer.
#include <gtest/gtest.h>

#include "delimited.hpp"
#include "query_fixture.hpp"

namespace kestova::query {
namespace {

using testing::Query;

// The tests go from the inside outwards: first the delimiter guess, then parse_delimited_text on
// plain strings, then loading through the handle, and last table_to_csv_text with a reload of its
// output. The rule that ties them together is that a written table must load back with the same
// cells and kinds. Blank lines are skipped on reading, so the writer has to make a lone empty
// field visible.
TEST(Delimited, Sniffing) {
    // Only the first line counts, and delimiters inside quotes do not. The highest count wins and
    // a comma wins a tie: "a;b;c,d,e" has two of each and gives ',', while a third semicolon tips
    // it to ';'. Text without a delimiter gives ',' too.
    const struct {
        const char* text;
        char delimiter;
    } cases[] = {
        {"x;y;z", ';'},        {"a;b;c,d,e\n", ','},   {"a;b;c;d,e,f\n", ';'}, {"\"a,b,c\";d\n", ';'},
        {"a\tb\tc\n1,2", '\t'}, {"plain", ','},         {"a|b|c", '|'},         {"a,b;c\td|e", ','},
        {"a;b\r\n1,2,3,4", ';'},
    };
    for (const auto& c : cases) EXPECT_EQ(sniff_delimiter(c.text), c.delimiter) << c.text;
}

// Brackets mark the records and bars the fields, so a trailing empty field shows as "[a|]".
std::string records(const std::string& text, char delimiter = ',') {
    std::string out;
    for (const auto& record : parse_delimited_text(text, delimiter)) {
        out += "[";
        for (size_t i = 0; i < record.size(); ++i) out += (i ? "|" : "") + record[i];
        out += "]";
    }
    return out;
}

TEST(Delimited, Splitting) {
    // Quotes may open in the middle of a field: x"y,z"w is the single field xy,zw. A quote left
    // open runs to the end of the text at this level.
    const struct {
        const char* text;
        const char* records;
    } cases[] = {
        {"a,b\n1,2\n", "[a|b][1|2]"},
        {"a,b\r\n1,2\r\n", "[a|b][1|2]"},
        {"\"x\ry\",z\n", "[x\ry|z]"},
        {"a\n\n\r\n\nb", "[a][b]"},
        {",\n", "[|]"},
        {"\"\"\n", "[]"},  // one empty field
        {"x\"y,z\"w,v", "[xy,zw|v]"},
        {"\"a\"\"b\",c", "[a\"b|c]"},
        {"\"open\nrest", "[open\nrest]"},
        {"a,", "[a|]"},
        {"", ""},
        {"\n\r\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(records(c.text), c.records) << c.text;
    EXPECT_EQ(records("\"\"\n"), "[]");
    // "[]" would look the same for a record without fields, so the field count is checked on its
    // own.
    EXPECT_EQ(parse_delimited_text("\"\"\n", ',').at(0).size(), 1u);
}

TEST(Delimited, Loading) {
    Query q("a,b\n1,2\n");
    EXPECT_EQ(q.cols(), 2);
    EXPECT_TRUE(q.number(0, 0));
    EXPECT_EQ(q.value(0, 0), 1);
    EXPECT_STREQ(kstv_query_column_type(q, 0), "number");

    const struct {
        const char* text;
        // Zero asks for sniffing. In 0x13B the low byte is 0x3B, which is ';'.
        int32_t delimiter;
        int32_t header;
        // Short rows are padded with empty cells and long rows add ColumnN names. Header names are
        // trimmed and may repeat, but cells keep their blanks: " 42 " is stored as written and
        // still counts as a number.
        const char* table;
        const char* kinds;
    } cases[] = {
        {"a,b,c\n1,2\n", 0, 1, "a,b,c|1,2,", "nne"},
        {"a\n1,2,3\n", 0, 1, "a,Column2,Column3|1,2,3", "nnn"},
        {" , x ,x\n1,2,3\n", 0, 1, "Column1,x,x|1,2,3", "nnn"},
        {"p; q\n 42 ;x\n", 0, 1, "p,q| 42 ,x", "nt"},
        {"1,2\n3,4\n", 0, 0, "Column1,Column2|1,2|3,4", "nn|nn"},
        {"h1|h2\na|b\n", '|', 1, "h1,h2|a,b", "tt"},
        {"a;b\n1;2\n", 0x13B, 1, "a,b|1,2", "nn"},  // only the low byte counts
        {"only,header\n", 0, 1, "only,header", ""},
    };
    for (const auto& c : cases) {
        Query t;
        ASSERT_EQ(kstv_query_load_delimited(t, c.text, c.delimiter, c.header), 1) << c.text;
        EXPECT_EQ(t.table(), c.table) << c.text;
        EXPECT_EQ(t.kinds(), c.kinds) << c.text;
    }
}

TEST(Delimited, LoadFailuresRememberTheSource) {
    for (const char* text : {"", "\n\r\n\n"}) {
        Query q("x\n1\n");
        // Gives the handle a step, so that the check for zero steps shows the failed load cleared
        // it.
        kstv_query_add_computed(q, "y", "1");
        EXPECT_EQ(kstv_query_load_delimited(q, text, 0, 1), 0);
        EXPECT_EQ(q.error(), "no rows");
        EXPECT_EQ(q.cols(), 0);
        EXPECT_EQ(q.steps(), 0);
        // The text is kept even though it held no rows.
        EXPECT_STREQ(kstv_query_source_text(q), text);
    }
    Query q("x\n1\n");
    // A null text is refused before anything is cleared, so the old table stays.
    EXPECT_EQ(kstv_query_load_delimited(q, nullptr, 0, 1), 0);
    EXPECT_EQ(q.error(), "null input");
    EXPECT_EQ(q.table(), "x|1");
}

TEST(Delimited, QuotingAndTableText) {
    EXPECT_EQ(csv_quote_field("plain"), "plain");
    EXPECT_EQ(csv_quote_field(""), "");
    EXPECT_EQ(csv_quote_field("a,b"), "\"a,b\"");
    EXPECT_EQ(csv_quote_field("say \"hi\""), "\"say \"\"hi\"\"\"");
    // The writer separates with commas only, so tabs and semicolons need no quotes.
    EXPECT_EQ(csv_quote_field("a\tb;c"), "a\tb;c");
    EXPECT_EQ(csv_quote_field("line\nend"), "\"line\nend\"");

    Query q("a,b\n\"x,1\",\n" + testing::kNull + ",\"q\"\"\"\n");
    const std::string text = table_to_csv_text(*q.get());
    EXPECT_EQ(text, "a,b\n\"x,1\",\n" + testing::kNull + ",\"q\"\"\"\n");
    // The delimiter is passed explicitly, so the round trip does not depend on sniffing.
    Query back(text, ',', 1);
    EXPECT_EQ(back.table(), q.table());
    EXPECT_EQ(back.kinds(), q.kinds());
}

// A one-column table with empty cells writes them as "" so that no row is lost on reload.
TEST(Delimited, LoneEmptyFieldsAreQuoted) {
    Query q("v\n1\n\"\"\n\"\"\n2\n");
    ASSERT_EQ(q.rows(), 4);
    const std::string text = table_to_csv_text(*q.get());
    EXPECT_EQ(text, "v\n1\n\"\"\n\"\"\n2\n");
    Query back(text, ',', 1);
    EXPECT_EQ(back.table(), "v|1|||2");
    // An empty header name loads as Column1, so the written header line is not blank.
    Query unnamed("\"\"\nx\n");
    EXPECT_EQ(table_to_csv_text(*unnamed.get()), "Column1\nx\n");
}

}  // namespace
}  // namespace kestova::query
