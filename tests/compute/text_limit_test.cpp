// The text limit: every function that builds text stops at 32,767 UTF-16 units with "#VALUE!",
// measured before the text is built. Each hostile formula runs in a child process on a fresh
// sheet, which reports the result and how far its peak resident memory rose above the sheet's own.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "kernels/text_limit.hpp"
#include "sheet_fixture.hpp"

namespace kestova::compute::internal {
namespace text_limit_cases {

TEST(TextLimit, UnitsAndTheBuilder) {
    struct Units { const char* text; int64_t units; };
    const Units units[] = {
        {"", 0}, {"abc", 3}, {"é", 1}, {"€", 1}, {"😀", 2}, {"a😀é", 4},
        {"\xF0\x9F", 2},      // a sequence cut short: each byte a character
        {"\x80\x80", 2},      // stray continuation bytes
        {"\xF0\x9F\x98", 3},  // three of four bytes
    };
    for (const Units& u : units) EXPECT_EQ(utf16_units(u.text), u.units) << u.text;
    EXPECT_TRUE(within_text_limit(std::string(32767, 'a')));
    EXPECT_FALSE(within_text_limit(std::string(32768, 'a')));
    std::string emoji;
    for (int i = 0; i < 16384; ++i) emoji += "😀";
    EXPECT_FALSE(within_text_limit(emoji));  // 65,536 bytes but only 16,384 characters: two units each
    std::string accents;
    for (int i = 0; i < 20000; ++i) accents += "é";
    EXPECT_TRUE(within_text_limit(accents));  // 40,000 bytes, 20,000 units

    CappedText out;
    EXPECT_TRUE(out.append(std::string(32766, 'a')));
    EXPECT_FALSE(out.append("😀"));  // would be 32,768
    EXPECT_TRUE(out.refused());
    EXPECT_FALSE(out.append("b"));   // a refused builder stays refused
    EXPECT_EQ(out.text().size(), 32766u);
    CappedText repeated;
    EXPECT_TRUE(repeated.append_repeated("ab", 16383));
    EXPECT_FALSE(repeated.append_repeated("x", INT64_MAX));  // no overflow in the measure
    EXPECT_EQ(repeated.units(), 32766);
    CappedText empty;
    EXPECT_TRUE(empty.append_repeated("", INT64_MAX));
    EXPECT_TRUE(empty.append_repeated("a", 0));
}

// /proc/self/status field in KiB, -1 when missing.
long status_kib(const char* field) {
    FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return -1;
    char line[256];
    long value = -1;
    const size_t n = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, n) == 0) value = std::atol(line + n);
    std::fclose(f);
    return value;
}

// Writing 5 to clear_refs sets the peak resident size back to the current one.
bool reset_peak() {
    FILE* f = std::fopen("/proc/self/clear_refs", "w");
    if (!f) return false;
    const bool ok = std::fputs("5", f) >= 0;
    return std::fclose(f) == 0 && ok;
}

struct ChildResult {
    std::string display;
    long growth_kib = -1;  // -1: the peak could not be reset
};

