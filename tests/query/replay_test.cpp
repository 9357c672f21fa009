// Every step kind, applied to a fixture, written as a spec and applied to a new handle, gives the
// same table and labels; refresh replays it on the remembered or a new source.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "query_fixture.hpp"
#include "query_table.hpp"
#include "step_list.hpp"

namespace kestova::query::testing {
namespace {

// Rows 2 and 4 are equal for the dedupe steps, the last row is blank, price has padded numbers,
// qty has gaps to fill, city differs only by case in two rows, and note holds an error text and a
// value to split on ";". The step cases address these columns by index, 0 for id up to 6 for note,
// so moving a column changes what they test.
const char* const kFixture =
    "id,name,price,qty,city,when,note\n"
    "1,Ann,10.5,3,Paris,2024-01-05,#ERR!\n"
    "2,bob, 20 ,,lyon,05/01/2024,\"a;b\"\n"
    "3,Ann,7.25,2,PARIS,2024-02-29 10:00,\n"
    "2,bob, 20 ,,lyon,05/01/2024,\"a;b\"\n"
    ",,,,,,\n";

// Headers, then every cell's text, state and number flag; `flags` off leaves the flags out.
std::string snapshot(Query& q, bool flags = true) {
    std::string kinds = q.kinds();
    // Without the flags a number and a text cell both read 't', while empty, null and error cells
    // stay distinct.
    if (!flags) {
        for (char& c : kinds)
            if (c == 'n') c = 't';
    }
    std::string out = q.table() + "\n" + kinds + "\n";
    // The labels are part of the snapshot, so a replay that reaches the same table through other
    // steps still differs.
    for (int32_t i = 0; i < q.steps(); ++i) out += q.label(i) + "\n";
    return out;
}

// The kind number is used for the trace message and to pick the cases that need special treatment;
// the recorded step itself is checked through its label.
struct KindCase {
    int32_t kind;
    std::function<int32_t(kstv_query*)> step;
    const char* label;  // the label the step records
};

// Column lists at namespace scope can be used by the lambdas below without a capture.
const int32_t k0[] = {0}, k1[] = {1}, k14[] = {1, 4};

std::vector<KindCase> kind_cases() {
    // Both second tables are static because the lambdas capture nothing and run after this
    // function has returned. The same two handles serve both tests that call it, so a step may
    // read them but must not change them.
    static Query right("name,code,price\nann,A1,1\nBOB,B2,2\ncarl,C3,3\n");
    static Query other("id,extra\n9,x\n10,y\n");
    return {
        {0, [](kstv_query* q) { return kstv_query_filter(q, 2, ">", "8"); }, "filter col 2 > 8"},
        {1, [](kstv_query* q) { return kstv_query_sort(q, 2, 1); }, "sort col 2 desc"},
        {2, [](kstv_query* q) { return kstv_query_select(q, k14, 2); }, "keep 2 column(s)"},
        {3, [](kstv_query* q) { return kstv_query_remove_column(q, 6); }, "remove col 6"},
        {4, [](kstv_query* q) { return kstv_query_rename(q, 1, "who"); }, "rename col 1 -> who"},
        {5, [](kstv_query* q) { return kstv_query_dedupe(q); }, "remove duplicates"},
        {6, [](kstv_query* q) { return kstv_query_trim(q, -1); }, "trim all cols"},
        {7, [](kstv_query* q) { return kstv_query_split_column(q, 6, ";"); }, "split col 6 on \";\""},
        {8, [](kstv_query* q) { return kstv_query_group_by(q, 1, 2, "sum"); }, "group by col 1, sum col 2"},
        {9, [](kstv_query* q) { return kstv_query_fill_down(q, 3); }, "fill down col 3"},
        {10, [](kstv_query* q) { return kstv_query_fill_up(q, 3); }, "fill up col 3"},
        {11, [](kstv_query* q) { return kstv_query_conditional_column(q, "big", 2, ">=", "10", "yes", nullptr); },
         "conditional col \"big\""},
        {12, [](kstv_query* q) {
             const int32_t cols[] = {1, 4};
             return kstv_query_combine_columns(q, "who", cols, 2, "@");
         }, "combine -> \"who\""},
        {13, [](kstv_query* q) { return kstv_query_transform_text(q, 4, "Upper"); }, "text upper col 4"},
        {14, [](kstv_query* q) { return kstv_query_round_column(q, 2, 1, "floor"); }, "round col 2 to 1 dp (floor)"},
        {15, [](kstv_query* q) { return kstv_query_unpivot(q, k0, 1, "field", nullptr); }, "unpivot (1 id col(s))"},
        {16, [](kstv_query* q) { return kstv_query_pivot(q, 1, 4, 2); }, "pivot key 1 attr 4 val 2"},
        {17, [](kstv_query* q) { return kstv_query_merge(q, right, 1, 0, "Left"); }, "merge left on col 1=0"},
        {17, [](kstv_query* q) {
             // Keys pair up by position: left column 1 with right column 0, and left column 2 with
             // right column 2.
             const int32_t lk[] = {1, 2}, rk[] = {0, 2};
             return kstv_query_merge_multi(q, right, lk, rk, 2, "full");
         }, "merge full on 2 key cols"},
        {18, [](kstv_query* q) { return kstv_query_replace(q, -1, "a", "4"); }, "replace \"a\" in all cols"},
        {19, [](kstv_query* q) { return kstv_query_add_column(q, "r", 2, "round", "1"); }, "add col \"r\" = round(col 2)"},
        {20, [](kstv_query* q) { return kstv_query_append(q, other); }, "append table"},
        {21, [](kstv_query* q) { return kstv_query_add_computed(q, "t", "[price] * [qty]"); },
         "add computed col \"t\" = [price] * [qty]"},
        {22, [](kstv_query* q) { return kstv_query_set_column_type(q, 2, "text"); }, "set col 2 type text"},
        {23, [](kstv_query* q) { return kstv_query_reverse_rows(q); }, "reverse rows"},
        {24, [](kstv_query* q) { return kstv_query_dedupe_by(q, k1, 1); }, "remove duplicates by 1 key col(s)"},
        {25, [](kstv_query* q) {
             // The positions are given out of order on purpose; the label counts them and does not
             // list them.
             const int32_t pos[] = {3, 1};
             return kstv_query_split_column_at(q, 4, 0, pos, 2);
         }, "split col 4 at 2 position(s)"},
        {25, [](kstv_query* q) { return kstv_query_split_column_at(q, 5, 4, nullptr, 0); }, "split col 5 every 4 char(s)"},
        {26, [](kstv_query* q) { return kstv_query_add_index_column(q, "i", 0, 1.0 / 3, 2); },
         "add index col \"i\" (start 0 step 0.3333333333333333)"},
        {27, [](kstv_query* q) { return kstv_query_transpose(q, 1); }, "transpose (headers in row)"},
        {28, [](kstv_query* q) { return kstv_query_pivot_agg(q, 1, 4, 2, "Avg"); }, "pivot avg key 1 attr 4 val 2"},
        {29, [](kstv_query* q) { return kstv_query_set_column_datetime(q, 5, "datetime", 1); }, "set col 5 type datetime"},
        {30, [](kstv_query* q) { return kstv_query_add_mlang(q, "m", "if [qty] = \"\" then \"?\" else [qty] * 2"); },
         "add mlang col \"m\" = if [qty] = \"\" then \"?\" else [qty] * 2"},
        {31, [](kstv_query* q) {
             // The three arrays run in parallel: the first argument is taken from column 1, the
             // second from its literal.
             const int32_t flags[] = {1, 0};
             const int32_t cols[] = {1, 0};
             // The literal holds a backslash and the 0x1F that separates the fields of a step
             // line, so it comes back whole only if the spec escapes both.
             const char* literals[] = {nullptr, "\\\x1F!"};
             return kstv_query_add_function_column(q, "f", "text.combine", flags, cols, literals, 2);
         }, "add func col \"f\" = text.combine(2 arg)"},
        {32, [](kstv_query* q) { return kstv_query_pivot_adv(q, 1, 4, 2, "median"); }, "pivot+ median key 1 attr 4 val 2"},
        {1000, [](kstv_query* q) { return kstv_query_keep_rows(q, "Range", 1, 2); }, "keep rows range (off 1, n 2)"},
        {1001, [](kstv_query* q) { return kstv_query_set_column_type_ex(q, 2, "currency", 1); }, "set col 2 type currency (strict)"},
        {1002, [](kstv_query* q) { return kstv_query_set_cell_null(q, 1, 3); }, "set null row 1 col 3"},
        {1010, [](kstv_query* q) { return kstv_query_replace_errors(q, 6, "ok"); }, "replace errors in col 6"},
        {1011, [](kstv_query* q) { return kstv_query_keep_errors(q, -1); }, "keep errors in any col"},
        {1011, [](kstv_query* q) { return kstv_query_remove_errors(q, 6); }, "remove errors in col 6"},
        {1012, [](kstv_query* q) { return kstv_query_remove_blank_rows(q); }, "remove blank rows"},
        {1013, [](kstv_query* q) { return kstv_query_try_otherwise_number(q, 2, "n/a"); },
         "try col 2 as number otherwise \"n/a\""},
        {1020, [](kstv_query* q) {
             const char* aggs[] = {"sum", "distinctcount"};
             // One output is named and the other passes null, so the round trip covers both forms.
             const char* names[] = {"total", nullptr};
             const int32_t cols[] = {2, 4};
             return kstv_query_group_nested(q, k1, 1, "", cols, aggs, names, 2, "rows");
         }, "group nested (1 key col(s))"},
    };
}

// Each case gets its own handle, so a step's result does not depend on the cases before it. The
// step runs once directly, then its spec is applied to an empty handle, and that copy is
// refreshed; the three results must agree.
TEST(Replay, EveryKindRoundTrips) {
    for (const KindCase& c : kind_cases()) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " " + c.label);
        Query q(kFixture);
        ASSERT_EQ(c.step(q), 1) << q.error();
        ASSERT_EQ(q.steps(), 1);
        EXPECT_EQ(q.label(0), c.label);
        // Second tables come back from their text, which decides their cells' number flags.
        const bool flags = c.kind != 17 && c.kind != 20;
        const std::string expected = snapshot(q, flags);
        Query copy;
        ASSERT_EQ(kstv_query_apply_spec(copy, q.spec().c_str()), 1) << copy.error();
        EXPECT_EQ(snapshot(copy, flags), expected);
        // A null text means the source that came with the spec. The refresh has to start from that
        // source and not from the current table: reversing rows a second time, for instance, would
        // give the original order back.
        ASSERT_EQ(kstv_query_refresh(copy, nullptr), 1) << copy.error();
        EXPECT_EQ(snapshot(copy, flags), expected);
        // Compared after the apply and the refresh, so a step lost or recorded twice by either of
        // them shows up here.
        EXPECT_EQ(copy.spec(), q.spec());
    }
}

