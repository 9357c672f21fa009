// The step list as spec text, applying a spec, refresh, and parameter placeholders.
#include <gtest/gtest.h>

#include "query_fixture.hpp"
#include "spec_parameters.hpp"
#include "step_list.hpp"

namespace kestova::query::testing {
namespace {

// The field separator. It stays a constant of its own because a hex escape takes in every hex
// digit that follows: "\x1F" and "1" written as one literal would be read as a single, too large
// escape.
const std::string U = "\x1F";

// Even an empty handle writes all three records. The first SRC field is 0 because no source is
// remembered, and the text field at its end is empty.
TEST(SpecText, FreshHandle) {
    Query q;
    EXPECT_EQ(q.spec(), "KSTVQSPEC" + U + "1\nSRC" + U + "0" + U + "0" + U + "1" + U + "\nNSTEPS" + U + "0\n");
}

// Backslash, line feed, carriage return and the separator are escaped, so a field can never end
// its record or its line early. Reading is lenient: an unknown escape loses its backslash, and a
// lone one at the end stays.
TEST(SpecText, FieldEscaping) {
    const std::string text = "a\\b\nc\rd" + U + "e";
    EXPECT_EQ(escape_spec_field(text), "a\\\\b\\nc\\rd\\ue");
    EXPECT_EQ(unescape_spec_field(escape_spec_field(text)), text);
    EXPECT_EQ(unescape_spec_field("\\q"), "q");
    EXPECT_EQ(unescape_spec_field("end\\"), "end\\");
    // Empty items are skipped and an item without digits counts as 0, but a single item out of
    // range rejects the whole list.
    EXPECT_EQ(*parse_step_int_list("3,,5,"), (std::vector<int32_t>{3, 5}));
    EXPECT_TRUE(parse_step_int_list("")->empty());
    EXPECT_EQ(*parse_step_int_list(" 7"), (std::vector<int32_t>{7}));
    EXPECT_EQ(*parse_step_int_list("x"), (std::vector<int32_t>{0}));
    EXPECT_FALSE(parse_step_int_list("1,99999999999"));
    // Written as a subtraction because 2147483648 does not fit an int, so negating that literal
    // would give a wider type.
    EXPECT_EQ(read_spec_int("-2147483648"), -2147483647 - 1);
    EXPECT_FALSE(read_spec_int("2147483648"));
    EXPECT_EQ(read_spec_int("  12abc"), 12);
    EXPECT_EQ(read_spec_int(""), 0);
}

TEST(SpecText, SourceRoundTrips) {
    // Holds each character that needs escaping, with the carriage return inside a quoted cell, and
    // must come back byte for byte.
    const std::string source = "a,b\n1,\"x\ry\"\n\\" + U + "\\z,2\n";
    Query q(source);
    q.get();
    // The formula contains a backslash and a line feed too, so step fields are tested as well as
    // the source.
    kstv_query_add_computed(q, "c", "[a] & \"\\\n\"");
    Query copy;
    ASSERT_EQ(kstv_query_apply_spec(copy, q.spec().c_str()), 1) << copy.error();
    EXPECT_STREQ(kstv_query_source_text(copy), source.c_str());
    EXPECT_EQ(copy.table(), q.table());
    EXPECT_EQ(copy.spec(), q.spec());
}

TEST(SpecText, Rejected) {
    Query good("v\n1\n");
    kstv_query_filter(good, 0, "=", "1");
    // The doubled backslashes are escapes inside the source field; only the last line feed ends
    // the record.
    const std::string base = "KSTVQSPEC" + U + "1\nSRC" + U + "1" + U + "0" + U + "1" + U + "v\\n1\\n\n";
    // Eleven fields, one short of a full step record. Appending one more separator adds an empty
    // twelfth and makes it valid, which the step count case relies on.
    const std::string step11 = "0" + U + "0" + U + "0" + U + "0" + U + U + "=" + U + "1" + U + U + U + "0" + U + "1";
    // The large numbers are chosen to expose truncation to 32 bits: 4294967296 would become 0 and
    // 4294967297 would become 1, both of which look like ordinary fields.
    const struct {
        std::string spec;
        const char* message;
    } cases[] = {
        {"", "apply_spec: empty spec"},
        {"\n", "apply_spec: not a query spec"},
        {"KSTVQ" + U + "1\n", "apply_spec: not a query spec"},
        {base + "NSTEPS" + U + "1\n" + step11 + "\n", "apply_spec: malformed step record"},
        {base + "NSTEPS" + U + "2\n" + step11 + U + "\n", "apply_spec: step count mismatch"},
        {base + "NSTEPS" + U + "99999999999\n", "apply_spec: not a query spec"},
        {"KSTVQSPEC" + U + "1\nSRC" + U + "1" + U + "4294967296" + U + "1" + U + "x\n", "apply_spec: not a query spec"},
        {base + "NSTEPS" + U + "1\n0" + U + "4294967297" + U + "0" + U + "0" + U + U + U + U + U + U + "0" + U + "1" + U + "\n",
         "apply_spec: malformed step record"},
    };
    for (const auto& c : cases) {
        Query q("v\n1\n2\n");
        // Leaves a step and a filtered table behind, so a rejected spec that changed either one
        // would show up below.
        kstv_query_filter(q, 0, "=", "2");
        const std::string before = q.spec();
        EXPECT_EQ(kstv_query_apply_spec(q, c.spec.c_str()), 0) << c.spec;
        EXPECT_EQ(q.error(), c.message) << c.spec;
        EXPECT_EQ(q.spec(), before);
        EXPECT_EQ(q.table(), "v|2");
    }
    Query q;
    EXPECT_EQ(kstv_query_apply_spec(q, nullptr), 0);
    EXPECT_EQ(q.error(), "apply_spec: null spec");
}

TEST(SpecText, Accepted) {
    // A complete step record of twelve fields, the last one empty.
    const std::string twelve = "21" + U + "0" + U + "0" + U + "0" + U + U + "c" + U + "1+1" + U + U + U + "0" + U + "1" + U;
    // Shows what may be left out or added: the version, the SRC and NSTEPS records, blank lines
    // between steps, a thirteenth field, and CRLF line ends. Steps are counted from the records
    // when NSTEPS is absent.
    const struct {
        std::string spec;
        int32_t steps;
    } cases[] = {
        {"KSTVQSPEC" + U + "1", 0},
        {"KSTVQSPEC\nNSTEPS" + U + "0\n", 0},
        {"KSTVQSPEC\n" + twelve + "\n\n" + twelve + U + "extra\n", 2},
        {"KSTVQSPEC" + U + "1\r\nNSTEPS" + U + "1\r\n" + twelve + "\r\n", 1},
    };
    for (const auto& c : cases) {
        // Starts with a loaded table, so the checks below prove that a spec without a source
        // clears it along with its text.
        Query q("v\n1\n");
        ASSERT_EQ(kstv_query_apply_spec(q, c.spec.c_str()), 1) << q.error();
        EXPECT_EQ(q.steps(), c.steps);
        EXPECT_EQ(q.cols(), 0);  // no source: an empty table
        EXPECT_EQ(kstv_query_source_text(q), nullptr);
        EXPECT_EQ(kstv_query_refresh(q, nullptr), 0);
        EXPECT_EQ(q.error(), "refresh: no remembered source");
    }
}

TEST(Replay, FailingStepsAndSources) {
    Query q("a,b\n1,2\n");
    kstv_query_add_computed(q, "c", "[a]");
    kstv_query_add_computed(q, "d", "[b]");
    kstv_query_add_computed(q, "e", "[c]+[d]");
    // Taken before the refreshes below, so it carries the source with the row 1,2.
    const std::string spec = q.spec();
    // A new source without column b fails at the step that reads it.
    ASSERT_EQ(kstv_query_refresh(q, "a\n5\n"), 0);
    // Steps are numbered from 0: step 0 reads only [a] and passes, step 1 needs [b].
    EXPECT_EQ(q.error(), "refresh: step 1 failed: expr: unknown column [b]");
    EXPECT_EQ(q.cols(), 0);
    EXPECT_EQ(q.steps(), 3);
    // The table is emptied, but the old source and all three steps stay, so the next refresh can
    // recover.
    EXPECT_STREQ(kstv_query_source_text(q), "a,b\n1,2\n");
    ASSERT_EQ(kstv_query_refresh(q, "a,b\n5,6\n"), 1) << q.error();
    // Column e is computed from the replayed c and d: 5+6 gives 11.
    EXPECT_EQ(q.table(), "a,b,c,d,e|5,6,5,6,11");
    EXPECT_EQ(q.steps(), 3);
    EXPECT_STREQ(kstv_query_source_text(q), "a,b\n5,6\n");

    Query bad;
    // The record is well formed, so parsing accepts it and the unknown kind 999 is noticed only
    // when the steps are replayed. By then the step is installed, with a plain fallback label.
    const std::string unknown = "KSTVQSPEC\nSRC" + U + "1" + U + "0" + U + "1" + U + "v\\n1\\n\n" + "999" + U + "0" +
                                U + "0" + U + "0" + U + U + U + U + U + U + "0" + U + "1" + U + "\n";
    EXPECT_EQ(kstv_query_apply_spec(bad, unknown.c_str()), 0);
    EXPECT_EQ(bad.error(), "refresh: step 0 failed: refresh: unknown step kind");
    EXPECT_EQ(bad.steps(), 1);
    EXPECT_EQ(bad.label(0), "step");

    // A source that does not load: its message, an empty table, the steps installed.
    Query empty_source("x\n1\n");
    // The source flag is 1 but the text is empty, so loading fails before any step runs.
    const std::string no_rows = "KSTVQSPEC\nSRC" + U + "1" + U + "0" + U + "1" + U + "\nNSTEPS" + U + "1\n" + "21" +
                                U + "0" + U + "0" + U + "0" + U + U + "c" + U + "1" + U + U + U + "0" + U + "1" + U + "\n";
    EXPECT_EQ(kstv_query_apply_spec(empty_source, no_rows.c_str()), 0);
    EXPECT_EQ(empty_source.error(), "no rows");
    EXPECT_EQ(empty_source.cols(), 0);
    EXPECT_EQ(empty_source.steps(), 1);
    // Recording is back on afterwards: a new step lands behind the parsed ones.
    ASSERT_EQ(kstv_query_apply_spec(empty_source, spec.c_str()), 1);
    ASSERT_EQ(kstv_query_filter(empty_source, 0, "=", "1"), 1);
    // Three steps from the spec and the new filter.
    EXPECT_EQ(empty_source.steps(), 4);
}

// Merges and appends keep the second table as text; one-column tables with empty cells keep
// every row through merge, serialize, apply and refresh.
TEST(Replay, SecondTablesSurviveTheSpec) {
    Query left("k\n1\n\"\"\n2\n\"\"\n"), right("k,w\n1,a\n2,b\n");
    Query extra("k\n\"\"\n\"\"\n");
    ASSERT_EQ(left.rows(), 4);
    ASSERT_EQ(kstv_query_append(left, extra), 1);
    ASSERT_EQ(kstv_query_merge(left, right, 0, 0, "left"), 1);
    // Four rows plus the two appended make six. Rows with an empty key find no partner, and the
    // left merge keeps them with an empty w.
    EXPECT_EQ(left.table(), "k,w|1,a|,|2,b|,|,|,");
    const int32_t lk[] = {0}, rk[] = {0};
    ASSERT_EQ(kstv_query_merge_multi(left, right, lk, rk, 1, "inner"), 1);
    EXPECT_EQ(left.label(2), "merge inner on col 0=0");
    const std::string expected = left.table();
    // Knows the second tables only through the spec text, so equal results prove that they were
    // stored in full.
    Query copy;
    ASSERT_EQ(kstv_query_apply_spec(copy, left.spec().c_str()), 1) << copy.error();
    EXPECT_EQ(copy.table(), expected);
    ASSERT_EQ(kstv_query_refresh(copy, nullptr), 1) << copy.error();
    EXPECT_EQ(copy.table(), expected);
    EXPECT_EQ(copy.steps(), 3);
    EXPECT_EQ(copy.spec(), left.spec());
}

TEST(Parameters, Substitution) {
    // The arrays run in parallel, and the count passed in each call decides how many entries take
    // part. Null and empty names are skipped.
    const char* names[] = {"City", "n", "A", "B", nullptr, ""};
    const char* values[] = {"Paris", "2.50", "@{B}", "x\ny", "skip", "skip"};
    const int32_t numeric[] = {0, 1, 0, 0, 0, 0};
    // Every occurrence is replaced, and names are case sensitive.
    EXPECT_EQ(apply_spec_parameters("@{City}-@{City}-@{city}", names, values, numeric, 1), "Paris-Paris-@{city}");
    // The numeric flag rewrites the value as a number, so "2.50" becomes "2.5".
    EXPECT_EQ(apply_spec_parameters("@{n}", names, values, numeric, 2), "2.5");
    // Parameters are applied in order, so the value of A brings in @{B}, which B then fills. The
    // line feed arrives escaped.
    EXPECT_EQ(apply_spec_parameters("@{A}", names, values, numeric, 4), "x\\ny");
    EXPECT_EQ(apply_spec_parameters("@{A}", names, values, nullptr, 6), "x\\ny");
    // Without a values array the placeholder becomes empty text; with a count of 0 it stays as it
    // is.
    EXPECT_EQ(apply_spec_parameters("@{City}", names, nullptr, nullptr, 1), "");
    EXPECT_EQ(apply_spec_parameters("@{City}", names, values, numeric, 0), "@{City}");
    const char* abc[] = {"abc"};
    const int32_t yes[] = {1};
    // A value flagged numeric that is no number goes in unchanged.
    EXPECT_EQ(apply_spec_parameters("@{City}", names, abc, yes, 1), "abc");
    const char* line[] = {"a\nb"};
    EXPECT_EQ(apply_spec_parameters("@{City}", names, line, nullptr, 1), "a\\nb");  // the saved query keeps its lines
}

TEST(Parameters, BindAndInvoke) {
    Query base("city,n\nParis,1\nLyon,2\n");
    // No city is called "@{City}", so this filter leaves no rows, but it still records the step
    // that binding fills in later.
    ASSERT_EQ(kstv_query_filter(base, 0, "=", "@{City}"), 1);
    const std::string spec = base.spec();
    const char* names[] = {"City"};
    const char* values[] = {"Lyon"};
    Query bound;
    const char* filled = kstv_query_bind_parameters(bound, spec.c_str(), names, values, nullptr, 1);
    ASSERT_NE(filled, nullptr);
    // Copied at once, since the next bind call on this handle may reuse the text behind the
    // pointer.
    const std::string filled_text = filled;
    EXPECT_NE(filled_text.find("Lyon"), std::string::npos);
    EXPECT_EQ(kstv_query_bind_parameters(bound, spec.c_str(), names, values, nullptr, 0), spec);
    // Binding only produces text; it installs no steps on the handle.
    EXPECT_EQ(bound.steps(), 0);
    EXPECT_EQ(kstv_query_bind_parameters(bound, nullptr, names, values, nullptr, 1), nullptr);

    Query invoked, applied;
    ASSERT_EQ(kstv_query_invoke_function(invoked, spec.c_str(), names, values, nullptr, 1), 1) << invoked.error();
    ASSERT_EQ(kstv_query_apply_spec(applied, filled_text.c_str()), 1);
    EXPECT_EQ(invoked.table(), "city,n|Lyon,2");
    // Invoking gives the same result as binding first and then applying the filled text.
    EXPECT_EQ(invoked.spec(), applied.spec());
    EXPECT_EQ(kstv_query_invoke_function(invoked, nullptr, names, values, nullptr, 1), 0);
    EXPECT_EQ(invoked.error(), "invoke_function: null function spec");
    EXPECT_EQ(kstv_query_invoke_function(invoked, "not a spec", nullptr, nullptr, nullptr, 0), 0);
    EXPECT_EQ(invoked.error(), "apply_spec: not a query spec");
}

}  // namespace
}  // namespace kestova::query::testing
