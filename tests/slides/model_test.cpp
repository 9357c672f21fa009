// The presentation model: value semantics, layouts and placeholders, slide operations with the
// custom shows that follow them, slide objects and the deck builders.
#include <gtest/gtest.h>

#include "presentation.hpp"

namespace kestova::slides::test {
namespace {

// A deck of slides titled by the letters, each of layout 1.
Presentation lettered(const std::string& letters) {
    Presentation deck;
    for (const char c : letters) {
        // insert_slide places the new slide after the given index and returns where it landed. The
        // slide count is past the end, so this appends, also to an empty deck. Layout 1 provides
        // the title box that the next line fills.
        const uint64_t at = deck.insert_slide(deck.slides.size(), 1);
        deck.slides[at].boxes[0].text = std::string(1, c);
    }
    return deck;
}

// Joins the first box's text of each slide, so one string shows both the order and the number of
// slides; a slide without boxes shows as "?".
std::string titles(const Presentation& deck) {
    std::string out;
    for (const Slide& s : deck.slides) out += s.boxes.empty() ? "?" : s.boxes[0].text;
    return out;
}

TEST(PresentationValue, CopiesAreDeepAndMovesLeaveAnEmptyValidDeck) {
    Presentation deck = lettered("AB");
    Picture picture;
    picture.pixels = {1, 2, 3};
    picture.adjusted = {4};
    deck.add_picture(0, picture);
    // An empty run gives the copy something nested three vectors deep, slides, boxes and runs, to
    // change without reaching the original.
    deck.slides[0].boxes[0].runs.push_back({});
    Presentation copy = deck;
    copy.slides[0].boxes[0].text = "changed";
    copy.slides[0].boxes[0].runs[0].text = "run";
    copy.slides[0].pictures[0].pixels[0] = 9;
    EXPECT_EQ(deck.slides[0].boxes[0].text, "A");
    EXPECT_EQ(deck.slides[0].boxes[0].runs[0].text, "");
    EXPECT_EQ(deck.slides[0].pictures[0].pixels[0], 1u);
    EXPECT_EQ(copy.slides[0].pictures[0].adjusted, std::vector<uint32_t>{4});

    Presentation moved = std::move(copy);
    EXPECT_EQ(moved.slides.size(), 2u);
    EXPECT_TRUE(copy.slides.empty());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    EXPECT_EQ(copy.theme.name, "");
    // A moved-from deck must accept a new value and work as usual afterwards.
    copy = lettered("C");
    EXPECT_EQ(titles(copy), "C");
    // Assigning a deck to itself, by copy and by move, must keep its slides; an assignment that
    // cleared the target first would lose them. The expected "changedB" is the edited title of the
    // first slide followed by the untouched "B".
    Presentation& self = moved;
    moved = self;
    moved = std::move(self);
    EXPECT_EQ(titles(moved), "changedB");
}

TEST(PresentationValue, SlideLookupTransitionAndSize) {
    Presentation deck;
    EXPECT_EQ(deck.slide(0), nullptr);
    // A blank slide is recorded as layout 1 but gets none of that layout's placeholders, unlike
    // one made by insert_slide.
    EXPECT_EQ(deck.add_blank_slide(), 0u);
    EXPECT_NE(deck.slide(0), nullptr);
    EXPECT_EQ(deck.slide(1), nullptr);
    EXPECT_EQ(deck.slides[0].layout, 1);
    EXPECT_TRUE(deck.slides[0].boxes.empty());
    // The result tells whether the slide exists, not whether it has a transition: kind 0 succeeds
    // and leaves the slide without one. Kind 3 also sets a duration of 400 ms.
    EXPECT_TRUE(deck.set_transition(0, 0));
    EXPECT_FALSE(deck.slides[0].has_transition);
    EXPECT_TRUE(deck.set_transition(0, 3));
    EXPECT_TRUE(deck.slides[0].has_transition);
    EXPECT_EQ(deck.slides[0].transition_ms, 400);
    EXPECT_FALSE(deck.set_transition(1, 1));
    // A width of 0 is replaced by the wide default while the valid height is kept, so each side is
    // handled on its own.
    deck.set_slide_size(0, 7000000);
    EXPECT_EQ(deck.slide_width_emu, kWideWidthEmu);
    EXPECT_EQ(deck.slide_height_emu, 7000000);
}

TEST(SlideSizeKind, FollowsTheAspect) {
    // The kind comes from width divided by height: 1.78 gives 0, 1.33 gives 1 and 1.6 gives 2. A
    // square slide matches none of these and also gives 0. When a side is zero or negative there
    // is no ratio, and the third argument, 7 here, is returned unchanged.
    struct Case {
        int64_t w, h;
        int32_t kind;
    } cases[] = {{12192000, 6858000, 0}, {9144000, 6858000, 1}, {10972800, 6858000, 2},
                 {6858000, 6858000, 0},  {0, 6858000, 7},       {9144000, -1, 7}};
    for (const Case& c : cases) EXPECT_EQ(slide_size_kind_of(c.w, c.h, 7), c.kind) << c.w << "x" << c.h;
}

TEST(Layouts, NewSlidesGetTheMastersPlaceholders) {
    Presentation deck;
    deck.insert_slide(0, 1);
    const Slide& s = deck.slides[0];
    ASSERT_EQ(s.boxes.size(), 2u);
    EXPECT_TRUE(s.boxes[0].is_title);
    // No prompt text of their own: the editor shows the kind's prompt in the UI language.
    EXPECT_EQ(s.boxes[0].placeholder_kind, 0);
    EXPECT_EQ(s.boxes[0].prompt, "");
    EXPECT_FLOAT_EQ(s.boxes[0].x, 0.08f);
    EXPECT_FLOAT_EQ(s.boxes[0].h, 0.16f);
    EXPECT_EQ(s.boxes[1].placeholder_kind, 2);
    EXPECT_EQ(s.boxes[1].prompt, "");
    EXPECT_FLOAT_EQ(s.boxes[1].y, 0.28f);

    // Inserting after slide 0 puts the new slide at index 1. The insertion may reallocate the
    // slides, so `s` must not be used from here on. Layout 0 pairs the title with a placeholder of
    // kind 1, where layout 1 has kind 2.
    deck.insert_slide(0, 0);
    EXPECT_EQ(deck.slides[1].boxes[1].placeholder_kind, 1);
    EXPECT_EQ(deck.slides[1].boxes[1].prompt, "");
    EXPECT_EQ(deck.insert_slide(99, 2), 2u);  // past the end: appended
    EXPECT_TRUE(deck.slides[2].boxes.empty());
}

TEST(Layouts, ChangingALayoutKeepsTextAndDropsEmptyPlaceholders) {
    Presentation deck;
    deck.insert_slide(0, 1);
    // Layout 2 has no placeholders, so both empty boxes go; returning to layout 1 creates them
    // anew.
    ASSERT_TRUE(deck.set_layout(0, 2));
    EXPECT_TRUE(deck.slides[0].boxes.empty());
    ASSERT_TRUE(deck.set_layout(0, 1));
    EXPECT_EQ(deck.slides[0].boxes.size(), 2u);

    deck.slides[0].boxes[0].text = "Title";
    deck.slides[0].boxes[1].text = "Body";
    // Both boxes now hold text and survive the change. The title already fills layout 0's title
    // place, so only the missing kind 1 placeholder is added, which makes three boxes.
    deck.set_layout(0, 0);
    const Slide& s = deck.slides[0];
    ASSERT_EQ(s.boxes.size(), 3u);
    EXPECT_FLOAT_EQ(s.boxes[0].x, 0.08f);  // holding text, it stays where it was
    EXPECT_EQ(s.boxes[2].placeholder_kind, 1);

    // The added placeholder is still empty and is dropped, leaving the two boxes with text. The
    // layout number is stored as given.
    deck.set_layout(0, 7);
    EXPECT_EQ(deck.slides[0].layout, 7);
    EXPECT_EQ(deck.slides[0].boxes.size(), 2u);
    EXPECT_FALSE(deck.set_layout(5, 1));
}

TEST(Layouts, MasterSizesAndBackground) {
    Presentation deck;
    deck.master.title_size = 40;
    deck.master.background = 0x00123456;  // alpha 0: never copied
    deck.insert_slide(0, 1);
    EXPECT_FLOAT_EQ(deck.slides[0].boxes[0].font_size, 40);
    // The body keeps size 0 because only the master's title size was set.
    EXPECT_FLOAT_EQ(deck.slides[0].boxes[1].font_size, 0);
    EXPECT_FALSE(deck.slides[0].has_background);
    deck.master.background = 0xFF112233;
    deck.apply_layout(&deck.slides[0]);
    EXPECT_TRUE(deck.slides[0].has_background);
    EXPECT_EQ(deck.slides[0].background, 0xFF112233u);
    // The slide has a background by now, so applying the layout again must not replace it with the
    // master's new color.
    deck.master.background = 0xFF445566;
    deck.apply_layout(&deck.slides[0]);
    EXPECT_EQ(deck.slides[0].background, 0xFF112233u);
    // A null slide has to be tolerated.
    deck.apply_layout(nullptr);
}

// A reset restores the position and the prompt of a placeholder but keeps the text typed into it.
// An index without a slide returns false.
TEST(Layouts, ResetPutsMovedPlaceholdersBack) {
    Presentation deck;
    deck.insert_slide(0, 1);
    TextBox& title = deck.slides[0].boxes[0];
    title.text = "Kept";
    title.x = 0.5f;
    title.prompt = "x";
    ASSERT_TRUE(deck.reset_slide(0));
    EXPECT_FLOAT_EQ(deck.slides[0].boxes[0].x, 0.08f);
    EXPECT_EQ(deck.slides[0].boxes[0].text, "Kept");
    EXPECT_EQ(deck.slides[0].boxes[0].prompt, "") << "the own prompt gives way to the layout's";
    EXPECT_FALSE(deck.reset_slide(1));
}

// move_slide takes the index the slide should have afterwards and returns the one it got: moving A
// from 0 to 2 in ABCD gives BCAD. A source index out of range gives -1.
TEST(SlideOperations, DeleteDuplicateMove) {
    Presentation deck = lettered("ABCD");
    EXPECT_EQ(deck.move_slide(0, 2), 2);
    EXPECT_EQ(titles(deck), "BCAD");
    deck = lettered("ABCD");
    EXPECT_EQ(deck.move_slide(3, 1), 1);
    EXPECT_EQ(titles(deck), "ADBC");
    EXPECT_EQ(deck.move_slide(1, 99), 3);  // taken as the last index
    EXPECT_EQ(titles(deck), "ABCD");
    EXPECT_EQ(deck.move_slide(2, 2), 2);
    EXPECT_EQ(deck.move_slide(9, 0), -1);

    deck = lettered("ABC");
    EXPECT_EQ(deck.duplicate_slide(1), 2);
    // Renaming the copy shows that it sits right after its original and shares no text with it.
    deck.slides[2].boxes[0].text = "b";
    EXPECT_EQ(titles(deck), "ABbC");
    EXPECT_EQ(deck.duplicate_slide(4), -1);
    EXPECT_TRUE(deck.delete_slide(3));
    EXPECT_EQ(titles(deck), "ABb");
    EXPECT_FALSE(deck.delete_slide(3));
    // A deck keeps at least one slide, so deleting the only one is refused.
    Presentation one = lettered("A");
    EXPECT_FALSE(one.delete_slide(0));
}

// Custom shows stay on the same slides through every slide operation.
TEST(SlideOperations, CustomShowsFollowTheirSlides) {
    // The lists hold slide indices, so every operation has to renumber them. Deleting slide 1
    // drops it from {1, 2, 3} and lowers the rest to {1, 2}. Moving slide 0 to 2 turns {0, 1, 2,
    // 3} into {2, 0, 1, 3}: the show plays the same slides in the same order although the deck's
    // order changed. Inserted and duplicated slides don't join a show.
    struct Case {
        const char* name;
        void (*op)(Presentation&);
        std::vector<uint64_t> before, after;
    } cases[] = {
        {"delete 1", [](Presentation& d) { d.delete_slide(1); }, {1, 2, 3}, {1, 2}},
        {"delete 0", [](Presentation& d) { d.delete_slide(0); }, {0, 3}, {2}},
        {"insert after 1", [](Presentation& d) { d.insert_slide(1, 1); }, {1, 2, 3}, {1, 3, 4}},
        {"duplicate 0", [](Presentation& d) { d.duplicate_slide(0); }, {0, 1}, {0, 2}},
        {"move 0 to 2", [](Presentation& d) { d.move_slide(0, 2); }, {0, 1, 2, 3}, {2, 0, 1, 3}},
        {"move 3 to 1", [](Presentation& d) { d.move_slide(3, 1); }, {0, 1, 2, 3}, {0, 2, 3, 1}},
        {"expand 1", [](Presentation& d) {
             // Three lines make two new slides behind slide 1, so the later indices 2 and 3 grow
             // by two, to 4 and 5.
             d.slides[1].boxes[1].text = "one\ntwo\nthree";
             d.expand_slide(1);
         }, {1, 2, 3}, {1, 4, 5}},
    };
    for (const Case& c : cases) {
        Presentation deck = lettered("ABCD");
        deck.custom_shows.push_back({"show", c.before});
        std::vector<std::string> before_titles;
        // Titles are collected before the operation because the indices mean other slides
        // afterwards. A copy made by duplicate_slide has its original's title, so in that case
        // only the comparison of indices can tell the two apart.
        for (const uint64_t i : c.before) before_titles.push_back(deck.slides[i].boxes[0].text);
        c.op(deck);
        EXPECT_EQ(deck.custom_shows[0].slide_indices, c.after) << c.name;
        std::vector<std::string> after_titles;
        for (const uint64_t i : deck.custom_shows[0].slide_indices) after_titles.push_back(deck.slides[i].boxes[0].text);
        // Every slide still in the show is one that was in it.
        for (const std::string& t : after_titles)
            EXPECT_NE(std::find(before_titles.begin(), before_titles.end(), t), before_titles.end()) << c.name;
    }
}

// A file's sections through the slide operations: those a deleted slide starts go on at the next
// slide, ahead of its own (empty then), or after the last; a copy starts none.
TEST(SlideOperations, SectionsOutliveTheirSlides) {
    // The sections each slide starts, "|" between slides, then "|" and the trailing ones.
    auto layout = [](const Presentation& d) {
        std::string out;
        for (const Slide& s : d.slides) {
            for (const DeckSection& section : s.sections) out += section.name;
            out += "|";
        }
        for (const DeckSection& section : d.trailing_sections) out += section.name;
        return out;
    };
    // Before each operation the sections read "w|x|yz||". Deleting slide 0 hands w to the next
    // slide, in front of its own x: "wx|yz||". Deleting the last slide moves nothing, as it starts
    // no section. The copy of slide 2 shows as an empty field after "yz".
    struct Case {
        const char* name;
        void (*op)(Presentation&);
        const char* after;
    } cases[] = {
        {"delete into a slide that starts one", [](Presentation& d) { d.delete_slide(0); }, "wx|yz||"},
        {"delete into a slide that starts two", [](Presentation& d) { d.delete_slide(1); }, "w|xyz||"},
        {"delete into a slide that starts none", [](Presentation& d) { d.delete_slide(2); }, "w|x|yz|"},
        {"delete the last", [](Presentation& d) { d.delete_slide(3); }, "w|x|yz|"},
        {"duplicate", [](Presentation& d) { d.duplicate_slide(2); }, "w|x|yz|||"},
    };
    for (const Case& c : cases) {
        Presentation deck = lettered("ABCD");
        deck.slides[0].sections = {{"w", "{1}"}};
        deck.slides[1].sections = {{"x", "{2}"}};
        deck.slides[2].sections = {{"y", "{3}"}, {"z", "{4}"}};
        c.op(deck);
        EXPECT_EQ(layout(deck), c.after) << c.name;
    }
    Presentation last = lettered("AB");
    last.slides[1].sections = {{"end", ""}};
    last.trailing_sections = {{"after", ""}};
    // No slide follows the deleted one, so its section joins the trailing ones, ahead of those
    // already there to keep the file's order.
    ASSERT_TRUE(last.delete_slide(1));
    EXPECT_EQ(layout(last), "|endafter");
}

TEST(SlideOperations, ExpandSplitsTheFirstBodyPlaceholder) {
    Presentation deck = lettered("A");
    // The line holding only a carriage return counts as blank and makes no slide. The first line
    // stays in the body, so the three lines with text give two new slides, titled "Two" and
    // "Three", with empty bodies.
    deck.slides[0].boxes[1].text = "One\n\r\nTwo\nThree";
    deck.slides[0].boxes[1].runs.push_back({});
    EXPECT_EQ(deck.expandable_lines(0), 2u);
    EXPECT_EQ(deck.expand_slide(0), 2u);
    EXPECT_EQ(deck.slides[0].boxes[1].text, "One");
    // The body's text was cut to its first line, so runs describing the old text must not remain.
    EXPECT_TRUE(deck.slides[0].boxes[1].runs.empty());
    EXPECT_EQ(titles(deck), "ATwoThree");
    EXPECT_EQ(deck.slides[1].boxes[1].text, "");

    Presentation single = lettered("A");
    // Blank lines don't count, which leaves one line and nothing to split off.
    single.slides[0].boxes[1].text = "Only\n\n";
    EXPECT_EQ(single.expandable_lines(0), 0u);
    EXPECT_EQ(single.expand_slide(0), 0u);
    single.slides[0].boxes[1].is_placeholder = false;  // a body that is not a placeholder
    single.slides[0].boxes[1].text = "a\nb";
    EXPECT_EQ(single.expand_slide(0), 0u);
    EXPECT_EQ(single.expand_slide(5), 0u);
}

TEST(SlideOperations, SampleDeck) {
    // Every text the sample shows is the UI language's: no Spanish in English and no English in Spanish.
    struct Case {
        bool spanish;
        const char* subtitle;
        const char* goals;
        const char* next;
        const char* notes_start;
        const char* foreign_word;  // a word of the other language's sample
    };
    // The foreign words are stems, so that "congel" catches "congelamientos" and "freez" catches
    // "freezes".
    const Case cases[] = {
        {false, "Native presentations, no freezes", "Project goals", "Next steps", "Welcome:", "congel"},
        {true, "Presentaciones nativas, sin congelamientos", "Objetivos del proyecto", "Próximos pasos", "Bienvenida:",
         "freez"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.spanish ? "es" : "en");
        // Building the sample replaces whatever the deck held: the four slides made here must be
        // gone, leaving three.
        Presentation deck = lettered("XYZW");
        deck.build_sample_deck(k.spanish);
        ASSERT_EQ(deck.slides.size(), 3u);
        EXPECT_EQ(deck.slides[0].boxes[0].text, "Kestova Slides");
        EXPECT_EQ(deck.slides[0].boxes[1].text, k.subtitle);
        EXPECT_EQ(deck.slides[0].layout, 0);
        // Searching backwards from position 0 can match only at the start, so a result of 0 means
        // the notes begin with this text.
        EXPECT_EQ(deck.slides[0].notes.rfind(k.notes_start, 0), 0u) << deck.slides[0].notes;
        EXPECT_EQ(deck.slides[1].boxes[0].text, k.goals);
        EXPECT_EQ(deck.slides[2].boxes[0].text, k.next);
        for (const Slide& slide : deck.slides) {
            EXPECT_EQ(slide.notes.find(k.foreign_word), std::string::npos) << slide.notes;
            for (const TextBox& box : slide.boxes) {
                EXPECT_FALSE(box.text.empty());
                EXPECT_EQ(box.text.find(k.foreign_word), std::string::npos) << box.text;
                EXPECT_EQ(box.text.find("sample."), std::string::npos) << "a key shown as text: " << box.text;
            }
        }
        EXPECT_EQ(deck.slides[1].boxes[1].text.find("- "), 0u);
        ASSERT_EQ(deck.slides[2].shapes.size(), 2u);
        EXPECT_EQ(deck.slides[2].shapes[0].kind, 1);
        EXPECT_EQ(deck.slides[2].shapes[1].fill, 0x224F81BDu);
        EXPECT_EQ(deck.slides[2].transition, 1);
    }
}

TEST(SlideObjects, OrderAndGroups) {
    Presentation deck = lettered("A");
    // The kinds serve as name tags here: they show which shape is where after each reordering.
    // add_shape returns the new shape's index, or -1 when the slide doesn't exist.
    for (int32_t k : {10, 11, 12}) {
        Shape shape;
        shape.kind = k;
        EXPECT_EQ(deck.add_shape(0, shape), k - 10);
    }
    EXPECT_EQ(deck.add_shape(3, Shape{}), -1);
    const auto kinds = [&] {
        std::vector<int32_t> out;
        for (const Shape& s : deck.slides[0].shapes) out.push_back(s.kind);
        return out;
    };
    // The end of the vector is the front of the drawing order. Each of these calls returns false
    // when the shape is already at the end it should go to.
    EXPECT_TRUE(deck.bring_shape_to_front(0, 0));
    EXPECT_EQ(kinds(), (std::vector<int32_t>{11, 12, 10}));
    EXPECT_FALSE(deck.bring_shape_to_front(0, 2));
    EXPECT_TRUE(deck.send_shape_to_back(0, 2));
    EXPECT_EQ(kinds(), (std::vector<int32_t>{10, 11, 12}));
    EXPECT_FALSE(deck.send_shape_to_back(0, 0));
    // The two steps cancel out: forward gives {11, 10, 12}, and backward on index 1 returns the 10
    // to the bottom.
    EXPECT_TRUE(deck.bring_shape_forward(0, 0));
    EXPECT_TRUE(deck.send_shape_backward(0, 1));
    EXPECT_EQ(kinds(), (std::vector<int32_t>{10, 11, 12}));

    // A new group takes the highest id on the slide plus one, so the 4 set here leads to 5.
    deck.slides[0].shapes[2].group_id = 4;
    EXPECT_EQ(deck.group_shapes(0, {1, 1}), 5);
    EXPECT_EQ(deck.slides[0].shapes[1].group_id, 5);
    // Only index 0 names a shape, and no group is formed; the result 0 is also the id of an
    // ungrouped shape.
    EXPECT_EQ(deck.group_shapes(0, {0, -1, 9}), 0);
    deck.slides[0].shapes[0].group_id = 5;
    // Ungrouping through one member releases the whole group, so shape 0 loses its id as well.
    // Shape 2 keeps its 4, which is why the next free id is 5 again. For a slide that doesn't
    // exist the next id is 1.
    EXPECT_TRUE(deck.ungroup_shapes(0, 1));
    EXPECT_EQ(deck.slides[0].shapes[0].group_id, 0);
    EXPECT_FALSE(deck.ungroup_shapes(0, 1));
    EXPECT_EQ(deck.next_group_id(0), 5);
    EXPECT_EQ(deck.next_group_id(8), 1);
}

TEST(DeckBuilders, SplitBulletItems) {
    // Text with line breaks is split by line, and only text without them by sentence, so "first
    // point. second" stays one item when a newline follows. Leading markers and blanks are
    // removed, items left empty are dropped, and at most six are kept. Only an ASCII first letter
    // is raised, so "él" stays as it is.
    struct Case {
        const char* text;
        std::vector<std::string> items;
    } cases[] = {
        {"- uno\n* dos\n\n   \xE2\x80\xA2 tres  ", {"Uno", "Dos", "Tres"}},
        {"first point. second point. third", {"First point.", "Second point.", "Third"}},
        {"first point. second\nthird", {"First point. second", "Third"}},
        {"a\nb\nc\nd\ne\nf\ng\nh", {"A", "B", "C", "D", "E", "F"}},
        {"\xC3\xA9l", {"\xC3\xA9l"}},
        {"", {}},
        {" - \t* ", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(split_bullet_items(c.text), c.items) << c.text;
}

TEST(DeckBuilders, NormalizeDeckStyle) {
    Presentation deck;
    deck.slides.push_back(make_bullet_slide("One", "", false));
    deck.slides.push_back(make_bullet_slide("Two", "- alpha\n- beta", true));
    Slide third = make_header_slide("Three");
    // This box covers the whole slide to exercise the limits: it is pulled in to the margins, from
    // 0.0667 to 0.9333 across and 0.16 to 0.94 down, its size drops from 30 to 24 and its
    // alignment becomes 0. The small box below already lies inside and keeps its place and width.
    third.boxes.push_back(make_text_box(0, 0, 1, 1, "big", 30, false, 3, 0xFF000000));
    third.boxes.push_back(make_text_box(0.1f, 0.5f, 0.3f, 0.1f, "small", 0, false, 0, 0xFF000000));
    deck.slides.push_back(third);
    normalize_deck_style(deck, 0xFFAA5500);
    EXPECT_EQ(deck.slides[0].boxes.size(), 1u);  // no number on the first slide
    EXPECT_EQ(deck.slides[0].boxes[0].align, 1);
    EXPECT_FLOAT_EQ(deck.slides[0].boxes[0].font_size, 40);
    // These references are taken after the call because it appends a page number box to the later
    // slides, which may reallocate their boxes.
    const TextBox& bullets = deck.slides[1].boxes[1];
    EXPECT_EQ(bullets.text, "Alpha\nBeta");
    EXPECT_FLOAT_EQ(bullets.font_size, 20);
    EXPECT_FLOAT_EQ(bullets.line_spacing, 1.2f);
    EXPECT_EQ(deck.slides[1].boxes.back().text, "2 / 3");
    EXPECT_EQ(deck.slides[1].boxes.back().color, 0xFFAA5500u);
    const TextBox& big = deck.slides[2].boxes[1];
    EXPECT_FLOAT_EQ(big.x, 0.0667f);
    EXPECT_FLOAT_EQ(big.y, 0.16f);
    EXPECT_FLOAT_EQ(big.w, 0.9333f - 0.0667f);
    EXPECT_FLOAT_EQ(big.h, 0.78f);
    EXPECT_FLOAT_EQ(big.font_size, 24);
    EXPECT_EQ(big.align, 0);
    const TextBox& small = deck.slides[2].boxes[2];
    EXPECT_FLOAT_EQ(small.w, 0.3f);
    EXPECT_FLOAT_EQ(small.x, 0.1f);
    EXPECT_EQ(deck.slides[2].boxes.back().text, "3 / 3");
}

TEST(DeckBuilders, NodesAndGridLines) {
    Slide slide;
    slide.add_numbered_node(0.1f, 0.1f, 0.1f, 0.1f, 7, true);
    ASSERT_EQ(slide.shapes.size(), 1u);
    EXPECT_EQ(slide.shapes[0].fill, 0xFFE8A33Du);
    ASSERT_EQ(slide.boxes.size(), 1u);
    EXPECT_EQ(slide.boxes[0].text, "7");
    // The number's box starts 0.006 to the right of the node's left edge at 0.1.
    EXPECT_FLOAT_EQ(slide.boxes[0].x, 0.106f);
    EXPECT_EQ(slide.boxes[0].anchor, 1);
    // Two rows need three horizontal lines, at 0.2, 0.3 and 0.4, and the three x positions give
    // one vertical line each. The node is shape 0 and the horizontal lines come first, so shape 3
    // is the lowest of them and shape 4 the first vertical one, 2 x 0.1 = 0.2 high.
    slide.add_grid_lines({0.1f, 0.5f, 0.9f}, 0.2f, 0.1f, 2);
    EXPECT_EQ(slide.shapes.size(), 1u + 3u + 3u);
    EXPECT_FLOAT_EQ(slide.shapes[3].y, 0.4f);
    EXPECT_FLOAT_EQ(slide.shapes[4].h, 0.2f);
}

}  // namespace
}  // namespace kestova::slides::test
