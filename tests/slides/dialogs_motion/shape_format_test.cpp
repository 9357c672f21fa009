// The shape format dialogs through the real main window: fill and its transparency, line width,
// dash and arrow ends over mixed selections, the line colour menu, position and size with hostile
// numbers, and rotation.
#include <cmath>

#include "motion_support.hpp"

namespace kestova::slides::test {
namespace {

using ShapeFormat = DialogWindow;


// Colours hold the alpha in the top byte, and the typed percentage is taken away from it: 50%
// gives 127, or 0x7F, with the fraction dropped. Clearing the fill sets the alpha to 0 and keeps
// the colour beneath.
TEST_F(ShapeFormat, FillTransparencyAndColour) {
    const int32_t a = add_shape(0.1f, 0.1f, 0.2f, 0.2f), b = add_shape(0.4f, 0.1f, 0.2f, 0.2f);
    struct Case {
        const char* name;
        Row filled, colour;
        std::string transparency;  // empty: left as shown
        uint32_t a_fill, b_fill;
    } cases[] = {
        {"50% of red", keep(), choice(2), "50", 0x7FC0392B, 0x7FC0392B},
        {"0 keeps each colour", keep(), keep(), "0", 0xFF4F81BD, 0xFF123456},
        {"100", keep(), keep(), "100", 0x004F81BD, 0x00123456},
        {"150 counts as 100", keep(), keep(), "150", 0x004F81BD, 0x00123456},
        {"nan reads 0", keep(), keep(), "nan", 0xFF4F81BD, 0xFF123456},
        {"-1", keep(), keep(), "-1", 0xFF4F81BD, 0xFF123456},
        {"cleared keeps the colour", toggle(), keep(), "", 0x004F81BD, 0x00123456},
        {"confirmed as shown keeps alpha 200", keep(), keep(), "", 0xC84F81BD, 0xC8123456},
    };
    select_shapes({a, b});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The two alphas differ on purpose, 200 here and 64 below. When the form is confirmed as
        // shown both shapes end at 0xC8, so the first shape's alpha goes to the whole selection.
        shape(a).fill = 0xC84F81BD;
        shape(b).fill = 0x40123456;
        w.undo_stack.clear();
        dialogs.queue(form({c.filled, c.colour, c.transparency.empty() ? keep() : typed(c.transparency)}));
        run("draw.fill");
        EXPECT_EQ(shape(a).fill, c.a_fill);
        EXPECT_EQ(shape(b).fill, c.b_fill);
        // Two shapes change in one command, and one undo entry covers both.
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
    ASSERT_FALSE(shown("form").empty());
    EXPECT_EQ(shown("form").back().rows[2], "22");  // (255 - 200) x 100 / 255, rounded

    // The transparency steps replace only the alpha.
    const uint32_t alphas[] = {255, 191, 127, 63, 0};
    // The rows go in steps of 25%, with fractions dropped: 255 x 0.75 is 191.25 and gives 191.
    for (int k = 0; k < 5; ++k) {
        dialogs.queue(pick(k));
        run("InteractiveTransparence");
        EXPECT_EQ(shape(a).fill >> 24, alphas[k]);
        EXPECT_EQ(shape(b).fill & 0xFFFFFF, 0x123456u);
    }
    // The colour picker keeps each alpha, and makes an unfilled shape opaque.
    shape(a).fill = 0x00000000;
    // The half-transparent white has to come out as 0x80 with the new green, while the fully
    // transparent shape above would stay invisible if its alpha were kept.
    shape(b).fill = 0x80FFFFFF;
    dialogs.queue(type_and_enter("00FF00"));
    run("draw.shapefill");
    EXPECT_EQ(shape(a).fill, 0xFF00FF00);
    EXPECT_EQ(shape(b).fill, 0x8000FF00);
    const size_t undo = w.undo_stack.size();
    dialogs.queue(escape());
    run("draw.fillcolor");
    dialogs.queue(escape());
    run("draw.area");
    EXPECT_EQ(w.undo_stack.size(), undo);
}

// The form writes width, dash and colour to the whole selection, but arrows only to line-like
// shapes. Widths are capped at 96 and non-finite texts give 0, while "-4" ends at 2.5, the first
// shape's width.
TEST_F(ShapeFormat, LineDialogWidthDashAndArrowsOfMixedShapes) {
    const int32_t line = add_shape(0.1f, 0.1f, 0.2f, 0.0f, 3), rect = add_shape(0.4f, 0.1f, 0.2f, 0.2f, 0);
    shape(line).line_width = 2.5f;
    shape(rect).line_width = 7;
    struct Case {
        std::string width;
        float expected;
    } cases[] = {{"200", 96}, {"-4", 2.5f}, {"nan", 0}, {"inf", 0}, {"1e999", 0}, {"0x10", 16}, {k20Bytes, 96}, {"3.25", 3.25f}};
    select_shapes({line, rect});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        // The first case leaves 96 behind, and the "-4" case needs the 2.5 back to have it as its
        // result.
        shape(line).line_width = 2.5f;
        // The rows are outline, colour, width, dash and arrows. The single arrow row sets both
        // ends, as the checks on arrow_start and arrow_end show.
        dialogs.queue(form({keep(), choice(8), typed(c.width), choice(2), choice(3)}));
        run("draw.formatline");
        EXPECT_EQ(shape(line).line_width, c.expected);
        EXPECT_EQ(shape(rect).line_width, c.expected);
        EXPECT_EQ(shape(rect).line, 0xFF000000u);
        EXPECT_EQ(shape(line).dash, 2);
        EXPECT_EQ(shape(line).arrow_start, 3);
        EXPECT_EQ(shape(line).arrow_end, 3);
        EXPECT_EQ(shape(rect).arrow_end, 0);  // arrows reach only the line-like shapes
    }
    EXPECT_EQ(shown("form").back().rows.size(), 5u);
    // A rectangle first: four rows; "Line" cleared hides every outline.
    select_shapes({rect, line});
    // The selection is narrowed to the rectangle alone, so no line-like shape is left to need the
    // fifth row.
    w.selected_shape = rect;
    w.selected_shapes = {rect};
    dialogs.queue(form({toggle()}));
    run("FormatLine");
    EXPECT_EQ(shown("form").back().rows.size(), 4u);
    EXPECT_EQ(shape(rect).line >> 24, 0u);

