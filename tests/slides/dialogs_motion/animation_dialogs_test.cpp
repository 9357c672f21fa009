// The animation dialogs through the real main window: typed timings read and clamped, the pane's
// rows, removal and reordering with their undo entries, Add Animation's categories, the emphasis,
// exit, order and motion path lists.
#include "motion_support.hpp"

namespace kestova::slides::test {
namespace {

using AnimationDialogs = DialogWindow;


// The table types into both timing fields. The delay is held to 0 to 60000 ms and drops its
// fraction, so "12.9" gives 12. The duration is held to 50 to 60000 ms, but a reading of zero or
// less becomes 500: "10" rises to 50, while "0", "-1", an empty text and "nan" give 500.
TEST_F(AnimationDialogs, OptionsReadTypedTimingsAndClampThem) {
    struct Case {
        std::string delay, duration;
        int32_t delay_ms, duration_ms;
    } cases[] = {
        {"-5", "10", 0, 50},          {"250", "1500", 250, 1500},  {"70000", "70000", 60000, 60000},
        {"nan", "nan", 0, 500},       {"inf", "inf", 0, 500},      {"1e999", "1e999", 0, 500},
        {"-1", "-1", 0, 500},         {"0x10", "0x10", 16, 50},    {k20Bytes, k20Bytes, 60000, 60000},
        {"abc", "", 0, 500},          {"12.9", "0", 12, 500},
    };
    // One shape serves the whole table and its timings are not put back between cases. The "nan"
    // case follows one that stored 60000, so its 500 cannot be a value left over from before.
    const int32_t i = add_shape(0.1f, 0.1f, 0.2f, 0.2f);
    select_shapes({i});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.delay + " / " + c.duration);
        // The options form opens only for an object with an entrance effect, and starting from
        // trigger 0 makes the picked trigger 2 a real change.
        shape(0).entrance_effect = 1;
        shape(0).anim_trigger = 0;
        // The stack grows from case to case, so the size is taken afresh to count this command's
        // entry alone.
        const size_t undo = w.undo_stack.size();
        dialogs.queue(form({choice(2), typed(c.delay), typed(c.duration)}));
        run("anim.timing");
        EXPECT_EQ(shape(0).anim_delay_ms, c.delay_ms);
        EXPECT_EQ(shape(0).anim_duration_ms, c.duration_ms);
        EXPECT_EQ(shape(0).anim_trigger, 2);
        EXPECT_EQ(w.undo_stack.size(), undo + 1);
    }
    // Cancel changes nothing and takes no entry; without an entrance effect only a message shows.
    const size_t undo = w.undo_stack.size();
    // The shape still has the entrance effect of the last case, so the form does open here and
    // Escape closes it.
    dialogs.queue(escape());
    run("anim.options");
    shape(0).entrance_effect = 0;
    // The forms of the table are recorded too; without this the check that no form opened would
    // count them.
    shown_dialogs().clear();
    run("anim.effectopts");
    EXPECT_EQ(w.undo_stack.size(), undo);
    ASSERT_EQ(shown("message").size(), 1u);
    EXPECT_EQ(shown("message")[0].text, "Select an element that has an entrance animation.");
    EXPECT_TRUE(shown("form").empty());
}

