/*
 * Compares the contents of the daily log file line by line with the expected text. The fixture
 * starts the runtime for one app, the test logs through the C functions, and a final marker line
 * tells when the file can be read. Time stamps are checked for shape and cut off, so whole vectors
 * of lines can be compared, which also catches extra, missing or reordered lines.
 */
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "kstv_runtime.h"
#include "support/poll.hpp"
#include "support/runtime_env.hpp"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Removes the "[date time] " prefix after checking its shape.
std::string without_timestamp(const std::string& line) {
    // Static, so the expression is compiled once. A line such as "[2024-01-02 03:04:05.678] [info]
    // x" yields "[info] x".
    static const std::regex stamp(R"(^\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3}\] )");
    std::smatch m;
    // A malformed line is returned with a note in front instead of being dropped, so the
    // comparison fails and shows it.
    if (!std::regex_search(line, m, stamp)) return "<no timestamp> " + line;
    return m.suffix();
}

class RuntimeLog : public ::testing::Test {
protected:
    void TearDown() override { kstv_shutdown(); }

    void start(const char* app, int32_t crash_handler = 0) {
        const kstv_init_options options{app, KSTV_RUNTIME_ABI_VERSION, crash_handler};
        // A failed ASSERT leaves only this helper, not the test that called it.
        ASSERT_EQ(kstv_init(&options, nullptr), 0);
    }

    // Lines of the file once the marker line (a warning, so it flushes) is there.
    std::vector<std::string> lines_through_marker(const char* app) {
        // The marker comes last and has an empty tag, so it appears without a second bracketed
        // name; callers must list it as the last expected line.
        kstv_log_warn("", "marker");
        const std::string file = root.log_file(app);
        EXPECT_TRUE(kstv::test::poll_until(
            [&] { return kstv::test::read_text(file).find("marker") != std::string::npos; }));
        std::vector<std::string> result;
        for (const auto& line : lines_of(kstv::test::read_text(file))) result.push_back(without_timestamp(line));
        return result;
    }

    kstv::test::LogRoot root;
};

}  // namespace

TEST_F(RuntimeLog, WritesTheDailyFileInTheExactPattern) {
    start("calc");
    kstv_log_info("calc", "opened the workbook");
    const std::vector<std::string> expected = {
        "[info] [kestova] [:] kstv_runtime 0.1.0 initialised for app 'calc'",
        "[info] [kestova] [:] [calc] opened the workbook",
        "[warning] [kestova] [:] marker",
    };
    EXPECT_EQ(lines_through_marker("calc"), expected);
}

TEST_F(RuntimeLog, LevelsTagsAndNullMessages) {
    start("writer");
    kstv_log_trace("writer", "trace line");
    kstv_log_debug("writer", "debug line");
    kstv_log(7, "writer", "level seven");
    kstv_log(2, nullptr, "null tag");
    kstv_log(2, "", "empty tag");
    kstv_log(2, "writer", nullptr);
    kstv_log_error("writer", "error line");
    kstv_log_fatal("kstv_task", "fatal line");
    // Trace and debug lines are missing because they lie below the logged level, and the null
    // message writes no line. Level 7 is out of range and falls back to info. A null or empty tag
    // leaves out the tag brackets.
    const std::vector<std::string> expected = {
        "[info] [kestova] [:] kstv_runtime 0.1.0 initialised for app 'writer'",
        "[info] [kestova] [:] [writer] level seven",
        "[info] [kestova] [:] null tag",
        "[info] [kestova] [:] empty tag",
        "[error] [kestova] [:] [writer] error line",
        "[critical] [kestova] [:] [kstv_task] fatal line",
        "[warning] [kestova] [:] marker",
    };
    EXPECT_EQ(lines_through_marker("writer"), expected);
}

TEST_F(RuntimeLog, CrashHandlerFlagOnlyAddsTheStubLine) {
    start("slides", 1);
    // The flag adds exactly one line, right after the line that init writes itself.
    const std::vector<std::string> expected = {
        "[info] [kestova] [:] kstv_runtime 0.1.0 initialised for app 'slides'",
        "[info] [kestova] [:] crash handler stub installed (full handler in Sprint 2)",
        "[warning] [kestova] [:] marker",
    };
    EXPECT_EQ(lines_through_marker("slides"), expected);
}

TEST_F(RuntimeLog, WarningReachesTheFileWithinASecond) {
    start("calc");
    kstv_log_warn("calc", "disk nearly full");
    const std::string file = root.log_file("calc");
    // The warning must reach the disk without a shutdown, which would also write out pending
    // lines; the last check confirms that the runtime was still up.
    EXPECT_TRUE(kstv::test::poll_until(
        [&] { return kstv::test::read_text(file).find("[warning] [kestova] [:] [calc] disk nearly full") != std::string::npos; },
        std::chrono::milliseconds(1000)));
    EXPECT_EQ(kstv_is_initialized(), 1);
}
