// The dialog frame and its modal run: the owner held back but painting, the quit hand-over,
// nesting, and an owner that goes away meanwhile.
#include <thread>

#include "dialog_support.hpp"
#include "dialogs/dialog_window.hpp"

namespace kstv::test {
namespace {

// Checks the behaviour shared by the modal dialogs, using message boxes and text prompts as
// examples. While a dialog runs, its owner is disabled for input but goes on painting, and it is
// enabled again only by the dialog that disabled it. A quit that arrives meanwhile ends the dialog
// as cancelled and is posted on, so the tests run the event loop afterwards to collect its code.
// Scripts act from inside the dialog's own loop, which is also how the nested dialogs are opened.
class DialogFrameTest : public DialogTest {};

TEST_F(DialogFrameTest, OwnerGetsNoInputButKeepsPainting) {
    Recorder rec;
    kstv_ui_window* owner = shown_window(rec);
    const int32_t paints_before = info(owner).paint_count;
    DialogScript script([&](kstv_ui_window* d) {
        kstv_ui_test_mouse_button(owner, KSTV_TEST_BUTTON_LEFT, 1, 50, 200, 0, 1000);
        kstv_ui_test_mouse_button(owner, KSTV_TEST_BUTTON_LEFT, 0, 50, 200, 0, 1001);
        kstv_ui_test_wheel(owner, 0, 120, 0, 50, 200, 0);
        kstv_ui_test_text(owner, "q", 0);
        // The repaint request comes from another thread, and the join makes sure it is in before
        // Enter ends the dialog.
        std::thread worker([owner] { kstv_ui_request_repaint(owner); });
        worker.join();
        press_key(d, SDLK_RETURN);
    });
    EXPECT_EQ(kstv_ui_message_box(owner, "T", "text"), 1);
    EXPECT_EQ(script.shown, 1);
    EXPECT_TRUE(rec.mouse.empty());
    EXPECT_TRUE(rec.scrolls.empty());
    EXPECT_TRUE(rec.chars.empty());
    // Nothing pumps messages between the box's return and this check, so the extra paint happened
    // while the box ran.
    EXPECT_GT(info(owner).paint_count, paints_before);
    // Afterwards the owner takes input again.
    kstv_ui_test_mouse_button(owner, KSTV_TEST_BUTTON_LEFT, 1, 50, 200, 0, 5000);
    // The pump gives input held back earlier a chance to turn up late. Exactly one recorded event
    // means the earlier presses were dropped and not queued.
    kstv_ui_test_pump(0);
    EXPECT_EQ(rec.mouse.size(), 1u);
}

TEST_F(DialogFrameTest, DialogIsCentredOnItsOwner) {
    Recorder rec;
    kstv_ui_window* owner = shown_window(rec, 800, 600);
    const kstv_ui_test_window_state o = info(owner);
    DialogScript script([](kstv_ui_window* d) { press_key(d, SDLK_ESCAPE); });
    // Escape also gives 1, because a message box has just the one answer.
    EXPECT_EQ(kstv_ui_message_box(owner, "T", "text"), 1);
    // With an owner 800 wide and a box 360 wide, the box starts (800 - 360) / 2 = 220 pixels right
    // of the owner's left edge. The script keeps the window's state, so it can be read after the
    // dialog has gone.
    EXPECT_EQ(script.info.x, o.x + (o.width - script.info.width) / 2);
    EXPECT_EQ(script.info.y, o.y + (o.height - script.info.height) / 2);
}

TEST_F(DialogFrameTest, QuitDuringAPromptCancelsItAndReachesTheOuterLoop) {
    DialogScript script([](kstv_ui_window* d) {
        kstv_ui_test_text(d, "half typed", 0);
        kestova::ui::internal::post_quit(7);
    });
    char out[32];
    // Starts at a value the prompt would not produce here, so the 0 below must have been written
    // by the call.
    int32_t len = 9;
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, nullptr, out, sizeof out, &len), KSTV_OK);
    // A cancelled prompt is no error: it returns KSTV_OK with an empty string and length 0, and
    // the half-typed text is lost.
    EXPECT_EQ(len, 0);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(kstv_ui_run_event_loop(), 7);
}

TEST_F(DialogFrameTest, QuitDuringAMessageBoxStillAnswersOne) {
    DialogScript script([](kstv_ui_window*) { kestova::ui::internal::post_quit(3); });
    // The result looks the same as a pressed OK, so a caller learns of the quit only through the
    // outer loop.
    EXPECT_EQ(kstv_ui_message_box(nullptr, "T", "text"), 1);
    EXPECT_EQ(kstv_ui_run_event_loop(), 3);
}

TEST_F(DialogFrameTest, DialogsNestAndTheOuterOwnerStaysDisabled) {
    Recorder rec;
    kstv_ui_window* owner = shown_window(rec);
    std::string inner_answer;
    DialogScript outer([&](kstv_ui_window* d) {
        // The inner prompt is owned by the outer dialog and opens from inside its loop.
        DialogScript inner([&](kstv_ui_window* i) {
            kstv_ui_test_text(i, "inner", 0);
            kstv_ui_test_mouse_button(owner, KSTV_TEST_BUTTON_LEFT, 1, 50, 200, 0, 1000);
            press_key(i, SDLK_RETURN);
        });
        char out[16];
        EXPECT_EQ(kstv_ui_prompt_text(d, "Inner", nullptr, nullptr, out, sizeof out, nullptr), KSTV_OK);
        // Copied into a string, because this out is local to the script and hides the outer one of
        // the same name.
        inner_answer = out;
        EXPECT_EQ(inner.shown, 1);
        // The inner prompt has ended by now. It may enable only its own owner, the outer dialog,
        // so this press must still be dropped.
        kstv_ui_test_mouse_button(owner, KSTV_TEST_BUTTON_LEFT, 1, 60, 200, 0, 3000);
        // Arrives only if the inner prompt enabled the outer dialog again when it closed.
        kstv_ui_test_text(d, "outer", 0);
        press_key(d, SDLK_RETURN);
    });
    char out[16];
    EXPECT_EQ(kstv_ui_prompt_text(owner, "Outer", nullptr, nullptr, out, sizeof out, nullptr), KSTV_OK);
    EXPECT_EQ(inner_answer, "inner");
    EXPECT_STREQ(out, "outer");
    EXPECT_TRUE(rec.mouse.empty());
}

