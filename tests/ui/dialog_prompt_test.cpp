// The message box and the text and password prompts, answered through the test seam.
#include <cstring>
#include <thread>

#include "dialog_support.hpp"
#include "dialogs/dialog_window.hpp"

namespace kstv::test {
namespace {

// Runs the message box and the text and password prompts under scripted input and checks their
// results. The scripts type, edit and end the dialog, and the prompt call then reports through a
// result code, the buffer, the length and, in the extended variants, an accepted flag. An answer
// that does not fit is refused and never shortened. Other tests cover the editing keys, password
// masking, focus order, and the size and position of the windows.
class PromptTest : public DialogTest {};

struct PromptCase {
    const char* name;
    const char* initial;
    const char* typed;       // NULL: nothing typed
    SDL_Keycode end_key;     // how the prompt ends
    int32_t capacity;
    kstv_result result;
    const char* out;
    // For an answer that fits, this is its bytes without the terminator; for one that is too long,
    // it is the buffer size needed, terminator included. So "abc" gives 3 when it fits and 4 when
    // it does not.
    int32_t out_len;
};

// Size is counted in bytes, not characters: the two characters of the last case take 2 + 3 bytes
// and the terminator makes 6, one more than the capacity of 5. The initial text starts out
// selected, so typing "new" replaces "old".
TEST_F(PromptTest, AnswersFollowTheBufferRules) {
    const PromptCase cases[] = {
        {"accepted", nullptr, "abc", SDLK_RETURN, 16, KSTV_OK, "abc", 3},
        {"exactly fits", nullptr, "abc", SDLK_RETURN, 4, KSTV_OK, "abc", 3},
        {"too small, never cut", nullptr, "abc", SDLK_RETURN, 3, KSTV_ERR_INVALID_ARG, "", 4},
        {"escape", nullptr, "abc", SDLK_ESCAPE, 16, KSTV_OK, "", 0},
        {"empty answer", nullptr, nullptr, SDLK_RETURN, 16, KSTV_OK, "", 0},
        {"initial replaced", "old", "new", SDLK_RETURN, 16, KSTV_OK, "new", 3},
        {"initial kept", "old", nullptr, SDLK_RETURN, 16, KSTV_OK, "old", 3},
        {"multi-byte size", nullptr, "\xC3\xA9\xE6\xBC\xA2", SDLK_RETURN, 5, KSTV_ERR_INVALID_ARG, "", 6},
    };
    for (const PromptCase& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script([&](kstv_ui_window* d) {
            if (c.typed != nullptr) kstv_ui_test_text(d, c.typed, 0);
            press_key(d, c.end_key);
        });
        char out[32];
        // The filler makes it visible that the call writes an empty string on a cancel and on a
        // refused answer too.
        std::memset(out, 'x', sizeof out);
        int32_t len = -1;
        EXPECT_EQ(kstv_ui_prompt_text(nullptr, "Name", "&Name:", c.initial, out, c.capacity, &len), c.result);
        EXPECT_STREQ(out, c.out);
        EXPECT_EQ(len, c.out_len);
        EXPECT_EQ(script.shown, 1);
        EXPECT_EQ(script.class_name, "KestovaPromptWindow");
        EXPECT_EQ(script.title, "Name");
    }
}

TEST_F(PromptTest, TheExtendedPromptTellsOkFromCancel) {
    struct Case {
        const char* name;
        std::function<void(kstv_ui_window*)> steps;
        int32_t capacity;
        kstv_result result;
        const char* out;
        int32_t out_len;
        // Says whether the user confirmed, whatever the result code. An empty field ended with
        // Enter and a prompt ended with Escape both give an empty string and length 0, and only
        // this flag separates them. It is also 1 for an answer that was too long, so the caller
        // can tell that from a cancel and ask again with more room.
        int32_t accepted;
    } cases[] = {
        {"Enter", [](kstv_ui_window* d) { kstv_ui_test_text(d, "abc", 0); press_key(d, SDLK_RETURN); }, 16, KSTV_OK,
         "abc", 3, 1},
        {"Enter on an empty field", [](kstv_ui_window* d) { press_key(d, SDLK_RETURN); }, 16, KSTV_OK, "", 0, 1},
        {"a long answer", [](kstv_ui_window* d) { kstv_ui_test_text(d, "abcdef", 0); press_key(d, SDLK_RETURN); }, 4,
         KSTV_ERR_INVALID_ARG, "", 7, 1},
        {"Escape", [](kstv_ui_window* d) { kstv_ui_test_text(d, "abc", 0); press_key(d, SDLK_ESCAPE); }, 16, KSTV_OK,
         "", 0, 0},
        {"the Cancel button", [](kstv_ui_window* d) { keys(d, {SDLK_TAB, SDLK_TAB, SDLK_SPACE}); }, 16, KSTV_OK, "", 0,
         0},
        {"the window system's close", [](kstv_ui_window* d) { kstv_ui_test_close(d); }, 16, KSTV_OK, "", 0, 0},
    };
    // The text and password variants must follow the same rules, so both run through the whole
    // table.
    for (const bool password : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (password ? " (password)" : ""));
            DialogScript script(c.steps);
            char out[16];
            std::memset(out, 'x', sizeof out);
            int32_t len = -1, accepted = -1;
            // The password call has no parameter for an initial text; the text variant passes null
            // there.
            EXPECT_EQ(password ? kstv_ui_prompt_password_ex(nullptr, "Note", "Text:", out, c.capacity, &len, &accepted)
                               : kstv_ui_prompt_text_ex(nullptr, "Note", "Text:", nullptr, out, c.capacity, &len, &accepted),
                      c.result);
            EXPECT_STREQ(out, c.out);
            EXPECT_EQ(len, c.out_len);
            EXPECT_EQ(accepted, c.accepted);
            EXPECT_EQ(script.shown, 1);
        }
    }
    // Without the flag it is kstv_ui_prompt_text.
    DialogScript script([](kstv_ui_window* d) { press_key(d, SDLK_RETURN); });
    char out[8];
    // Both the length and the flag may be null.
    EXPECT_EQ(kstv_ui_prompt_text_ex(nullptr, "Note", nullptr, "kept", out, sizeof out, nullptr, nullptr), KSTV_OK);
    EXPECT_STREQ(out, "kept");
}

