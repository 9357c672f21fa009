// The Thesaurus command on the real window: the word at the caret found before the form opens,
// the synonyms of the UI language's table listed, the chosen one put in place.
#include "language_support.hpp"
#include "thesaurus.hpp"

namespace kestova::slides::test {
namespace {

TEST(SynonymTables, LookupNormalisesOnlyAsciiCaseAndSpaces) {
    EXPECT_EQ(synonym_table(false).size(), 16u);
    EXPECT_EQ(synonym_table(true).size(), 14u);
    struct Case {
        const char* typed;
        bool spanish;
        std::vector<std::string> synonyms;
    };
    const std::vector<std::string> big = {"large", "great", "huge", "sizable", "substantial"};
    const std::vector<std::string> small_es = {"chico", "reducido", "compacto", "menor"};
    const std::vector<Case> cases = {
        {"Big", false, big},
        {"  big  ", false, big},
        {"b ig", false, {}},
        {"\tbig", false, {}},  // only spaces are trimmed
        {"big", true, {}},     // the Spanish interface has its own table
        {"grande", false, {}},
        {"Peque\xC3\xB1o", true, small_es},
        {"PEQUE\xC3\x91O", true, {}},  // the capital Ñ is not lowered
        {"idea", false, {"concept", "notion", "thought", "plan", "proposal"}},
        {"idea", true, {"concepto", "noci\xC3\xB3n", "plan", "propuesta"}},
        {"", false, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(find_synonyms(c.typed, c.spanish), c.synonyms) << c.typed;
}

class Thesaurus : public LanguageWindow {
protected:
    // Runs "review.thesaurus": the form accepted as it opens (or with `typed`), then row `row` of
    // the list (-1 cancels it).
    void run(int row, const std::string& typed = "") {
        shown_dialogs().clear();
        dialogs.queue(typed.empty() ? enter() : type_and_enter(typed));
        dialogs.queue(row < 0 ? escape() : pick(row));
        w.on_command("review.thesaurus");
        kstv_ui_test_pump(10);
    }
    std::string prefill() const {
        const std::vector<ShownDialog>& shown = shown_dialogs();
        return !shown.empty() && shown[0].kind == "form" && !shown[0].rows.empty() ? shown[0].rows[0] : "<none>";
    }
};

TEST_F(Thesaurus, ChoosingReplacesTheWordAtTheCaretAndOneUndoRestoresIt) {
    const int32_t b = add_box("Big plan");
    edit(b, 1);
    run(2);
    EXPECT_EQ(prefill(), "Big");
    ASSERT_EQ(shown_dialogs().size(), 2u);
    EXPECT_EQ(shown_dialogs()[0].title, "Thesaurus");
    EXPECT_EQ(shown_dialogs()[0].text, "Word:");
    EXPECT_EQ(shown_dialogs()[1].rows, (std::vector<std::string>{"large", "great", "huge", "sizable", "substantial"}));
    EXPECT_EQ(slide().boxes[0].text, "huge plan");
    EXPECT_EQ(w.caret, 4u);
    EXPECT_EQ(w.selection_anchor, -1);
    ASSERT_EQ(w.undo_stack.size(), 1u);
    w.on_command("edit.undo");
    EXPECT_EQ(slide().boxes[0].text, "Big plan");
}

TEST_F(Thesaurus, TheWordAroundTheCaret) {
    struct Case {
        const char* text;
        uint64_t caret;
        const char* word;
    };
    const std::vector<Case> cases = {
        {"big car", 3, "big"}, {"big car", 4, "car"},  {"big car", 0, "big"}, {"big car", 99, "car"},
        {"a  b", 2, ""},       {"caf\xC3\xA9 x", 4, "caf\xC3\xA9"}, {"don't", 4, "t"},
    };
    for (const Case& c : cases) {
        slide().boxes.clear();
        edit(add_box(c.text), c.caret);
        run(-1);
        EXPECT_EQ(prefill(), c.word) << c.text << " @" << c.caret;
        EXPECT_EQ(slide().boxes[0].text, c.text);
    }
}

TEST_F(Thesaurus, ATypedWordIsLookedUpButTheWordAtTheCaretIsReplaced) {
    const int32_t b = add_box("Small steps");
    edit(b, 0);
    run(0, "  TEAM ");
    EXPECT_EQ(shown_dialogs().back().rows.front(), "group");
    EXPECT_EQ(slide().boxes[0].text, "group steps");  // as the table writes it, no capital carried over
}

TEST_F(Thesaurus, NothingChangesWithoutAWordOrAChoice) {
    // No box edited: the form opens empty, the list still shows, no text changes.
    const int32_t b = add_box("big");
    run(0, "big");
    EXPECT_EQ(prefill(), "");
    EXPECT_EQ(slide().boxes[0].text, "big");
    EXPECT_TRUE(w.undo_stack.empty());
    // A word no table holds: the box, no list.
    edit(b, 1);
    run(0, "zebra");
    ASSERT_EQ(shown_dialogs().size(), 2u);
    EXPECT_EQ(shown_dialogs()[1].kind, "message");
    EXPECT_EQ(shown_dialogs()[1].text, "No synonyms found for that word.");
    // Cancelled form, cancelled list.
    shown_dialogs().clear();
    dialogs.queue(escape());
    w.on_command("tools.thesaurus");
    EXPECT_EQ(shown_dialogs().size(), 1u);
    run(-1);
    EXPECT_EQ(slide().boxes[0].text, "big");
    EXPECT_TRUE(w.undo_stack.empty());
}

TEST_F(Thesaurus, ALongWordIsOfferedCutAtACharacterStart) {
    // 126 ASCII letters and then "é": byte 127 is the middle of "é".
    const std::string word = std::string(126, 'a') + "\xC3\xA9" + "b";
    edit(add_box(word), 0);
    run(-1);
    EXPECT_EQ(prefill(), std::string(126, 'a'));
    EXPECT_EQ(slide().boxes[0].text, word);
}

TEST_F(Thesaurus, KeepsTheFormatOfTheReplacedWord) {
    const int32_t b = add_box("");
    TextBox& box = slide().boxes[static_cast<size_t>(b)];
    TextRun plain, bold;
    plain.text = "a ";
    bold.text = "big";
    bold.bold = true;
    box.runs = {plain, bold};
    box.sync_text_from_runs();
    edit(b, 4);
    run(0);
    const TextBox& after = slide().boxes[static_cast<size_t>(b)];
    EXPECT_EQ(after.text, "a large");
    ASSERT_EQ(after.runs.size(), 2u);
    EXPECT_EQ(after.runs[1].text, "large");
    EXPECT_TRUE(after.runs[1].bold);
}

class ThesaurusEs : public SpanishWindow {};

TEST_F(ThesaurusEs, SpanishTableAndTexts) {
    const int32_t b = add_box("PEQUE\xC3\x91O");
    edit(b, 2);
    dialogs.queue(enter());
    dialogs.queue(enter());
    w.on_command("review.thesaurus");
    ASSERT_EQ(shown_dialogs().size(), 2u);
    EXPECT_EQ(shown_dialogs()[0].title, "Sin\xC3\xB3nimos");
    EXPECT_EQ(shown_dialogs()[0].text, "Palabra:");
    EXPECT_EQ(shown_dialogs()[1].text, "No se encontraron sin\xC3\xB3nimos para esa palabra.");
    slide().boxes[0].text = "Peque\xC3\xB1o";
    shown_dialogs().clear();
    dialogs.queue(enter());
    dialogs.queue(pick(1));
    w.on_command("review.thesaurus");
    EXPECT_EQ(slide().boxes[0].text, "reducido");
}

}  // namespace
}  // namespace kestova::slides::test
