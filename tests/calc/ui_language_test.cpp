// The UI language from KESTOVA_LANG and the locale variables, and the ribbon captions of the
// UI-string files, with bad and hostile files falling back to the built-ins.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>

#include "calc_support.hpp"
#include "ui_language.hpp"

namespace kestova::calc::test {
namespace {

// Checks how the UI language is picked from four environment variables and how ribbon captions are
// loaded from JSON files. The language cases run under a guard that clears those variables and
// puts them back, so the machine's own locale cannot change the results. The file cases write a
// language file into a temporary directory, load it and compare the captions with the built-in
// ones. The last test loads the shipped resources instead and requires them to equal the
// built-ins.
class EnvGuard {
public:
    explicit EnvGuard(std::initializer_list<const char*> names) {
        for (const char* n : names) {
            const char* v = getenv(n);
            // An unset variable is kept as nullopt, apart from one set to empty text, so the
            // destructor can restore either state. The value is copied before unsetenv because the
            // pointer from getenv may not outlive a change to the environment.
            saved_.emplace_back(n, v != nullptr ? std::optional<std::string>(v) : std::nullopt);
            unsetenv(n);
        }
    }
    ~EnvGuard() {
        for (const auto& [n, v] : saved_) {
            if (v) setenv(n.c_str(), v->c_str(), 1);
            else unsetenv(n.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(ChooseUiLanguage, VariableThenLocale) {
    // A null column leaves its variable unset, while "" sets it to empty text. "en", "en_GB.UTF-8"
    // and "en@euro" give English but "eng_XX" does not, so beginning with "en" is not enough.
    const struct { const char* kestova; const char* lc_all; const char* lc_messages; const char* lang; const char* want; } cases[] = {
        {"en", nullptr, nullptr, "es_ES.UTF-8", "en"},
        {"es", "en_US.UTF-8", nullptr, nullptr, "es"},
        {"ES", nullptr, nullptr, "en_US.UTF-8", "en"},   // not exactly "es": the locale decides
        {"es ", nullptr, nullptr, "fr_FR.UTF-8", "es"},  // French gives Spanish
        {"", "en_GB.UTF-8", nullptr, "es_ES", "en"},
        {nullptr, "", "en", "fr_FR", "en"},             // an empty LC_ALL is skipped
        {nullptr, nullptr, nullptr, "en", "en"},
        {nullptr, nullptr, nullptr, "en@euro", "en"},
        {nullptr, nullptr, nullptr, "eng_XX", "es"},
        {nullptr, nullptr, nullptr, "C", "es"},
        {nullptr, nullptr, nullptr, nullptr, "es"},
    };
    for (const auto& c : cases) {
        // Built inside the loop so that values set by one case are gone before the next.
        EnvGuard guard({"KESTOVA_LANG", "LC_ALL", "LC_MESSAGES", "LANG"});
        if (c.kestova != nullptr) setenv("KESTOVA_LANG", c.kestova, 1);
        if (c.lc_all != nullptr) setenv("LC_ALL", c.lc_all, 1);
        if (c.lc_messages != nullptr) setenv("LC_MESSAGES", c.lc_messages, 1);
        if (c.lang != nullptr) setenv("LANG", c.lang, 1);
        EXPECT_EQ(choose_ui_language(), c.want) << (c.kestova ? c.kestova : "-") << " " << (c.lang ? c.lang : "-");
    }
}

class StringFiles : public ::testing::Test {
protected:
    void write(const std::string& lang, const std::string& content) {
        std::filesystem::create_directories(dir.path() / "i18n" / "calc");
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is loaded. Opening it again for the same language replaces the old content.
        std::ofstream(dir.path() / "i18n" / "calc" / (lang + ".json"), std::ios::binary) << content;
    }
    kstv::test::TempDir dir;
};

TEST_F(StringFiles, BadFilesGiveBuiltinsAndTheReadersMessage) {
    // Each log text is a fragment of the expected message. In the second row the valid "A" is
    // dropped along with the null: captions are taken whole or not at all.
    const struct { const char* content; const char* log; } cases[] = {
        {R"({"ribbon":{"tabs":[1]}})", "type must be string, but is number"},
        {R"({"ribbon":{"tabs":["A", null]}})", "type must be string, but is null"},
        {R"({"ribbon":{"tabs":[]}})", "ribbon.tabs empty"},
        {R"({})", "key 'ribbon' not found"},
        {R"({"ribbon":{}})", "key 'tabs' not found"},
        {R"([1, 2])", "cannot use at() with array"},
        {R"({"ribbon":5})", "cannot use at() with number"},
        {R"({"ribbon":{"tabs":["A"]}} // comment)", "parse error"},
        {"", "parse error"},
        {"\xFF\xFE{", "parse error"},
    };
    for (const auto& c : cases) {
        write("en", c.content);
        const RibbonTabs tabs = load_ribbon_tabs("en", dir.str());
        EXPECT_FALSE(tabs.from_file) << c.content;
        EXPECT_EQ(tabs.captions, builtin_ribbon_tabs("en")) << c.content;
        EXPECT_NE(tabs.log_line.find(c.log), std::string::npos) << c.content << " -> " << tabs.log_line;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(tabs.log_line.rfind("i18n parse failed: ", 0), 0u) << tabs.log_line;
    }
}

TEST_F(StringFiles, HostileFilesDoNotCrashOrHang) {
    // Balanced brackets are well-formed JSON, so this stresses nesting depth alone; the next file
    // also leaves its brackets open.
    write("en", std::string(200000, '[') + std::string(200000, ']'));
    EXPECT_EQ(load_ribbon_tabs("en", dir.str()).captions, builtin_ribbon_tabs("en"));
    write("en", std::string(300000, '['));
    EXPECT_EQ(load_ribbon_tabs("en", dir.str()).captions, builtin_ribbon_tabs("en"));
    // One caption of 2 << 20 = 2097152 characters. The JSON has the right shape, so size is the
    // only reason to refuse it.
    write("en", R"({"ribbon":{"tabs":[")" + std::string(2 << 20, 'x') + R"("]}})");
    const RibbonTabs big = load_ribbon_tabs("en", dir.str());
    EXPECT_EQ(big.captions, builtin_ribbon_tabs("en"));
    EXPECT_NE(big.log_line.find("too large"), std::string::npos);
}

TEST_F(StringFiles, FileCaptionsAndMissingFile) {
    write("en", R"({"ribbon":{"tabs":["One","Two","Three"]},"other":1})");
    const RibbonTabs three = load_ribbon_tabs("en", dir.str());
    EXPECT_TRUE(three.from_file);
    EXPECT_EQ(three.captions, (std::vector<std::string>{"One", "Two", "Three"}));
    EXPECT_EQ(three.log_line, "");

    // Only en.json exists here, and the captions must be the Spanish built-ins, not those of the
    // English file.
    const RibbonTabs missing = load_ribbon_tabs("es", dir.str());
    EXPECT_EQ(missing.captions, builtin_ribbon_tabs("es"));
    EXPECT_EQ(missing.captions[3], "Disposición de página");
    EXPECT_EQ(missing.log_line, "i18n file not found: " + dir.str() + "/i18n/calc/es.json; using fallback");
}

TEST(ShippedStringFiles, MatchTheBuiltins) {
    for (const char* lang : {"en", "es"}) {
        const RibbonTabs tabs = load_ribbon_tabs(lang, source_resources());
        // Checked first because fallback captions equal the built-ins anyway, so the comparison
        // below would pass even if the file failed to load.
        EXPECT_TRUE(tabs.from_file) << lang << ": " << tabs.log_line;
        EXPECT_EQ(tabs.captions, builtin_ribbon_tabs(lang));
    }
}

}  // namespace
}  // namespace kestova::calc::test
