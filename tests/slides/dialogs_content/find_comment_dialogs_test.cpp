// Replace through every slide, Rename Slide, the Navigator, New Comment and Reply on the real
// window: replacements that keep the runs' formats, names and authors cut on a character boundary,
// the navigator's titles, and the anchors of new comments and replies.
#include <regex>

#include "content_support.hpp"

namespace kestova::slides::test {
namespace {

// Find, slide name and navigator tests, starting from the window and the emptied first slide that
// ContentWindow sets up.
class FindAndNames : public ContentWindow {
protected:
    // Grows the deck to at least `count` slides and never shrinks it, so it can be called again
    // for each case.
    void slides(size_t count) {
        while (w.deck.slides.size() < count) w.deck.add_blank_slide();
    }
};

// Runs the cases one after another in the same window, so the find text of one case is still there
// when the next begins; the prompt checks at the end rely on this.
TEST_F(FindAndNames, ReplaceEveryMatchOnce) {
    struct Case {
        std::vector<std::string> texts;  // one box each, the first on slide 1, the others on slide 2
        const char* find;
        const char* with;
        std::vector<std::string> expected;
        int count;
    };
    // Inserted text is not searched again: "banana" with a -> aa gives three replacements, not an
    // endless run. Matches do not overlap, so "aaa" with aa -> b gives "ba". ASCII case is
    // ignored, and a match inside a word counts, as in "subtotal".
    const std::vector<Case> cases = {
        {{"banana"}, "a", "aa", {"baanaanaa"}, 3},
        {{"TOTAL and Total", "subtotal"}, "total", "sum", {"sum and sum", "subsum"}, 3},
        {{"\xC3\x89t\xC3\xA9"}, "\xC3\xA9", "e", {"\xC3\x89te"}, 1},  // é is not folded to É
        {{"aaa"}, "aa", "b", {"ba"}, 1},
        {{"none here"}, "zz", "y", {"none here"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts[0]);
        slides(2);
        w.deck.slides[0].boxes.clear();
        w.deck.slides[1].boxes.clear();
        for (size_t i = 0; i < c.texts.size(); ++i) {
            TextBox b;
            b.text = c.texts[i];
            w.deck.slides[i == 0 ? 0 : 1].boxes.push_back(b);
        }
        // Emptied so that the size checked below counts this case's entries alone.
        w.undo_stack.clear();
        run("edit.replace", {type_and_enter(c.find), type_and_enter(c.with)});
        // Box 0 of slide 1 holds text 0; text i above 0 is box i - 1 of slide 2.
        for (size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(w.deck.slides[i == 0 ? 0 : 1].boxes[i == 0 ? 0 : i - 1].text, c.expected[i]);
        EXPECT_EQ(messages(), std::vector<std::string>{"Replace: " + std::to_string(c.count) + " replacement(s) made"});
        EXPECT_EQ(w.undo_stack.size(), 1u);  // taken also when nothing is found
        EXPECT_EQ(w.find_text, c.find);
    }
    // The prompts: the last find text offered again; the replacement starts empty.
    ASSERT_EQ(shown().size(), 3u);
    // These are the last case's entries: two prompts and the message. The find prompt offers "aa"
    // from the case before, because "zz" had not been typed yet.
    EXPECT_EQ(shown()[0].text, "Text to find (all slides)|aa");
    EXPECT_EQ(shown()[1].text, "Replace with|");
}

// The text is "one two two", 11 bytes, with the caret at its end and a selection from byte 2.
// Replacing shortens it to 9 bytes, so the old caret would lie past the end.
TEST_F(FindAndNames, ReplaceKeepsRunsAndTheCaret) {
    TextRun plain, bold;
    plain.text = "one ";
    bold.text = "two two";
    bold.bold = true;
    TextBox b;
    b.runs = {plain, bold};
    b.sync_text_from_runs();
    slide().boxes = {b};
    edit(0, 11, 2);
    // Queued by hand because the command is started through on_key here, not through run().
    dialogs.queue(type_and_enter("two"));
    dialogs.queue(type_and_enter("\xC3\xA9"));
    w.on_key('H', true, false);
    // Each replacement goes into the first run reaching its offset: the first one into "one ".
    EXPECT_EQ(box().text, "one \xC3\xA9 \xC3\xA9");
    ASSERT_EQ(box().runs.size(), 2u);
    // The first match starts at byte 4, where "one " ends, so that run already reaches it and
    // takes the plain "é". The second starts at byte 7, past the 6 bytes the first run now has, so
    // it lands in the bold run.
    EXPECT_EQ(box().runs[0].text, "one \xC3\xA9");
    EXPECT_FALSE(box().runs[0].bold);
    EXPECT_EQ(box().runs[1].text, " \xC3\xA9");
    EXPECT_TRUE(box().runs[1].bold);
    EXPECT_EQ(w.caret, box().text.size());
    EXPECT_EQ(w.selection_anchor, -1);
    // A whole run replaced: the text goes into the run before it.
    slide().boxes = {b};
    // b is still the untouched original, since the box held a copy. The bold run loses its whole
    // text and is dropped, which leaves one plain run.
    run("edit.replace", {type_and_enter("two two"), type_and_enter("X")});
    EXPECT_EQ(box().text, "one X");
    ASSERT_EQ(box().runs.size(), 1u);
    EXPECT_FALSE(box().runs[0].bold);
}

// The four ways out: find cancelled, find empty, replacement empty, replacement cancelled. An
// empty replacement does not delete the matches; it ends the command before an undo entry is taken
// or a message is shown.
TEST_F(FindAndNames, ReplaceStopsOnAnEmptyOrCancelledAnswer) {
    add_box("banana");
    w.undo_stack.clear();
    for (auto answers : std::vector<std::vector<Answer>>{{escape()},
                                                         {cleared()},
                                                         {type_and_enter("a"), cleared()},
                                                         {type_and_enter("a"), escape()}}) {
        run("edit.replace", answers);
        EXPECT_EQ(box().text, "banana");
        EXPECT_TRUE(messages().empty());
        EXPECT_TRUE(w.undo_stack.empty());
    }
}

TEST_F(FindAndNames, RenameSlideCutsItsPrefillOnACharacter) {
    // 126 ASCII bytes and an "é" over bytes 126-127: the field shows 126 bytes.
    const std::string name = std::string(126, 'n') + "\xC3\xA9" + std::string(72, 'z');
    // The field's capacity of 128 includes the terminating zero, so 127 bytes fit. A cut there
    // would split the "é", hence 126.
    run("slide.rename", {form({typed(name)})});
    EXPECT_EQ(slide().name, name.substr(0, 126));  // what the form returns
    // The long name is put back directly, past the form, so that the next run has to cut the
    // prefill itself.
    slide().name = name;
    const std::vector<Shown>& seen = run("RenameSlide", {enter()});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Rename Slide");
    EXPECT_EQ(seen[0].text, "Slide name:");
    EXPECT_EQ(seen[0].rows, std::vector<std::string>{name.substr(0, 126)});
    EXPECT_EQ(seen[0].flags, std::vector<uint32_t>{128});
    // Return without typing still stores what the field held, so confirming an overlong name
    // shortens it.
    EXPECT_EQ(slide().name, name.substr(0, 126));
    // An empty answer removes the name; Cancel keeps it, without an undo entry.
    run("slide.rename", {form({typed("")})});
    EXPECT_EQ(slide().name, "");
    slide().name = "kept";
    w.undo_stack.clear();
    run("slide.rename", {escape()});
    EXPECT_EQ(slide().name, "kept");
    EXPECT_TRUE(w.undo_stack.empty());
    run("slide.rename", {form({typed("Intro")})});
    EXPECT_EQ(slide().name, "Intro");
    ASSERT_EQ(w.undo_stack.size(), 1u);
    // Undo returns to "kept", the name set directly before the rename, which shows that the entry
    // holds the state from before the change.
    w.undo();
    EXPECT_EQ(slide().name, "kept");
    // The slide list's context menu: New, Duplicate, Delete, (separator), Rename Slide.
    ASSERT_FALSE(w.thumb_rects.empty());
    // Copied, because a repaint during the menu or the form may rebuild the window's list of
    // rectangles.
    const HitRect thumb = w.thumb_rects[0];
    // Two answers are prepared before the menu opens: the keys that choose its fourth item, and
    // the form that this item then opens.
    queue_menu(4);
    dialogs.queue(form({typed("From the list")}));
    w.on_context_menu(static_cast<int32_t>(thumb.x + thumb.w / 2), static_cast<int32_t>(thumb.y + thumb.h / 2));
    EXPECT_EQ(slide().name, "From the list");
}

// Both menus are opened and closed with Escape in each language, so no command runs and the deck
// stays the same between cases. The ids after "#" must match in both languages; only the labels
// change.
TEST_F(FindAndNames, SlideAndNotesMenusSpeakTheUiLanguage) {
    struct Case {
        bool spanish;
        std::vector<std::string> slide_menu, notes_menu;
    };
    const Case cases[] = {
        {false, {"New Slide#1", "Duplicate Slide#2", "#0", "Hide Notes#3"},
         {"Edit Notes#1", "Clear Notes#2", "#0", "Hide Notes#3"}},
        {true, {"Nueva diapositiva#1", "Duplicar diapositiva#2", "#0", "Ocultar notas#3"},
         {"Editar notas#1", "Borrar notas#2", "#0", "Ocultar notas#3"}},
    };
    // The notes rectangle is set when the window is painted, so the repaint has to be pumped
    // before its middle can be clicked.
    w.notes_visible = true;
    w.request_repaint();
    kstv_ui_test_pump(10);
    ASSERT_GT(w.notes_w, 0);
    ASSERT_GT(w.slide_w, 0);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.spanish ? "es" : "en");
        // The language is switched on the live window; the menus read it when they open.
        w.spanish = k.spanish;
        shown().clear();
        queue_menu(0);
        w.on_context_menu(static_cast<int32_t>(w.slide_x + w.slide_w / 2), static_cast<int32_t>(w.slide_y + w.slide_h / 2));
        queue_menu(0);
        w.on_context_menu(static_cast<int32_t>(w.notes_x + w.notes_w / 2), static_cast<int32_t>(w.notes_y + w.notes_h / 2));
        ASSERT_EQ(shown().size(), 2u);
        EXPECT_EQ(shown()[0].rows, k.slide_menu);
        EXPECT_EQ(shown()[1].rows, k.notes_menu);
    }
    w.spanish = false;
}

// Each slide covers one rule. A name wins over a title; a title gives its first line, even when a
// body box comes before it; a title starting with a line feed has an empty first line and falls
// back to "Slide 3"; an empty title box is passed over for the next one; a body alone gives no
// title.
TEST_F(FindAndNames, NavigatorTitlesAndChoice) {
    slides(5);
    w.deck.slides[0].name = "Named";
    TextBox title;
    title.is_title = true;
    title.text = "Other title";
    w.deck.slides[0].boxes = {title};
    TextBox body;
    body.text = "body first";
    // The slides hold copies of the box, so `title` can be changed and used again for the next
    // slide.
    title.text = "First line\nsecond";
    w.deck.slides[1].boxes = {body, title};
    title.text = "\nafter a line feed";
    w.deck.slides[2].boxes = {title};
    TextBox empty_title;
    empty_title.is_title = true;
    title.text = "Late title";
    w.deck.slides[3].boxes = {empty_title, title};
    w.deck.slides[4].boxes = {body};
    // The index counts from 0, so 3 opens the fourth slide.
    const std::vector<Shown>& seen = run("view.navigator", {pick(3)});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].title, "Navigator");
    EXPECT_EQ(seen[0].rows, (std::vector<std::string>{"1 \xE2\x80\x94 Named", "2 \xE2\x80\x94 First line",
                                                      "3 \xE2\x80\x94 Slide 3", "4 \xE2\x80\x94 Late title",
                                                      "5 \xE2\x80\x94 Slide 5"}));
    EXPECT_EQ(w.current_slide, 3u);
    EXPECT_FALSE(w.preview_playing);  // no transition played
    run("Navigator", {escape()});
    EXPECT_EQ(w.current_slide, 3u);
    run("Navigator", {pick(0)});
    EXPECT_EQ(w.current_slide, 0u);
}

