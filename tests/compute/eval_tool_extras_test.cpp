// kstv-eval's formatting, date-input and host-reply options, also under a comma locale.
#include <gtest/gtest.h>

#include "eval_tool_run.hpp"

namespace eval_tool_extras_cases {

// Checks the lines that kstv-eval adds for number formats, date codes and host calls, and its
// parsing of typed dates. Each case runs twice, in the inherited locale and in a German one, and
// must print the same text both times. Malformed options are checked separately, by exit status
// alone.
TEST(EvalToolExtras, FormatsDatesAndHostReplies) {
    struct Case { std::string args; std::string out; int status; };
    // Serial 45306.999999 is under a tenth of a second before midnight, so rounding to seconds
    // carries into the next day. Typed dates are read month first, yet 13/1/2024 falls back to day
    // first because there is no month 13. For IMAGE the host line ends in the zero-based column
    // and row, so B3 gives 1|2, and without --at both are -1. An error argument is returned
    // without any host line.
    const Case cases[] = {
        {"--format '#,##0.00' -- -1234.5", "ok\nnumber -1234.5\nformatted -1,234.50\n", 0},
        {"--format 0.00 1.005", "ok\nnumber 1.005\nformatted 1.00\n", 0},
        {"--format '$#,##0.00' 1234.5", "ok\nnumber 1234.5\nformatted $1,234.50\n", 0},
        {"--format '#,##0.00 \xE2\x82\xAC' 1234.5", "ok\nnumber 1234.5\nformatted 1,234.50 \xE2\x82\xAC\n", 0},
        {"--format '[$\xE2\x82\xAC-407] #,##0.00' 1234.5", "ok\nnumber 1234.5\nformatted \xE2\x82\xAC 1,234.50\n", 0},
        {"--format '\"USD\" 0' 7", "ok\nnumber 7\nformatted USD 7\n", 0},
        {"--format '0.0%' '\"x\"'", "ok\ntext x\nformatted x\n", 0},
        {"--date-code 'dddd, mmmm d, yyyy h:mm AM/PM' 45306.75",
         "ok\nnumber 45306.75\ndate Monday, January 15, 2024 6:00 PM\n", 0},
        {"--date-code yyyy-mm-dd 60+1", "ok\nnumber 61\ndate 1900-03-01\n", 0},
        {"--date-code 'yyyy-mm-dd hh:mm:ss' 45306.999999",
         "ok\nnumber 45306.999999\ndate 2024-01-16 00:00:00\n", 0},
        {"--date-code 0.00 1.5", "ok\nnumber 1.5\ndate 0.00\n", 0},
        {"--format yyyy-mm-dd 1e308", "ok\nnumber 1e+308\nformatted 1e+308\n", 0},
        {"--input-date 13/1/2024", "45304\n", 0},
        {"--input-date 1/2/29", "47120\n", 0},
        {"--input-date 2024-02-29", "45351\n", 0},
        {"--input-date 4/31/2024", "no date\n", 1},
        {"--input-date 2023-02-29", "no date\n", 1},
        {"--input-date 1/1/99999999999999999999", "no date\n", 1},
        {"--host-reply 0:hola 'TRANSLATE(\"hello\",\"en\",\"es\")'",
         "host\ttranslate\thello\ten|es\nok\ntext hola\n", 0},
        {"--host-reply 6:x 'TRANSLATE(\"hello\")'", "host\ttranslate\thello\t|\nok\nerror #BUSY!\n", 0},
        {"--host-reply 3:x 'COPILOT(\"q\")'", "host\tcopilot\tq\t\nok\nerror #VALUE!\n", 0},
        {"'TRANSLATE(\"hello\")'", "ok\nerror #N/A\n", 0},
        {"--at B3 --host-reply 0: 'IMAGE(\"u\")'", "host\timage\tu\t||||1|2\nok\ntext \n", 0},
        {"--host-reply 0:z 'IMAGE(\"u\",\"a|b\")'", "host\timage\tu\ta|b||||-1|-1\nok\ntext z\n", 0},
        {"--host-reply 0:z --cell 'A1=#DIV/0!' 'COPILOT(A1)'", "ok\nerror #DIV/0!\n", 0},
    };
    for (const Case& c : cases) {
        for (const std::string env : {"", "LC_ALL=de_DE.UTF-8"}) {
            const ToolRun r = run(c.args, env);
            EXPECT_EQ(r.out, c.out) << env << " " << c.args;
            EXPECT_EQ(r.status, c.status) << env << " " << c.args;
        }
    }
    // Unusable options exit with 2, which keeps them apart from an impossible date, which exits
    // with 1.
    for (const std::string bad : {"--host-reply hola 1", "--host-reply x:y 1", "--format", "--input-date"}) {
        const ToolRun r = run(bad);
        EXPECT_EQ(r.status, 2) << bad;
    }
}

}  // namespace eval_tool_extras_cases