// Shapes and boxes share one sequence, so rows are sorted by anim_order across both lists: b, box
// 0, a, box 1. A shape is named by its index plus one, a box by its text, and an empty box by a
// general name.
TEST_F(AnimationDialogs, PaneRowsFollowTheSequence) {
    const int32_t a = add_shape(0.1f, 0.1f, 0.2f, 0.2f), b = add_shape(0.5f, 0.1f, 0.2f, 0.2f);
    // 17 ASCII bytes and an "é" across byte 18: the row shows the 17 bytes alone.
    add_box(std::string(17, 'T') + "\xC3\xA9tail");
    add_box("");
    // Trigger 1 reads "With Prev". The orders are handed out in another sequence than the objects
    // were added, so a pane that listed them by index would fail.
    shape(a).entrance_effect = 2, shape(a).anim_order = 3, shape(a).anim_trigger = 1;
    shape(a).motion_path = {{0, 0}, {0.3f, 0}};
    // With no entrance effect the row shows a dash in its place and names the emphasis after it.
    shape(b).emphasis_effect = 1, shape(b).anim_order = 1;  // only an emphasis
    slide().boxes[0].entrance_effect = 3, slide().boxes[0].anim_order = 2, slide().boxes[0].exit_effect = 1;
    // 9 lies beyond the triggers the other tests pick (0 to 2), and its row still has to read
    // "After Prev".
    slide().boxes[0].anim_trigger = 9;
    slide().boxes[1].entrance_effect = 1, slide().boxes[1].anim_order = 4;
    dialogs.queue(escape());
    run("anim.pane");
    ASSERT_EQ(shown("list").size(), 1u);
    EXPECT_EQ(shown("list")[0].title, "Animation Pane");
    EXPECT_EQ(shown("list")[0].rows, (std::vector<std::string>{
                                         "1. Shape 2 — - +Emph (On Click)",
                                         "2. " + std::string(17, 'T') + " — Fly In +Exit (After Prev)",
                                         "3. Shape 1 — Fade In +Path (With Prev)",
                                         "4. Text box — Appear (On Click)",
                                     }));
    EXPECT_TRUE(w.undo_stack.empty());
}

