// kstv-query as a user runs it: scripts of exports and what it prints.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "support/temp_dir.hpp"
#include "support/tool_run.hpp"

namespace {

using kstv::test::ToolRun;

ToolRun run_tool(const std::string& script) { return kstv::test::run_script("kstv-query", script); }

// Demands exit status 0, then looks for each expected line anywhere in the output. Neither the
// order of the lines nor how often they occur is checked, and a line printed by an earlier show
// would satisfy it too. The added newline pins the end of the line, so an expected row must name
// its last cell.
void expect_lines(const ToolRun& r, std::initializer_list<const char*> lines) {
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* line : lines) EXPECT_NE(r.out.find(std::string(line) + "\n"), std::string::npos) << line << "\n" << r.out;
}

TEST(QueryTool, LoadsTransformsAndPrints) {
    // Script text passes two layers of escaping: \\n in the C++ literal reaches the tool as \n
    // inside a quoted string, and the tool turns that into a line break. In printed rows the digit
    // after the colon is 1 for a null cell, and a trailing n marks a cell that reads as a number.
    const ToolRun r = run_tool(
        "new Q\n"
        "load_delimited Q \"a,b\\n1,2\\n,x\\n\" 0 1\n"
        "show Q\n"
        "type Q 0\n"
        "add_computed Q \"s\" \"[a] * 2 & \\\"!\\\"\"\n"
        "add_mlang Q \"m\" \"let z = [a] in if z > 0 then \\\"pos\\\" else \\\"none\\\"\"\n"
        "conditional_column Q \"c\" 1 \"=\" \"2\" \"two\" @null\n"
        "filter Q 9 \"=\" \"x\"\n"
        "error Q\n"
        "add_function_column Q \"f\" \"text.combine\" (0 0 0) @null (\"p\" \"q\" \"-\") 3\n"
        "show Q\n"
        "labels Q\n");
    // Row 1 has a null in column a, yet [a] * 2 still computes: it counts as 0, giving "0!" and
    // the "none" branch. Column 9 does not exist, so the filter answers 0, leaves the table alone
    // and takes no label number: the function column, added after it, is label 3. A refused step
    // does not end the script.
    expect_lines(r, {
                        "cols 2 rows 2",
                        "headers: \"a\" \"b\"",
                        "row 0: \"1\":0n \"2\":0n",
                        "row 1: \"\":1 \"x\":0",
                        "type 0 \"number\"",
                        "filter -> 0 \"filter: bad args\"",
                        "row 0: \"1\":0n \"2\":0n \"2!\":0 \"pos\":0 \"two\":0 \"p-q\":0",
                        "row 1: \"\":1 \"x\":0 \"0!\":0 \"none\":0 \"\":1 \"p-q\":0",
                        "label 0 \"add computed col \\\"s\\\" = [a] * 2 & \\\"!\\\"\"",
                        "label 3 \"add func col \\\"f\\\" = text.combine(3 arg)\"",
                        "error \"filter: bad args\"",
                    });
}

TEST(QueryTool, SourcesSpecsAndFetchers) {
    kstv::test::TempDir dir;
    const std::string data = dir.str() + "/data.json";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the tool opens it.
    std::ofstream(data) << "[{\"k\":1,\"v\":\"a\"},{\"k\":2}]";
    // The same load_url line runs twice on Q, first without a fetcher and then with one, so only
    // the registration explains the different answers. On S the fetcher is switched between
    // failing and returning a fixed body, which separates a failed fetch from a refused format
    // name.
    const ToolRun r = run_tool(
        "new Q\nnew R\nnew S\n"
        "load_url Q \"file://" + data + "\" @null 0 1\n"
        "fetcher Q file\n"
        "load_url Q \"file://" + data + "\" @null 0 1\n"
        "show Q\n"
        "load_delimited R \"k,w\\n2,z\\n\" 44 1\n"
        "merge Q R 0 0 \"left\"\n"
        "show Q\n"
        "spec Q\n"
        "apply_spec S \"KSTVQSPEC\\x1f1\\nSRC\\x1f1\\x1f0\\x1f1\\x1fx\\\\ny\\\\n1\\\\n2\\\\n\\n\"\n"
        "show S\n"
        "fetcher S fail @null\n"
        "load_url S \"mem:x\" \"csv\" 0 1\n"
        "fetcher S body \"p;q\\n1;2\\n\"\n"
        "load_url S \"mem:x\" \"XML\" 0 1\n"
        "load_url S \"mem:x\" @null 0 1\n"
        "show S\n"
        "load_folder S (\"one\" \"two\") (\"a\\n1\\n\" \"b\\n2\\n\") # 0 1 @null\n"
        "show S\n"
        "source S\n"
        "bind_parameters S \"@{x}/@{x}\" (\"x\") (\"1.50\") (1)\n"
        "destroy R\n");
    // The second JSON object has no v, which loads as a null, and the left merge keeps it while
    // adding z for key 2. Folder files with different headers are stacked on the union of their
    // columns: file two has no a, so that cell is null and becomes an empty field in the source
    // text. Binding "1.50" fills both placeholders with 1.5.
    expect_lines(r, {
                        "load_url -> 0 \"load_url: no fetch callback set (host must register one)\"",
                        "headers: \"k\" \"v\"",
                        "row 1: \"2\":0n \"\":1",
                        "merge -> 1",
                        "row 1: \"2\":0n \"\":1 \"z\":0",
                        "row 2: \"2\":0n",
                        "load_url -> 0 \"load_url: host fetch failed\"",
                        "load_url -> 0 \"load_url: unknown format 'XML' (use auto/csv/tsv/json/delimited)\"",
                        "headers: \"p\" \"q\"",
                        "headers: \"Source.Name\" \"a\" \"b\"",
                        "row 1: \"two\":0 \"\":1 \"2\":0n",
                        "source \"Source.Name,a,b\\none,1,\\ntwo,,2\\n\"",
                        "bind_parameters \"1.5/1.5\"",
                        "destroy R",
                    });
    // Only the start of the spec line is compared, so expect_lines, which appends a newline,
    // cannot be used. The [{ shows that the spec carries the fetched JSON text itself.
    EXPECT_NE(r.out.find("spec \"KSTVQSPEC\\x1f1\\nSRC\\x1f2\\x1f0\\x1f1\\x1f[{"), std::string::npos) << r.out;
}