TEST(Replay, AllKindsInOneChain) {
    Query q(kFixture);
    int32_t applied = 0;
    for (const KindCase& c : kind_cases()) {
        // Of the 44 cases these conditions leave 34 for the chain; kind 1011 drops two of them,
        // keeping and removing errors.
        if (c.kind == 27 || c.kind == 15 || c.kind == 16 || c.kind == 28 || c.kind == 32 || c.kind == 8 || c.kind == 1020 ||
            c.kind == 2 || c.kind == 1011)
            continue;  // steps that reshape the table are covered alone
        // A step may fail here because earlier ones have moved or retyped its columns. A failed
        // step is not recorded, which is why the step count must equal the number applied.
        if (c.step(q)) ++applied;
    }
    // Keeps the test from passing on a nearly empty chain if an early step makes most later ones
    // fail.
    ASSERT_GT(applied, 20);
    EXPECT_EQ(q.steps(), applied);
    // The chain includes merges and an append, so number flags are left out as they are for those
    // kinds alone.
    const std::string expected = snapshot(q, false);
    Query copy;
    ASSERT_EQ(kstv_query_apply_spec(copy, q.spec().c_str()), 1) << copy.error();
    EXPECT_EQ(snapshot(copy, false), expected);
}

// Steps such as 1/3, 0.1 and 0.7 have no exact binary form, so the spec must write enough digits
// to read back the very same double. The values are compared with plain equality, and a rounded
// step would fail in some row.
TEST(Replay, IndexStepsReplayExactly) {
    Query q("v\na\nb\nc\nd\n");
    ASSERT_EQ(kstv_query_add_index_column(q, "i", 0, 1.0 / 3, 0), 1);
    ASSERT_EQ(kstv_query_add_index_column(q, "j", 0.1, 0.7, 0), 1);
    EXPECT_EQ(q.label(1), "add index col \"j\" (start 0.1 step 0.7)");
    Query copy;
    ASSERT_EQ(kstv_query_apply_spec(copy, q.spec().c_str()), 1);
    for (int32_t r = 0; r < q.rows(); ++r)
        for (int32_t c = 0; c < 2; ++c) {
            EXPECT_EQ(copy.cell(r, c), q.cell(r, c));
            EXPECT_EQ(copy.value(r, c), q.value(r, c));
        }
}