// Picking a row opens a second list where 0 moves it earlier and 1 moves it later, and then the
// pane comes back. That is why the answers end with an extra Escape, and why a cancelled reorder
// needs two of them.
TEST_F(AnimationDialogs, PaneMovesAndRemovesWithOneEntryEach) {
    for (int k = 0; k < 3; ++k) {
        const int32_t i = add_shape(0.1f * static_cast<float>(k), 0.1f, 0.1f, 0.1f);
        shape(static_cast<size_t>(i)).entrance_effect = 1;
        shape(static_cast<size_t>(i)).anim_order = k + 1;
    }
    // The orders are read by shape index, not by row: {2, 3, 1} means that shape 2 now plays
    // first. In "move earlier twice" it goes from order 3 to 2, is then found on row 1, and goes
    // from 2 to 1.
    auto orders = [&] { return std::vector<int32_t>{shape(0).anim_order, shape(1).anim_order, shape(2).anim_order}; };
    struct Case {
        const char* name;
        std::vector<Answer> answers;
        std::vector<int32_t> orders;
        size_t undo_entries;
    } cases[] = {
        {"move later on the last row", {pick(2), pick(1), escape()}, {1, 2, 3}, 0},
        {"move earlier on the first row", {pick(0), pick(0), escape()}, {1, 2, 3}, 0},
        {"reorder cancelled", {pick(1), escape(), escape()}, {1, 2, 3}, 0},
        {"move later on the first row", {pick(0), pick(1), escape()}, {2, 1, 3}, 1},
        {"move earlier twice", {pick(2), pick(0), pick(1), pick(0), escape()}, {2, 3, 1}, 2},
        {"delete on the middle row", {delete_row(1), escape()}, {1, 0, 2}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Earlier cases leave their moves behind, so the starting sequence 1, 2, 3 is rebuilt
        // before each run.
        for (size_t k = 0; k < 3; ++k) {
            shape(k).entrance_effect = 1;
            shape(k).anim_order = static_cast<int32_t>(k + 1);
        }
        w.undo_stack.clear();
        for (const Answer& a : c.answers) dialogs.queue(a);
        run("anim.animationpane");
        // Deleting closes the gap: with the middle of 1, 2, 3 removed, shape 1 drops to order 0
        // and shape 2 moves up from 3 to 2.
        EXPECT_EQ(orders(), c.orders);
        EXPECT_EQ(w.undo_stack.size(), c.undo_entries);
    }
    // This reads what the last case of the table left, so the delete case has to stay last.
    EXPECT_EQ(shape(1).entrance_effect, 0);  // the deleted row's whole animation is gone
    EXPECT_TRUE(shape(1).motion_path.empty());
    // The pane of a slide without animations only says so.
    for (size_t k = 0; k < 3; ++k) shape(k) = Shape{};
    shown_dialogs().clear();
    run("anim.pane");
    ASSERT_EQ(shown("message").size(), 1u);
    EXPECT_EQ(shown("message")[0].text, "This slide has no animations. Use Animations > Add Animation.");
}

// The effect row is one list of indices for every category, and the category decides what an index
// becomes. An effect with no meaning there falls back: path effect 1 gives the same rightward line
// as effect 11.
TEST_F(AnimationDialogs, AddAnimationAppliesTheCategory) {
    struct Case {
        int category, effect;
        int32_t entrance, emphasis, exit;
        std::vector<PathPoint> path;
    } cases[] = {
        {0, 4, 3, 0, 0, {}},                      // "Grow" as an entrance is Fly In
        {0, 2, 2, 0, 0, {}},
        {1, 1, 0, 0, 0, {}},                      // "Appear" as an emphasis is none
        {1, 6, 0, 3, 0, {}},
        {2, 9, 0, 0, 2, {}},
        {3, 12, 0, 0, 0, {{0, 0}, {0, 0.3f}}},    // "Line Down"
        {3, 11, 0, 0, 0, {{0, 0}, {0.3f, 0}}},
        {3, 1, 0, 0, 0, {{0, 0}, {0.3f, 0}}},
    };
    // The only other animated object has order 4, so the expected 5 shows that the new order is
    // the highest one plus one and not a count of animated objects.
    const int32_t other = add_shape(0.5f, 0.5f, 0.1f, 0.1f);
    shape(static_cast<size_t>(other)).entrance_effect = 1, shape(static_cast<size_t>(other)).anim_order = 4;
    const int32_t target = add_box("target");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.category << "/" << c.effect);
        // A fresh box drops the effects, path and order of the previous case. The delay of 70 is
        // set because the form has no row for it and must leave it alone.
        slide().boxes[0] = TextBox{};
        slide().boxes[0].text = "target";
        slide().boxes[0].anim_delay_ms = 70;
        // The command is to act on the box, so no shape may be selected beside it.
        w.selected_shape = -1, w.selected_box = target;
        w.undo_stack.clear();
        dialogs.queue(form({choice(c.category), choice(c.effect), choice(1), typed("10")}));
        run("CustomAnimation");
        const TextBox& b = slide().boxes[0];
        EXPECT_EQ(b.entrance_effect, c.entrance);
        EXPECT_EQ(b.emphasis_effect, c.emphasis);
        EXPECT_EQ(b.exit_effect, c.exit);
        EXPECT_EQ(b.motion_path, c.path);
        EXPECT_EQ(b.anim_trigger, 1);
        // The typed "10" is raised to the same 50 ms minimum as in the options form.
        EXPECT_EQ(b.anim_duration_ms, 50);
        EXPECT_EQ(b.anim_delay_ms, 70);
        // This holds for the emphasis case that ends as none as well: the object still takes a
        // place in the sequence.
        EXPECT_EQ(b.anim_order, 5);  // after the other animated object
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
    // No selection: the message alone; a cancelled form: nothing.
    w.selected_box = -1;
    shown_dialogs().clear();
    run("anim.add");
    ASSERT_EQ(shown("message").size(), 1u);
    EXPECT_EQ(shown("message")[0].title, "Custom Animation");
    w.selected_box = target;
    w.undo_stack.clear();
    dialogs.queue(escape());
    run("anim.custom");
    EXPECT_TRUE(w.undo_stack.empty());
}

