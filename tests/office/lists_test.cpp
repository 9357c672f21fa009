// The favourite keys and the recent list: reading, writing and the order of saves.
#include <thread>

#include "lists.hpp"
#include "office_support.hpp"

namespace kestova::shell::test {
namespace {

// Each case goes both ways, from text to keys and back to the plain form that is saved. In the
// third, "+7abc" gives 7, since text after the number is ignored, and the blank line gives no key.
TEST(FavoritesTest, ParsesAndFormatsKeys) {
    struct Case {
        const char* text;
        std::set<int32_t> keys;
        const char* written;
    } cases[] = {
        {" 3 \n65\nx\n3", {3, 65}, "3\n65\n"},
        {"3  \r\n 65\r\n\r\n", {3, 65}, "3\n65\n"},
        {"-2\n+7abc\n  \n", {-2, 7}, "-2\n7\n"},
        {"", {}, ""},
        {"99999999999999999999\n", {}, ""},  // out of range is not a key
    };
    for (const auto& c : cases) {
        const auto keys = parse_favorites(c.text);
        EXPECT_EQ(keys, c.keys) << c.text;
        // The set has sorted the keys and dropped repeats, so the same keys always give the same
        // text.
        EXPECT_EQ(format_favorites(keys), c.written) << c.text;
    }
}

TEST(RecentsTest, LoadsExistingPathsOnlyAndAtMostEight) {
    OfficeHome home;
    std::string text;
    for (int i = 0; i < 12; ++i) {
        const std::string path = home.at("Documents/f" + std::to_string(i) + ".docx");
        write_file(path, "x");
        text += path + "\r\n";
        // A missing path and an empty line after f1 must take up none of the eight places.
        if (i == 1) text += home.at("gone.xlsx") + "\r\n\r\n";
    }
    const auto entries = parse_recents(text);
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[0].name, "f0.docx");
    EXPECT_EQ(entries[0].folder, home.at("Documents"));
    EXPECT_EQ(entries[2].name, "f2.docx");  // the missing path was dropped
    // The Windows line ends of the input must not survive into the saved text.
    EXPECT_EQ(format_recents(entries).find('\r'), std::string::npos);
}

TEST(RecentsTest, HostileFilesGiveNoBadEntries) {
    OfficeHome home;
    const std::string real = home.at("Documents/r.docx");
    write_file(real, "x");
    // The length 12 keeps the zero byte inside the text; without it the string would stop after
    // "/etc". An overlong line and stray bytes follow before the one real path.
    const std::string text = std::string("/etc\0hidden\n", 12) + std::string(70000, 'a') + "\n\xff\xfe\r\r\n" + real;
    const auto entries = parse_recents(text);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].path, real);  // the last line needs no line feed
    // About a million empty lines must give no entries.
    EXPECT_TRUE(parse_recents(std::string(1 << 20, '\n')).empty());
    EXPECT_TRUE(parse_favorites(std::string("\0\0\n\xff 12", 8)).empty());
}

TEST(RecentsTest, AbsolutePathsAreNormalisedAndComparedExactly) {
    OfficeHome home;
    // The working directory belongs to the whole process, so it is put back right after the one
    // check that needs it.
    const auto cwd = fs::current_path();
    fs::current_path(home.at("Documents"));
    // No such file exists here; the path is resolved from its text and the current directory
    // alone.
    EXPECT_EQ(absolute_path("../x/./b.xlsx"), home.at("x/b.xlsx"));
    fs::current_path(cwd);
    std::vector<RecentEntry> list = {make_recent_entry("/d/A.docx"), make_recent_entry("/d/a.docx")};
    remove_recent(list, "/d/a.docx");
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].path, "/d/A.docx");  // case-sensitive file names are different files
    EXPECT_NE(find_recent(list, "/d/A.docx"), nullptr);
    EXPECT_EQ(find_recent(list, "/d/a.docx"), nullptr);
}

TEST(RecentsTest, AnOlderSaveNeverOverwritesANewerOne) {
    OfficeHome home;
    const std::string target = home.at("data/Kestova/recents.txt");
    // A save's age is fixed when it is created, not when its job runs.
    RecentsSave* older = new_recents_save(target, "old\n");
    RecentsSave* newer = new_recents_save(target, "new\n");
    EXPECT_EQ(save_recents_job(nullptr, newer), 0);
    // The older job reports success although it writes nothing, since being overtaken is not an
    // error.
    EXPECT_EQ(save_recents_job(nullptr, older), 0);
    EXPECT_EQ(read_text(target), "new\n");
    // No temporary file may stay behind beside the list.
    EXPECT_EQ(names_in(home.at("data/Kestova")), std::vector<std::string>{"recents.txt"});
    EXPECT_EQ(save_recents_job(nullptr, nullptr), 1);
}

TEST(RecentsTest, ConcurrentSavesEndWithTheLastContentComplete) {
    OfficeHome home;
    const std::string target = home.at("data/Kestova/recents.txt");
    std::vector<RecentsSave*> saves;
    std::string last;
    for (int i = 0; i < 16; ++i) {
        // Each save is 4096 copies of its own letter, so a mix of two saves or a cut-off file
        // would show.
        last = std::string(4096, static_cast<char>('a' + i)) + "\n";
        saves.push_back(new_recents_save(target, last));
    }
    std::vector<std::thread> threads;
    // Started from newest to oldest, which favours the order in which a late old save could do
    // harm. The pointer is captured by value because `it` moves on.
    for (auto it = saves.rbegin(); it != saves.rend(); ++it)
        threads.emplace_back([save = *it] { save_recents_job(nullptr, save); });
    // All jobs must have ended before the file is read.
    for (auto& t : threads) t.join();
    EXPECT_EQ(read_text(target), last);
}

}  // namespace
}  // namespace kestova::shell::test