TEST(Replay, FailuresNameTheStep) {
    Query q("a,b\n1,2\n");
    kstv_query_sort(q, 0, 0);
    kstv_query_rename(q, 1, "c");
    kstv_query_sort(q, 1, 1);
    // The new source has a single column: the sort on column 0 works, the rename of column 1
    // cannot, and the third step is not reached. The message therefore names step 1, counted from
    // zero.
    ASSERT_EQ(kstv_query_refresh(q, "a\n1\n"), 0);
    EXPECT_EQ(q.error(), "refresh: step 1 failed: rename: bad args");
    EXPECT_EQ(q.cols(), 0);
    // A failed refresh empties the table but keeps the three steps and the old source, so another
    // refresh is still possible.
    EXPECT_EQ(q.steps(), 3);
    EXPECT_STREQ(kstv_query_source_text(q), "a,b\n1,2\n");
    Query never;
    // Passing a text is not enough: a handle that has loaded nothing refuses the refresh.
    EXPECT_EQ(kstv_query_refresh(never, "a\n1\n"), 0);
    EXPECT_EQ(never.error(), "refresh: no remembered source");

    // Crafted steps: each fails at its replay with its own message, the table emptied.
    const std::string U = "\x1F";
    // The source must stay on one line of the spec, so its line ends are written as a backslash
    // and an n, and only the last one is a real newline.
    const std::string head = "KSTVQSPEC\nSRC" + U + "1" + U + "0" + U + "1" + U + "a,b\\n1,2\\n\n";
    // Builds a step line of twelve fields with 0x1F between them. The parameters fill the first
    // integer, the integer list, the second text and the second table; the first text is fixed to
    // "x", which is why the merge case is refused for its join name.
    auto line = [&](const std::string& kind, const std::string& a, const std::string& list, const std::string& text_b,
                    const std::string& table) {
        return kind + U + a + U + "0" + U + "0" + U + list + U + "x" + U + text_b + U + U + U + "44" + U + "1" + U + table + "\n";
    };
    // An empty message marks a line that must replay. The nested group lists read as a key count,
    // the keys, an aggregate count and its columns: "1,0" stops before the aggregate count,
    // "2147483647,0" claims far more keys than follow, and both must be refused as a bad spec
    // before the count is used.
    const struct {
        std::string step;
        const char* message;
    } cases[] = {
        {line("17", "0", "", "", ""), "refresh: step 0 failed: refresh: merge right table failed to parse"},
        {line("20", "0", "", "", "\\n\\n"), "refresh: step 0 failed: refresh: append table failed to parse"},
        {line("17", "0", "0,0,1", "", "k\\n1\\n"), "refresh: step 0 failed: merge: how must be 'inner','left','right' or 'full'"},
        {line("31", "2147483647", "1,0", "upper", ""), "refresh: step 0 failed: add_function_column: wrong argument count for 'upper'"},
        {line("31", "1", "0,0", "upper", ""), ""},
        {line("1020", "0", "1,0", "", ""), "refresh: step 0 failed: group_nested: bad spec"},
        {line("1020", "0", "2147483647,0", "", ""), "refresh: step 0 failed: group_nested: bad spec"},
        {line("1020", "0", "1,0,2147483647,1", "", ""), "refresh: step 0 failed: group_nested: bad spec"},
        {line("1020", "0", "1,0,1,1", "", ""), "refresh: step 0 failed: group_nested: unknown agg ''"},
        {line("1020", "0", "1,0,0", "", ""), "refresh: step 0 failed: group_nested: no output requested"},
        {line("2", "0", "", "", ""), "refresh: step 0 failed: select: no columns"},
        {line("999", "0", "", "", ""), "refresh: step 0 failed: refresh: unknown step kind"},
    };
    for (const auto& c : cases) {
        Query t;
        const int32_t ok = kstv_query_apply_spec(t, (head + c.step).c_str());
        EXPECT_EQ(t.error(), c.message) << c.step;
        // The first character of an empty message is zero, so the expected result follows from the
        // message alone.
        EXPECT_EQ(ok, *c.message ? 0 : 1);
        if (!ok) {
            EXPECT_EQ(t.cols(), 0);
        }
        // The step stays on the list whether its replay worked or not.
        EXPECT_EQ(t.steps(), 1);
    }
}

