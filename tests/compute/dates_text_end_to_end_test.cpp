// Date, time and text functions end to end: through kstv-eval as a user runs it (date serials
// checked against Python's datetime, so the serial system is independent of our kernels), and
// through a sheet made with the C interface, read back as displayed.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>

#include "eval_tool_run.hpp"
#include "sheet_fixture.hpp"

namespace dates_text_end_to_end_cases {

// Runs a script in the system's Python through the shell and returns what it printed, or an empty
// string when the pipe cannot be opened. No exit code comes back, so callers judge by the text
// alone: they look for an empty string or the word "Error" before they trust a value.
std::string python(const std::string& script) {
    std::string out;
    // Joining stderr to stdout puts a Python traceback into the returned text. Its last line names
    // the exception, as in "NameError: ...", and that is what the callers' search for "Error"
    // finds.
    FILE* p = popen(("/usr/bin/python3 -c " + quote(script) + " 2>&1").c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

// Python gets a single script for the whole table and prints one line per case, so answers and
// cases are paired by position alone. A row whose expression printed nothing, or two lines, would
// shift every later comparison.
TEST(DatesEndToEnd, SerialsAgainstPythonDatetime) {
    struct Case { const char* formula; const char* python; };
    // Each Python expression is a day count from date(1899, 12, 30), or a plain number.
    const Case cases[] = {
        {"DATE(2024,14,1)", "d(2025,2,1)"},
        {"DATE(2024,-12,1)", "d(2022,12,1)"},
        {"DAY(60)", "28"},
        {"EDATE(DATE(2024,1,31),1)", "d(2024,2,29)"},
        {"EOMONTH(DATE(2023,11,15),3)", "d(2024,2,29)"},
        {"DATEVALUE(\"2024-03-15 10:30\")", "d(2024,3,15)"},
        {"DATEVALUE(\"1/1/30\")", "d(1930,1,1)"},
        {"TIMEVALUE(\"10:30 PM\")", "22.5/24"},
        {"ISOWEEKNUM(DATE(2021,1,1))", "date(2021,1,1).isocalendar()[1]"},
        {"ISOWEEKNUM(DATE(2026,12,31))", "date(2026,12,31).isocalendar()[1]"},
        {"WEEKDAY(DATE(2000,2,29),2)", "date(2000,2,29).isoweekday()"},
        {"WORKDAY(45366,1)", "d(2024,3,18)"},
        {"DAYS360(DATE(2023,2,28),DATE(2023,3,31))", "33"},
        {"DAYS(DATE(2100,3,1),DATE(1900,3,1))", "(date(2100,3,1)-date(1900,3,1)).days"},
        {"YEAR(DATE(9999,12,31)+1)", "10000"},
        {"WORKDAY(0,1e12)", "1399999999999"},
        {"NETWORKDAYS(0,1e12)", "714285714285"},
    };
    // Serial 0 is 1899-12-30, so d(y,m,day) counts the days since then. DATE(2024,14,1) rolls
    // month 14 over into February 2025, and d(2025,2,1) gives 45689.
    std::string script = "from datetime import date\nb = date(1899, 12, 30)\nd = lambda *a: (date(*a) - b).days\n";
    // repr of a float gives enough digits to read back the identical double, which the exact
    // comparison below needs. 22.5/24 prints as 0.9375.
    for (const Case& c : cases) script += "print(repr(float(" + std::string(c.python) + ")))\n";
    const std::string expected = python(script);
    // One bad expression stops the shared script, so the whole test is skipped rather than one
    // case.
    if (expected.find("Error") != std::string::npos || expected.empty()) GTEST_SKIP() << "python3: " << expected;
    std::istringstream lines(expected);
    for (const Case& c : cases) {
        std::string line;
        std::getline(lines, line);
        const ToolRun r = run(quote(c.formula));
        EXPECT_EQ(r.status, 0) << c.formula;
        // The prefix "ok\nnumber " is 10 characters long, which is where the substr below starts.
        // This is an ASSERT because std::stod would throw on a reply that holds no number.
        ASSERT_EQ(r.out.rfind("ok\nnumber ", 0), 0u) << c.formula << ": " << r.out;
        EXPECT_EQ(std::stod(r.out.substr(10)), std::stod(line)) << c.formula;
    }
}

// The meaning of out depends on the test: the complete standard output of the tool in one, the
// displayed text of a cell in the other.
struct ToolCase {
    const char* formula;
    const char* out;
};

// An error value such as #VALUE! is still a successful evaluation: the first line says "ok" and
// the exit status is 0. Status 1 belongs to a formula that fails as a whole, as the regular
// expression after the table does.
TEST(DatesEndToEnd, TextErrorsAndHostileInputThroughTheTool) {
    const ToolCase cases[] = {
        {"LENB(\"😀\")", "ok\nnumber 2\n"},
        {"PROPER(\"it's 2nd\")", "ok\ntext It'S 2Nd\n"},
        {"REPT(\"😀\",16384)", "ok\nerror #VALUE!\n"},
        {"DOLLAR(-1234.567)", "ok\ntext ($1,234.57)\n"},
        {"ARABIC(\" mcmxcix \")", "ok\nnumber 1999\n"},
        {"BAHTTEXT(21.25)", "ok\ntext ยี่สิบเอ็ดบาทยี่สิบห้าสตางค์\n"},
        {"TEXTSPLIT(\"a,b;c\",\",\",\";\")", "ok\narray 2x2\na\tb\nc\t\n"},
        {"REGEXREPLACE(\"aaa\",\"a\",\"b\",2)", "ok\ntext aba\n"},
        {"LEFT(\"abc\",3e9)", "ok\ntext abc\n"},
        {"MID(\"abc\",-3e9,1)", "ok\nerror #VALUE!\n"},
        {"WEEKDAY(1,4)", "ok\nerror #NUM!\n"},
        {"DATEDIF(1,2,\"W\")", "ok\nerror #NUM!\n"},
        {"WORKDAY.INTL(1,1,\"1111111\")", "ok\nerror #VALUE!\n"},
        {"TIMEVALUE(\"30:00 PM\")", "ok\nerror #VALUE!\n"},
        {"DATEVALUE(\"2024-02-31\")", "ok\nerror #VALUE!\n"},
        {"VALUE(\"nan\")", "ok\nerror #VALUE!\n"},
        {"CHAR(55296)", "ok\nerror #VALUE!\n"},
        {"REGEXTEST(\"x\",\"(\")", "ok\nerror #VALUE!\n"},
        {"DATE(2024,1e15,1)", "ok\nerror #NUM!\n"},
        {"WORKDAY(0,9e18)", "ok\nerror #NUM!\n"},
        {"CONCAT({\"a\",\"b\"})", "ok\ntext ab\n"},
        {"FORMULATEXT(A1)", "ok\nerror #N/A\n"},
        {"SHEETS()", "ok\nnumber 1\n"},
        {"CELL(\"address\",Data!B3)", "ok\ntext Data!$B$3\n"},
        {"REGEXTEST(REPT(\"ab\",16000)&\"c\",\"(a|b)*c\")", "ok\nlogical TRUE\n"},
        {"TEXTSPLIT(REPT(\",\",2000)&REPT(\";\",1000),\",\",\";\")", "ok\nerror #NUM!\n"},
    };
    for (const ToolCase& c : cases) {
        const ToolRun r = run(quote(c.formula));
        EXPECT_EQ(r.out, c.out) << c.formula;
        EXPECT_EQ(r.status, 0) << c.formula;
    }
    // Catastrophic backtracking ends the formula, not the process (default stack).
    const ToolRun r = run(quote("REGEXTEST(REPT(\"a\",40)&\"!\",\"^(a+)+$\")"), "ulimit -s 8192;");
    // Forty letters can be split among the nested repeats of (a+)+ in 2^39 ways, and the final "!"
    // makes each of them fail. The engine has to give up with this message instead of trying them
    // all or exhausting the 8192 KiB stack.
    EXPECT_EQ(r.out, "fail: regular expression too complex\nerror #ERROR!\n");
    EXPECT_EQ(r.status, 1);
    const ToolRun sheets = run("--cell Sheet2!A1=1 --cell 'Sheet2!A2=\"x\"' --cell Sheet2!B1=TRUE --cell A1=9 "
                               "'CONCAT(Sheet2!A1:B2)'");
    // The expected text goes down column A of Sheet2 (1, x) before column B (TRUE). The empty B2
    // adds nothing, and the 9 stored in A1 without a sheet name must not appear.
    EXPECT_EQ(sheets.out, "ok\ntext 1xTRUE\n");
}

TEST(DatesEndToEnd, FixedMatchesPythonThroughTheTool) {
    // The double nearest to 1e100 is not a power of ten, and Python writes out its exact digits,
    // so the expected text comes from there. The empty end keeps a newline out of the comparison.
    const std::string expected = python("print(f'{1e100:,.2f}', end='')");
    if (expected.empty() || expected.find("Error") != std::string::npos) GTEST_SKIP() << expected;
    EXPECT_EQ(run(quote("FIXED(1e100)")).out, "ok\ntext " + expected + "\n");
}

// The expected values are literals here, so the table runs without Python. WORKDAY(0,1e12) starts
// on a Saturday: 1e12 workdays are 2e11 full weeks, and the last one is the Friday before day
// 1.4e12, hence 1399999999999.
TEST(DatesEndToEnd, TheSameThroughASheet) {
    kestova::compute::testing::TestSheet sheet;
    const ToolCase cases[] = {
        {"=DATE(2024,14,1)", "45689"},
        {"=DATE(2024,-12,1)", "44896"},
        {"=DAY(60)", "28"},
        {"=EDATE(DATE(2024,1,31),1)", "45351"},
        {"=DATEVALUE(\"2024-03-15 10:30\")", "45366"},
        {"=TIMEVALUE(\"10:30 PM\")", "0.9375"},
        {"=ISOWEEKNUM(DATE(2021,1,1))", "53"},
        {"=WORKDAY(45366,1)", "45369"},
        {"=DAYS360(DATE(2023,2,28),DATE(2023,3,31))", "33"},
        {"=WORKDAY(0,1e12)", "1399999999999"},
        {"=NETWORKDAYS(0,1e12)", "714285714285"},
        {"=LENB(\"😀\")", "2"},
        {"=PROPER(\"it's 2nd\")", "It'S 2Nd"},
        {"=REPT(\"😀\",16384)", "#VALUE!"},
        {"=LEN(REPT(\"€\",32767))", "32767"},
        {"=DOLLAR(-1234.567)", "($1,234.57)"},
        {"=ARABIC(\" mcmxcix \")", "1999"},
        {"=BAHTTEXT(21.25)", "ยี่สิบเอ็ดบาทยี่สิบห้าสตางค์"},
        {"=REGEXREPLACE(\"aaa\",\"a\",\"b\",2)", "aba"},
        {"=LEFT(\"abc\",3e9)", "abc"},
        {"=MID(\"abc\",-3e9,1)", "#VALUE!"},
        {"=DATE(2024,1e15,1)", "#NUM!"},
    };
    for (const ToolCase& c : cases) {
        // Each formula replaces the previous one in A1, so the table also covers overwriting a
        // cell that held a number, text or an error.
        ASSERT_EQ(sheet.set("A1", c.formula), KSTV_OK) << c.formula;
        EXPECT_EQ(sheet.display("A1"), c.out) << c.formula;
    }
    // The formula stands in C1 and its 2x2 result spills into D1, C2 and D2. The second row has
    // one piece, so D2 must display as empty.
    ASSERT_EQ(sheet.set("C1", "=TEXTSPLIT(\"a,b;c\",\",\",\";\")"), KSTV_OK);
    EXPECT_EQ(sheet.display("C1") + "|" + sheet.display("D1") + "|" + sheet.display("C2") + "|" + sheet.display("D2"),
              "a|b|c|");
    ASSERT_EQ(sheet.set("A1", "=FIXED(1e100)"), KSTV_OK);
    const std::string expected = python("print(f'{1e100:,.2f}', end='')");
    // Without a usable Python this last check is passed over silently; a skip would hide that the
    // table above did run.
    if (!expected.empty() && expected.find("Error") == std::string::npos) {
        EXPECT_EQ(sheet.display("A1"), expected);
    }
}

}  // namespace dates_text_end_to_end_cases
