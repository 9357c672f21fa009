// Conditional formats through the workbook writer and reader: every rule kind written and read
// back, the same from a part in UTF-16 (read as a DOM), and hostile rule elements skipped or
// bounded without a crash.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kstv_fmt_ooxml.h"
#include "support/tool_run.hpp"
#include "xlsx_export_fixture.hpp"
#include "xlsx_fixture.hpp"

namespace kstv::test {
namespace {

// Collects the conditional format rules an import reports, each paired with its own copy of the
// text, and compares them with what was exported or written by hand. The first test sends every
// kind through the writer and also looks at the XML it produced. The second bypasses the writer
// and packs worksheets of its own, so that the reader meets elements the writer would not produce.
// The third hands an exported file to another program's reader.
struct Rule {
    kstv_xlsx_cf_rule rule{};
    std::string text;
};

// Returns the rules in the order the callback received them. A failed import is recorded as a test
// failure, but the rules gathered so far are still returned.
std::vector<Rule> read_rules(const std::string& path) {
    // The lambda must convert to a plain function pointer and so cannot capture; a static variable
    // is the one local it can still reach. As it is shared between calls, this helper must not run
    // on two threads at once.
    static std::vector<Rule>* out = nullptr;
    std::vector<Rule> rules;
    // Set on every call, because the static pointer outlives the vector of the previous one.
    out = &rules;
    kstv_error e{};
    EXPECT_EQ(kstv_fmt_import_xlsx_styled_v9(
                  path.c_str(), nullptr, [](const kstv_xlsx_cell_ms*, void*) {}, nullptr, nullptr, nullptr, nullptr,
                  [](const kstv_xlsx_cf_rule* r, void*) {
                      // The text is copied while the callback runs, with null turned into an empty
                      // string, and the borrowed pointer is then cleared so that nothing reads it
                      // after the import.
                      Rule copy{*r, r->text != nullptr ? r->text : ""};
                      copy.rule.text = nullptr;
                      out->push_back(copy);
                  },
                  nullptr, nullptr, &e),
              KSTV_OK)
        << e.message;
    return rules;
}

TEST(XlsxConditionalFormats, EveryKindRoundTrips) {
    TempDir dir;
    const std::string path = dir.str() + "/rules.xlsx";
    kstv_xlsx_cell_ms cell{};
    cell.type = 1;
    cell.number = 1.0;
    const char* names[] = {"S"};
    std::vector<kstv_xlsx_cf_rule> rules;
    // Pushing the kinds in order makes a rule's index equal its kind, which rules[10], rules[9]
    // and the comparison below rely on. The rows shift with the kind, so each rule has a range of
    // its own: kind 3 covers rows 3 to 6.
    for (int32_t kind = 0; kind <= 10; ++kind) {
        kstv_xlsx_cf_rule r{};
        r.first_row = kind;
        r.first_col = 1;
        r.last_row = kind + 3;
        r.last_col = 2;
        r.kind = kind;
        // The value, count and text are set just for the kinds that use them. The others stay at
        // zero or null, and the comparison below expects n and value to come back as zero too.
        r.value = kind == 3 ? 2.5 : 0;
        r.n = kind == 2 ? 1 : (kind == 5 || kind == 6 ? 7 : 0);
        r.text = kind == 10 ? "<>-4" : nullptr;
        r.low = kind == 1 ? 0xFF638EC6 : 0xFFF8696B;
        r.mid = kind == 4 ? 0xFFFFEB84 : 0;
        r.high = kind == 0 || kind == 4 ? 0xFF63BE7B : 0;
        rules.push_back(r);
    }
    kstv_xlsx_cf_rule bad = rules[10];
    bad.text = "abc";  // no comparison: not written
    rules.push_back(bad);
    kstv_xlsx_cf_rule off = rules[9];
    off.sheet = 5;  // no such sheet
    rules.push_back(off);
    kstv_error e{};
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v4(path.c_str(), names, 1, &cell, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, rules.data(),
                                             static_cast<int32_t>(rules.size()), &e),
              KSTV_OK)
        << e.message;
    const std::vector<Rule> back = read_rules(path);
    // Thirteen rules went in and the export still succeeded: the two that cannot be written are
    // dropped without an error, and the eleven before them keep their order.
    ASSERT_EQ(back.size(), 11u);
    for (int32_t kind = 0; kind <= 10; ++kind) {
        SCOPED_TRACE(kind);
        const kstv_xlsx_cf_rule& r = back[static_cast<size_t>(kind)].rule;
        EXPECT_EQ(r.kind, kind);
        EXPECT_EQ(r.first_row, kind);
        EXPECT_EQ(r.last_row, kind + 3);
        EXPECT_EQ(r.first_col, 1);
        EXPECT_EQ(r.last_col, 2);
        EXPECT_EQ(r.n, rules[static_cast<size_t>(kind)].n);
        EXPECT_EQ(r.value, rules[static_cast<size_t>(kind)].value);
        // Colours are compared only for the kinds that carry them, although the loop above sets
        // low on every rule.
        if (kind == 0 || kind == 4) {
            EXPECT_EQ(r.low, 0xFFF8696Bu);
            EXPECT_EQ(r.high, 0xFF63BE7Bu);
        }
        if (kind == 4) {
            EXPECT_EQ(r.mid, 0xFFFFEB84u);
        }
        if (kind == 1) {
            EXPECT_EQ(r.low, 0xFF638EC6u);
        }
    }
    EXPECT_EQ(back[10].text, "<>-4");
    // Rules that highlight their cells name the styles part's highlight format; the others none.
    const std::string sheet = read_part(path, "xl/worksheets/sheet1.xml");
    // The priority is the rule's position counted from 1, so kind 3 has priority 4 and kind 10 has
    // priority 11. The colour scale's tag closes right after its priority, which shows that it has
    // no dxfId.
    for (const char* rule : {"<cfRule type=\"cellIs\" priority=\"4\" dxfId=\"0\" operator=\"greaterThan\">",
                             "<cfRule type=\"top10\" priority=\"6\" dxfId=\"0\" rank=\"7\"/>",
                             "<cfRule type=\"duplicateValues\" priority=\"10\" dxfId=\"0\"/>",
                             "<cfRule type=\"cellIs\" priority=\"11\" dxfId=\"0\" operator=\"notEqual\">",
                             "<cfRule type=\"colorScale\" priority=\"1\"><colorScale>"})
        EXPECT_NE(sheet.find(rule), std::string::npos) << rule << "\n" << sheet;
    // The highlight rules share a single format, which is why each dxfId above is 0.
    EXPECT_NE(read_part(path, "xl/styles.xml").find("</cellStyles><dxfs count=\"1\"><dxf><fill>"), std::string::npos);
    // A null array with a count of 3 is refused as an invalid argument; it is not taken as an
    // empty list.
    EXPECT_EQ(kstv_fmt_export_xlsx_styled_v4(path.c_str(), names, 1, &cell, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 3, &e),
              KSTV_ERR_INVALID_ARG);
}

TEST(XlsxConditionalFormats, HostileElementsAreSkippedOrBounded) {
    TempDir dir;
    std::string many = "<conditionalFormatting sqref=\"";
    // Builds 70000 single-cell ranges, cycling through A1 to A1000. The reader reports a rule once
    // per range, so this one element would give 70000 rules; the case below expects it to stop at
    // 65536.
    for (int i = 0; i < 70000; ++i) many += "A" + std::to_string(i % 1000 + 1) + " ";
    many += "\"><cfRule type=\"duplicateValues\" priority=\"1\"/></conditionalFormatting>";
    const std::string data = "<sheetData><row r=\"1\"><c r=\"A1\"><v>1</v></c></row></sheetData>";
    // Each case lists the kinds that should survive, in order. In the first, A0 has no valid row
    // and XFE is one past the last column, XFD. Of its six rules just the data bar and the top-10
    // rule remain, each for a single range.
    const struct {
        const char* what;
        std::string body;
        bool utf16;
        std::vector<int32_t> kinds;
    } cases[] = {
        {"bad ranges and types",
         data + "<conditionalFormatting sqref=\"A0 XFE1 $A$1 B2:A1\"><cfRule type=\"dataBar\" priority=\"1\"/>"
                "<cfRule type=\"expression\" priority=\"2\"><formula>A1&gt;2</formula></cfRule>"
                "<cfRule type=\"cellIs\" operator=\"between\" priority=\"3\"><formula>1</formula></cfRule>"
                "<cfRule type=\"cellIs\" operator=\"greaterThan\" priority=\"4\"><formula>A1</formula></cfRule>"
                "<cfRule type=\"colorScale\" priority=\"5\"><colorScale><color rgb=\"zz\"/></colorScale></cfRule>"
                "<cfRule type=\"top10\" rank=\"99999999999999\"/></conditionalFormatting>",
         false, {1, 5}},
        {"the same read as a DOM", "", true, {1, 5}},
        {"a range list beyond the bound", data + many, false, std::vector<int32_t>(65536, 9)},
        {"an empty element", data + "<conditionalFormatting/><conditionalFormatting sqref=\"A1\">"
                                               "<cfRule type=\"aboveAverage\" aboveAverage=\"0\"/>"
                                               "</conditionalFormatting>",
         false, {8}},
    };
    std::string first_body;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The UTF-16 case has no body of its own and takes that of the first case, so the first
        // case must stay in front and must not be a UTF-16 one itself.
        const std::string body = c.utf16 ? first_body : c.body;
        if (first_body.empty()) first_body = c.body;
        const std::string part = c.utf16 ? utf16le(worksheet_xml(body)) : worksheet_xml(body);
        const std::string path = dir.str() + "/hostile.xlsx";
        write_package(path, workbook_parts({{"S", part}}));
        const std::vector<Rule> rules = read_rules(path);
        std::vector<int32_t> kinds;
        for (const Rule& r : rules) {
            kinds.push_back(r.rule.kind);
            // Whatever the file said, a reported range is never inverted, so callers can loop from
            // first to last. The range B2:A1 in the first case is there to test this.
            EXPECT_LE(r.rule.first_row, r.rule.last_row);
            EXPECT_LE(r.rule.first_col, r.rule.last_col);
            // The rank 99999999999999 does not fit in 32 bits and has to come back as the largest
            // int32 value, not wrapped around.
            if (r.rule.kind == 5) {
                EXPECT_EQ(r.rule.n, 2147483647);
            }
        }
        EXPECT_EQ(kinds, c.kinds);
    }
}

