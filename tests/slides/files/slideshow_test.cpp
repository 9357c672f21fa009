// The slideshow through the real window and the test seam: animation steps and their states,
// transition and step clocks, the show's navigation over hidden slides, loops and custom shows,
// blank screens, saved timings and rehearsals, and the presenter split across two monitors.
#include "animation.hpp"
#include "files_support.hpp"

namespace kestova::slides::test {
namespace {

// Most of the checks drive the window object w directly: a test edits w.deck, issues a command
// string, sends keys, and reads the fields the show leaves behind, such as current_slide,
// anim_step, show_blank and show_running. The animation tests need no window and call the step and
// state functions on slides and effects built by hand. Input sent as toolkit events takes effect
// when the test pumps, while key() calls the show's handler at once. Clocks are tested by moving
// stored start or due times against now_ms(), not by waiting them out.
constexpr int32_t kSpace = 32, kRight = 39, kLeft = 37, kEsc = 27, kHome = 36, kEnd = 35;

// Box 0 of each slide carries no effect, so one Space leaves a plain slide. Tests that need steps
// set effects on boxes[0] or add their own items.
Presentation plain_deck(int count) {
    Presentation d;
    for (int i = 0; i < count; ++i) {
        d.add_blank_slide();
        d.slides.back().boxes.push_back(
            make_text_box(0.1f, 0.05f, 0.8f, 0.15f, "Slide " + std::to_string(i + 1), 0, true, 0, 0));
        d.slides.back().notes = "Notes " + std::to_string(i + 1);
    }
    return d;
}

// Sort keys in turn: anim_order, then shapes before boxes, then index. Early and the box both have
// order 1, so the shape gets number 1 and the box 2; late, with order 2, gets 3 although it is
// first in the shapes.
TEST(AnimationSteps, NumberedByOrderThenShapesFirstThenIndex) {
    Slide s;
    Shape late = make_rect_shape(0, 0, 0.1f, 0.1f, 0xFF000000, 0xFF000000, 1);
    late.entrance_effect = 1;
    late.anim_order = 2;
    Shape early = late;
    early.anim_order = 1;
    // Still keeps order 2 but loses its only effect, so it must yield no step and take no number.
    Shape still = late;
    still.entrance_effect = 0;
    s.shapes = {late, still, early};
    TextBox box = make_text_box(0, 0, 0.1f, 0.1f, "t", 0, false, 0, 0);
    box.entrance_effect = 2;
    box.anim_order = 1;
    s.boxes = {box};
    const std::vector<AnimStep> steps = build_animation_steps(s);
    // Fatal on purpose: the loop below reads steps[0] to steps[2].
    ASSERT_EQ(steps.size(), 3u);
    EXPECT_EQ(animation_step_count(s), 3u);
    // Kind 0 is a shape, 1 a box. The index is the place in the slide's own list, unanimated items
    // included, which is why early is shape 2.
    const struct {
        int32_t kind;
        uint64_t index, number;
    } expected[] = {{0, 2, 1}, {1, 0, 2}, {0, 0, 3}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(steps[i].target_kind, expected[i].kind) << i;
        EXPECT_EQ(steps[i].target_index, expected[i].index) << i;
        EXPECT_EQ(steps[i].number, expected[i].number) << i;
    }
}

TEST(AnimationSteps, VisibilityAtEachStep) {
    Slide s;
    TextBox fade_in = make_text_box(0, 0, 0.1f, 0.1f, "in", 0, false, 0, 0);
    fade_in.entrance_effect = 2;
    TextBox fly_out = fade_in;
    // The copies inherit the entrance effect, so it is cleared before another is set; each box
    // then makes exactly one step.
    fly_out.entrance_effect = 0;
    fly_out.exit_effect = 3;
    TextBox pulse = fade_in;
    pulse.entrance_effect = 0;
    pulse.emphasis_effect = 4;
    TextBox plain = make_text_box(0, 0, 0.1f, 0.1f, "plain", 0, false, 0, 0);
    // The animated boxes share one order value, so index decides: fade_in is step 1, fly_out step
    // 2, pulse step 3.
    s.boxes = {fade_in, fly_out, pulse, plain};
    const struct {
        uint64_t box;
        std::vector<bool> at_steps;  // steps 0 to 3
    } cases[] = {{0, {false, true, true, true}},
                 {1, {true, true, true, false}},
                 {2, {true, true, true, true}},
                 {3, {true, true, true, true}}};
    // An entrance shows from its own step on. An exit is still visible at its own step, while it
    // is leaving, and gone from the next: fly_out is there at 2 and not at 3.
    for (const auto& c : cases)
        for (uint64_t step = 0; step < 4; ++step)
            EXPECT_EQ(box_visible_at_step(s, c.box, step), c.at_steps[step]) << c.box << " at " << step;
    // An index past the boxes, or any index on a slide without shapes, answers false.
    EXPECT_FALSE(box_visible_at_step(s, 9, 0));
    EXPECT_FALSE(shape_visible_at_step(s, 0, 0));
}

TEST(AnimationSteps, StatesDuringTheirOwnStep) {
    Animation fade;
    fade.entrance_effect = 2;
    EXPECT_NEAR(playing_state(fade, 0.5f).opacity, 0.5, 1e-6);
    Animation fly_out;
    fly_out.exit_effect = 3;
    // The exit ends half a unit to the side and fully transparent at progress 1.
    EXPECT_NEAR(playing_state(fly_out, 1).dx, 0.5, 1e-6);
    EXPECT_NEAR(playing_state(fly_out, 1).opacity, 0, 1e-6);
    Animation grow;
    grow.emphasis_effect = 1;
    // Grow peaks at 1.3 halfway and is back at 1 by the end, so the emphasis leaves no lasting
    // change of size.
    EXPECT_NEAR(playing_state(grow, 0.5f).scale, 1.3, 1e-5);
    EXPECT_NEAR(playing_state(grow, 1).scale, 1, 1e-5);
    Animation spin;
    spin.emphasis_effect = 3;
    EXPECT_NEAR(playing_state(spin, 1).rotation, 360, 1e-4);
    Animation path;
    // Two legs of equal length: progress 0.5 lands on the middle point, progress 1 on the last.
    path.motion_path = {{0, 0}, {0.2f, 0.1f}, {0.4f, 0}};
    EXPECT_NEAR(playing_state(path, 0.5f).dx, 0.2, 1e-6);
    EXPECT_NEAR(playing_state(path, 0.5f).dy, 0.1, 1e-6);
    EXPECT_NEAR(playing_state(path, 1).dx, 0.4, 1e-6);
    // 3t² - 2t³ at 0.25 is 0.1875 - 0.03125 = 0.15625. At 0.5 the curve gives 0.5, so the halfway
    // checks above hold with or without easing.
    EXPECT_NEAR(smoothstep(0.25f), 0.15625, 1e-6);
}

class ShowWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Replaces whatever deck the base set-up left. Four slides make 3 the last index, which
        // the navigation tests count on.
        w.deck = plain_deck(4);
        w.slide_size_kind = 0;
    }
    void key(int32_t vk) { w.show_key(vk); }
    void two_monitors() {
        // The second monitor begins at x 1920, where the first ends, and has another size, so a
        // window's x and width tell which monitor it is on.
        const kstv_ui_test_monitor monitors[] = {{0, 0, 1920, 1080, 0, 0, 1920, 1040, 1},
                                                 {1920, 0, 1280, 720, 1920, 0, 1280, 720, 0}};
        kstv_ui_test_set_monitors(monitors, 2);
    }
    // A snapshot, not a live view: call it again after a change to see the new state.
    kstv_ui_test_window_state info(kstv_ui_window* win) {
        kstv_ui_test_window_state st{};
        kstv_ui_test_window_info(win, &st);
        return st;
    }
};