TEST_F(PromptTest, TheExtendedPromptEndedByAQuitOrBadArgumentsIsNotAccepted) {
    kstv_ui_window* other = make_window("other", 200, 200);
    DialogScript script([&](kstv_ui_window* d) {
        kstv_ui_test_text(d, "typed", 0);
        // This window is not the prompt's owner, so the prompt ends because of the quit and not
        // because its owner went away.
        kstv_ui_destroy_window(other);  // posts the quit message
    });
    char out[16];
    int32_t accepted = -1;
    EXPECT_EQ(kstv_ui_prompt_text_ex(nullptr, "T", nullptr, nullptr, out, sizeof out, nullptr, &accepted), KSTV_OK);
    EXPECT_EQ(accepted, 0);
    EXPECT_STREQ(out, "");
    // Running the loop also takes the quit off the queue before the next call.
    EXPECT_EQ(kstv_ui_run_event_loop(), 0);  // the quit went on to the loop outside

    DialogScript never([](kstv_ui_window* d) { press_key(d, SDLK_RETURN); });
    accepted = -1;
    EXPECT_EQ(kstv_ui_prompt_text_ex(nullptr, "T", nullptr, nullptr, nullptr, 8, nullptr, &accepted),
              KSTV_ERR_INVALID_ARG);
    // The flag is set to 0 even when the arguments are refused, so a caller may read it without
    // looking at the result first.
    EXPECT_EQ(accepted, 0);
    EXPECT_EQ(never.shown, 0);
}

