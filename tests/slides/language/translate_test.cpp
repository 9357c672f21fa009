// The Translate command on the real window, its direction list and message box answered through
// the toolkit's test seam; and the dictionary itself.
#include "language_support.hpp"
#include "translation.hpp"

namespace kestova::slides::test {
namespace {

// The lookup compares the whole argument with whole entries: "vision general" finds its pair while
// "vision" alone finds nothing. A miss gives an empty string, not the word itself, so callers must
// keep the original text on their own. Because the earliest pair wins, moving or inserting pairs
// can change what a repeated word translates to.
TEST(TranslationPairs, FirstMatchWinsInBothDirections) {
    ASSERT_EQ(translation_pairs().size(), 96u);
    struct Case {
        const char* word;
        bool to_spanish;
        const char* translated;
    };
    for (const Case& c : std::vector<Case>{{"hello", true, "hola"},
                                           {"gracias", false, "thanks"},  // pair 15 before 16
                                           {"objetivo", false, "goal"},   // pair 70 before 94
                                           {"overview", true, "vision general"},
                                           {"vision general", false, "overview"},
                                           {"vision", false, ""},
                                           {"agenda", true, "agenda"},
                                           {"Hello", true, ""},  // callers lower first
                                           {"t\xC3\xADtulo", false, ""},
                                           {"", true, ""}})
        EXPECT_EQ(translate_word(c.word, c.to_spanish), c.translated) << c.word;
}

class Translate : public LanguageWindow {
protected:
    // Runs the command choosing direction `direction` (-1 cancels the list); the message shown.
    std::string run(int direction, const char* id = "review.translate") {
        // A cancelled list leaves the enter() meant for the message box unused; without this clear
        // it would answer the next run's direction list.
        dialogs.clear();
        shown_dialogs().clear();
        dialogs.queue(direction < 0 ? escape() : pick(direction));
        dialogs.queue(enter());
        w.on_command(id);
        kstv_ui_test_pump(10);
        const std::vector<ShownDialog>& shown = shown_dialogs();
        // Text comes back only when exactly a list and then a message box were shown, so a
        // cancelled list, or an unexpected sequence of dialogs, yields an empty string.
        return shown.size() == 2 && shown[1].kind == "message" ? shown[1].text : "";
    }
};

// Words are looked up one at a time after lowering, so "vision general" counts 0 in the Spanish
// direction although the table holds that pair as a phrase. An initial capital is carried over,
// but "HELLO" becomes "Hola", not "HOLA". A word ends at a digit, which is why "slide2" becomes
// "diapositiva2". "Agenda" counts as translated even though its translation reads the same.
TEST_F(Translate, WordByWordThroughTheCommand) {
    struct Case {
        const char* text;
        int direction;
        const char* translated;
        int64_t count;
    };
    const std::vector<Case> cases = {
        {"Hello World", 0, "Hola Mundo", 2},
        {"the end of the year", 0, "el fin de el ano", 5},
        {"HELLO", 0, "Hola", 1},
        {"hello, world!", 0, "hola, mundo!", 2},
        {"Overview", 0, "Vision general", 1},
        {"slide2 slides", 0, "diapositiva2 diapositivas", 2},
        {"Agenda", 0, "Agenda", 1},
        {"Gracias", 1, "Thanks", 1},
        {"objetivo", 1, "goal", 1},
        {"t\xC3\xADtulo titulo", 1, "t\xC3\xADtulo title", 1},
        {"vision general", 1, "vision general", 0},
        {"", 0, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        slide().boxes.clear();
        add_box(c.text);
        // The window is shared by all cases, so undo steps of the previous case must go before the
        // size check below can speak for this one.
        w.undo_stack.clear();
        EXPECT_EQ(run(c.direction), std::to_string(c.count) + " word(s) translated.");
        ASSERT_EQ(shown_dialogs().size(), 2u);
        EXPECT_EQ(shown_dialogs()[0].title, "Translate");
        EXPECT_EQ(shown_dialogs()[0].rows, (std::vector<std::string>{"English -> Spanish", "Spanish -> English"}));
        EXPECT_EQ(shown_dialogs()[1].title, "Translate");
        EXPECT_EQ(slide().boxes[0].text, c.translated);
        // A run that replaces no word must not leave an undo step that would undo nothing.
        EXPECT_EQ(w.undo_stack.size(), c.count > 0 ? 1u : 0u);
        // The language follows the chosen direction even when the count is 0: the last case has an
        // empty box and still turns the "en" of the case before it into "es".
        EXPECT_EQ(w.deck.properties.language, c.direction == 0 ? "es" : "en");
    }
}

// With no box being edited the command covers the whole slide. The message adds up the boxes, 2 +
// 2 + 0 = 4, and the changes share one undo step. The command also answers to the id "Translate".
TEST_F(Translate, EveryBoxOfTheSlideAndOneUndoRestoresThem) {
    add_box("Hello World");
    add_box("the team");
    add_box("");
    EXPECT_EQ(run(0, "Translate"), "4 word(s) translated.");
    EXPECT_EQ(slide().boxes[0].text, "Hola Mundo");
    EXPECT_EQ(slide().boxes[1].text, "el equipo");
    ASSERT_EQ(w.undo_stack.size(), 1u);
    EXPECT_TRUE(w.dirty);
    w.on_command("edit.undo");
    EXPECT_EQ(slide().boxes[0].text, "Hello World");
    EXPECT_EQ(slide().boxes[1].text, "the team");
}

TEST_F(Translate, OnlyTheEditedBoxAndItsCaretStaysInside) {
    add_box("Hello");
    const int32_t edited = add_box("Gracias");
    // "Gracias" has 7 bytes and "Thanks" 6, so a caret and an anchor left at 7 would point past
    // the end of the new text.
    edit(edited, 7, 7);
    run(1);
    EXPECT_EQ(slide().boxes[0].text, "Hello");
    EXPECT_EQ(slide().boxes[1].text, "Thanks");
    EXPECT_LE(w.caret, 6u);
    EXPECT_LE(w.selection_anchor, 6);
    // Back to a character start.
    slide().boxes[1].text = "hello caf\xC3\xA9";
    // The text shrinks from 11 bytes to 10, which pulls the caret from 11 back to the new end. In
    // the result "é" fills bytes 8 and 9.
    edit(edited, 11, 9);
    run(0);
    EXPECT_EQ(slide().boxes[1].text, "hola caf\xC3\xA9");
    EXPECT_EQ(w.caret, 10u);
    EXPECT_EQ(w.selection_anchor, 8);  // 9 is inside "é" now: back to its first byte
}

// In the third case "project" is split as "pro" and "ject": the translation goes wholly into the
// plain run where the word starts, the bold "ject" run is left without text and disappears, and "
// team" keeps its own run.
TEST_F(Translate, AWordTakesTheFormatOfTheRunItStartsIn) {
    struct Case {
        std::vector<std::pair<std::string, bool>> runs;  // text, bold
        std::vector<std::pair<std::string, bool>> expected;
    };
    const std::vector<Case> cases = {
        // A word filling a bold run stays bold.
        {{{"the ", false}, {"project", true}}, {{"el ", false}, {"proyecto", true}}},
        {{{"Hello", true}, {" world", false}}, {{"Hola", true}, {" mundo", false}}},
        // A word across two runs takes the first one's format; the emptied run goes.
        {{{"pro", false}, {"ject", true}, {" team", true}}, {{"proyecto", false}, {" equipo", true}}},
        {{{"x ", false}, {"team", true}, {"!", false}}, {{"x ", false}, {"equipo", true}, {"!", false}}},
    };
    for (const Case& c : cases) {
        slide().boxes.clear();
        const int32_t b = add_box("");
        TextBox& box = slide().boxes[static_cast<size_t>(b)];
        for (const auto& [text, bold] : c.runs) {
            TextRun run;
            run.text = text;
            run.bold = bold;
            box.runs.push_back(run);
        }
        // The runs were filled by hand, so the box's plain text has to be rebuilt from them before
        // the command reads the box.
        box.sync_text_from_runs();
        run(0);
        std::vector<std::pair<std::string, bool>> got;
        for (const TextRun& r : slide().boxes[static_cast<size_t>(b)].runs) got.emplace_back(r.text, r.bold);
        EXPECT_EQ(got, c.expected) << c.runs.front().first;
    }
}

TEST_F(Translate, CancelledChangesNothing) {
    add_box("Hello");
    // Neither direction writes "en-US", so a language set in spite of the cancel would show up
    // here.
    w.deck.properties.language = "en-US";
    EXPECT_EQ(run(-1), "");
    EXPECT_EQ(shown_dialogs().size(), 1u);  // no message box
    EXPECT_EQ(slide().boxes[0].text, "Hello");
    EXPECT_EQ(w.deck.properties.language, "en-US");
    EXPECT_TRUE(w.undo_stack.empty());
    EXPECT_FALSE(w.dirty);
}

class TranslateEs : public SpanishWindow {};

// The list keeps its order in both interface languages, so row 1 means Spanish to English here
// too; only the texts shown differ.
TEST_F(TranslateEs, SpanishTexts) {
    add_box("Proyecto");
    dialogs.queue(pick(1));
    dialogs.queue(enter());
    w.on_command("review.translate");
    const std::vector<ShownDialog>& shown = shown_dialogs();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].title, "Traducir");
    EXPECT_EQ(shown[0].rows, (std::vector<std::string>{"Ingl\xC3\xA9s -> Espa\xC3\xB1ol", "Espa\xC3\xB1ol -> Ingl\xC3\xA9s"}));
    EXPECT_EQ(shown[1].title, "Traducir");
    EXPECT_EQ(shown[1].text, "1 palabra(s) traducida(s).");
    EXPECT_EQ(slide().boxes[0].text, "Project");
    EXPECT_EQ(w.deck.properties.language, "en");
}

}  // namespace
}  // namespace kestova::slides::test