TEST_F(ShowWindow, HiddenSlidesAreSkippedBothWays) {
    // With indices 1 and 2 hidden, Space must go from 0 straight to 3 and Left from 3 straight
    // back to 0.
    w.deck.slides[1].hidden = w.deck.slides[2].hidden = true;
    w.on_command("show.from_beginning");
    ASSERT_TRUE(w.show_running);
    key(kSpace);
    EXPECT_EQ(w.current_slide, 3u);
    key(kLeft);
    EXPECT_EQ(w.current_slide, 0u);
    key(kEsc);
    EXPECT_FALSE(w.show_running);
    // show.start begins at current_slide, unlike show.from_beginning, so a hidden slide can be
    // chosen by hand.
    w.current_slide = 1;
    w.on_command("show.start");
    EXPECT_EQ(w.current_slide, 1u) << "a show started on a hidden slide shows it";
    key(kEsc);
}

TEST_F(ShowWindow, QuickSettingsStartTheShowOrSetTheLoop) {
    Dialogs dialogs;
    w.current_slide = 2;
    // Answers are queued before the command because the dialog takes its answer while the command
    // runs.
    dialogs.queue(pick(2));
    w.on_command("show.setup");
    ASSERT_TRUE(w.show_running) << "Start from current slide";
    EXPECT_EQ(w.current_slide, 2u);
    key(kEsc);
    dialogs.queue(pick(3));
    w.on_command("show.setup");
    ASSERT_TRUE(w.show_running) << "Start from beginning";
    EXPECT_EQ(w.current_slide, 0u);
    key(kEsc);
    dialogs.queue(pick(0));
    w.on_command("show.setup");
    EXPECT_TRUE(w.show_loop);
    EXPECT_FALSE(w.show_running);
    dialogs.queue(escape());
    w.on_command("show.setup");
    EXPECT_TRUE(w.show_loop) << "a cancelled list changes nothing";
    // The escaped list is recorded too, hence four titles for four commands.
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>(4, "Set Up Slide Show"));
}

