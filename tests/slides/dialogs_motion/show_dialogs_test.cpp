// The slide show dialogs through the real main window: transition options kept when confirmed
// unchanged (also in the saved file) and typed durations clamped, the show set-up's range and
// pen, and custom shows created, listed, deleted and played.
#include "motion_support.hpp"

namespace kestova::slides::test {
namespace {

using ShowDialogs = DialogWindow;


TEST_F(ShowDialogs, TransitionConfirmedUnchangedKeepsItsDuration) {
    slide().transition_ms = 1240;
    slide().transition_sound = "chime.wav";
    slide().advance_after_s = 2.71828f;
    dialogs.queue(enter());
    run("trn.options");
    EXPECT_EQ(slide().transition_ms, 1240);
    EXPECT_EQ(slide().transition_sound, "chime.wav");
    EXPECT_EQ(slide().advance_after_s, 2.71828f);
    EXPECT_EQ(w.undo_stack.size(), 1u);
    ASSERT_EQ(shown("form").size(), 1u);
    EXPECT_EQ(shown("form")[0].rows[1], "1.2");
    EXPECT_EQ(shown("form")[0].rows[4], "2.718");
    // The saved file keeps it too.
    const std::string path = at("kept.pptx");
    w.export_pptx(path)->wait();
    w.deck = Presentation{};
    ASSERT_TRUE(w.open_presentation_file(path));
    EXPECT_EQ(w.deck.slides[0].transition_ms, 1240);
}

TEST_F(ShowDialogs, TransitionReadsTypedValues) {
    struct Case {
        const char* name;
        std::vector<Row> rows;
        int32_t direction, ms;
        float advance;
        std::string sound;
    } cases[] = {
        {"0.05 s", {choice(3), typed("0.05")}, 3, 100, 0, "old.wav"},
        {"120 s", {keep(), typed("120")}, 0, 60000, 0, "old.wav"},
        {"1.5 s", {keep(), typed("1.5")}, 0, 1500, 0, "old.wav"},
        {"nan keeps", {keep(), typed("nan")}, 0, 800, 0, "old.wav"},
        {"inf keeps", {keep(), typed("inf")}, 0, 800, 0, "old.wav"},
        {"1e999 keeps", {keep(), typed("1e999")}, 0, 800, 0, "old.wav"},
        {"-1 keeps", {keep(), typed("-1")}, 0, 800, 0, "old.wav"},
        {"0x10", {keep(), typed("0x10")}, 0, 16000, 0, "old.wav"},
        {"20 bytes", {keep(), typed(k20Bytes)}, 0, 60000, 0, "old.wav"},
        {"no number keeps", {keep(), typed("x")}, 0, 800, 0, "old.wav"},
        {"sound removed", {keep(), keep(), typed("")}, 0, 800, 0, ""},
        {"advance of 5000 s", {keep(), keep(), typed("new.wav"), toggle(), typed("5000")}, 0, 800, 3600, "new.wav"},
        {"advance of nan", {keep(), keep(), keep(), toggle(), typed("nan")}, 0, 800, 0, "old.wav"},
        {"advance of -1", {keep(), keep(), keep(), toggle(), typed("-1")}, 0, 800, 0, "old.wav"},
        {"advance of 2.5", {keep(), keep(), keep(), toggle(), typed("2.5")}, 0, 800, 2.5f, "old.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slide().transition_direction = 0;
        slide().transition_ms = 800;
        slide().transition_sound = "old.wav";
        slide().advance_after_s = 0;
        w.undo_stack.clear();
        dialogs.queue(form(c.rows));
        run("trn.effectopts");
        EXPECT_EQ(slide().transition_direction, c.direction);
        EXPECT_EQ(slide().transition_ms, c.ms);
        EXPECT_EQ(slide().advance_after_s, c.advance);
        EXPECT_EQ(slide().transition_sound, c.sound);
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
    // Clearing the switch stops the advance whatever the seconds say; cancel changes nothing.
    slide().advance_after_s = 5;
    dialogs.queue(form({keep(), keep(), keep(), toggle(), typed("30")}));
    run("trn.options");
    EXPECT_EQ(slide().advance_after_s, 0);
    const size_t undo = w.undo_stack.size();
    dialogs.queue(escape());
    run("trn.options");
    EXPECT_EQ(w.undo_stack.size(), undo);
}

TEST_F(ShowDialogs, SetUpShowRangeLoopAndPen) {
    struct Case {
        size_t slides;
        std::string from, to;
        std::vector<uint64_t> order;
    } cases[] = {
        {10, "3", "2", {2}},
        {10, "1", "10", {}},
        {5, "0", "99", {}},
        {5, "2", "4", {1, 2, 3}},
        {5, "nan", "inf", {0}},
        {5, "1e999", "-1", {0}},
        {5, "0x10", k20Bytes, {4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from + " to " + c.to);
        while (w.deck.slides.size() < c.slides) w.deck.add_blank_slide();
        while (w.deck.slides.size() > c.slides) w.deck.slides.pop_back();
        w.show_order = {7};
        dialogs.queue(form({choice(1), choice(0), typed(c.from), typed(c.to), choice(2)}));
        run("show.setupdialog");
        EXPECT_EQ(w.show_order, c.order);
        EXPECT_TRUE(w.show_loop);
        EXPECT_FALSE(w.use_timings);
        EXPECT_EQ(w.show_pen_color, 0xFF0060FFu);
    }
    EXPECT_TRUE(w.undo_stack.empty());  // window settings, not the document's
    // The form shows the range it stored: "0x10" and 20 digits on five slides give 5 to 5.
    shown_dialogs().clear();
    dialogs.queue(escape());
    run("PresentationDialog");
    ASSERT_EQ(shown("form").size(), 1u);
    EXPECT_EQ(shown("form")[0].rows[2], "5");
    EXPECT_EQ(shown("form")[0].rows[3], "5");
    EXPECT_EQ(w.show_order, (std::vector<uint64_t>{4}));
}

TEST_F(ShowDialogs, CustomShowsCreatedDeletedAndPlayed) {
    while (w.deck.slides.size() < 3) w.deck.add_blank_slide();
    // A title whose "é" straddles byte 32 shows its first 31 bytes.
    const std::string title = std::string(31, 'A') + "\xC3\xA9" + " and more";
    w.deck.slides[0].boxes = {text_box_at(0.1f, 0.1f, 0.5f, 0.1f, ""), text_box_at(0.1f, 0.3f, 0.5f, 0.1f, title)};
    dialogs.queue(pick(0));
    dialogs.queue(form({typed("Short")}));
    dialogs.queue(form({keep(), toggle()}));  // slide 2 left out
    run("show.custom");
    ASSERT_EQ(w.deck.custom_shows.size(), 1u);
    EXPECT_EQ(w.deck.custom_shows[0].name, "Short");
    EXPECT_EQ(w.deck.custom_shows[0].slide_indices, (std::vector<uint64_t>{0, 2}));
    EXPECT_EQ(w.undo_stack.size(), 1u);
    const std::vector<ShownDialog> forms = shown("form");
    ASSERT_EQ(forms.size(), 2u);
    EXPECT_EQ(forms[0].rows[0], "Custom Show 1");
    EXPECT_EQ(forms[1].text, "1. " + std::string(31, 'A'));  // the first check box's label

    // An empty name or no ticked slide adds nothing.
    dialogs.queue(pick(0));
    dialogs.queue(form({typed("")}));
    dialogs.queue(enter());
    dialogs.queue(pick(0));
    dialogs.queue(enter());
    dialogs.queue(form({toggle(), toggle(), toggle()}));
    run("show.customshow");
    run("show.customshow");
    EXPECT_EQ(w.deck.custom_shows.size(), 1u);

    // The list's rows; Delete on "New custom show…" removes nothing and shows it again.
    w.deck.custom_shows.push_back({"Gone", {5, 9}});
    w.undo_stack.clear();
    shown_dialogs().clear();
    dialogs.queue(delete_row(0));
    dialogs.queue(delete_row(1));
    dialogs.queue(escape());
    run("show.custom");
    const std::vector<ShownDialog> lists = shown("list");
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(lists[0].rows, (std::vector<std::string>{"New custom show…", "Short  (2 slides)", "Gone  (2 slides)"}));
    ASSERT_EQ(w.deck.custom_shows.size(), 1u);
    EXPECT_EQ(w.deck.custom_shows[0].name, "Gone");
    EXPECT_EQ(w.undo_stack.size(), 1u);
    // A show whose slides are all gone does not start, and the range set before is dropped.
    w.show_order = {1};
    dialogs.queue(pick(1));
    run("show.custom");
    EXPECT_FALSE(w.show_running);
    EXPECT_TRUE(w.show_order.empty());
}

}  // namespace
}  // namespace kestova::slides::test