TEST(Replay, ReferenceAndCraftedConditionals) {
    Query base("city,n\nParis,1\nLyon,2\n");
    // The recorded step keeps the placeholder @{c}. The reference call below supplies Paris for c
    // while it replays, so one of the two rows remains.
    kstv_query_filter(base, 0, "=", "@{c}");
    const std::string spec = base.spec();
    Query q("x\n1\n");
    const char* names[] = {"c"};
    const char* values[] = {"Paris"};
    ASSERT_EQ(kstv_query_reference(q, spec.c_str(), names, values, nullptr, 1), 1) << q.error();
    // The base's table and its one step take the place of what the handle had loaded before.
    EXPECT_EQ(q.table(), "city,n|Paris,1");
    EXPECT_EQ(q.steps(), 1);
    EXPECT_EQ(kstv_query_reference(q, nullptr, names, values, nullptr, 1), 0);
    EXPECT_EQ(q.error(), "reference: null base spec");
    // A base spec without a source empties the table and takes its steps.
    const std::string U = "\x1F";
    // The first line of this spec has a second field and a step count follows it, both of which
    // the crafted specs in this file leave out; either form is accepted.
    ASSERT_EQ(kstv_query_reference(q, ("KSTVQSPEC" + U + "1\nNSTEPS" + U + "0\n").c_str(), nullptr, nullptr, nullptr, 0), 1);
    EXPECT_EQ(q.cols(), 0);
    EXPECT_EQ(kstv_query_source_text(q), nullptr);

    // A conditional step whose then/else field holds no 0x1F passes all of it as the then-text.
    const std::string crafted = "KSTVQSPEC\nSRC" + U + "1" + U + "0" + U + "1" + U + "v\\n1\\n2\\n\n" + "11" + U + "0" + U +
                                "0" + U + "3" + U + U + "c" + U + "=" + U + "1" + U + "yes" + U + "44" + U + "1" + U + "\n";
    Query t;
    ASSERT_EQ(kstv_query_apply_spec(t, crafted.c_str()), 1) << t.error();
    // The row that does not match gets an empty text, since no else-text was given.
    EXPECT_EQ(t.table(), "v,c|1,yes|2,");
    // With one step on the list, -1 and 1 lie just outside it on either side.
    EXPECT_EQ(kstv_query_step_label(t, -1), nullptr);
    EXPECT_EQ(kstv_query_step_label(t, 1), nullptr);
    EXPECT_EQ(kstv_query_step_label(nullptr, 0), nullptr);
}