// A highlight rule in a workbook without cell styles still gets a styles part with its format,
// and the independent reader (openpyxl) finds the rule's fill there.
TEST(XlsxConditionalFormats, AHighlightRuleHasAFormatOtherProgramsDraw) {
    if (std::system("/usr/bin/python3 -c 'import openpyxl' >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3-openpyxl";
    TempDir dir;
    const std::string path = dir.str() + "/highlight.xlsx";
    const kstv_xlsx_cell_ms cell = number_cell(0, 0, 0, 7);
    kstv_xlsx_cf_rule rule{};
    // The other bounds stay zero, so this covers rows 0 to 9 of column 0, which the reader below
    // prints as A1:A10.
    rule.last_row = 9;
    rule.kind = 3;
    rule.value = 5;
    kstv_error e{};
    // No sheet names are passed although the sheet count is 1, so the export has to accept a null
    // name list.
    ASSERT_EQ(kstv_fmt_export_xlsx_styled_v4(path.c_str(), nullptr, 1, &cell, 1, nullptr, 0, nullptr, 0, nullptr, 0,
                                             nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0, &rule, 1, &e),
              KSTV_OK)
        << e.message;
    const ToolRun read = run_command(
        "/usr/bin/python3 -c \"import openpyxl, sys\n"
        "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
        "for cf in ws.conditional_formatting:\n"
        "    for r in cf.rules: print(cf.sqref, r.type, r.operator, r.formula, r.dxf.fill.bgColor.rgb)\" '" + path + "'");
    // The threshold 5 comes back as formula text, and the fill colour proves that the rule's dxfId
    // leads to a real format in the styles part.
    EXPECT_EQ(read.out, "A1:A10 cellIs greaterThan ['5'] FFFDD7D7\n");
}

}  // namespace
}  // namespace kstv::test