class Comments : public ContentWindow {
protected:
    // The newest comment of the current slide. The slide must have one, since back() on an empty
    // vector is undefined.
    const Comment& last() { return slide().comments.back(); }
};

TEST_F(Comments, NewCommentsAnchoredByTheSelectionOrStacked) {
    // Only the shape of the date is checked, because its value depends on the clock.
    const std::regex date(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2})");
    for (int i = 1; i <= 20; ++i) {
        // The two command names take turns, so both are shown to lead to the same dialog and the
        // same stack. The author row is kept and the second row is the comment's text.
        run(i % 2 == 0 ? "review.comment" : "ins.comment", {form({keep(), typed("note " + std::to_string(i))})});
        ASSERT_EQ(slide().comments.size(), static_cast<size_t>(i));
        EXPECT_EQ(last().x, 0.04f);
        // Each comment lies 0.05 below the one before. The 18th is at 0.04 + 17 * 0.05 = 0.89; the
        // 19th would be at 0.94 and is held at 0.9, as is the 20th.
        const float expected = i <= 18 ? 0.04f + 0.05f * static_cast<float>(i - 1) : 0.9f;
        EXPECT_NEAR(last().y, expected, 1e-6) << i;
        EXPECT_EQ(last().parent, -1);
        EXPECT_EQ(last().author, "Author");
        EXPECT_TRUE(std::regex_match(last().date, date)) << last().date;
        if (i == 1) {
            ASSERT_EQ(shown().size(), 1u);
            EXPECT_EQ(shown()[0].title, "New Comment");
            EXPECT_EQ(shown()[0].rows, (std::vector<std::string>{"Author", ""}));
            EXPECT_EQ(shown()[0].flags, (std::vector<uint32_t>{128, 1024}));
            EXPECT_TRUE(w.comments_visible);
        }
    }
    // Replies do not move the stack: the next top-level comment after one reply stays at 0.9 here,
    // and on a fresh slide the second top-level comment still comes at 0.09.
    w.deck.add_blank_slide();
    w.select_slide(1, false);
    run("review.comment", {form({keep(), typed("first")})});
    w.prompt_reply(0);  // the Dialogs queue is empty: Return accepts an empty reply, which adds nothing
    EXPECT_EQ(slide().comments.size(), 1u);
    dialogs.queue(form({keep(), typed("reply")}));
    w.prompt_reply(0);
    run("review.comment", {form({keep(), typed("second")})});
    // The slide already holds a comment and its reply. Counting both would give 0.14; counting
    // top-level comments gives 0.04 + 0.05 = 0.09.
    EXPECT_NEAR(last().y, 0.09f, 1e-6);

    // A selected box wins over a selected shape; a shape alone gives its corner.
    slide().comments.clear();
    Shape shape;
    shape.x = 0.6f;
    shape.y = 0.7f;
    slide().shapes = {shape};
    edit(add_box("x"));
    // Box and shape are now selected together, and the shape's corner differs from the box's, so
    // the result tells which one was used.
    w.selected_shape = 0;
    run("review.comment", {form({keep(), typed("on the box")})});
    EXPECT_EQ(last().x, box().x);
    EXPECT_EQ(last().y, box().y);
    w.selected_box = -1;
    run("review.comment", {form({keep(), typed("on the shape")})});
    EXPECT_EQ(last().x, 0.6f);
    EXPECT_EQ(last().y, 0.7f);
}

