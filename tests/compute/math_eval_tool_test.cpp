// The number functions through kstv-eval, each run a fresh process: the random sequence from
// its start, and reading and writing numbers under a comma-decimal process locale.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace math_eval_tool_cases {

std::string run(const std::string& formula, const std::string& env = "") {
    const char* bin = std::getenv("KSTV_BIN_DIR");
    std::string quoted = "'";
    for (char c : formula) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    quoted += "'";
    const std::string cmd = env + " " + std::string(bin ? bin : ".") + "/kstv-eval " + quoted + " 2>&1";
    std::string out;
    FILE* p = popen(cmd.c_str(), "r");
    if (!p) return out;
    char buf[4096];
    size_t n = 0;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
    return out;
}

TEST(MathEvalTool, FreshProcessStartsTheRandomSequence) {
    // Exact comparisons: the printed form has only 15 digits.
    EXPECT_EQ(run("RAND()=0.45318327158438665"), "ok\nlogical TRUE\n");
    EXPECT_EQ(run("AND(RAND()=0.45318327158438665,RAND()=0.865004731731058,RAND()=0.4905896306318547)"),
              "ok\nlogical TRUE\n");
}

TEST(MathEvalTool, OneCallPerFamily) {
    // The full tables run in process; these check the tool's own path for each family.
    struct Case { const char* formula; const char* out; };
    const Case cases[] = {
        {"=ROUND(2.675,2)", "number 2.68"},
        {"=FLOOR(0.3,0.1)=0.30000000000000004", "logical TRUE"},
        {"=CONVERT(100,\"C\",\"F\")", "number 212"},
        {"=HEX2BIN(\"FFFFFFFE00\")", "text 1000000000"},
        {"=SERIESSUM(2,0,1,1,2,3)", "number 17"},
        {"=EUROCONVERT(100,\"FRF\",\"DEM\",0,3)", "number 29.73"},
        {"=IMPOWER(\"1+i\",3)", "text -2+2i"},
        {"=MROUND(1e9,1)", "number 1000000000"},
        {"=BESSELK(1,2e9)", "error #NUM!"},
        {"=LCM(2^62,3)", "error #NUM!"},
    };
    for (const Case& c : cases) EXPECT_EQ(run(c.formula), std::string("ok\n") + c.out + "\n") << c.formula;
}

TEST(MathEvalTool, CommaDecimalLocale) {
    // kstv-eval adopts the environment's locale; numbers must still use ".".
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    const bool installed = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    std::setlocale(LC_ALL, saved.c_str());
    if (!installed) GTEST_SKIP() << "de_DE.UTF-8 is not installed";
    const std::string env = "LC_ALL=de_DE.UTF-8";
    EXPECT_EQ(run("IMREAL(\"1.5+2i\")", env), "ok\nnumber 1.5\n");
    EXPECT_EQ(run("COMPLEX(1.5,2)", env), "ok\ntext 1.5+2i\n");
    EXPECT_EQ(run("IMREAL(\"1,5+2i\")", env), "ok\nerror #NUM!\n");
    EXPECT_EQ(run("IMDIV(\"1.5\",\"0.5\")", env), "ok\ntext 3\n");
}

}  // namespace math_eval_tool_cases