TEST_F(ShowWindow, EndOfTheDeckEndsOrLoops) {
    w.on_command("show.from_beginning");
    key(kEnd);
    EXPECT_EQ(w.current_slide, 3u);
    key(kRight);
    EXPECT_FALSE(w.show_running);
    w.show_loop = true;
    // With slide 0 hidden, the wrap from 3 must land on 1, the first slide not hidden.
    w.deck.slides[0].hidden = true;
    w.current_slide = 3;
    w.on_command("show.start");
    key(kRight);
    EXPECT_TRUE(w.show_running);
    EXPECT_EQ(w.current_slide, 1u);
    EXPECT_TRUE(w.transition_playing) << "the loop goes with the slide's transition";
    // Home is a plain jump to index 0 and does not skip the hidden slide, unlike the wrap above.
    key(kHome);
    EXPECT_EQ(w.current_slide, 0u);
    key(kEsc);
}

TEST_F(ShowWindow, BlankScreensComeBackWithoutAdvancing) {
    w.on_command("show.from_beginning");
    // This part goes through real key events: a press, a release, then a pump to deliver them.
    kstv_ui_test_key(w.window, SDLK_b, 1, 0, 0);
    kstv_ui_test_key(w.window, SDLK_b, 0, 0, 0);
    kstv_ui_test_pump(20);
    EXPECT_EQ(w.show_blank, 1);
    // The first Space only lifts the blank and leaves the slide at 0; the second one advances.
    kstv_ui_test_key(w.window, SDLK_SPACE, 1, 0, 0);
    kstv_ui_test_key(w.window, SDLK_SPACE, 0, 0, 0);
    kstv_ui_test_pump(20);
    EXPECT_EQ(w.show_blank, 0);
    EXPECT_EQ(w.current_slide, 0u);
    kstv_ui_test_key(w.window, SDLK_SPACE, 1, 0, 0);
    kstv_ui_test_key(w.window, SDLK_SPACE, 0, 0, 0);
    kstv_ui_test_pump(20);
    EXPECT_EQ(w.current_slide, 1u);
    // show_blank is 0 for none, 1 after B and 2 after W. The other key switches straight from 2 to
    // 1; the same key again clears it.
    key('W');
    EXPECT_EQ(w.show_blank, 2);
    key('B');
    EXPECT_EQ(w.show_blank, 1);
    key('B');
    EXPECT_EQ(w.show_blank, 0);
    key(kEsc);
}

