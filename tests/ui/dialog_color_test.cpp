// The colour picker, answered through the test seam.
#include <array>
#include <functional>
#include <string>

#include "dialog_support.hpp"
#include "dialogs/color_model.hpp"


namespace kstv::test {
namespace {

// Drives the modal colour picker without a user. A DialogScript, armed before kstv_ui_pick_color
// is called, receives the open dialog and feeds it keys, text or clicks, ending in Return or
// Escape; the call then gives 1 or 0. The clipboard carries the hexadecimal box's text out, so a
// test can check what was shown as well as what was returned.
class ColorTest : public DialogTest {
protected:
    // Copies the hexadecimal box (focused at opening) to the clipboard.
    static void copy_hex(kstv_ui_window* d) {
        // Acts on whichever box has the focus, so steps that leave the hexadecimal box must Tab
        // back to it first.
        press_key(d, SDLK_a, KMOD_LCTRL);
        press_key(d, SDLK_c, KMOD_LCTRL);
    }
    static std::string clipboard() {
        // Starts empty, so a read that writes nothing gives "" and not stray bytes.
        char buf[64] = "";
        kstv_ui_clipboard_get_text(buf, sizeof buf, nullptr);
        return buf;
    }
};

TEST_F(ColorTest, OpensWithoutAlphaAndAcceptsOpaque) {
    DialogScript script([](kstv_ui_window* d) {
        copy_hex(d);
        press_key(d, SDLK_RETURN);
    });
    uint32_t out = 0;
    // The initial alpha of 0x80 is dropped and comes back as 0xFF; the null title becomes "Color".
    EXPECT_EQ(kstv_ui_pick_color(nullptr, nullptr, 0x80336699u, &out), 1);
    EXPECT_EQ(out, 0xFF336699u);
    EXPECT_EQ(clipboard(), "#336699");
    EXPECT_EQ(script.class_name, "KestovaColorWindow");
    EXPECT_EQ(script.title, "Color");
}

TEST_F(ColorTest, TypedValues) {
    struct Case {
        const char* name;
        std::function<void(kstv_ui_window*)> steps;
        uint32_t out;
        // The box's own text, which can differ from the colour: "#12345G" stays in view while
        // 0xFF336699 is returned.
        const char* hex_shown;
    } cases[] = {
        {"a component of 999 counts as 255", [](kstv_ui_window* d) {
             for (int i = 0; i < 3; ++i) press_key(d, SDLK_TAB, KMOD_LSHIFT);  // hex box back to R
             press_key(d, SDLK_a, KMOD_LCTRL);
             // The 999 that gets in is limited to 255 = 0xFF, so 0x336699 becomes 0xFF6699.
             kstv_ui_test_text(d, "9999", 0);  // the box takes three digits
             // Through G and B to the hexadecimal box again, ready for copy_hex.
             keys(d, {SDLK_TAB, SDLK_TAB, SDLK_TAB});
         }, 0xFFFF6699u, "#FF6699"},
        {"six digits without the sign, lower case", [](kstv_ui_window* d) { kstv_ui_test_text(d, "a60000", 0); },
         0xFFA60000u, "a60000"},
        {"a bad digit changes nothing", [](kstv_ui_window* d) { kstv_ui_test_text(d, "#12345G", 0); },
         0xFF336699u, "#12345G"},
        {"five digits change nothing", [](kstv_ui_window* d) { kstv_ui_test_text(d, "#12345", 0); },
         0xFF336699u, "#12345"},
        {"letters in a component box are dropped", [](kstv_ui_window* d) {
             for (int i = 0; i < 3; ++i) press_key(d, SDLK_TAB, KMOD_LSHIFT);
             press_key(d, SDLK_a, KMOD_LCTRL);
             kstv_ui_test_text(d, "x1y", 0);
             keys(d, {SDLK_TAB, SDLK_TAB, SDLK_TAB});
         }, 0xFF016699u, "#016699"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DialogScript script([&](kstv_ui_window* d) {
            c.steps(d);
            copy_hex(d);
            press_key(d, SDLK_RETURN);
        });
        uint32_t out = 0;
        EXPECT_EQ(kstv_ui_pick_color(nullptr, "C", 0x336699u, &out), 1);
        EXPECT_EQ(out, c.out);
        EXPECT_EQ(clipboard(), c.hex_shown);
    }
}

TEST_F(ColorTest, SwatchClicksAndGaps) {
    // Swatches start at (12, 12) under the 28-pixel title bar, 24 wide with 4-pixel gaps.
    DialogScript swatch([](kstv_ui_window* d) {
        // x = 45, y = 73: one step of 24 + 4 pixels from the first swatch, then 5 pixels inside
        // the next.
        click(d, 12 + 28 + 5, 28 + 12 + 28 + 5);  // row 1, column 1
        press_key(d, SDLK_RETURN);
    });
    uint32_t out = 0;
    EXPECT_EQ(kstv_ui_pick_color(nullptr, "C", 0, &out), 1);
    EXPECT_EQ(out, 0xFFFF6666u);
    DialogScript gap([](kstv_ui_window* d) {
        // x = 38 lies in the gap from 36 to 39, so no swatch is hit and the initial colour stays.
        click(d, 12 + 24 + 2, 28 + 12 + 5);  // between columns 0 and 1
        press_key(d, SDLK_RETURN);
    });
    EXPECT_EQ(kstv_ui_pick_color(nullptr, "C", 0x123456, &out), 1);
    EXPECT_EQ(out, 0xFF123456u);
}

TEST_F(ColorTest, CancelLeavesTheOutputAlone) {
    uint32_t out = 0x12345678;
    DialogScript esc([](kstv_ui_window* d) {
        // A complete, valid colour, so only the Escape keeps it from reaching the output.
        kstv_ui_test_text(d, "000000", 0);
        press_key(d, SDLK_ESCAPE);
    });
    EXPECT_EQ(kstv_ui_pick_color(nullptr, "C", 0xFF0000, &out), 0);
    EXPECT_EQ(out, 0x12345678u);
    DialogScript none([](kstv_ui_window* d) { press_key(d, SDLK_RETURN); });
    // A null output is refused before a dialog opens, so this script never runs.
    EXPECT_EQ(kstv_ui_pick_color(nullptr, "C", 0xFF0000, nullptr), 0);
    EXPECT_EQ(none.shown, 0);
}

TEST(ColorPalette, SwatchesAndHexParsing) {
    const auto& s = kestova::ui::internal::picker_swatches();
    EXPECT_EQ(s[11], 0xFF6666u);
    EXPECT_EQ(s[21], 0xFFB2B2u);
    EXPECT_EQ(s[31], 0xA60000u);
    EXPECT_EQ(s[43], 0x555555u);
    EXPECT_EQ(s[49], 0xFFFFFFu);
    // Accepted is at most one # and then exactly six hexadecimal digits, in either case. "0x1234",
    // " 12345" and "+12345" are six characters long too, but hold a prefix, space or sign that
    // strtoul would accept.
    struct Case {
        const char32_t* text;
        bool ok;
        uint32_t rgb;
    } cases[] = {
        {U"#a1B2c3", true, 0xA1B2C3}, {U"A1B2C3", true, 0xA1B2C3}, {U"#12345", false, 0},
        {U"1234567", false, 0},       {U"0x1234", false, 0},       {U" 12345", false, 0},
        {U"+12345", false, 0},        {U"##12345", false, 0},      {U"", false, 0},
    };
    for (const Case& c : cases) {
        uint32_t rgb = 0;
        EXPECT_EQ(kestova::ui::internal::parse_hex_colour(c.text, rgb), c.ok);
        if (c.ok) {
            EXPECT_EQ(rgb, c.rgb);
        }
    }
}

}  // namespace
}  // namespace kstv::test