TEST_F(Comments, AuthorsTextsAndCancel) {
    // The deck's author, cut to 127 bytes on a character boundary.
    w.deck.properties.author = std::string(125, 'a') + "\xE2\x82\xAC" + "tail";  // "€" over bytes 125-127
    w.comments_visible = false;
    run("review.comment", {enter()});  // an empty comment: nothing
    EXPECT_TRUE(slide().comments.empty());
    // A comment that is not added must not open the hidden comments either.
    EXPECT_FALSE(w.comments_visible);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].rows[0], std::string(125, 'a'));
    run("review.comment", {escape()});
    EXPECT_TRUE(slide().comments.empty());
    EXPECT_TRUE(w.undo_stack.empty());
    // Typing "" still selects and deletes the prefilled author, unlike keep().
    run("review.comment", {form({typed(""), typed("hello")})});  // an empty author is accepted
    ASSERT_EQ(slide().comments.size(), 1u);
    EXPECT_EQ(last().author, "");
    EXPECT_EQ(last().text, "hello");
    EXPECT_EQ(w.undo_stack.size(), 1u);
    w.undo();
    EXPECT_TRUE(slide().comments.empty());
}

TEST_F(Comments, RepliesTakeTheirParentsAnchor) {
    Comment top;
    top.x = 0.3f;
    top.y = 0.4f;
    top.text = "top";
    slide().comments = {top};
    w.comments_visible = false;
    dialogs.queue(form({typed("Ana"), typed("first reply")}));
    w.prompt_reply(0);
    ASSERT_EQ(slide().comments.size(), 2u);
    EXPECT_EQ(last().parent, 0);
    EXPECT_EQ(last().author, "Ana");
    EXPECT_EQ(last().x, 0.3f);
    EXPECT_EQ(last().y, 0.4f);
    // Unlike a new comment, a reply leaves hidden comments hidden.
    EXPECT_FALSE(w.comments_visible);
    ASSERT_EQ(shown().size(), 1u);
    EXPECT_EQ(shown()[0].title, "Reply");
    // A reply to the reply.
    slide().comments[1].x = 0.5f;
    dialogs.queue(form({keep(), typed("second")}));
    w.prompt_reply(1);
    EXPECT_EQ(last().parent, 1);
    EXPECT_EQ(last().x, 0.5f);
    const size_t count = slide().comments.size(), entries = w.undo_stack.size();
    shown().clear();
    // Indexes below 0 or past the last comment return before a dialog opens, so nothing is
    // recorded, added or put on the undo stack.
    w.prompt_reply(-1);
    w.prompt_reply(9);
    EXPECT_TRUE(shown().empty());
    EXPECT_EQ(slide().comments.size(), count);
    EXPECT_EQ(w.undo_stack.size(), entries);
}