// In the emphasis and exit lists the picked row is stored as the effect number. The first effect
// given to b also places it after a, at order 2.
TEST_F(AnimationDialogs, EmphasisExitAndOrderLists) {
    const int32_t a = add_shape(0.1f, 0.1f, 0.1f, 0.1f), b = add_shape(0.3f, 0.1f, 0.1f, 0.1f);
    shape(a).entrance_effect = 1, shape(a).anim_order = 1;
    select_shapes({b});
    dialogs.queue(pick(3));
    run("anim.emphasis");
    EXPECT_EQ(shape(b).emphasis_effect, 3);
    EXPECT_EQ(shape(b).anim_order, 2);
    dialogs.queue(pick(2));
    run("anim.exit");
    EXPECT_EQ(shape(b).exit_effect, 2);
    EXPECT_EQ(w.undo_stack.size(), 2u);
    dialogs.queue(escape());
    run("anim.exit");
    EXPECT_EQ(w.undo_stack.size(), 2u);

    // Order on an object without an entrance: Appear first (one entry), then the move (another).
    w.undo_stack.clear();
    // Resetting b takes it out of the sequence but leaves it selected, so the order command starts
    // from an object without an animation.
    shape(b) = Shape{};
    shown_dialogs().clear();
    // Row 0 means position 1. Appear first puts b at the end, at 2, and the move then swaps it
    // with a.
    dialogs.queue(pick(0));
    run("anim.order");
    EXPECT_EQ(shape(b).entrance_effect, 1);
    EXPECT_EQ(shape(b).anim_order, 1);
    EXPECT_EQ(shape(a).anim_order, 2);
    EXPECT_EQ(w.undo_stack.size(), 2u);
    // The list has one row per position and already counts b, which shows that Appear was given
    // before the list opened.
    ASSERT_EQ(shown("list").size(), 1u);
    EXPECT_EQ(shown("list")[0].rows, (std::vector<std::string>{"1", "2"}));
    // Cancelling the list keeps the Appear it gave.
    shape(b) = Shape{};
    dialogs.queue(escape());
    run("anim.order");
    EXPECT_EQ(shape(b).entrance_effect, 1);

    // Without a selection: messages for the lists, silence for the order.
    select_shapes({});
    shown_dialogs().clear();
    run("anim.emphasis");
    run("anim.order");
    // Two commands ran but one message is expected, and its title ties it to the emphasis command.
    ASSERT_EQ(shown("message").size(), 1u);
    EXPECT_EQ(shown("message")[0].title, "Emphasis");
}

// Paths start at {0, 0} and are offsets in fractions of the slide. Row 6 opens a second form that
// takes percentages across and down, so "50" becomes 0.5 and "-25" becomes -0.25, while "nan" and
// "1e999" count as 0.
TEST_F(AnimationDialogs, MotionPaths) {
    const int32_t a = add_shape(0.1f, 0.1f, 0.1f, 0.1f);
    select_shapes({a});
    struct Case {
        std::vector<Answer> answers;
        std::vector<PathPoint> path;
    } cases[] = {
        {{pick(5)}, {{0, 0}, {0.12f, -0.10f}, {0.24f, -0.08f}, {0.32f, 0.02f}, {0.35f, 0.15f}}},
        {{pick(1)}, {{0, 0}, {-0.35f, 0}}},
        {{pick(6), form({typed("nan"), typed("50")})}, {{0, 0}, {0, 0.5f}}},
        {{pick(6), form({typed("1e999"), typed("-25")})}, {{0, 0}, {0, -0.25f}}},
    };
    for (const Case& c : cases) {
        shape(a).motion_path.clear();
        // With the order back at 0 the command has to place the object in the sequence again,
        // which is checked after the loop.
        shape(a).anim_order = 0;
        for (const Answer& x : c.answers) dialogs.queue(x);
        run("anim.motionPath");
        EXPECT_EQ(shape(a).motion_path, c.path);
    }
    EXPECT_EQ(shape(a).anim_order, 1);
    // "None" leaves the object unanimated with its order.
    dialogs.queue(pick(7));
    run("anim.path");
    EXPECT_TRUE(shape(a).motion_path.empty());
    EXPECT_EQ(shape(a).anim_order, 1);
    const size_t undo = w.undo_stack.size();
    // Choosing the custom row alone changes nothing; only an accepted form would add an undo
    // entry.
    dialogs.queue(pick(6));
    dialogs.queue(escape());
    run("anim.motionpath");
    EXPECT_EQ(w.undo_stack.size(), undo);
}

}  // namespace
}  // namespace kestova::slides::test