    // Arrow ends keep only the line-like shapes; without one, the message.
    select_shapes({line, rect});
    // This form has a row for each end, so start and end can differ, unlike in the line dialog.
    dialogs.queue(form({choice(1), choice(4)}));
    run("LineEndStyle");
    EXPECT_EQ(shape(line).arrow_start, 1);
    EXPECT_EQ(shape(line).arrow_end, 4);
    EXPECT_EQ(shape(rect).arrow_start, 0);
    select_shapes({rect});
    shown_dialogs().clear();
    run("draw.arrows");
    ASSERT_EQ(shown("message").size(), 1u);
    EXPECT_EQ(shown("message")[0].text, "Select a line, arrow, connector or curve to apply arrow ends.");
    // Line style.
    select_shapes({line, rect});
    // Unlike arrow ends, a dash applies to the rectangle too.
    dialogs.queue(pick(4));
    run("XLineStyle");
    EXPECT_EQ(shape(line).dash, 4);
    EXPECT_EQ(shape(rect).dash, 4);
}

// The menu is answered by keys already queued when the command runs. An item needs index + 1
// presses of Down, since the first press lands on item 0.
TEST_F(ShapeFormat, LineColourMenu) {
    const int32_t a = add_shape(0.1f, 0.1f, 0.2f, 0.2f), b = add_shape(0.4f, 0.1f, 0.2f, 0.2f);
    select_shapes({a, b});
    queue_menu_item(0);  // "No outline"
    run("draw.linecolor");
    EXPECT_EQ(shape(a).line, 0u);
    EXPECT_EQ(shape(b).line, 0u);
    queue_menu_item(8);  // "Blue"
    run("draw.linecolor");
    EXPECT_EQ(shape(b).line, 0xFF2E74B5u);
    // "More colors..." opens the picker.
    queue_menu_item(11);
    // The menu keys choose the item, and the picker that follows is a dialog, so it takes its
    // answer from the other queue.
    dialogs.queue(type_and_enter("102030"));
    run("draw.linecolor");
    EXPECT_EQ(shape(a).line, 0xFF102030u);
    EXPECT_EQ(dialogs.seen().back().title, "Line Color");
    // Three choices made three entries, although each one changed two shapes.
    EXPECT_EQ(w.undo_stack.size(), 3u);
    press(nullptr, SDLK_ESCAPE);
    run("draw.linecolor");
    EXPECT_EQ(w.undo_stack.size(), 3u);
}

// Position and size are typed as percentages and stored as fractions. A text without a finite
// number keeps the old value, a width stays within 0.01 to 1, and an angle wraps into one turn, so
// "-1" gives 359. For the long number, 105 is what 12345, its first five digits, leaves after 34
// full turns.
TEST_F(ShapeFormat, PositionAndSizeStoreFiniteValuesInRange) {
    const int32_t a = add_shape(0.123456f, 0.2f, 0.3f, 0.25f);
    shape(a).rotation = 12.4f;
    select_shapes({a});
    struct Case {
        std::string text;
        float x, width, rotation;  // typed into X, width and rotation
    } cases[] = {
        {"nan", 0.123456f, 0.3f, 12.4f},     {"inf", 0.123456f, 0.3f, 12.4f},  {"1e999", 0.123456f, 0.3f, 12.4f},
        {"-1", 0, 0.01f, 359},               {"0x10", 0.16f, 0.16f, 16},       {k20Bytes, 0, 1, 105},
        {"abc", 0.123456f, 0.3f, 12.4f},     {"450", 0, 1, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The kept values are part of the expected results, so they are restored before each case.
        shape(a).x = 0.123456f, shape(a).w = 0.3f, shape(a).rotation = 12.4f;
        w.undo_stack.clear();
        dialogs.queue(form({typed(c.text), keep(), typed(c.text), keep(), typed(c.text)}));
        run("draw.transform");
        EXPECT_NEAR(shape(a).x, c.x, 1e-6);
        EXPECT_NEAR(shape(a).w, c.width, 1e-6);
        EXPECT_NEAR(shape(a).rotation, c.rotation, 1e-4);
        EXPECT_TRUE(std::isfinite(shape(a).x) && std::isfinite(shape(a).w) && std::isfinite(shape(a).rotation));
        // The right edge has to stay on the slide, which is why "450" gives x 0: the width becomes
        // 1 and leaves no room to the left.
        EXPECT_LE(shape(a).x + shape(a).w, 1.0f + 1e-6f);
        // The comparison is exact because an untouched row must not write its rounded text back.
        EXPECT_EQ(shape(a).y, 0.2f);
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
    // Confirmed unchanged: nothing moves to its one-decimal rounding.
    shape(a).x = 0.123456f, shape(a).w = 0.3f, shape(a).rotation = 12.4f;
    shown_dialogs().clear();
    dialogs.queue(enter());
    run("draw.position");
    EXPECT_EQ(shape(a).x, 0.123456f);
    EXPECT_EQ(shape(a).rotation, 12.4f);
    ASSERT_EQ(shown("form").size(), 1u);
    EXPECT_EQ(shown("form")[0].title, "Position & Size — Shape");
    // The texts show one decimal for the fractions and none for the angle, so storing them back
    // would turn 0.123456 into 0.123 and 12.4 into 12.
    EXPECT_EQ(shown("form")[0].rows, (std::vector<std::string>{"12.3", "20.0", "30.0", "25.0", "12"}));
    // A shape at x 0.8 given the width 50 moves to 0.5; width 0 gives 0.01.
    shape(a).x = 0.8f;
    // 0.8 + 0.5 would pass the right edge, so the width wins and x moves back to 1 - 0.5.
    dialogs.queue(form({keep(), keep(), typed("50")}));
    run("draw.size");
    EXPECT_NEAR(shape(a).x, 0.5f, 1e-6);
    dialogs.queue(form({keep(), keep(), typed("0")}));
    run("TransformDialog");
    EXPECT_NEAR(shape(a).w, 0.01f, 1e-6);

    // A picture has four rows and its own title; nothing selected shows the message.
    slide().pictures.push_back(Picture{});
    select_shapes({});
    // The picture selection is a field of its own that select_shapes does not touch, so it is set
    // here and cleared by hand further down.
    w.selected_picture = 0;
    shown_dialogs().clear();
    dialogs.queue(form({keep(), typed("40")}));
    run("draw.position");
    EXPECT_EQ(shown("form")[0].title, "Position & Size — Picture");
    // A picture's form lacks the rotation row.
    EXPECT_EQ(shown("form")[0].rows.size(), 4u);
    EXPECT_NEAR(slide().pictures[0].y, 0.4f, 1e-6);
    w.selected_picture = -1;
    shown_dialogs().clear();
    run("draw.position");
    ASSERT_EQ(shown("message").size(), 1u);
    EXPECT_EQ(shown("message")[0].text, "Select a shape, picture, or text box first.");
}

// The listed rows set an absolute angle on the whole selection, and row 4 asks for a typed one.
// That angle wraps into 0 up to but not including 360, so "-90" gives 270. The long number is
// expected to wrap from its full value here.
TEST_F(ShapeFormat, RotateRowsAndTypedAngles) {
    const int32_t a = add_shape(0.1f, 0.1f, 0.2f, 0.2f), b = add_shape(0.4f, 0.1f, 0.2f, 0.2f);
    select_shapes({a, b});
    dialogs.queue(pick(3));
    run("draw.rotate");
    EXPECT_EQ(shape(a).rotation, 270);
    EXPECT_EQ(shape(b).rotation, 270);
    struct Case {
        std::string angle;
        float expected;
    } cases[] = {{"-90", 270}, {"450", 90}, {"nan", 0}, {"inf", 0}, {"1e999", 0}, {"-1", 359}, {"0x10", 16},
                 {k20Bytes, static_cast<float>(std::fmod(12345678901234567890.0, 360.0))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        // The start of 45 is no expected result, so "nan" giving 0 shows that an unreadable angle
        // is stored as 0 and not skipped, unlike in the position form.
        shape(a).rotation = 45;
        dialogs.queue(pick(4));
        dialogs.queue(type_and_enter(c.angle));
        run("draw.rotate");
        EXPECT_NEAR(shape(a).rotation, c.expected, 1e-3);
        EXPECT_GE(shape(a).rotation, 0);
        EXPECT_LT(shape(a).rotation, 360);
    }
    // An empty or cancelled prompt ends the command.
    const size_t undo = w.undo_stack.size();
    dialogs.queue(pick(4));
    // The prompt's text is selected and erased first, so that Return accepts an empty answer.
    dialogs.queue([](kstv_ui_window* d) {
        press(d, SDLK_a, KMOD_LCTRL);
        press(d, SDLK_BACKSPACE);
        press(d, SDLK_RETURN);
    });
    run("draw.rotate");
    dialogs.queue(pick(4));
    dialogs.queue(escape());
    run("draw.rotate");
    // Neither the empty nor the cancelled prompt may leave an entry, although a row was picked
    // before both.
    EXPECT_EQ(w.undo_stack.size(), undo);
}

}  // namespace
}  // namespace kestova::slides::test
