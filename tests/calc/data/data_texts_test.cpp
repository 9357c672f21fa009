// The data tools' texts from the UI-string files: the files hold every text in both languages,
// the built-in texts are the same, a file's own wording wins, and the places are filled.
#include <fstream>
#include <filesystem>

#include "app_shell/ui_language.hpp"
#include "data_grid.hpp"
#include "data_texts.hpp"
#include "support/temp_dir.hpp"

namespace kestova::calc::test {
namespace {

class DataTexts : public DataGrid {
protected:
    // A member rather than a local, so it outlives all reads a test makes below it. gtest builds a
    // new fixture object for each test.
    kstv::test::TempDir home;
};

TEST_F(DataTexts, TheFilesHoldEveryTextAsBuiltIn) {
    for (const char* lang : {"en", "es"}) {
        const app::StringTable table = app::load_string_table("calc", lang, source_resources(), "data");
        EXPECT_EQ(table.log_line, "") << lang;
        for (const char* key : {"duplicates_removed", "replace_contents"}) {
            // Fatal on purpose: at() on the next line would throw for a key the file lacks.
            ASSERT_TRUE(table.texts.count(key)) << lang << " " << key;
            EXPECT_EQ(table.texts.at(key), builtin_data_text(lang, key)) << lang << " " << key;
        }
        // The loop above looks only at its two named keys, so this count is what catches a third
        // text put in a file. A new text needs its key in that loop and a higher number here.
        EXPECT_EQ(table.texts.size(), 2u) << "a text without a built-in twin: " << lang;
    }
    grid.spanish = true;
    // The bytes C2 BF are "¿" in UTF-8. {range} comes back unfilled: data_text gives the pattern,
    // and the places are filled separately by fill_text.
    EXPECT_EQ(data_text(grid, "replace_contents", source_resources()), "\xC2\xBFReemplazar el contenido de {range}?");
}

TEST_F(DataTexts, AFilesWordingWinsAndAMissingTextFallsBack) {
    const std::filesystem::path dir = home / "resources";
    std::filesystem::create_directories(dir / "i18n" / "calc");
    // The temporary stream closes at the end of this statement, so the file is complete on disk
    // before data_text reads it. It holds one of the two texts, which leaves duplicates_removed to
    // come from the built-in ones.
    std::ofstream(dir / "i18n" / "calc" / "en.json") << R"({"ribbon": {"tabs": ["F"]}, "data": {"replace_contents": "Overwrite {range}?"}})";
    EXPECT_EQ(data_text(grid, "replace_contents", dir.string()), "Overwrite {range}?");
    EXPECT_EQ(data_text(grid, "duplicates_removed", dir.string()), "Duplicates removed: {count} (keys {keys}, rows {rows})");
    EXPECT_EQ(data_text(grid, "duplicates_removed", (home / "nowhere").string()),
              "Duplicates removed: {count} (keys {keys}, rows {rows})");
    // An unknown key gives an empty string and not a null pointer, which EXPECT_STREQ would tell
    // apart from "".
    EXPECT_STREQ(builtin_data_text("en", "no_such_text"), "");
}

TEST(DataTextPlaces, Filling) {
    const struct {
        const char* pattern;
        const char* filled;
    } cases[] = {
        {"Removed: {count} (keys {keys})", "Removed: 7 (keys {keys})"},
        {"{count}{count}", "77"},
        {"no places", "no places"},
        {"{count", "{count"},
    };
    // With only "count" given, the place {keys} stays as written, and so does a brace that is
    // never closed.
    for (const auto& c : cases) EXPECT_EQ(fill_text(c.pattern, {{"count", "7"}}), c.filled) << c.pattern;
    // A value holding a place's name is not filled again.
    EXPECT_EQ(fill_text("{range} and {range}", {{"range", "{range}"}}), "{range} and {range}");
    EXPECT_EQ(fill_text("{keys}:{rows}", {{"keys", "C:D"}, {"rows", "A:H"}}), "C:D:A:H");
}

}  // namespace
}  // namespace kestova::calc::test