// Painting the pane fills comment_hits, so a repaint is pumped before each click; otherwise the
// hit list would not match the comments shown.
TEST_F(Comments, ThePanesButtonsOpenTheDialogs) {
    Comment top;
    top.text = "top";
    top.author = "Bo";
    slide().comments = {top};
    w.comments_visible = true;
    w.request_repaint();
    kstv_ui_test_pump(10);
    uint32_t clock = 20000;
    // Clicks the middle of the first hit with this action and returns false when there is none.
    // The clock moves on with each event: 21000 and 21010 for the first click, 22010 and 22020 for
    // the second.
    const auto click = [&](int32_t action) {
        for (const CommentHit& hit : w.comment_hits) {
            if (hit.action != action) continue;
            const auto x = static_cast<int32_t>((hit.left + hit.right) / 2);
            const auto y = static_cast<int32_t>((hit.top + hit.bottom) / 2);
            kstv_ui_test_mouse_button(w.window, KSTV_TEST_BUTTON_LEFT, 1, x, y, 0, clock += 1000);
            kstv_ui_test_mouse_button(w.window, KSTV_TEST_BUTTON_LEFT, 0, x, y, 0, clock += 10);
            kstv_ui_test_pump(10);
            // Leaves the loop at once, because the pumped events may have rebuilt the list being
            // walked.
            return true;
        }
        return false;
    };
    // The answer must be waiting before the click, since the dialog opens while the click is
    // handled.
    dialogs.queue(form({keep(), typed("answer")}));
    ASSERT_TRUE(click(1000));
    ASSERT_EQ(slide().comments.size(), 2u);
    EXPECT_EQ(last().parent, 0);
    // The reply has changed the pane, so its hits are renewed before the next button is looked up.
    w.request_repaint();
    kstv_ui_test_pump(10);
    dialogs.queue(form({keep(), typed("new one")}));
    ASSERT_TRUE(click(-1));
    ASSERT_EQ(slide().comments.size(), 3u);
    EXPECT_EQ(last().parent, -1);
    EXPECT_EQ(last().text, "new one");
}

}  // namespace
}  // namespace kestova::slides::test