TEST_F(ShowWindow, StepsPlayBeforeTheSlideChangesAndBackShowsThemDone) {
    w.deck.slides[0].boxes[0].entrance_effect = 2;
    Shape sh = make_rect_shape(0.3f, 0.3f, 0.2f, 0.2f, 0xFF336699, 0xFF000000, 1);
    sh.exit_effect = 2;
    w.deck.slides[0].shapes.push_back(sh);
    w.on_command("show.from_beginning");
    // The states are asked for outside a paint, so the test raises this flag itself and lowers it
    // again before the show ends.
    w.anim_drawing = true;
    // The arguments are kind and index, as in AnimStep: (1, 0) is the box and (0, 0) the shape.
    EXPECT_FALSE(w.animation_state(1, 0).visible);
    key(kSpace);  // step 1: the shape fades out
    EXPECT_EQ(w.anim_step, 1u);
    EXPECT_TRUE(w.anim_step_playing);
    // Step 1 is still playing here. Space does not wait for it: the shape counts as gone at once
    // and step 2 begins.
    key(kSpace);  // step 2: the box fades in
    EXPECT_EQ(w.anim_step, 2u);
    EXPECT_TRUE(w.animation_state(1, 0).visible);
    EXPECT_FALSE(w.animation_state(0, 0).visible);
    key(kSpace);
    EXPECT_EQ(w.current_slide, 1u);
    EXPECT_EQ(w.anim_step, 0u);
    // Going back enters the slide with its steps done, so anim_step is 2, its step count, not 0.
    key(kLeft);
    EXPECT_EQ(w.current_slide, 0u);
    EXPECT_EQ(w.anim_step, 2u);
    // Within a slide Left undoes one step and does not play it again.
    key(kLeft);
    EXPECT_EQ(w.anim_step, 1u);
    EXPECT_FALSE(w.anim_step_playing);
    w.anim_drawing = false;
    key(kEsc);
}

TEST_F(ShowWindow, ClocksOfStepsAndTransitions) {
    w.deck.slides[0].boxes[0].entrance_effect = 1;
    w.deck.slides[0].boxes[0].anim_duration_ms = 0;
    w.deck.slides[0].boxes[0].anim_delay_ms = -5;
    // At step 0 no item is being animated, so the box's values do not count and a fixed 260 comes
    // back.
    EXPECT_EQ(w.step_time(), 260u);
    w.anim_step = 1;
    // Duration 0 plus delay -5 would fall below zero, which the unsigned result cannot hold; the
    // time is kept at 1 at least.
    EXPECT_EQ(w.step_time(), 1u);
    w.deck.slides[0].boxes[0].anim_duration_ms = 300;
    w.deck.slides[0].boxes[0].anim_delay_ms = 200;
    // Delay and duration add up: 200 + 300.
    EXPECT_EQ(w.step_time(), 500u);
    w.anim_step = 0;
    // Time only moves on between setting the start and reading the progress: the allowance is
    // above the expected value.
    const struct {
        int32_t ms;
        uint64_t elapsed;
        float progress, allowance;
    } cases[] = {{20, 30, 0.5f, 0.3f}, {20, 60, 1, 0}, {0, 200, 0.5f, 0.1f}, {0, 400, 1, 0}, {1000, 250, 0.25f, 0.05f}};
    // Progress is linear. A setting of 20 runs as 60 ms (30 elapsed gives 0.5), 0 runs as 400 ms
    // (200 gives 0.5), and 1000 is used as it is (250 gives 0.25). Elapsed time past the end is
    // held at 1.
    for (const auto& c : cases) {
        w.deck.slides[0].transition_ms = c.ms;
        w.transition_playing = true;
        w.transition_start_ms = now_ms() - c.elapsed;
        const float p = w.transition_progress();
        EXPECT_GE(p, c.progress - 0.001f) << c.ms << " ms after " << c.elapsed;
        EXPECT_LE(p, c.progress + c.allowance) << c.ms << " ms after " << c.elapsed;
    }
    w.transition_playing = false;
    // With no transition playing the progress reads as finished, whatever the stored start.
    EXPECT_EQ(w.transition_progress(), 1);
}

TEST_F(ShowWindow, ClicksOnASlideThatWaitsForItsTimingDoNotLeaveIt) {
    w.deck.slides[0].advance_on_click = false;
    w.on_command("show.from_beginning");
    key(kSpace);
    EXPECT_EQ(w.current_slide, 0u);
    // End still leaves the slide: advance_on_click holds back stepping on, not a jump.
    key(kEnd);
    EXPECT_EQ(w.current_slide, 3u);
    key(kEsc);
}