// A1 of a fresh sheet is set to `formula` in a child process; A2 reads it back with LEN when
// asked, so that a long allowed text is reported by its length.
ChildResult run_in_child(const std::string& formula) {
    int fds[2];
    if (pipe(fds) != 0) return {"<pipe>", -1};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        std::string report;
        {
            kestova::compute::testing::TestSheet sheet;
            sheet.set("A1", "=1");
            sheet.display("A1");
            const bool reset = reset_peak();
            const long before = status_kib("VmRSS:");
            sheet.set("A1", formula);
            report = sheet.display("A1");
            const long peak = status_kib("VmHWM:");
            report += "\n" + std::to_string(reset && before >= 0 && peak >= 0 ? peak - before : -1);
        }
        const ssize_t written = write(fds[1], report.data(), report.size());
        _exit(written == static_cast<ssize_t>(report.size()) ? 0 : 3);
    }
    close(fds[1]);
    std::string got;
    char buf[4096];
    ssize_t n = 0;
    while ((n = read(fds[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {"<child status " + std::to_string(status) + ">", -1};
    const size_t cut = got.rfind('\n');
    if (cut == std::string::npos) return {"<no report>", -1};
    return {got.substr(0, cut), std::stol(got.substr(cut + 1))};
}

TEST(TextLimit, HostileFormulasStayBounded) {
    struct Case {
        const char* formula;
        const char* display;
    };
    const Case cases[] = {
        // One replacement of 1,000 characters for each of 30,000 letters: 30 million characters.
        {"=LEN(SUBSTITUTE(REPT(\"a\",30000),\"a\",REPT(\"b\",1000)))", "#VALUE!"},
        {"=LEN(REGEXREPLACE(REPT(\"a\",30000),\"a\",REPT(\"b\",1000)))", "#VALUE!"},
        // The text before each match, for every match: quadratic.
        {"=LEN(REGEXREPLACE(REPT(\"a\",30000),\"a\",\"$`\"))", "#VALUE!"},
        {"=LEN(REPT(\"a\",30000)&REPT(\"b\",30000))", "#VALUE!"},
        {"=LEN(CONCAT(REPT(\"a\",30000),REPT(\"b\",30000)))", "#VALUE!"},
        {"=LEN(CONCATENATE(REPT(\"a\",30000),REPT(\"b\",30000)))", "#VALUE!"},
        {"=LEN(TEXTJOIN(\",\",TRUE,REPT(\"a\",30000),REPT(\"b\",30000)))", "#VALUE!"},
        {"=LEN(REPLACE(REPT(\"a\",30000),1,0,REPT(\"b\",30000)))", "#VALUE!"},
        // Each level would multiply the length by a hundred.
        {"=LEN(SUBSTITUTE(SUBSTITUTE(SUBSTITUTE(REPT(\"a\",100),\"a\",REPT(\"a\",100)),\"a\",REPT(\"a\",100)),"
         "\"a\",REPT(\"a\",100)))",
         "#VALUE!"},
        {"=LEN(REPT(REPT(\"a\",32767),32767))", "#VALUE!"},
        // Every one of a million empty cells of column B adds a delimiter.
        {"=LEN(TEXTJOIN(\",\",FALSE,B:B))", "#VALUE!"},
        {"=LEN(CONCAT(REPT(\"a\",1000)&SEQUENCE(100)))", "#VALUE!"},
        {"=LEN(ARRAYTOTEXT(SEQUENCE(100000)))", "#VALUE!"},
        {"=LEN(ARRAYTOTEXT(SEQUENCE(10000),1))", "#VALUE!"},
        {"=LEN(VALUETOTEXT(REPT(\"\"\"\",20000),1))", "#VALUE!"},  // each quote doubled
        {"=LEN(TEXT(1,REPT(\"mmmm \",6000)))", "#VALUE!"},  // "January " for every "mmmm "
        {"=LEN(TEXT(123456,REPT(\"x\",32766)&\"0\"))", "#VALUE!"},  // literal text and the number
        // At the limit and one past it.
        {"=LEN(REPT(\"a\",32766)&\"b\")", "32767"},
        {"=LEN(REPT(\"a\",32767)&\"b\")", "#VALUE!"},
        {"=LEN(SUBSTITUTE(REPT(\"a\",16383),\"a\",\"bb\")&\"c\")", "32767"},
        {"=LEN(SUBSTITUTE(REPT(\"a\",16384),\"a\",\"bb\"))", "#VALUE!"},
        {"=LEN(REGEXREPLACE(REPT(\"a\",16384),\"a\",\"$&$&\"))", "#VALUE!"},
        {"=LEN(TEXTJOIN(\"\",TRUE,REPT(\"a\",32000),REPT(\"b\",767)))", "32767"},
        // Counted in UTF-16 units: é is one, an emoji two.
        {"=LEN(REPT(\"é\",20000))", "20000"},
        {"=LEN(REPT(\"😀\",16383)&\"a\")", "16384"},
        {"=LEN(REPT(\"😀\",16383)&\"ab\")", "#VALUE!"},
    };
    for (const Case& c : cases) {
        const ChildResult r = run_in_child(c.formula);
        EXPECT_EQ(r.display, c.display) << c.formula;
        if (r.growth_kib < 0) {
            ADD_FAILURE() << "peak memory not measured: " << c.formula;
            continue;
        }
        EXPECT_LT(r.growth_kib, 50 * 1024) << c.formula;
        std::printf("peak +%ld KiB  %s  %s\n", r.growth_kib, r.display.c_str(), c.formula);
    }
}

}  // namespace text_limit_cases
}  // namespace kestova::compute::internal
