// The settings file: the read table, the exact written form, a failed write that keeps the old
// file, and a hostile macro list cut to the recorder's limit.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "main_window.hpp"
#include "settings.hpp"
#include "slides_support.hpp"

namespace kestova::slides::test {
namespace {

// Each test gets its own fixture object and so its own temporary home folder. SetUp points HOME at
// it before the test body runs, so settings_path() and every MainWindow made in the body work on a
// file that no other test shares.
class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("HOME", home.str().c_str(), 1);
        unsetenv("USERPROFILE");
    }
    // Creates the folders first, because an ofstream makes no missing directory. The path comes
    // from settings_path(), so HOME must be set already.
    void write(const std::string& text) {
        std::filesystem::create_directories(home.str() + "/.kestova/slides");
        std::ofstream(settings_path(), std::ios::binary) << text;
    }
    // Returns an empty string when the file can't be opened, so a missing file and an empty one
    // look alike here.
    std::string read() const {
        std::ifstream in(settings_path(), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }
    kstv::test::TempDir home;
};

TEST_F(SettingsTest, PathIsBelowTheHomeFolder) {
    EXPECT_EQ(settings_path(), home.str() + "/.kestova/slides/settings.json");
}

// Each row loads into a new window whose saved_macro is preset to {"x"}. An expected {"x"}
// therefore means that loading left the member alone, while {} means that an empty array was
// really read. Values of the wrong type are passed over without a log line; the empty and the
// broken file are logged. In the last row the first JSON value counts and the text behind it is
// ignored.
TEST_F(SettingsTest, ReadTable) {
    struct Case {
        const char* name;
        const char* file;
        int32_t handout;
        bool ruler;
        std::vector<std::string> macro;
        bool logged;
    } cases[] = {
        {"defaults kept without a file", nullptr, 6, false, {"x"}, false},
        {"accepted values", R"({"handout_per_page": 3, "show_ruler": true, "macro_saved": []})", 3, true, {}, false},
        {"a fraction is not an integer", R"({"handout_per_page": 2.0})", 6, false, {"x"}, false},
        {"a string is not an integer", R"({"handout_per_page": "2"})", 6, false, {"x"}, false},
        {"out of range", R"({"handout_per_page": 4})", 6, false, {"x"}, false},
        {"a number is not a boolean", R"({"show_ruler": 1})", 6, false, {"x"}, false},
        {"non-strings skipped", R"({"macro_saved": [1, "slide.new", null, "font.bold"]})", 6, false,
         {"slide.new", "font.bold"}, false},
        {"not an array", R"({"macro_saved": "slide.new"})", 6, false, {"x"}, false},
        {"not an object", "[]", 6, false, {"x"}, false},
        {"a number", "42", 6, false, {"x"}, false},
        {"empty file", "", 6, false, {"x"}, true},
        {"broken JSON", R"({"show_ruler": tru)", 6, false, {"x"}, true},
        {"trailing text", R"({"show_ruler": true, "extra": 1} and more)", 6, true, {"x"}, false},
    };
    for (const Case& c : cases) {
        // Clears the previous row's file, so that a row with a null file really has none. Removing
        // a missing file is not an error.
        std::filesystem::remove(settings_path());
        if (c.file != nullptr) write(c.file);
        MainWindow w;
        w.saved_macro = {"x"};
        LogCapture log;
        w.load_settings();
        EXPECT_EQ(w.handout_per_page, c.handout) << c.name;
        EXPECT_EQ(w.show_ruler, c.ruler) << c.name;
        EXPECT_EQ(w.saved_macro, c.macro) << c.name;
        EXPECT_EQ(log.text().find("slides: settings load skipped: ") != std::string::npos, c.logged)
            << c.name << ": " << log.text();
    }
}

TEST_F(SettingsTest, WrittenFormIsExact) {
    write(R"({"unknown": 1, "macro_name": "Intro \u00e9"})");
    MainWindow w;
    w.load_settings();
    // Two toggles bring the ruler back to false. No save is called before the read below, so
    // toggling itself has to write the file.
    w.toggle_ruler();
    w.toggle_ruler();
    EXPECT_EQ(read(),
              "{\n"
              "  \"ac_cap_first\": true,\n"
              "  \"ac_cap_sentence\": true,\n"
              "  \"ac_fix_caps\": true,\n"
              "  \"ac_replace_typos\": true,\n"
              "  \"auto_spell\": false,\n"
              "  \"handout_per_page\": 6,\n"
              "  \"hyphenation\": false,\n"
              "  \"macro_name\": \"Intro \xC3\xA9\",\n"
              "  \"macro_saved\": [],\n"
              "  \"show_ruler\": false\n"
              "}");
    w.saved_macro = {"slide.new", "font.bold"};
    w.save_settings();
    EXPECT_NE(read().find("  \"macro_saved\": [\n    \"slide.new\",\n    \"font.bold\"\n  ],\n"), std::string::npos)
        << read();
}

TEST_F(SettingsTest, FailedWriteKeepsTheOldFile) {
    const std::string old = R"({"show_ruler": true, "macro_saved": ["slide.new"]})";
    write(old);
    MainWindow w;
    w.load_settings();
    // 40 ids of 15 characters are 600 bytes before any punctuation, far above the 64-byte limit
    // set below.
    w.saved_macro.assign(40, "slide.duplicate");
    // A file size limit below the new text makes every write past it fail, whoever runs the test.
    signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    // Lowers the soft limit only. The hard limit stays, so the old value can be set again without
    // special rights.
    small.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    LogCapture log;
    w.save_settings();
    // The limit holds for every file the process writes, so it is lifted before the checks can
    // report anything.
    setrlimit(RLIMIT_FSIZE, &saved);
    signal(SIGXFSZ, SIG_DFL);
    EXPECT_EQ(read(), old);
    EXPECT_NE(log.text().find("slides: settings save skipped: "), std::string::npos) << log.text();
    // Counts entries other than the settings file, such as a partly written temporary one.
    size_t leftovers = 0;
    for (const auto& entry : std::filesystem::directory_iterator(home.str() + "/.kestova/slides"))
        leftovers += entry.path().filename() != "settings.json";
    EXPECT_EQ(leftovers, 0u);
}

// The 7 at the end is no string: the log must speak of 100000 ids, not 100001, and the window
// keeps 512.
TEST_F(SettingsTest, HostileMacroListIsCutTo512) {
    std::string file = R"({"macro_saved": [)";
    for (int i = 0; i < 100000; ++i) file += (i ? ",\"slide.new\"" : "\"slide.new\"");
    file += ", 7]}";
    write(file);
    MainWindow w;
    LogCapture log;
    w.load_settings();
    EXPECT_EQ(w.saved_macro.size(), 512u);
    EXPECT_NE(log.text().find("slides: settings macro_saved truncated to 512 of 100000 ids"), std::string::npos)
        << log.text();
}

}  // namespace
}  // namespace kestova::slides::test