// A null buffer or a capacity of zero or less is refused before a window opens, and neither the
// buffer nor the length is touched. A buffer that is merely too small is different: the prompt
// runs, and the needed size is reported.
TEST_F(PromptTest, BadBuffersShowNothingAndWriteNothing) {
    DialogScript script([](kstv_ui_window* d) { press_key(d, SDLK_RETURN); });
    char out[4] = "zz";
    int32_t len = 99;
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, nullptr, nullptr, nullptr, out, 0, &len), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, nullptr, nullptr, nullptr, nullptr, 4, &len), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_ui_prompt_password(nullptr, nullptr, nullptr, out, -1, &len), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(script.shown, 0);
    EXPECT_EQ(len, 99);
    EXPECT_STREQ(out, "zz");
}

TEST_F(PromptTest, DefaultTitlesAndAnEmptyOne) {
    // Only a null title gets the default; an empty one is used as it is.
    for (const auto& [given, shown] : {std::pair<const char*, const char*>{nullptr, "Input"}, {"", ""}}) {
        DialogScript script([](kstv_ui_window* d) { press_key(d, SDLK_ESCAPE); });
        char out[8];
        EXPECT_EQ(kstv_ui_prompt_text(nullptr, given, nullptr, nullptr, out, 8, nullptr), KSTV_OK);
        EXPECT_EQ(script.title, shown);
    }
    DialogScript box([](kstv_ui_window* d) { press_key(d, SDLK_ESCAPE); });
    EXPECT_EQ(kstv_ui_message_box(nullptr, nullptr, "Saved."), 1);
    EXPECT_EQ(box.title, "Information");
}

TEST_F(PromptTest, EditingKeysWorkOnWholeCharacters) {
    struct Case {
        const char* name;
        std::function<void(kstv_ui_window*)> steps;
        const char* out;
    } cases[] = {
        {"backspace removes a whole emoji", [](kstv_ui_window* d) {
             kstv_ui_test_text(d, "a\xF0\x9F\x98\x80", 0);
             press_key(d, SDLK_BACKSPACE);
         }, "a"},
        {"left steps over an emoji", [](kstv_ui_window* d) {
             kstv_ui_test_text(d, "\xF0\x9F\x98\x80z", 0);
             // One step goes over the "z" and one over the whole four-byte emoji, which leaves the
             // caret at the very start.
             keys(d, {SDLK_LEFT, SDLK_LEFT});
             kstv_ui_test_text(d, "a", 0);
         }, "a\xF0\x9F\x98\x80z"},
        {"home, shift+end, type", [](kstv_ui_window* d) {
             kstv_ui_test_text(d, "hello", 0);
             press_key(d, SDLK_HOME);
             // With Shift held, End selects from the caret to the end of the line, so the typed
             // "x" replaces the whole word.
             press_key(d, SDLK_END, KMOD_LSHIFT);
             kstv_ui_test_text(d, "x", 0);
         }, "x"},
        {"ctrl+left deletes back a word", [](kstv_ui_window* d) {
             kstv_ui_test_text(d, "one two", 0);
             // The caret jumps to the start of "two", and Ctrl+Backspace then removes "one "
             // together with its space.
             press_key(d, SDLK_LEFT, KMOD_LCTRL);
             press_key(d, SDLK_BACKSPACE, KMOD_LCTRL);
         }, "two"},
        {"undo brings back the text", [](kstv_ui_window* d) {
             kstv_ui_test_text(d, "keep", 0);
             press_key(d, SDLK_a, KMOD_LCTRL);
             press_key(d, SDLK_DELETE);
             // Undo restores the deleted text as one step, not letter by letter.
             press_key(d, SDLK_z, KMOD_LCTRL);
         }, "keep"},
        {"cut and paste", [](kstv_ui_window* d) {
             kstv_ui_test_text(d, "ab", 0);
             press_key(d, SDLK_a, KMOD_LCTRL);
             // Cut empties the field and fills the clipboard, so the "<" is the only text when the
             // two pastes add "ab" twice.
             press_key(d, SDLK_x, KMOD_LCTRL);
             kstv_ui_test_text(d, "<", 0);
             press_key(d, SDLK_v, KMOD_LCTRL);
             press_key(d, SDLK_v, KMOD_LCTRL);
         }, "<abab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script([&](kstv_ui_window* d) {
            c.steps(d);
            // Every case is confirmed here, so its own steps must leave the prompt open.
            press_key(d, SDLK_RETURN);
        });
        char out[64];
        int32_t len = 0;
        EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, nullptr, out, sizeof out, &len), KSTV_OK);
        EXPECT_STREQ(out, c.out);
    }
}