TEST_F(DialogFrameTest, AnOwnerAlreadyDisabledStaysDisabled) {
    Recorder rec;
    kstv_ui_window* owner = shown_window(rec);
    DialogScript outer([&](kstv_ui_window* d) {
        // A second dialog on the same, already disabled, owner leaves it disabled when it ends.
        DialogScript inner([](kstv_ui_window* i) { press_key(i, SDLK_RETURN); });
        EXPECT_EQ(kstv_ui_message_box(owner, "Inner", "text"), 1);
        EXPECT_EQ(inner.shown, 1);
        // The inner box found the owner disabled and so must not enable it. If it did, this press
        // would be recorded while the outer box is still open.
        kstv_ui_test_mouse_button(owner, KSTV_TEST_BUTTON_LEFT, 1, 50, 200, 0, 7000);
        press_key(d, SDLK_RETURN);
    });
    EXPECT_EQ(kstv_ui_message_box(owner, "Outer", "text"), 1);
    EXPECT_TRUE(rec.mouse.empty());
}

TEST_F(DialogFrameTest, OwnerDestroyedWhileTheDialogRuns) {
    Recorder rec;
    kstv_ui_window* owner = shown_window(rec);
    DialogScript script([&](kstv_ui_window* d) {
        // Comes before the typing and Enter, so the quit it posts ends the prompt first; otherwise
        // out would hold "x".
        kstv_ui_destroy_window(owner);
        kstv_ui_test_text(d, "x", 0);
        press_key(d, SDLK_RETURN);
    });
    char out[8];
    // Destroying a window posts the quit message, which ends the prompt as cancelled.
    EXPECT_EQ(kstv_ui_prompt_text(owner, "T", nullptr, nullptr, out, sizeof out, nullptr), KSTV_OK);
    EXPECT_STREQ(out, "");
    // A quit posted by destroying a window carries the code 0.
    EXPECT_EQ(kstv_ui_run_event_loop(), 0);
}

TEST_F(DialogFrameTest, CloseBoxCancels) {
    DialogScript script([](kstv_ui_window* d) {
        kstv_ui_test_text(d, "x", 0);
        kstv_ui_test_window_state s{};
        kstv_ui_test_window_info(d, &s);
        // The close box is hit 14 pixels in from the right edge, at half the height of the
        // 28-pixel title bar.
        click(d, s.width - 14, 14);
    });
    char out[8];
    int32_t len = 3;
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, nullptr, out, sizeof out, &len), KSTV_OK);
    EXPECT_EQ(len, 0);
    DialogScript wm([](kstv_ui_window* d) { kstv_ui_test_close(d); });
    // Cancelling does not fall back to the initial text: the answer is empty even though the field
    // held "kept?".
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, "kept?", out, sizeof out, &len), KSTV_OK);
    EXPECT_EQ(len, 0);
}

TEST_F(DialogFrameTest, AnyThreadAsksWhetherADialogStillExists) {
    kstv_ui_window* dialog = nullptr;
    int32_t while_open = -1;
    DialogScript script([&](kstv_ui_window* d) {
        dialog = d;
        // Joined before Enter is pressed, so the dialog is sure to be open when the other thread
        // asks.
        std::thread([&] { while_open = kstv_ui_test_window_exists(d); }).join();
        press_key(d, SDLK_RETURN);
    });
    char out[8];
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, nullptr, out, sizeof out, nullptr), KSTV_OK);
    EXPECT_EQ(while_open, 1);
    int32_t after = -1;
    // The pointer is stale by now and serves only as an identity to ask about; it must not be used
    // as a window.
    std::thread([&] { after = kstv_ui_test_window_exists(dialog); }).join();
    EXPECT_EQ(after, 0);
    EXPECT_EQ(kstv_ui_test_window_exists(nullptr), 0);
}

TEST_F(DialogFrameTest, ClickingTheButtons) {
    // OK at x 360-84-8-84-12 = 172, Cancel at 264, row top 12+24+14 = 50 below the title bar.
    for (const auto& [x, expected] : {std::pair<int32_t, const char*>{172 + 10, "v"}, {264 + 10, ""}}) {
        // Captures a copy under the same name, since a lambda in C++17 cannot capture a structured
        // binding directly.
        DialogScript script([x = x](kstv_ui_window* d) {
            kstv_ui_test_text(d, "v", 0);
            click(d, x, 28 + 50 + 10);
        });
        char out[8];
        // Both buttons lead to KSTV_OK, and only the text tells them apart: "v" after OK, empty
        // after Cancel.
        EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, nullptr, out, sizeof out, nullptr), KSTV_OK);
        EXPECT_STREQ(out, expected);
    }
}

}  // namespace
}  // namespace kstv::test