TEST_F(ShowWindow, SavedTimingsPlayOneStepThenWait) {
    w.deck.slides[0].advance_after_s = 2.0f;
    w.deck.slides[0].boxes[0].entrance_effect = 1;
    TextBox second = make_text_box(0.1f, 0.5f, 0.5f, 0.2f, "second", 0, false, 0, 0);
    second.entrance_effect = 1;
    w.deck.slides[0].boxes.push_back(second);
    w.use_timings = true;
    w.on_command("show.from_beginning");
    ASSERT_TRUE(w.auto_advance_armed);
    EXPECT_NEAR(static_cast<double>(w.auto_advance_at_ms - w.show_started_ms), 2000, 50);
    // Called by hand where the running show would do it; the due time is still about two seconds
    // off, so nothing moves.
    w.show_bookkeeping();
    EXPECT_EQ(w.anim_step, 0u) << "not before its time";
    // Moving the due time to now makes the next call play one step and disarm the clock.
    w.auto_advance_at_ms = now_ms();
    w.show_bookkeeping();
    EXPECT_EQ(w.anim_step, 1u);
    EXPECT_FALSE(w.auto_advance_armed);
    // Stands for the end of the step's play. The clock stays disarmed, so neither the second step
    // nor the next slide follows by itself.
    w.anim_step_playing = false;
    w.show_bookkeeping();
    EXPECT_EQ(w.anim_step, 1u);
    EXPECT_EQ(w.current_slide, 0u);
    key(kEsc);
}

TEST_F(ShowWindow, RecordingStoresTheRehearsedTimesAndListsThem) {
    Dialogs dialogs;
    dialogs.queue(pick(0));  // record from the beginning
    dialogs.queue(enter());  // the summary
    // Starts away from slide 0 so that the check below proves recording went back to the
    // beginning.
    w.current_slide = 2;
    w.on_command("show.record");
    ASSERT_TRUE(w.show_running);
    EXPECT_EQ(w.current_slide, 0u);
    // Backdates the slide's start by 65.4 s. The summary shows whole seconds, 1:05, while the deck
    // keeps the fraction.
    w.rehearse_slide_ms = now_ms() - 65400;
    // Esc stores the time of the slide on screen and then opens the summary, which takes the
    // second queued answer.
    key(kEsc);
    EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Record Slide Show", "Rehearsal Timings"}));
    // Only slide 1 was shown, so there is one line for it and one for the total; slides not
    // reached keep 0.
    ASSERT_EQ(w.rehearsal_summary.size(), 2u);
    EXPECT_EQ(w.rehearsal_summary[0], "Slide 1 — 1:05");
    EXPECT_EQ(w.rehearsal_summary[1], "Total — 1:05");
    EXPECT_NEAR(w.deck.slides[0].advance_after_s, 65.4, 0.5);
    EXPECT_EQ(w.deck.slides[1].advance_after_s, 0);
    EXPECT_TRUE(w.use_timings);
    EXPECT_EQ(w.undo_stack.size(), 1u);
}

TEST_F(ShowWindow, CustomShowsFollowTheirOrderAndSkipMissingSlides) {
    // Index 9 is past the four slides and must drop out of show_order without ending the show.
    w.deck.custom_shows.push_back({"Short", {2, 9, 0}});
    Dialogs dialogs;
    dialogs.queue(pick(1));
    w.on_command("show.startcustom");
    ASSERT_TRUE(w.show_running);
    EXPECT_EQ(w.show_order, (std::vector<uint64_t>{2, 0}));
    EXPECT_EQ(w.current_slide, 2u);
    key(kSpace);
    EXPECT_EQ(w.current_slide, 0u);
    // Slide 0 is the last entry of the order, so the show ends there although the deck has slides
    // after it.
    key(kSpace);
    EXPECT_FALSE(w.show_running);
    EXPECT_TRUE(w.show_order.empty());
}

TEST_F(ShowWindow, WheelInTheEditorStopsAtTheEnds) {
    w.current_slide = 3;
    // A negative value moves forward and stops at the last slide; a positive one goes back.
    w.on_scroll(0, -120);
    EXPECT_EQ(w.current_slide, 3u);
    w.on_scroll(0, 120);
    EXPECT_EQ(w.current_slide, 2u);
}

TEST_F(ShowWindow, OneMonitorShowsFullScreenWithoutAConsole) {
    const kstv_ui_test_monitor one[] = {{0, 0, 1600, 900, 0, 0, 1600, 860, 1}};
    kstv_ui_test_set_monitors(one, 1);
    w.on_command("show.from_beginning");
    ASSERT_TRUE(w.show_running);
    EXPECT_EQ(w.presenter_window, nullptr);
    EXPECT_FALSE(w.presenter_open);
    kstv_ui_test_pump(20);
    EXPECT_EQ(info(w.window).borderless, 1);
    key(kEsc);
    EXPECT_EQ(w.presenter_window, nullptr);
}

