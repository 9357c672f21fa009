// Bookmarks stay on the text they mark while it is edited: typing, erasing, splitting and joining
// paragraphs move their ends with the text, and undo brings them back.
#include <gtest/gtest.h>

#include <functional>

#include "editor_support.hpp"

namespace kestova::writer::test {
namespace {

using Bookmark = TextEditor::Bookmark;

// Applies primitive edits to a small two-paragraph document and compares the complete bookmark
// list with positions worked out by hand. The fixture supplies the same text and three bookmarks
// each time. One test runs a table of edits, starting afresh for each row, and the other chains
// three edits and walks them back and forward through the undo history.
class BookmarkPlacesTest : public EditorTest {
protected:
    // "Alpha beta gamma" / "second line"; "word" over "beta", "here" an empty place after "Alpha",
    // "both" from "gamma" to the end of "second".
    void SetUp() override {
        EditorTest::SetUp();
        reset();
    }
    void reset() {
        editor.new_document();
        set_text({"Alpha beta gamma", "second line"});
        // Each entry is a name, then start paragraph and offset, then end paragraph and offset,
        // with the end exclusive: "beta" occupies offsets 6 to 10.
        editor.bookmarks = {{"word", 0, 6, 0, 10}, {"here", 0, 5, 0, 5}, {"both", 0, 11, 1, 6}};
    }
};

TEST_F(BookmarkPlacesTest, EndsMoveWithTheText) {
    struct Case {
        const char* what;
        std::function<void(TextEditor&)> edit;
        std::vector<Bookmark> expected;
    };
    // Expected places follow from offsets in the reset text. Erasing 4 characters at 4 pulls a
    // start at 6 back to 4 and an end at 10 to 6; joining adds the first paragraph's 16
    // characters, so 1:6 becomes 0:22.
    const std::vector<Case> cases = {
        {"typed before everything", [](TextEditor& e) { e.do_insert(0, 0, "xx", 2); },
         {{"word", 0, 8, 0, 12}, {"here", 0, 7, 0, 7}, {"both", 0, 13, 1, 6}}},
        {"typed where a range starts goes into it; at an empty place, after it",
         [](TextEditor& e) { e.do_insert(0, 6, "B", 1); e.do_insert(0, 5, "!", 1); },
         {{"word", 0, 8, 0, 12}, {"here", 0, 5, 0, 5}, {"both", 0, 13, 1, 6}}},
        {"typed where a range ends stays out", [](TextEditor& e) { e.do_insert(0, 10, "s", 1); },
         {{"word", 0, 6, 0, 10}, {"here", 0, 5, 0, 5}, {"both", 0, 12, 1, 6}}},
        {"typed inside", [](TextEditor& e) { e.do_insert(0, 8, "--", 2); },
         {{"word", 0, 6, 0, 12}, {"here", 0, 5, 0, 5}, {"both", 0, 13, 1, 6}}},
        {"erased over a start", [](TextEditor& e) { e.do_erase(0, 4, 4); },
         {{"word", 0, 4, 0, 6}, {"here", 0, 4, 0, 4}, {"both", 0, 7, 1, 6}}},
        {"erased whole", [](TextEditor& e) { e.do_erase(0, 5, 6); },
         {{"word", 0, 5, 0, 5}, {"here", 0, 5, 0, 5}, {"both", 0, 5, 1, 6}}},
        {"split inside a range", [](TextEditor& e) { e.do_split(0, 8); },
         {{"word", 0, 6, 1, 2}, {"here", 0, 5, 0, 5}, {"both", 1, 3, 2, 6}}},
        {"split where a range ends and an empty place stands",
         [](TextEditor& e) { e.do_split(0, 10); e.do_split(0, 5); },
         {{"word", 1, 1, 1, 5}, {"here", 1, 0, 1, 0}, {"both", 2, 1, 3, 6}}},
        {"joined", [](TextEditor& e) { e.do_merge(0); },
         {{"word", 0, 6, 0, 10}, {"here", 0, 5, 0, 5}, {"both", 0, 11, 0, 22}}},
    };
    for (const Case& c : cases) {
        // The edits change the shared editor, so without this a row would start from the previous
        // row's text and places.
        reset();
        c.edit(editor);
        EXPECT_EQ(editor.bookmarks, c.expected) << c.what;
    }
}

TEST_F(BookmarkPlacesTest, UndoAndRedoPutThemBack) {
    const std::vector<Bookmark> before = editor.bookmarks;
    // The end of "word" goes from 0:10 to 1:2 here, to 1:6 after the insertion, and to 0:14 once
    // the 8 characters before the split are joined on again.
    editor.do_split(0, 8);
    editor.do_insert(1, 0, "new ", 4);
    editor.do_merge(0);
    const std::vector<Bookmark> after = editor.bookmarks;
    EXPECT_EQ(after, (std::vector<Bookmark>{{"word", 0, 6, 0, 14}, {"here", 0, 5, 0, 5}, {"both", 0, 15, 1, 6}}));
    // One undo step is expected for each of the three edits.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(editor.undo());
    EXPECT_EQ(paragraphs(editor), (std::vector<std::string>{"Alpha beta gamma", "second line"}));
    EXPECT_EQ(editor.bookmarks, before);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(editor.redo());
    EXPECT_EQ(editor.bookmarks, after);
}

}  // namespace
}  // namespace kestova::writer::test
