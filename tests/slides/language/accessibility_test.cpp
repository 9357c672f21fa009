// The accessibility check: a table of small decks and the issues each gives, the view mode's part
// in the contrast test, and the command's two dialogs on the real window.
#include "accessibility.hpp"
#include "language_support.hpp"

namespace kestova::slides::test {
namespace {

// Builds small decks in memory, runs the check on them and compares the whole list of messages, so
// wording, order and number all count. The table tests call accessibility_issues directly and
// supply each slide's background through a callback. The command tests go through the real window
// instead, where the view mode has a say in the background and the outcome is read from the
// dialogs shown.
TextBox text_box(const std::string& text, bool title = false, uint32_t colour = 0, bool coloured = false) {
    TextBox b;
    b.text = text;
    b.is_title = title;
    b.has_color = coloured;
    b.color = colour;
    return b;
}

// A slide that passes on its own: its box is marked as title and has text. Cases start from it and
// add the one thing under test.
Slide titled(const std::string& title = "Title") {
    Slide s;
    s.boxes.push_back(text_box(title, true));
    return s;
}

// The callback prefers a slide's own background and falls back to the theme's, standing in for the
// window's choice.
std::vector<std::string> issues_of(const Presentation& deck, bool spanish = false) {
    return accessibility_issues(deck, [&](const Slide& s) { return s.has_background ? s.background : deck.theme.background; },
                                spanish);
}

TEST(Accessibility, IssuesOfSmallDecks) {
    // build receives a deck that already has a document title; issues is the exact list expected,
    // in order.
    struct Case {
        const char* name;
        std::function<void(Presentation&)> build;
        std::vector<std::string> issues;
    };
    const std::vector<Case> cases = {
        {"clean", [](Presentation& d) { d.slides = {titled()}; }, {}},
        {"no document title",
         [](Presentation& d) {
             d.properties.title.clear();
             d.slides = {titled()};
         },
         {"Document has no title (File > Properties)."}},
        {"picture only",
         [](Presentation& d) {
             // A picture counts as content, so the slide is not called empty but gets both other
             // messages.
             Slide s;
             s.pictures.emplace_back();
             d.slides = {s};
         },
         {"Slide 1: no slide title.", "Slide 1: image/media without descriptive text."}},
        {"media with an empty box",
         [](Presentation& d) {
             // The blank box is no descriptive text for the media. Slide numbers in messages start
             // at 1, so this slide is number 2.
             Slide s;
             s.boxes.push_back(text_box(""));
             s.media.emplace_back();
             d.slides = {titled(), s};
         },
         {"Slide 2: no slide title.", "Slide 2: image/media without descriptive text."}},
        {"comment, WordArt or object only: empty",
         [](Presentation& d) {
             // Comments, WordArt and objects do not count as content. An empty slide gets that
             // single message and no second one about its title.
             Slide a, b, c;
             a.comments.emplace_back();
             b.word_arts.emplace_back();
             c.objects.emplace_back();
             d.slides = {a, b, c, Slide{}};
         },
         {"Slide 1: empty slide.", "Slide 2: empty slide.", "Slide 3: empty slide.", "Slide 4: empty slide."}},
        {"a title box with text and an empty body: no title issue, no picture issue",
         [](Presentation& d) {
             // The title's text is enough to describe the picture; the blank body beside it
             // neither helps nor harms.
             Slide s = titled();
             s.boxes.push_back(text_box(""));
             s.pictures.emplace_back();
             d.slides = {s};
         },
         {}},
        {"an empty title box does not count",
         [](Presentation& d) {
             // The title mark needs text to count, and the body's text does not replace a title.
             Slide s;
             s.boxes.push_back(text_box("", true));
             s.boxes.push_back(text_box("body"));
             d.slides = {s};
         },
         {"Slide 1: no slide title."}},
        {"a shape or a table keeps a slide from being empty",
         [](Presentation& d) {
             // Shapes and tables count as content and, unlike pictures, ask for no descriptive
             // text.
             Slide a, b;
             a.shapes.emplace_back();
             b.tables.emplace_back();
             d.slides = {a, b};
         },
         {"Slide 1: no slide title.", "Slide 2: no slide title."}},
        {"0x777777 on white is flagged, 0x767676 passes",
         [](Presentation& d) {
             // The two greys sit on either side of the limit: against white, 0x777777 gives about
             // 4.48:1 and 0x767676 about 4.54:1.
             Slide a = titled(), b = titled();
             a.boxes[0].has_color = b.boxes[0].has_color = true;
             a.boxes[0].color = 0xFF777777;
             b.boxes[0].color = 0xFF767676;
             d.slides = {a, b};
         },
         {"Slide 1: low-contrast text (< 4.5:1)."}},
        {"two low-contrast boxes give one issue; the text's alpha does not count",
         [](Presentation& d) {
             Slide s = titled();
             s.boxes[0].has_color = true;
             // Alpha 0 would make this text invisible if it counted; only the colour is compared,
             // and pale grey on white fails.
             s.boxes[0].color = 0x00EEEEEE;
             s.boxes.push_back(text_box("faint", false, 0xFFDDDDDD, true));
             Slide dark = titled();
             dark.boxes[0].has_color = true;
             dark.boxes[0].color = 0x10000000;  // black, whatever its alpha
             d.slides = {s, dark};
         },
         {"Slide 1: low-contrast text (< 4.5:1)."}},
        {"boxes without a colour take the theme's; empty boxes are passed over",
         [](Presentation& d) {
             // The title box has no colour of its own, so the theme's pale grey is what gets
             // tested.
             d.theme.text_color = 0xFFCCCCCC;
             Slide s = titled();
             Slide empty_only;
             // White on white would fail the contrast test if the box had text. The blank box
             // still keeps the slide from being called empty, so only the title message remains.
             empty_only.boxes.push_back(text_box("", false, 0xFFFFFFFF, true));
             d.slides = {s, empty_only};
         },
         {"Slide 1: low-contrast text (< 4.5:1).", "Slide 2: no slide title."}},
        {"a slide's own background",
         [](Presentation& d) {
             Slide s = titled();
             s.has_background = true;
             // Against the theme's background the same text passes, as the clean case shows; only
             // the slide's dark one makes it fail.
             s.background = 0xFF1A1A1A;
             d.slides = {s};
         },
         {"Slide 1: low-contrast text (< 4.5:1)."}},
    };
    for (const Case& c : cases) {
        Presentation deck;
        // Set before build so that a case can clear it again.
        deck.properties.title = "Deck";
        c.build(deck);
        EXPECT_EQ(issues_of(deck), c.issues) << c.name;
    }
    // This deck has no document title, so one run covers three messages: the document's first,
    // then the slide's title, then its picture.
    Presentation deck;
    Slide s;
    s.pictures.emplace_back();
    deck.slides = {s, titled()};
    EXPECT_EQ(issues_of(deck, true),
              (std::vector<std::string>{"El documento no tiene t\xC3\xADtulo (Archivo > Propiedades).",
                                        "Diapositiva 1: sin t\xC3\xADtulo de diapositiva.",
                                        "Diapositiva 1: imagen/multimedia sin texto descriptivo."}));
}

class AccessibilityCommand : public LanguageWindow {
protected:
    std::vector<ShownDialog> run(const char* id) {
        // Cleared first so that the result holds this command's dialogs only; it is returned by
        // value, so a later run does not alter it.
        shown_dialogs().clear();
        w.on_command(id);  // unanswered dialogs are accepted
        return shown_dialogs();
    }
};

TEST_F(AccessibilityCommand, CleanDeckGivesTheMessageBoxOnly) {
    w.deck.properties.title = "Plan";
    add_box("Plan", true);
    const std::vector<ShownDialog> shown = run("review.accesscheck");
    // Fatal, as shown[0] is read next.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].kind, "message");
    EXPECT_EQ(shown[0].title, "Accessibility Check");
    EXPECT_EQ(shown[0].text, "No accessibility issues found.");
}

TEST_F(AccessibilityCommand, IssuesInOneListAndTheDeckUnchanged) {
    add_box("grey", true);
    slide().boxes[0].has_color = true;
    // Mid grey on white is about 3.9:1, under the limit of 4.5.
    slide().boxes[0].color = 0xFF808080;
    // Taken after the deck is set up, so a difference later could only come from the commands.
    const std::string before = w.deck_fingerprint();
    // Two command names must lead to the same check and a single list dialog each.
    for (const char* id : {"review.accessibility", "AccessibilityCheck"}) {
        const std::vector<ShownDialog> shown = run(id);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].kind, "list");
        EXPECT_EQ(shown[0].rows, (std::vector<std::string>{"Document has no title (File > Properties).",
                                                            "Slide 1: low-contrast text (< 4.5:1)."}));
    }
    EXPECT_EQ(w.deck_fingerprint(), before);
    EXPECT_TRUE(w.undo_stack.empty());
}

TEST_F(AccessibilityCommand, TheViewModeDecidesTheBackground) {
    // Dark grey text on a mid-grey slide: too close in colour, but the black-and-white view shows
    // the slide white, and on white the text passes.
    w.deck.properties.title = "Plan";
    add_box("text", true);
    slide().boxes[0].has_color = true;
    // About 3.2:1 against the slide's 0x909090 but about 10:1 against white.
    slide().boxes[0].color = 0xFF404040;
    slide().has_background = true;
    slide().background = 0xFF909090;
    EXPECT_EQ(run("review.accesscheck")[0].kind, "list");
    // Only the view changes, not the deck, and the same command now finds nothing.
    w.color_mode = 2;
    EXPECT_EQ(run("review.accesscheck")[0].text, "No accessibility issues found.");
}

}  // namespace
}  // namespace kestova::slides::test