TEST(QueryTool, StepsOfEveryFamily) {
    // The pivot has no input for y and q, so that cell is null, and unpivoting keeps it: two rows
    // times two value columns give four rows, the last being y, q, null. On R the date step is
    // label 0, so the split is label 1 and the grouping label 2.
    const ToolRun r = run_tool(
        "new Q\n"
        "load_delimited Q \"k,a,v\\nx,p,1\\nx,q,2\\ny,p,3\\n\" 0 1\n"
        "pivot_agg Q 0 1 2 \"sum\"\n"
        "show Q\n"
        "new R\n"
        "load_delimited R \"d,t\\n2024-02-29,a;b\\n\" 0 1\n"
        "set_column_datetime R 0 \"date\" 0\n"
        "type R 0\n"
        "split_column R 1 \";\"\n"
        "group_nested R (0) # \"\" (1) (\"count\") (@null) # @null\n"
        "show R\n"
        "labels R\n"
        "add_index_column R \"i\" 0 0.5 0\n"
        "keep_rows R \"nope\" 0 1\n"
        "unpivot Q (0) # @null @null\n"
        "show Q\n");
    expect_lines(r, {
                        "headers: \"k\" \"p\" \"q\"",
                        "row 0: \"x\":0 \"1\":0n \"2\":0n",
                        "row 1: \"y\":0 \"3\":0n \"\":1",
                        "type 0 \"date\"",
                        "headers: \"d\" \"count\" \"count_2\"",
                        "row 0: \"2024-02-29\":0n \"1\":0n \"1\":0n",
                        "label 1 \"split col 1 on \\\";\\\"\"",
                        "label 2 \"group nested (1 key col(s))\"",
                        "add_index_column -> 1",
                        "keep_rows -> 0 \"keep_rows: unknown mode 'nope'\"",
                        "headers: \"k\" \"Attribute\" \"Value\"",
                        "row 3: \"y\":0 \"q\":0 \"\":1",
                    });
}

TEST(QueryTool, RefusesMalformedLines) {
    // Each script breaks a different rule of the script language: an undeclared name, an unknown
    // command, a word where a number belongs, a missing argument, an open quote, a name declared
    // twice and an unreadable input file are among them.
    for (const char* bad : {"filter Q 0 \"=\" \"x\"\n", "new Q\nfly Q\n", "new Q\nfilter Q zero \"=\" \"x\"\n",
                            "new Q\nfilter Q 0 \"=\"\n", "new Q\nload_json Q \"unterminated\n", "new Q\nnew Q\n",
                            "new Q\nload_delimited Q <missing/file 0 1\n", "new Q\ndedupe_by Q (0 1) 3\n"}) {
        const ToolRun r = run_tool(bad);
        // Status 2 is kept for lines the tool cannot carry out as written; a step that merely
        // answers 0 leaves the status at 0, as the tests above rely on.
        EXPECT_EQ(r.status, 2) << bad;
        EXPECT_NE(r.out.find("malformed"), std::string::npos) << r.out;
    }
}

TEST(QueryTool, PrintsWhatAStepCouldNotRead) {
    const ToolRun r = run_tool(
        "new Q\n"
        "load_delimited Q \"d\\n2024-01-05\\n2024-02-30\\n31/12/2023\\n\" 0 1\n"
        "set_column_datetime Q 0 \"date\" 0\n"
        "load_delimited Q \"d\\n2024-01-05\\n\" 0 1\n"
        "set_column_datetime Q 0 \"date\" 0\n");
    // The whole output is compared because the absence of a line matters: the second, fully
    // readable load must not repeat the notice. Of the three values, 2024-02-30 is no real day and
    // 31/12/2023 has no month 31 when read month first. Rows in the notice count from 1 without
    // the header, hence row 2, and the step still answers 1.
    EXPECT_EQ(r.out,
              "new Q\n"
              "load_delimited -> 1\n"
              "set_column_datetime -> 1\n"
              "notice \"set_column_datetime: 2 of 3 values could not be read as date (first: row 2, 2024-02-30)\"\n"
              "load_delimited -> 1\n"
              "set_column_datetime -> 1\n");
}

}  // namespace
