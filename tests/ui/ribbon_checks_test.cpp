// The visual-check drawings: icon sheet grid, sample ribbons, scales and NULL canvases.
#include <gtest/gtest.h>

#include <limits>

#include "canvas.hpp"
#include "ribbon_support.hpp"

namespace {

using namespace kstv::test;

// Colour expected one pixel in from the corner of each drawn icon cell.
constexpr uint32_t kOutline = 0xFF2E2E2Eu;

// Unlike render, passes a scale and user data and checks the returned status. The check is an
// EXPECT, so a failed draw still returns the frame, which starts out as zeros.
Frame draw(kstv_paint_fn fn, int32_t width, int32_t height, float scale, void* user = nullptr) {
    Frame f{width, height, std::vector<uint32_t>(static_cast<std::size_t>(width) * height)};
    EXPECT_EQ(kstv_ui_render_to_pixels(fn, width, height, scale, user, f.pixels.data()), KSTV_OK);
    return f;
}

TEST(RibbonChecks, IconSheetColumnsFollowTheWidth) {
    struct Case { int32_t width; float scale; int32_t columns; } cases[] = {{760, 1, 10}, {50, 1, 1}, {1000, 2, 6}};
    for (const auto& c : cases) {
        // Cells are 76 units square before scaling. Width 760 holds 10 of them, width 50 is less
        // than one but still gets a column, and 1000 at scale 2 holds 1000 / 152, so 6.
        const int32_t e = static_cast<int32_t>(76 * c.scale);
        // Division rounded up: 65 cells in 10 columns need 7 rows, and in 6 columns 11. The single
        // column would be 4940 high, so the frame height is capped at 2000.
        const int32_t rows = (65 + c.columns - 1) / c.columns;
        const Frame f = draw(kstv_ui_icon_sheet_draw, c.width, std::min(rows * e, 2000), c.scale);
        SCOPED_TRACE(c.width);
        // Icon 1's cell at the origin, the last column's cell, and the first cell of row 1.
        EXPECT_EQ(f.at(1, 1), kOutline);
        // Skipped for width 50, where the cell is wider than the frame.
        if (c.columns * e <= c.width) {
            EXPECT_EQ(f.at((c.columns - 1) * e + 1, 1), kOutline);
        }
        // Only the 1000 wide case leaves room to the right: x 913 would carry an outline if a
        // seventh column were drawn.
        if (c.columns * e + 2 < c.width) {
            EXPECT_NE(f.at(c.columns * e + 1, 1), kOutline);
        }
        if (e + 1 < f.height) {
            EXPECT_EQ(f.at(1, e + 1), kOutline);
        }
    }
}

TEST(RibbonChecks, NonPositiveScalesDrawAsOne) {
    const Frame one = draw(kstv_ui_icon_sheet_draw, 400, 200, 1.0f);
    EXPECT_EQ(draw(kstv_ui_icon_sheet_draw, 400, 200, -1.0f).pixels, one.pixels);
    EXPECT_EQ(draw(kstv_ui_icon_sheet_draw, 400, 200, 0.0f).pixels, one.pixels);
    int32_t variant = 2;
    const Frame qa_one = draw(kstv_ui_ribbon_qa_draw, 900, 140, 1.0f, &variant);
    EXPECT_EQ(draw(kstv_ui_ribbon_qa_draw, 900, 140, -3.0f, &variant).pixels, qa_one.pixels);
}

TEST(RibbonChecks, WildScalesDrawWithoutFault) {
    // Non-finite and huge scales reach the drawings from any caller; they must neither crash nor
    // convert out of range (the band of a huge scale lies entirely off the canvas).
    const float scales[] = {1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN(),
                            1e-30f};
    for (float s : scales) {
        // The helper checks the returned status; no pixels are compared for these scales.
        draw(kstv_ui_icon_sheet_draw, 200, 100, s);
        draw(kstv_ui_ribbon_qa_draw, 200, 100, s);
        EXPECT_GE(ui::Ribbon::height(s), 0) << s;
    }
    // Out-of-range values saturate and NaN gives 0, because a plain cast of either to an integer
    // is undefined in C++. Fractions are cut towards zero, so -2.7 gives -2 and not -3.
    EXPECT_EQ(ui::truncate_pixels(1e30f), INT32_MAX);
    EXPECT_EQ(ui::truncate_pixels(-1e30f), INT32_MIN);
    EXPECT_EQ(ui::truncate_pixels(std::numeric_limits<float>::quiet_NaN()), 0);
    EXPECT_EQ(ui::truncate_pixels(-2.7f), -2);
}

TEST(RibbonChecks, NullCanvasDrawsNothing) {
    kstv_ui_icon_sheet_draw(nullptr, 0, 0, 760, 540, 1.0f, nullptr);
    kstv_ui_ribbon_qa_draw(nullptr, 0, 0, 760, 540, 1.0f, nullptr);
    // A canvas object that exists but has only default members, a different case from a null
    // pointer. Returning without a crash is the check.
    kstv_canvas detached{};
    kstv_ui_icon_sheet_draw(&detached, 0, 0, 760, 540, 1.0f, nullptr);
    kstv_ui_ribbon_qa_draw(&detached, 0, 0, 760, 540, 1.0f, nullptr);
}

TEST(RibbonChecks, VariantsPickSampleAndTheme) {
    // No user data means the same as 0, the dark spreadsheet. Unknown numbers such as 7 or -1 also
    // pick the spreadsheet, but in the light theme.
    struct Case { bool null_user; int32_t value; ui::SampleVariant variant; bool dark; } cases[] = {
        {true, 0, ui::SampleVariant::spreadsheet, true},  {false, 0, ui::SampleVariant::spreadsheet, true},
        {false, 1, ui::SampleVariant::word_processor, false}, {false, 2, ui::SampleVariant::presentation, false},
        {false, 7, ui::SampleVariant::spreadsheet, false}, {false, -1, ui::SampleVariant::spreadsheet, false},
    };
    for (const auto& c : cases) {
        bool dark = false;
        EXPECT_EQ(ui::sample_variant(c.null_user ? nullptr : &c.value, dark), c.variant) << c.value;
        EXPECT_EQ(dark, c.dark) << c.value;
    }
    // The presentation sample's first tab caption is "Archivo", the spreadsheet's "File".
    const ui::Ribbon slides = sample(ui::SampleVariant::presentation);
    EXPECT_EQ(slides.tab_captions.size(), 8u);
    EXPECT_EQ(slides.tab_captions[7], "Asistente");
    EXPECT_EQ(slides.active_tab, 1);
    EXPECT_EQ(slides.tab_groups[1].size(), 6u);
    for (const auto& g : slides.tab_groups[1]) EXPECT_TRUE(g.launcher_command.empty());
    const ui::Ribbon calc = sample(ui::SampleVariant::spreadsheet);
    EXPECT_EQ(calc.tab_captions[3], "Page Layout");
    EXPECT_EQ(calc.tab_groups[1].size(), 7u);
    EXPECT_TRUE(calc.corner_label.empty());
}

TEST(RibbonChecks, NarrowWordProcessorSampleCollapsesWithCaptions) {
    int32_t variant = 1;
    const Frame f = draw(kstv_ui_ribbon_qa_draw, 600, 140, 1.0f, &variant);
    ui::Ribbon r = sample(ui::SampleVariant::word_processor);
    // Paints a second copy of the same sample at the same size and theme, so that its
    // collapsed_buttons give the positions to probe in the frame drawn above. The two must be kept
    // in step.
    paint_ribbon(r, ui::light_theme(), 600, 140);
    // Without a collapsed group the loop below would pass without checking anything.
    ASSERT_FALSE(r.collapsed_buttons.empty());
    for (const auto& b : r.collapsed_buttons) {
        // The button face below the icon, and caption ink in the caption line under the button.
        EXPECT_EQ(f.at(b.rect.left + 3, b.rect.bottom - 12), ui::light_theme().button_face);
        const uint32_t band = ui::light_theme().ribbon_background;
        bool ink = false;
        // Searches from 4 rows under the button down to row 113 and stops at the first pixel that
        // differs from the background.
        for (int32_t y = b.rect.bottom + 4; y < 114 && !ink; ++y)
            for (int32_t x = b.rect.left; x < b.rect.right && !ink; ++x) ink = f.at(x, y) != band;
        EXPECT_TRUE(ink) << "group " << b.group;
    }
}

}  // namespace