TEST_F(ShowWindow, TwoMonitorsSplitAudienceAndConsoleAndReuseTheConsole) {
    two_monitors();
    w.on_command("show.from_beginning");
    ASSERT_TRUE(w.show_running);
    // Fatal if null, as the console's state is read through this pointer below.
    ASSERT_NE(w.presenter_window, nullptr);
    EXPECT_TRUE(w.presenter_open);
    kstv_ui_test_pump(30);
    const kstv_ui_test_window_state audience = info(w.window);
    EXPECT_EQ(audience.x, 1920);
    EXPECT_EQ(audience.width, 1280);
    EXPECT_EQ(audience.height, 720);
    const kstv_ui_test_window_state console = info(w.presenter_window);
    EXPECT_EQ(console.x, 0);
    EXPECT_EQ(console.width, 1920);
    EXPECT_EQ(console.visible, 1);
    EXPECT_STREQ(console.title, "Presenter View — Kestova Slides");

    // B in the console blacks out the audience window.
    kstv_ui_test_key(w.presenter_window, SDLK_b, 1, 0, 0);
    kstv_ui_test_key(w.presenter_window, SDLK_b, 0, 0, 0);
    kstv_ui_test_pump(20);
    EXPECT_EQ(w.show_blank, 1);
    // Sent to the main window's handler, yet it clears the blank set from the console: both act on
    // the same show_blank.
    key('B');

    // The wheel over the console scrolls the notes, never below 0.
    w.presenter_notes_scroll_max = 1000;
    w.presenter_notes_scroll = 500;
    w.presenter_scale = 1;
    w.on_presenter_scroll(0, 3, 0, 0);
    // A notch is 48 units at scale 1: 500 - 3 × 48 = 356. Thirty notches, 1440, would pass the
    // top, so the value stops at 0.
    EXPECT_NEAR(w.presenter_notes_scroll, 356, 1e-3);
    w.on_presenter_scroll(0, 30, 0, 0);
    EXPECT_EQ(w.presenter_notes_scroll, 0);

    key(kEsc);
    EXPECT_FALSE(w.presenter_open);
    kstv_ui_test_pump(20);
    EXPECT_EQ(info(w.presenter_window).visible, 0);

    // Esc only hid the console. Keeping its pointer shows that the next show brings back the same
    // window.
    kstv_ui_window* const first = w.presenter_window;
    w.on_command("show.start");
    EXPECT_EQ(w.presenter_window, first) << "the console is reused";
    kstv_ui_test_pump(20);
    EXPECT_EQ(info(first).visible, 1);
    key(kEsc);
    EXPECT_EQ(info(first).visible, 0);
}

TEST_F(ShowWindow, ClosingTheConsoleEndsTheSplitAndTheShowGoesOn) {
    two_monitors();
    w.on_command("show.from_beginning");
    ASSERT_TRUE(w.presenter_open);
    // The user's way of closing, handled during the pump. It ends only the split, whereas Esc ends
    // the show.
    kstv_ui_test_close(w.presenter_window);
    kstv_ui_test_pump(30);
    EXPECT_FALSE(w.presenter_open);
    EXPECT_FALSE(w.presenter_view);
    EXPECT_TRUE(w.show_running);
    key(kEsc);
    EXPECT_FALSE(w.show_running);
}

