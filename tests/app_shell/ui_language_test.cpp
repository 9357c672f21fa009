// A program's UI-string file: its captions, and the built-ins with the logged line for missing,
// bad, oversized and hostile files.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "app_shell/default_log.hpp"
#include "app_shell/ui_language.hpp"
#include "support/temp_dir.hpp"

namespace kestova::app {
namespace {

// Writes JSON files into a temporary folder laid out as i18n/program/language.json, loads them
// through load_ribbon_tabs or load_string_table, and checks the returned texts together with the
// line reported. The fixture hangs a ring-buffer sink on the shared default logger for the length
// of each test, so the caption tests can compare the returned log_line with what was really
// logged. The two lists here are the built-ins handed to the loader, and the requested language
// decides which of them comes back when the file cannot be used. Loads that could block on a FIFO
// run on a second thread with a five-second limit.
const std::vector<std::string> kEnglish = {"File", "Home", "Insert", "Layout"};
const std::vector<std::string> kSpanish = {"Archivo", "Inicio", "Insertar", "Formato"};

class WriterStrings : public ::testing::Test {
protected:
    void SetUp() override {
        // The sink must stay last in the list: TearDown removes it with pop_back, and a test may
        // swap it through back().
        default_log().sinks().push_back(ring);
        std::filesystem::create_directories(dir / "i18n/writer");
    }
    void TearDown() override { default_log().sinks().pop_back(); }

    std::string path(const std::string& lang) const { return (dir / ("i18n/writer/" + lang + ".json")).string(); }
    void write(const std::string& lang, const std::string& content) {
        std::ofstream(path(lang), std::ios::binary) << content;
    }
    RibbonTabs load(const std::string& lang) { return load_ribbon_tabs("writer", lang, dir.str(), kEnglish, kSpanish); }
    // The lines the default logger received, as "level: text".
    std::vector<std::string> logged() {
        // Reads the raw messages, not the formatted ones, so timestamps and the logger's pattern
        // play no part in the comparison.
        std::vector<std::string> lines;
        for (const auto& m : ring->last_raw())
            lines.push_back(std::string(spdlog::level::to_string_view(m.level).data()) + ": " +
                            std::string(m.payload.data(), m.payload.size()));
        return lines;
    }

