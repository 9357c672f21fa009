// Find: matching, collecting, the next match with its wrap, whole words, the status texts in both
// languages and the find bar's actions.
#include "editor_support.hpp"

namespace kestova::writer::test {
namespace {

// Each case loads text into the fixture's editor, sets find_text and the option flags directly,
// runs a search and reads the outcome back from find_hits, find_status or the selection.
// Collecting fills the hit list and the status, while the next-match search moves the selection.
// The bar actions reach the same searches through numeric codes. Hits are positions in the text,
// so an edit empties them.
class FindTest : public EditorTest {};

TEST_F(FindTest, MatchesNeverOverlap) {
    set_text({"banana"});
    editor.find_text = "ana";
    EXPECT_EQ(editor.find_in_text("banana", "ana", 0), 1);
    // "ana" stands at 1 and 3 in "banana". Collecting resumes at 1 + 3 = 4, where only "na" is
    // left, so the second, overlapping one is not counted.
    EXPECT_EQ(editor.find_in_text("banana", "ana", 4), -1);
    EXPECT_EQ(editor.find_collect_matches(), 1);
    EXPECT_EQ(editor.find_hits, (std::vector<TextEditor::FindHit>{{0, 1, 3}}));
    EXPECT_TRUE(editor.highlight_all);
}

TEST_F(FindTest, StatusFollowsTheLanguage) {
    set_text({"banana"});
    editor.find_text = "ana";
    // Mode 0 follows start_spanish; 1 means Spanish and 2 English, whatever start_spanish says.
    struct Case {
        int32_t mode;
        bool start_spanish;
        const char* one;
        const char* none;
    } cases[] = {{0, true, "1 coincidencia", "0 coincidencias"},
                 {0, false, "1 match", "0 matches"},
                 {2, true, "1 match", "0 matches"},
                 {1, false, "1 coincidencia", "0 coincidencias"}};
    for (const Case& c : cases) {
        editor.language_mode = c.mode;
        editor.start_spanish = c.start_spanish;
        editor.find_text = "ana";
        editor.find_collect_matches();
        EXPECT_EQ(editor.find_status, c.one);
        editor.find_text = "xyz";
        editor.find_collect_matches();
        EXPECT_EQ(editor.find_status, c.none);
    }
}

TEST_F(FindTest, WholeWordsTreatTheUnderscoreAsASeparator) {
    editor.whole_word = true;
    struct Case {
        const char* text;
        int64_t at;
    } cases[] = {{"cat_s", 0}, {"cats", -1}, {"bobcat", -1}, {"a cat.", 2}, {"\xC3\xA9" "cat", -1}, {"cat9", -1}};
    for (const Case& c : cases) EXPECT_EQ(editor.find_in_text(c.text, "cat", 0), c.at) << c.text;
}

TEST_F(FindTest, OnlyAsciiLettersFold) {
    EXPECT_EQ(editor.find_in_text("ABC", "abc", 0), 0);
    EXPECT_EQ(editor.find_in_text("\xC3\x89", "\xC3\xA9", 0), -1);
    editor.match_case = true;
    EXPECT_EQ(editor.find_in_text("ABC", "abc", 0), -1);
}

TEST_F(FindTest, NextMatchWrapsAroundToTheSameMatch) {
    set_text({"a cat here", "nothing"});
    editor.find_text = "cat";
    // The search starts at the caret, finds nothing in the rest of either paragraph and wraps to
    // the match at 2, leaving the caret at its end, 5 again.
    editor.set_caret(0, 5);  // after the only match
    ASSERT_TRUE(editor.find_next_match());
    EXPECT_EQ(editor.selection_text(), "cat");
    EXPECT_EQ(caret(), std::make_pair(0, 5));
    EXPECT_TRUE(editor.find_next_match());  // and again
    EXPECT_EQ(caret(), std::make_pair(0, 5));
    editor.find_text = "zzz";
    EXPECT_FALSE(editor.find_next_match());
}

TEST_F(FindTest, FindNextOpensTheBarOnAnEmptyFindText) {
    editor.find_next();
    EXPECT_TRUE(editor.find_bar_open);
}

TEST_F(FindTest, BarActionsToggleAndCollect) {
    set_text({"Cat cat"});
    editor.find_text = "cat";
    // Action 7 collects; case is ignored at first, so both words count.
    editor.find_bar_action(7);
    EXPECT_EQ(editor.find_hits.size(), 2u);
    editor.find_bar_action(5);  // match case: collected again
    EXPECT_TRUE(editor.match_case);
    EXPECT_EQ(editor.find_hits.size(), 1u);
    editor.find_bar_action(1);
    EXPECT_EQ(editor.find_focus, 1);
    editor.find_text = "dog";
    // Action 2 looks for the next match, and its failure text differs from the "0 coincidencias"
    // of collecting.
    editor.find_bar_action(2);
    EXPECT_EQ(editor.find_status, "Sin coincidencias");
    int replaced = 0;
    editor.services.replace_all = [&] { return ++replaced; };
    editor.find_bar_action(4);
    EXPECT_EQ(replaced, 1);
    editor.find_bar_open = true;
    // Closing drops the hits but keeps the find text for the next opening.
    editor.find_bar_action(6);
    EXPECT_FALSE(editor.find_bar_open);
    EXPECT_TRUE(editor.find_hits.empty());
    EXPECT_EQ(editor.find_text, "dog");
}

TEST_F(FindTest, TypingEditsEmptyTheHitList) {
    set_text({"cat"});
    editor.find_text = "cat";
    editor.find_collect_matches();
    ASSERT_FALSE(editor.find_hits.empty());
    // The insertion shifts the match from 0 to 1, so a kept hit would mark the wrong bytes.
    editor.do_insert(0, 0, "x", 1);
    EXPECT_TRUE(editor.find_hits.empty());
}

TEST_F(FindTest, TheBarOpensWithASelectionInOneParagraph) {
    set_text({"find me"});
    select(0, 5, 0, 7);
    editor.toggle_find_bar();
    EXPECT_EQ(editor.find_text, "me");
    editor.toggle_find_bar();
    EXPECT_FALSE(editor.find_bar_open);
}

// A label missing or empty in the string file falls back to the text of the editor's language.
TEST_F(FindTest, ContextMenuLabelsFallBackOnEmptyValues) {
    editor.ui_strings = {{"cut", "Cut"}, {"copy", ""}};
    EXPECT_EQ(editor.context_menu_label("cut", "cut"), "Cut");
    EXPECT_EQ(editor.context_menu_label("copy", "copy"), "Copiar");
    EXPECT_EQ(editor.context_menu_label("selectAll", "select_all"), "Seleccionar todo");
    editor.start_spanish = false;
    EXPECT_EQ(editor.context_menu_label("copy", "copy"), "Copy");
    EXPECT_EQ(editor.context_menu_label("selectAll", "select_all"), "Select All");
}

}  // namespace
}  // namespace kestova::writer::test
