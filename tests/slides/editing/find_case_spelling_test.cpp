// Find with wrap-around, case changes and assistant results, and the spelling check, on the real
// main window with its dialogs answered through the toolkit's test seam.
#include "editing_support.hpp"
#include "slides/files/files_support.hpp"
#include "known_words.hpp"
#include "text_case.hpp"

namespace kestova::slides::test {
namespace {

TEST(TextCase, Conversions) {
    struct Case {
        std::string (*convert)(std::string);
        const char* in;
        const char* out;
    };
    const std::vector<Case> cases = {
        {title_case, "o'neil 3rd", "O'Neil 3Rd"},
        {title_case, "McDonald", "Mcdonald"},
        {title_case, "\xC3\xA9t\xC3\xA9 \xC3\xA0 paris", "\xC3\x89t\xC3\xA9 \xC3\x80 Paris"},
        {sentence_case, "HELLO. how ARE you?fine\nnext", "Hello. How are you?Fine\nNext"},
        {sentence_case, "3 apples", "3 Apples"},
        {upper_case, "stra\xC3\x9F" "e \xC3\xB7 \xC3\xA9", "STRA\xC3\x9F" "E \xC3\xB7 \xC3\x89"},
        {lower_case, "\xC3\x97 \xC3\x89T\xC3\x89", "\xC3\x97 \xC3\xA9t\xC3\xA9"},
        {upper_case, "cut \xC3", "CUT \xC3"},
        {upper_case, "four \xF0\x9F\x98", "FOUR \xF0\x9F\x98"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.convert(c.in), c.out) << c.in;
    EXPECT_EQ(find_text_nocase("Hello World", "WORLD", 0), 6u);
    EXPECT_EQ(find_text_nocase("Hello World", "world", 7), std::string::npos);
    EXPECT_EQ(find_text_nocase("\xC3\x89", "\xC3\xA9", 0), std::string::npos);  // ASCII folding only
    EXPECT_EQ(find_text_nocase("ab", "abc", 0), std::string::npos);
    EXPECT_EQ(find_text_nocase("ab", "", 0), std::string::npos);
    EXPECT_EQ(find_text_nocase("ab", "b", 99), std::string::npos);
}

TEST(Spelling, WordsAndSuggestions) {
    EXPECT_EQ(known_words().size(), 322u);
    EXPECT_TRUE(is_known_word(to_lower_ascii("PROJECT")));
    EXPECT_TRUE(is_known_word(""));
    EXPECT_FALSE(is_known_word("dise\xC3\xB1o"));
    EXPECT_EQ(word_edit_distance("kitten", "sitting"), 3u);
    EXPECT_EQ(word_edit_distance("", "abc"), 3u);
    EXPECT_EQ(suggest_correction("projectt"), "project");
    EXPECT_EQ(suggest_correction("teh"), "ten");  // the first at distance 1; "the" is 2 away
    EXPECT_EQ(suggest_correction("xylophone"), "");
}

class FindAndCase : public WindowTest {
protected:
    Slide& slide(uint64_t i) { return w.deck.slides[i]; }
    void boxes(uint64_t s, const std::vector<std::string>& texts) {
        slide(s).boxes.clear();
        for (const std::string& t : texts) {
            TextBox b;
            b.w = b.h = 0.2f;
            b.text = t;
            slide(s).boxes.push_back(b);
        }
    }
    Dialogs dialogs;
};

TEST_F(FindAndCase, FindWrapsRoundTheDeck) {
    w.deck.insert_slide(0, 2);
    w.deck.insert_slide(1, 2);
    boxes(0, {"target early", "nothing"});
    boxes(1, {"plain"});
    boxes(2, {"no"});
    // The caret after the only match of slide 0, box 1: the other slides come first, then slide 0
    // again from its first box.
    w.select_slide(0, false);
    w.begin_text_edit(1, 3);
    w.find_text = "TARGET";
    dialogs.clear();
    w.on_key(0x72, false, false);
    EXPECT_EQ(w.current_slide, 0u);
    EXPECT_EQ(w.selected_box, 0);
    EXPECT_EQ(w.selection_anchor, 0);
    EXPECT_EQ(w.caret, 6u);
    EXPECT_TRUE(dialogs.seen().empty());
    // Found again from the selection's end: the same match on the last pass.
    w.on_key(0x72, false, false);
    EXPECT_EQ(w.selected_box, 0);
    EXPECT_EQ(w.caret, 6u);
    // A match on another slide comes before the wrap.
    boxes(2, {"a target here"});
    w.on_key(0x72, false, false);
    EXPECT_EQ(w.current_slide, 2u);
    EXPECT_EQ(w.selection_anchor, 2);
    w.find_text = "absent";
    w.on_key(0x72, false, false);
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Find"});
    // Ctrl+F asks for the text and searches.
    dialogs.queue(type_and_enter("plain"));
    w.on_key('F', true, false);
    EXPECT_EQ(w.find_text, "plain");
    EXPECT_EQ(w.current_slide, 1u);
    // An answer longer than the prompt's buffer is asked for again; Cancel keeps the text.
    dialogs.clear();
    dialogs.queue(type_and_enter(std::string(1500, 'x')));
    dialogs.queue(type_and_enter("early"));
    dialogs.queue(escape());
    w.on_key('F', true, false);
    EXPECT_EQ(w.find_text, "early");
    EXPECT_EQ(w.current_slide, 0u);
    w.on_key('F', true, false);
    EXPECT_EQ(w.find_text, "early");
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>(3, "Find"));
}

TEST_F(FindAndCase, ChangeCaseKeepsRunLengths) {
    boxes(0, {""});
    TextBox& b = slide(0).boxes[0];
    TextRun a, c;
    a.text = "o'neil ";
    a.bold = true;
    c.text = "3rd \xC3\xA9t\xC3\xA9";
    b.runs = {a, c};
    b.sync_text_from_runs();
    w.begin_text_edit(0, 8);
    dialogs.queue(pick(2));
    w.on_command("font.changecase");
    EXPECT_EQ(slide(0).boxes[0].text, "O'Neil 3Rd \xC3\x89t\xC3\xA9");
    EXPECT_EQ(run_texts(slide(0).boxes[0]), (std::vector<std::string>{"O'Neil ", "3Rd \xC3\x89t\xC3\xA9"}));
    dialogs.queue(pick(0));
    w.on_command("font.changecase");
    EXPECT_EQ(slide(0).boxes[0].text, "O'NEIL 3RD \xC3\x89T\xC3\x89");
    dialogs.queue(escape());
    const size_t entries = w.undo_stack.size();
    w.on_command("font.changecase");
    EXPECT_EQ(w.undo_stack.size(), entries);
}

TEST_F(FindAndCase, AssistantResults) {
    w.deck.insert_slide(0, 2);
    boxes(0, {"first BOX. here", ""});
    boxes(1, {"other"});
    // A title-case result for a box of another slide: every box of the current one is recased.
    w.select_slide(0, false);
    w.assist_result = "ignored";
    w.assist_op = 5;
    w.assist_box = 0;
    w.assist_slide = 1;
    w.apply_assist_result();
    EXPECT_EQ(slide(0).boxes[0].text, "First Box. Here");
    EXPECT_EQ(slide(1).boxes[0].text, "other");
    // A bullet list without any box: a new box of its own.
    w.select_slide(1, false);
    w.assist_op = 11;
    w.assist_result = "• one\n• two";
    w.assist_box = -1;
    w.apply_assist_result();
    ASSERT_EQ(slide(1).boxes.size(), 2u);
    EXPECT_EQ(slide(1).boxes[1].text, "• one\n• two");
    EXPECT_FLOAT_EQ(slide(1).boxes[1].w, 0.8f);
    EXPECT_FLOAT_EQ(slide(1).boxes[1].y, 0.25f);
    EXPECT_EQ(w.selected_box, 1);
    EXPECT_EQ(w.caret, slide(1).boxes[1].text.size());
    // A valid target of the current slide takes the text.
    w.assist_op = 13;
    w.assist_box = 0;
    w.assist_slide = 1;
    w.assist_result = "outline";
    w.apply_assist_result();
    EXPECT_EQ(slide(1).boxes[0].text, "outline");
    EXPECT_EQ(w.selected_box, 0);
}

TEST_F(FindAndCase, SpellingWalk) {
    boxes(0, {"Projectt plann xylophone xylophone"});
    dialogs.queue(pick(0));   // Replace with: Project
    dialogs.queue(escape());  // plann: skipped
    dialogs.queue(enter());   // xylophone: only Ignore
    dialogs.queue(enter());   // and again at its second occurrence
    w.on_command("review.spell");
    EXPECT_EQ(slide(0).boxes[0].text, "Project plann xylophone xylophone");
    EXPECT_EQ(dialogs.titles(),
              (std::vector<std::string>{"Unrecognized word: \"Projectt\"", "Unrecognized word: \"plann\"",
                                        "Unrecognized word: \"xylophone\"", "Unrecognized word: \"xylophone\""}));
    EXPECT_EQ(w.undo_stack.size(), 1u);
    // Known words, digits and punctuation only: the closing message.
    boxes(0, {"The PROJECT plan, 2026!", "12 - 34"});
    dialogs.clear();
    w.on_command("review.spell");
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Spell Check"});
}

TEST_F(FindAndCase, MisspelledRangesFollowAutoSpell) {
    TextBox b;
    b.text = "hello wrold, the teh";
    EXPECT_TRUE(w.misspelled_ranges(b, 0, b.text.size()).empty());
    w.auto_spell = true;
    using Ranges = std::vector<std::pair<size_t, size_t>>;
    EXPECT_EQ(w.misspelled_ranges(b, 0, 999), (Ranges{{6, 11}, {17, 20}}));
    EXPECT_EQ(w.misspelled_ranges(b, 0, 9), (Ranges{{6, 9}}));
}

}  // namespace
}  // namespace kestova::slides::test