    // Built with the fixture, before SetUp registers it. It keeps the last 8 messages, and older
    // ones are overwritten.
    std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
    kstv::test::TempDir dir;
};

TEST_F(WriterStrings, CaptionsFromTheProgramsOwnFolder) {
    write("en", R"({"ribbon":{"tabs":["One","Two"]},"context_menu":{"copy":"Copy"}})");
    std::filesystem::create_directories(dir / "i18n/calc");
    std::ofstream(dir / "i18n/calc/es.json") << R"({"ribbon":{"tabs":["Calc"]}})";
    const RibbonTabs tabs = load("en");
    EXPECT_TRUE(tabs.from_file);
    EXPECT_EQ(tabs.captions, (std::vector<std::string>{"One", "Two"}));
    EXPECT_EQ(tabs.log_line, "");
    EXPECT_TRUE(logged().empty());
    // Only calc has an es.json here, so the Writer falls back to its built-in Spanish. This load
    // logs a warning, so it has to come after the check that nothing was logged.
    EXPECT_EQ(load("es").captions, kSpanish);  // another program's file is never read
}

TEST_F(WriterStrings, FallbacksLogTheirLine) {
    // The caption alone is 1,048,577 bytes, one over 1 MiB. The JSON is otherwise well formed, so
    // size is the one reason to refuse it.
    const std::string huge = R"({"ribbon":{"tabs":[")" + std::string((1 << 20) + 1, 'x') + R"("]}})";
    const struct {
        const char* what;
        const char* lang;
        std::string content;  // "" with `absent`: no file at all
        bool absent;
        std::string line;
    } cases[] = {
        {"missing", "en", "", true, "warning: i18n file not found: " + path("en") + "; using fallback"},
        {"missing es", "es", "", true, "warning: i18n file not found: " + path("es") + "; using fallback"},
        {"empty list", "en", R"({"ribbon":{"tabs":[]}})", false, "error: i18n parse failed: ribbon.tabs empty; using fallback"},
        {"oversized", "en", huge, false, "error: i18n parse failed: i18n file too large; using fallback"},
        {"not text", "es", R"({"ribbon":{"tabs":["A",2]}})", false,
         "error: i18n parse failed: [json.exception.type_error.302] type must be string, but is number; using fallback"},
    };
    for (const auto& c : cases) {
        // Cases share file names, so a file left by the case before would spoil one that expects
        // none.
        std::filesystem::remove(path(c.lang));
        if (!c.absent) write(c.lang, c.content);
        // A new ring for each case, put in both the member and the logger. With the old one,
        // logged() would also return the lines of earlier cases.
        ring = std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(8);
        default_log().sinks().back() = ring;
        const RibbonTabs tabs = load(c.lang);
        EXPECT_FALSE(tabs.from_file) << c.what;
        EXPECT_EQ(tabs.captions, std::string(c.lang) == "es" ? kSpanish : kEnglish) << c.what;
        // Drops the level, which log_line does not carry: in "error: i18n ..." the first ": " is
        // at 5, so the text starts at 7. Later colons stay.
        const std::string line = c.line.substr(c.line.find(": ") + 2);
        EXPECT_EQ(tabs.log_line, line) << c.what;
        EXPECT_EQ(logged(), std::vector<std::string>{c.line}) << c.what;
    }
}

// A FIFO in place of the file has no writer; reading it must not wait for one.
TEST_F(WriterStrings, AFifoIsRefusedWithoutWaiting) {
    ASSERT_EQ(mkfifo(path("en").c_str(), 0600), 0);
    auto result = std::async(std::launch::async, [this] { return load("en"); });
    // The future of std::async waits for its task when destroyed, so a plain failure here would
    // hang. The writer is declared after the future and so closes first, giving the reader its end
    // of file.
    if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
        std::ofstream release(path("en"));  // a writer ends the wait, so the test can finish
        FAIL() << "load_ribbon_tabs blocked on a FIFO";
    }
    const RibbonTabs tabs = result.get();
    EXPECT_EQ(tabs.captions, kEnglish);
    EXPECT_EQ(tabs.log_line, "i18n parse failed: i18n file not a regular file; using fallback");
}

// A string table (the Writer's context menu) is read with the same bounds as the captions.
TEST_F(WriterStrings, StringTablesAreReadWithTheSameBounds) {
    const std::string huge = R"({"context_menu":{"copy":")" + std::string((1 << 20) + 1, 'x') + R"("}})";
    const struct {
        const char* what;
        std::string content;
        bool fifo;
        // Number of entries kept. In the good case "n" is a number and is left out without an
        // error, so 2 of 3 remain.
        size_t texts;
        std::string line;
    } cases[] = {
        {"good", R"({"context_menu":{"copy":"Copy","cut":"Cut","n":3}})", false, 2, ""},
        {"empty list", R"({"context_menu":[]})", false, 0, ""},
        {"not an object", R"({"context_menu":"x"})", false, 0,
         "i18n context_menu parse failed: context_menu is not an object; using fallback"},
        {"oversized", huge, false, 0, "i18n context_menu parse failed: i18n file too large; using fallback"},
        {"fifo", "", true, 0, "i18n context_menu parse failed: i18n file not a regular file; using fallback"},
    };
    for (const auto& c : cases) {
        // mkfifo fails if the name exists, so the file of the case before has to go first.
        std::filesystem::remove(path("en"));
        if (c.fifo)
            ASSERT_EQ(mkfifo(path("en").c_str(), 0600), 0);
        else
            write("en", c.content);
        auto result = std::async(std::launch::async, [this] {
            return load_string_table("writer", "en", dir.str(), "context_menu");
        });
        if (result.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
            std::ofstream release(path("en"));
            FAIL() << c.what << ": load_string_table blocked";
        }
        const StringTable table = result.get();
        EXPECT_EQ(table.texts.size(), c.texts) << c.what;
        EXPECT_EQ(table.log_line, c.line) << c.what;
    }
    // The last case leaves its FIFO behind; it must go for the missing-file line to be reached.
    std::filesystem::remove(path("en"));
    EXPECT_EQ(load_string_table("writer", "en", dir.str(), "context_menu").log_line,
              "i18n file not found: " + path("en") + "; context_menu uses fallback");
}

}  // namespace
}  // namespace kestova::app