TEST(Replay, StepHelpers) {
    // The suffix counts up from 2 until the name is free. Names are compared with case, so "A"
    // does not clash with "a".
    EXPECT_EQ(unique_column_name({"a", "a_2"}, "a"), "a_3");
    EXPECT_EQ(unique_column_name({"a", "a_2"}, "A"), "A");
    QueryStep s;
    s.kind = 21;
    s.text_a = "c";
    s.text_b = std::string(300, 'x');
    // Uncut, this label would have 323 characters, 23 before the expression and 300 of it, so long
    // labels are shortened.
    EXPECT_EQ(step_label_text(s).size(), 159u);
    QueryStep merge;
    merge.kind = 17;
    merge.int_list = {1, 2};
    merge.int_a = 1;
    merge.int_b = 2;
    merge.text_a = "inner";
    EXPECT_EQ(step_label_text(merge), "merge inner on col 1=2");
    QueryStep odd = merge;
    // Three entries cannot be split into left and right keys; the label still names the pair 1=2.
    odd.int_list = {1, 2, 3};
    EXPECT_EQ(step_label_text(odd), "merge inner on col 1=2");
    QueryStep nested;
    nested.kind = 1020;
    // An empty list reads as zero keys, so the label must not take a count from its first entry.
    EXPECT_EQ(step_label_text(nested), "group nested (0 key col(s))");
    // The literal is written in two pieces because the e of "extra" is a hex digit and would
    // otherwise become part of the escape. Fields beyond the known ones are ignored by the parser
    // and not written back.
    const std::string line = format_step_line(s) + "\x1F" "extra";
    QueryStep back;
    ASSERT_TRUE(parse_step_line(line, back));
    EXPECT_EQ(format_step_line(back), format_step_line(s));
    // The inner search finds the separator before "extra", the outer one the separator before
    // that. Cutting there removes "extra" and the last real field, and a line one field short is
    // refused.
    EXPECT_FALSE(parse_step_line(line.substr(0, line.rfind('\x1F', line.rfind('\x1F') - 1)), back));
}

}  // namespace
}  // namespace kestova::query::testing