TEST_F(ShowWindow, AFrameOfAFadeShowsBothSlidesAndKeepsAskingForFrames) {
    // The transition belongs to the slide being entered, so it is set on slide 1 and plays on the
    // way from 0.
    w.deck.slides[1].transition = 1;
    // So long that the pumps below hardly move it: 100 ms is a thousandth of the fade.
    w.deck.slides[1].transition_ms = 100000;
    w.deck.slides[0].has_background = true;
    w.deck.slides[0].background = 0xFFFF0000;
    w.deck.slides[1].has_background = true;
    w.deck.slides[1].background = 0xFF0000FF;
    w.on_command("show.from_beginning");
    key(kSpace);
    ASSERT_TRUE(w.transition_playing);
    w.transition_start_ms = now_ms() - 50000;  // halfway
    kstv_ui_invalidate(w.window);
    kstv_ui_test_pump(40);
    const int before = info(w.window).paint_count;
    kstv_ui_test_pump(60);
    EXPECT_GT(info(w.window).paint_count, before) << "a transition asks for the next frame";
    const std::string png = at("fade.png");
    ASSERT_EQ(kstv_ui_test_capture_png(w.window, png.c_str()), KSTV_OK);
    int32_t fw = 0, fh = 0;
    // Without a buffer the call only reports the size; the second call fills the vector.
    kstv_ui_test_capture_pixels(w.window, nullptr, 0, &fw, &fh);
    std::vector<uint32_t> px(static_cast<size_t>(fw) * fh);
    kstv_ui_test_capture_pixels(w.window, px.data(), px.size(), &fw, &fh);
    const uint32_t mid = px[static_cast<size_t>(fh / 2) * fw + fw / 2];
    const uint32_t red = (mid >> 16) & 0xFF, blue = mid & 0xFF;
    // An even mix of the two backgrounds has about 127 of each; the limit of 60 leaves room but
    // fails if either slide is absent.
    EXPECT_GT(red, 60u) << std::hex << mid;
    EXPECT_GT(blue, 60u) << std::hex << mid;
    // Set KSTV_KEEP_FRAME to a path to keep the captured frame for looking at.
    if (const char* keep = std::getenv("KSTV_KEEP_FRAME")) fs::copy_file(png, keep, fs::copy_options::overwrite_existing);
    // Elapsed time becomes now_ms() itself, so the fade counts as over once that exceeds
    // transition_ms.
    w.transition_start_ms = 0;
    kstv_ui_test_pump(40);
    EXPECT_FALSE(w.transition_playing) << "the frame after its time ends it";
    key(kEsc);
}

// A 16:9 slide on a 16:9 screen leaves no bars: the frame is the slide's background to every
// corner, before and halfway through a fade (no black, nothing of an earlier frame).
TEST_F(ShowWindow, ASlideThatFillsTheScreenPaintsEveryCorner) {
    const kstv_ui_test_monitor one[] = {{0, 0, 1600, 900, 0, 0, 1600, 860, 1}};
    kstv_ui_test_set_monitors(one, 1);
    w.deck.slides[0].has_background = true;
    w.deck.slides[0].background = 0xFFFF0000;
    w.deck.slides[1].has_background = true;
    w.deck.slides[1].background = 0xFF0000FF;
    w.deck.slides[1].transition = 1;
    w.deck.slides[1].transition_ms = 100000;
    w.on_command("show.from_beginning");
    kstv_ui_test_pump(40);
    // Corners come in the order top left, top right, bottom left, bottom right, with alpha masked
    // off.
    auto corners = [&] {
        int32_t fw = 0, fh = 0;
        kstv_ui_test_capture_pixels(w.window, nullptr, 0, &fw, &fh);
        std::vector<uint32_t> px(static_cast<size_t>(fw) * fh);
        kstv_ui_test_capture_pixels(w.window, px.data(), px.size(), &fw, &fh);
        EXPECT_EQ(fw, 1600);
        // The full monitor height, not the 860 of its work area.
        EXPECT_EQ(fh, 900);
        return std::vector<uint32_t>{px[0] & 0xFFFFFFu, px[static_cast<size_t>(fw) - 1] & 0xFFFFFFu,
                                     px[static_cast<size_t>(fh - 1) * fw] & 0xFFFFFFu, px.back() & 0xFFFFFFu};
    };
    EXPECT_EQ(corners(), std::vector<uint32_t>(4, 0xFF0000u));
    key(kSpace);
    ASSERT_TRUE(w.transition_playing);
    w.transition_start_ms = now_ms() - 50000;  // halfway
    kstv_ui_invalidate(w.window);
    kstv_ui_test_pump(40);
    for (const uint32_t c : corners()) {
        // Halfway, red and blue are each near 127. Blue mixed with black instead of the first
        // slide would pass the blue check but leave red at 0, and an unchanged first frame would
        // have no blue.
        EXPECT_GT((c >> 16) & 0xFF, 40u) << std::hex << c;
        EXPECT_GT(c & 0xFF, 120u) << std::hex << c;
    }
    key(kEsc);
}

}  // namespace
}  // namespace kestova::slides::test
