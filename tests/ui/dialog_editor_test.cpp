// The text editor dialog, its kept results and its still picture.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "dialog_support.hpp"

namespace kstv::test {
namespace {

// Runs the modal text editor through scripts and checks both what it returns and when it opens at
// all. An accepted text that does not fit the caller's buffer is kept under its title and initial
// text; the next call with the same pair and enough room gets it without a dialog, and the kept
// copy is then gone. This store outlives a single call, so the order of calls within a test
// matters, and `shown` tells a fresh dialog (1) from a kept result (0).
class EditorTest : public DialogTest {
protected:
    // Runs the editor with `steps` and answers the result, the text and *io_len.
    struct Outcome {
        int32_t result;
        std::string text;
        // Has two meanings: for a text that fitted, its length without the terminator; for one
        // that did not, the bytes needed with it. Ten characters give 10 or 11.
        size_t len;
        int32_t shown;
    };
    static Outcome edit(const char* title, const char* initial, size_t capacity, bool null_out,
                        std::function<void(kstv_ui_window*)> steps, kstv_ui_window* owner = nullptr) {
        DialogScript script(std::move(steps));
        // One byte more than the call is told of, so the vector is not empty at capacity 0. The
        // 'x' filling means that a terminator can come only from the call.
        std::vector<char> buf(capacity + 1, 'x');
        size_t len = capacity;
        const int32_t r = kstv_ui_edit_text(owner, title, initial, null_out ? nullptr : buf.data(), &len);
        // A text that fits leaves len below capacity, because the terminator takes a byte. With
        // ten characters and a capacity of 10, len is 11 and the buffer is not read.
        std::string text = (!null_out && r == 1 && len < capacity) ? std::string(buf.data()) : std::string();
        return {r, text, len, script.shown};
    }
    // Ctrl+Enter, since plain Enter breaks the line inside the box.
    static void accept(kstv_ui_window* d) { press_key(d, SDLK_RETURN, KMOD_LCTRL); }
};

TEST_F(EditorTest, AcceptedTextWithLineEndsMadeLf) {
    // CR LF becomes LF, but a lone CR is dropped and not turned into a line end: "c\rd" gives
    // "cd". That leaves six bytes.
    const Outcome o = edit("Macro", "a\nb\r\nc\rd", 64, false, accept);
    EXPECT_EQ(o.result, 1);
    EXPECT_EQ(o.text, "a\nb\ncd");
    EXPECT_EQ(o.len, 6u);
}

TEST_F(EditorTest, KeysOfTheEditBox) {
    struct Case {
        const char* name;
        std::function<void(kstv_ui_window*)> steps;
        const char* text;
    } cases[] = {
        {"enter breaks the line", [](kstv_ui_window* d) {
             kstv_ui_test_text(d, "ab", 0);
             // Puts the caret between a and b, so the Enter splits the text there.
             press_key(d, SDLK_LEFT);
             press_key(d, SDLK_RETURN);
             accept(d);
         }, "a\nb"},
        {"tab inserts two spaces, undoable", [](kstv_ui_window* d) {
             press_key(d, SDLK_TAB);
             kstv_ui_test_text(d, "x", 0);
             press_key(d, SDLK_TAB);
             // Takes back the second Tab's two spaces in one step; the first two and the x stay.
             press_key(d, SDLK_z, KMOD_LCTRL);
             accept(d);
         }, "  x"},
        {"shift+tab moves to Aceptar, space accepts", [](kstv_ui_window* d) {
             kstv_ui_test_text(d, "q", 0);
             // A plain Tab would type spaces here, so Shift+Tab is the way out of the box.
             press_key(d, SDLK_TAB, KMOD_LSHIFT);
             press_key(d, SDLK_SPACE);
         }, "q"},
        {"ctrl+a replaces everything", [](kstv_ui_window* d) {
             press_key(d, SDLK_a, KMOD_LCTRL);
             kstv_ui_test_text(d, "new", 0);
             accept(d);
         }, "new"},
        {"up and down keep the column", [](kstv_ui_window* d) {
             press_key(d, SDLK_DOWN);
             // Column 2, the end of "ab". Up then lands between b and c of "abc", where the "!"
             // goes in.
             press_key(d, SDLK_END);
             press_key(d, SDLK_UP);
             kstv_ui_test_text(d, "!", 0);
             accept(d);
         }, "ab!c\nab"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case is found by its name: renaming it in the table alone would make it start from
        // an empty text.
        const char* initial = std::strcmp(c.name, "up and down keep the column") == 0 ? "abc\nab" : "";
        const Outcome o = edit("K", initial, 64, false, c.steps);
        EXPECT_EQ(o.result, 1);
        EXPECT_EQ(o.text, c.text);
    }
}

TEST_F(EditorTest, CancelGivesZeroAndLength0) {
    const Outcome esc = edit("T", "x", 64, false, [](kstv_ui_window* d) {
        kstv_ui_test_text(d, "typed", 0);
        press_key(d, SDLK_ESCAPE);
    });
    EXPECT_EQ(esc.result, 0);
    EXPECT_EQ(esc.len, 0u);
    // Closing the window counts as a cancel, like Escape.
    const Outcome closed = edit("T", "x", 64, false, [](kstv_ui_window* d) { kstv_ui_test_close(d); });
    EXPECT_EQ(closed.result, 0);
    DialogScript none([](kstv_ui_window* d) { accept(d); });
    // A null buffer by itself is allowed, as the calls with null_out show; without a length
    // pointer nothing opens.
    EXPECT_EQ(kstv_ui_edit_text(nullptr, "T", "x", nullptr, nullptr), 0);
    EXPECT_EQ(none.shown, 0);
}

TEST_F(EditorTest, TooLongResultIsKeptForTheSameCall) {
    const auto type_ten = [](kstv_ui_window* d) {
        press_key(d, SDLK_a, KMOD_LCTRL);
        kstv_ui_test_text(d, "0123456789", 0);
        accept(d);
    };
    // Asks for the size only: the user still types and accepts, the text is kept, and 11 is ten
    // characters plus the terminator.
    const Outcome first = edit("Long", "start", 0, true, type_ten);
    EXPECT_EQ(first.result, 1);
    EXPECT_EQ(first.len, 11u);
    EXPECT_EQ(first.shown, 1);
    // One byte short: still kept, nothing shown.
    const Outcome short_buf = edit("Long", "start", 10, false, accept);
    EXPECT_EQ(short_buf.result, 1);
    EXPECT_EQ(short_buf.len, 11u);
    EXPECT_EQ(short_buf.shown, 0);
    // Exactly enough room. The kept text is delivered, so len now leaves out the terminator.
    const Outcome second = edit("Long", "start", 11, false, accept);
    EXPECT_EQ(second.result, 1);
    EXPECT_EQ(second.len, 10u);
    EXPECT_EQ(second.text, "0123456789");
    EXPECT_EQ(second.shown, 0);
    // Delivery used up the kept text, so the same title and initial text open a dialog again.
    const Outcome third = edit("Long", "start", 64, false, [](kstv_ui_window* d) { press_key(d, SDLK_ESCAPE); });
    EXPECT_EQ(third.shown, 1);
}

TEST_F(EditorTest, KeptResultsOfDifferentCallsStayApart) {
    const auto typed = [](const char* t) {
        // Copies the pointer t, because the outer lambda's parameter is gone when the script runs.
        return [t](kstv_ui_window* d) {
            press_key(d, SDLK_a, KMOD_LCTRL);
            kstv_ui_test_text(d, t, 0);
            accept(d);
        };
    };
    EXPECT_EQ(edit("one", "x", 0, true, typed("first")).len, 6u);
    EXPECT_EQ(edit("two", "x", 0, true, typed("second")).len, 7u);
    // A title holding the old separator byte cannot pose as another call's key.
    EXPECT_EQ(edit("a\x1F", "b", 0, true, typed("third")).len, 6u);
    // Joined with a \x1F between them, both pairs would read a, 1F, 1F, b. The literal is split
    // because b is a hexadecimal digit and would otherwise become part of the escape.
    const Outcome lookalike = edit("a", "\x1F" "b", 64, false, [](kstv_ui_window* d) { press_key(d, SDLK_ESCAPE); });
    EXPECT_EQ(lookalike.shown, 1);
    EXPECT_EQ(edit("one", "x", 64, false, accept).text, "first");
    EXPECT_EQ(edit("two", "x", 64, false, accept).text, "second");
    EXPECT_EQ(edit("a\x1F", "b", 64, false, accept).text, "third");
}

TEST_F(EditorTest, AtMostSixteenKeptResults) {
    for (int i = 0; i < 17; ++i) {
        const std::string title = "k" + std::to_string(i);
        EXPECT_EQ(edit(title.c_str(), "", 0, true, [](kstv_ui_window* d) {
                      kstv_ui_test_text(d, "v", 0);
                      accept(d);
                  }).len, 2u);
    }
    // The oldest went; the newest sixteen are still there.
    EXPECT_EQ(edit("k0", "", 64, false, [](kstv_ui_window* d) { press_key(d, SDLK_ESCAPE); }).shown, 1);
    for (int i = 1; i < 17; ++i) {
        const std::string title = "k" + std::to_string(i);
        const Outcome o = edit(title.c_str(), "", 64, false, accept);
        EXPECT_EQ(o.shown, 0);
        EXPECT_EQ(o.text, "v");
    }
}

TEST_F(EditorTest, ThemeFollowsTheOwner) {
    for (const auto& [dark, background] : {std::pair<int32_t, uint32_t>{0, 0xFAFAFA}, {1, 0x1E1E20}}) {
        kstv_ui_window* owner = make_window("Owner", 800, 600, dark);
        kstv_ui_show_window(owner);
        // Matches neither background, so a script that never ran fails the check.
        uint32_t pixel = 0;
        edit("T", "", 64, false, [&](kstv_ui_window* d) {
            int32_t w = 0;
            const std::vector<uint32_t> px = settled_frame(d, &w);
            // Point (4, 32): four pixels in from the left edge and four below the 28-pixel title
            // bar, on the bare background. The mask drops the alpha byte.
            pixel = px[static_cast<size_t>(28 + 4) * w + 4] & 0xFFFFFF;
            press_key(d, SDLK_ESCAPE);
        }, owner);
        EXPECT_EQ(pixel, background);
        kstv_ui_destroy_window(owner);
        drain_quits();
    }
    uint32_t pixel = 0;
    // Without an owner the editor is dark.
    edit("T", "", 64, false, [&](kstv_ui_window* d) {
        int32_t w = 0;
        const std::vector<uint32_t> px = settled_frame(d, &w);
        pixel = px[static_cast<size_t>(28 + 4) * w + 4] & 0xFFFFFF;
        press_key(d, SDLK_ESCAPE);
    });
    EXPECT_EQ(pixel, 0x1E1E20u);
}

// The still picture: premultiplied BGRA read back as 0xAARRGGBB words.
std::vector<uint32_t> picture(int32_t w, int32_t h, float scale, const int32_t* light) {
    // The draw callback captures nothing, so `light` travels through the user pointer. Null gives
    // the dark picture.
    struct Args {
        const int32_t* light;
    } args{light};
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    kstv_ui_render_to_pixels(
        [](kstv_canvas* c, int32_t x, int32_t y, int32_t width, int32_t height, float s, void* u) {
            kstv_ui_edit_text_qa_draw(c, x, y, width, height, s, static_cast<Args*>(u)->light);
        },
        w, h, scale, &args, px.data());
    return px;
}

TEST(EditorPicture, TooLowForTheBoxShowsOnlyTheBackground) {
    // ASSERT stops at the first wrong pixel; EXPECT could report up to 15,000 of them.
    for (uint32_t p : picture(300, 50, 1.0f, nullptr)) ASSERT_EQ(p, 0xFF1E1E20u);
    const int32_t light = 1;
    // A scale of 0 still draws.
    for (uint32_t p : picture(300, 50, 0, &light)) ASSERT_EQ(p, 0xFFFAFAFAu);
}

TEST(EditorPicture, LowBoxHasTracksAndButtonsButNoText) {
    const std::vector<uint32_t> px = picture(300, 80, 1.0f, nullptr);
    // The box is 18 pixels high from y 12; its text colour never appears, the buttons' fills do.
    size_t text = 0, primary = 0, secondary = 0, track = 0;
    for (uint32_t p : px) {
        // Adds 1 for an exact match, so pixels blended with another colour are not counted.
        text += p == 0xFFF0F0F4u;
        primary += p == 0xFF4A6FB0u;
        secondary += p == 0xFF3A3A42u;
        track += p == 0xFF232329u;
    }
    EXPECT_EQ(text, 0u);
    EXPECT_GT(primary, 96u * 20);
    EXPECT_GT(secondary, 96u * 20);
    EXPECT_GT(track, 0u);
    // Point (20, 14), two rows below the top of the box, shows the box's own fill.
    EXPECT_EQ(px[static_cast<size_t>(12 + 2) * 300 + 20], 0xFF2A2A30u);
}

TEST(EditorPicture, TallPictureShowsTheSampleText) {
    const std::vector<uint32_t> px = picture(600, 400, 1.0f, nullptr);
    size_t text = 0, comment = 0;
    for (uint32_t p : px) {
        text += p == 0xFFF0F0F4u;
        comment += p == 0xFFA0A0A0u;
    }
    // Lower bounds, so the check does not hang on exact glyph shapes.
    EXPECT_GT(text, 50u);
    EXPECT_GT(comment, 20u);
}

}  // namespace
}  // namespace kstv::test