TEST_F(PromptTest, PasteIntoOneLineStopsAtTheLineBreak) {
    ASSERT_EQ(kstv_ui_clipboard_set_text("first\nsecond", -1), KSTV_OK);
    DialogScript script([](kstv_ui_window* d) {
        press_key(d, SDLK_v, KMOD_LCTRL);
        press_key(d, SDLK_RETURN);
    });
    char out[32];
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, nullptr, out, sizeof out, nullptr), KSTV_OK);
    // The paste ends at the line break; the second line is dropped, not joined on with a space.
    EXPECT_STREQ(out, "first");
}

TEST_F(PromptTest, PasswordMasksEveryCharacterAlikeAndRefusesCopy) {
    ASSERT_EQ(kstv_ui_clipboard_set_text("before", -1), KSTV_OK);
    std::vector<std::vector<uint32_t>> frames;
    // One pair of letters is narrow and the other wide, so the frames would differ if the real
    // glyphs or their widths showed through.
    for (const char* typed : {"il", "WW"}) {
        DialogScript script([&](kstv_ui_window* d) {
            kstv_ui_test_text(d, typed, 0);
            frames.push_back(settled_frame(d));
            // Selects everything first, so that copy and cut would have something to take. The
            // clipboard must still say "before", and the returned password shows that the refused
            // cut did not delete the text either.
            press_key(d, SDLK_a, KMOD_LCTRL);
            press_key(d, SDLK_c, KMOD_LCTRL);
            press_key(d, SDLK_x, KMOD_LCTRL);
            settled_frame(d);
            press_key(d, SDLK_RETURN);
        });
        char out[16];
        int32_t len = 0;
        EXPECT_EQ(kstv_ui_prompt_password(nullptr, "Key", "Password", out, sizeof out, &len), KSTV_OK);
        EXPECT_STREQ(out, typed);
        char clip[32];
        EXPECT_EQ(kstv_ui_clipboard_get_text(clip, sizeof clip, nullptr), KSTV_OK);
        EXPECT_STREQ(clip, "before");
    }
    ASSERT_EQ(frames.size(), 2u);
    // Two empty frames would also compare equal, so the picture has to have content before the
    // comparison means something.
    ASSERT_FALSE(frames[0].empty());
    // The caret blinks: compare with the caret in the same phase by taking frames right after typing.
    EXPECT_TRUE(frames[0] == frames[1]);
}

TEST_F(PromptTest, EnterOrEscapeForAnotherWindowStillEndsThePrompt) {
    Recorder rec;
    kstv_ui_window* other = shown_window(rec);
    DialogScript script([&](kstv_ui_window* d) {
        kstv_ui_test_text(d, "x", 0);
        // The prompt's loop takes Enter before it is handed to a window. It ends the prompt as
        // accepted with "x", and the other window sees no key.
        press_key(other, SDLK_RETURN);
    });
    char out[8];
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, nullptr, out, sizeof out, nullptr), KSTV_OK);
    EXPECT_STREQ(out, "x");
    EXPECT_TRUE(rec.keys.empty());
}

