// The launcher's texts: every key in both languages with the same placeholders, and their filling.
#include <regex>
#include <set>

#include "launcher_texts.hpp"
#include "office_support.hpp"

namespace kestova::shell::test {
namespace {

std::set<std::string> placeholders(const std::string& text) {
    std::set<std::string> out;
    static const std::regex mark("\\{[a-z]+\\}");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), mark); it != std::sregex_iterator(); ++it)
        out.insert(it->str());
    return out;
}

TEST(LauncherTextsTest, EveryTextInBothLanguagesWithTheSamePlaceholders) {
    LauncherTexts en, es;
    en.load(kstv::test::source_resources(), "en");
    es.load(kstv::test::source_resources(), "es");
    for (int i = 0; i < static_cast<int>(Text::count); ++i) {
        const Text t = static_cast<Text>(i);
        const std::string key = LauncherTexts::key(t);
        EXPECT_NE(en.get(t), key) << key << " has no English text";
        EXPECT_NE(es.get(t), key) << key << " has no Spanish text";
        EXPECT_NE(en.get(t), es.get(t)) << key;
        EXPECT_EQ(placeholders(en.get(t)), placeholders(es.get(t))) << key;
    }
}

TEST(LauncherTextsTest, FormatFillsEachPlaceholderOnce) {
    LauncherTexts en;
    en.load(kstv::test::source_resources(), "en");
    EXPECT_EQ(en.format(Text::rename_taken, {{"name", "Work"}}), "A folder named \"Work\" exists already.");
    // A value that looks like a placeholder is left as it is.
    EXPECT_EQ(en.format(Text::reason_taken, {{"name", "{name}.docx"}}), "{name}.docx exists already");
    EXPECT_EQ(en.format(Text::pass_encrypting, {{"folder", "W"}, {"done", "1"}}), "Encrypting W: 1 of {total} files");
    // Without the file every text shows its key.
    kstv::test::TempDir empty;
    LauncherTexts none;
    none.load(empty.str(), "en");
    EXPECT_EQ(none.get(Text::wrong_password), "wrong_password");
}

}  // namespace
}  // namespace kestova::shell::test