TEST_F(PromptTest, TabAndSpaceReachTheButtons) {
    // Tab from the edit box to OK, Tab to Cancel, Space clicks it.
    DialogScript script([](kstv_ui_window* d) {
        kstv_ui_test_text(d, "typed", 0);
        // Space acts on the focused button, so here it cancels; Enter in the same place would
        // accept.
        keys(d, {SDLK_TAB, SDLK_TAB, SDLK_SPACE});
    });
    char out[16];
    int32_t len = 5;
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, nullptr, out, sizeof out, &len), KSTV_OK);
    EXPECT_EQ(len, 0);
    // Shift+Tab from the edit box wraps to Cancel, Shift+Tab again is OK, Space accepts.
    DialogScript again([](kstv_ui_window* d) {
        kstv_ui_test_text(d, "typed", 0);
        // The ring is the edit box, OK, Cancel; going backwards it reaches Cancel first and then
        // OK.
        press_key(d, SDLK_TAB, KMOD_LSHIFT);
        press_key(d, SDLK_TAB, KMOD_LSHIFT);
        press_key(d, SDLK_SPACE);
    });
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, nullptr, out, sizeof out, &len), KSTV_OK);
    EXPECT_STREQ(out, "typed");
}

TEST_F(PromptTest, LengthsScaleWithTheDpi) {
    // 144 dpi is 1.5 times the usual 96, so the width of 360 becomes 540. It is set before the
    // prompt opens because the layout depends on it.
    kstv_ui_test_set_system_dpi(144);
    int32_t button_height = 0;
    DialogScript script([&](kstv_ui_window* d) {
        int32_t w = 0, h = 0;
        const std::vector<uint32_t> px = settled_frame(d, &w, &h);
        // The OK button's left column, below its caption's reach: a run of the primary fill.
        const int32_t ok_left = 540 - 2 * 126 - 12 - 18;
        const int32_t x = ok_left + 3;
        // Walks down one pixel column and counts the fill colour. The total equals the button's
        // height only while nothing else in that column is painted in this colour.
        for (int32_t y = 0; y < h; ++y)
            if ((px[static_cast<size_t>(y) * w + x] & 0xFFFFFF) == 0x4A6FB0) ++button_height;
        press_key(d, SDLK_ESCAPE);
    });
    char out[8];
    EXPECT_EQ(kstv_ui_prompt_text(nullptr, "T", nullptr, nullptr, out, sizeof out, nullptr), KSTV_OK);
    EXPECT_EQ(script.info.width, 540);
    // The unscaled height of 26 times 1.5.
    EXPECT_EQ(button_height, 39);
    EXPECT_FLOAT_EQ(script.info.scale, 1.5f);
}

TEST_F(PromptTest, MessageBoxWithoutOwnerIsCentredOnTheWorkArea) {
    DialogScript script([](kstv_ui_window* d) { press_key(d, SDLK_RETURN); });
    EXPECT_EQ(kstv_ui_message_box(nullptr, "Done", "All rows were sorted."), 1);
    // Stops the test if no box was shown, since the window state checked below would then mean
    // nothing.
    ASSERT_EQ(script.shown, 1);
    EXPECT_EQ(script.info.width, 360);
    EXPECT_EQ(script.info.x, (1600 - script.info.width) / 2);
    // The work area is 1600 by 960 and begins 40 pixels down, so that offset is added to y but not
    // to x.
    EXPECT_EQ(script.info.y, 40 + (960 - script.info.height) / 2);
}

TEST_F(PromptTest, LongMessageGrowsTheBoxUpToItsLimit) {
    std::string text;
    for (int i = 0; i < 200; ++i) text += "line\n";
    int32_t tall = 0, short_h = 0;
    {
        DialogScript script([](kstv_ui_window* d) { press_key(d, SDLK_ESCAPE); });
        EXPECT_EQ(kstv_ui_message_box(nullptr, "T", text.c_str()), 1);
        // Saved before the block ends, as the script and its record of the window go away with it.
        tall = script.info.height;
    }
    {
        DialogScript script([](kstv_ui_window* d) { press_key(d, SDLK_ESCAPE); });
        EXPECT_EQ(kstv_ui_message_box(nullptr, "T", "one"), 1);
        short_h = script.info.height;
    }
    // Text height 480 at most, plus margins, the button row and the 28-pixel title bar.
    EXPECT_EQ(tall, 28 + 12 + 480 + 14 + 26 + 12);
    // The tall box measures 572, so the one-line box has to stay below 172; its height follows the
    // text and is not fixed at the maximum.
    EXPECT_LT(short_h, tall - 400);
}

}  // namespace
}  // namespace kstv::test
