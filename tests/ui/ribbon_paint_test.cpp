// The ribbon painter's pixels: band, tabs, indicator, hover tint, corner button, scales.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ribbon_support.hpp"

namespace {

using namespace kstv::test;
using ui::Ribbon;

// The expected colours come from the same theme objects the tests hand to the painter, so the
// checks pin which colour goes where, not its value.
const ui::Theme& paint_dark = ui::dark_theme();
const ui::Theme& light = ui::light_theme();

// Straight colour of `argb` blended over the opaque `under`.
uint32_t blend(uint32_t argb, uint32_t under) {
    const uint32_t a = argb >> 24;
    // Starts opaque because the loop covers only the three colour channels at shifts 0, 8 and 16.
    uint32_t out = 0xFF000000u;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t s = (argb >> shift) & 0xFF, d = (under >> shift) & 0xFF;
        // Adding 127 rounds the division to nearest. With a = 48, s = 14 and d = 100 the sum is
        // 21372, giving 84, where plain truncation would give 83.
        out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// Compares all four channels, alpha included. The casts to int let a difference go negative
// instead of wrapping, and the tolerance is inclusive: 2 passes, 3 fails.
bool near(uint32_t a, uint32_t b, int tolerance = 2) {
    for (int shift = 0; shift < 32; shift += 8)
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > tolerance)
            return false;
    return true;
}

// [first, last] columns of row y holding exactly `colour`, as one run; false when there is none
// or more than one.
bool single_run(const Frame& f, int32_t y, uint32_t colour, int32_t& first, int32_t& last) {
    first = -1;
    last = -1;
    for (int32_t x = 0; x < f.width; ++x) {
        // Skipped columns leave last behind, which is how a gap shows. With matches at 5, 6 and 9,
        // last is still 6 at column 9, not 8, so the run is broken and the answer is false.
        if (f.at(x, y) != colour) continue;
        if (first < 0) first = x;
        else if (last != x - 1) return false;
        last = x;
    }
    return first >= 0;
}

// Draws the sample ribbon into a tightly packed frame, passing variant on as the drawing's user
// pointer. The result is checked with EXPECT because an ASSERT cannot be used in a function that
// returns a value.
Frame qa(int32_t width, int32_t height, float scale, int32_t* variant) {
    Frame frame{width, height, std::vector<uint32_t>(static_cast<std::size_t>(width) * height)};
    EXPECT_EQ(kstv_ui_render_to_pixels(kstv_ui_ribbon_qa_draw, width, height, scale, variant, frame.pixels.data()),
              KSTV_OK);
    return frame;
}

TEST(RibbonPaint, SampleBandColumnsInBothThemes) {
    int32_t light_variant = 7;
    struct Case { int32_t* user; const ui::Theme& theme; } cases[] = {{nullptr, paint_dark}, {&light_variant, light}};
    for (const auto& c : cases) {
        const Frame f = qa(1600, 200, 1.0f, c.user);
        SCOPED_TRACE(c.user == nullptr ? "dark" : "light");
        for (int32_t y = 0; y < 200; ++y) {
            // At scale 1 the strip takes rows 0 to 33, the ribbon body 34 to 116 and the border
            // row 117 alone. Column 1590 is close enough to the right edge to show bare
            // backgrounds.
            const uint32_t expected = y < 34    ? c.theme.tab_strip_background
                                      : y < 117 ? c.theme.ribbon_background
                                      : y < 118 ? c.theme.border
                                                : c.theme.window_background;
            ASSERT_EQ(f.at(1590, y), expected) << "row " << y;
        }
        // The indicator lies in rows 31 and 32, exactly over tab 1 ("Home").
        const int32_t left = static_cast<int32_t>(28 + measure("File", 12));
        // Each tab is its label's width plus 28, cut to whole pixels before the sum. Widths of
        // 50.6 and 60.7 would put the right edge at 110, not at 111.
        const int32_t right = left + static_cast<int32_t>(28 + measure("Home", 12));
        int32_t first = 0, last = 0;
        ASSERT_TRUE(single_run(f, 32, c.theme.accent, first, last));
        EXPECT_EQ(first, left);
        // The run's last column is inclusive while right is the first column past the tab, hence
        // the 1.
        EXPECT_EQ(last, right - 1);
        ASSERT_TRUE(single_run(f, 31, c.theme.accent, first, last));
        // Rows 30 and 33 touch the two indicator rows and must show the tab's own fill, so the
        // line is exactly two pixels thick. The column left of the tab is still plain strip, which
        // fixes where that fill begins.
        EXPECT_EQ(f.at(left, 30), c.theme.active_tab_background);
        EXPECT_EQ(f.at(left, 33), c.theme.active_tab_background);
        EXPECT_EQ(f.at(left - 1, 33), c.theme.tab_strip_background);
    }
}

TEST(RibbonPaint, BandBorderRowByScale) {
    // The rows agree with cutting a strip of 34 and a body of 84 to whole pixels separately. At
    // 1.2 that is 40 + 100 = 140 rows, with the border on row 139, while 118 x 1.2 cut once gives
    // 141.
    struct Case { float scale; int32_t border_row; } cases[] = {{1.0f, 117}, {1.5f, 176}, {1.25f, 146}, {1.2f, 139}};
    for (const auto& c : cases) {
        const Frame f = qa(2400, 260, c.scale, nullptr);
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(f.at(2390, c.border_row - 1), paint_dark.ribbon_background);
        EXPECT_EQ(f.at(2390, c.border_row), paint_dark.border);
        EXPECT_EQ(f.at(2390, c.border_row + 1), paint_dark.window_background);
    }
    // At 1.2 the content starts one row lower than the band ends: row 140 shows the background.
    EXPECT_EQ(Ribbon::height(1.2f), 141);
}

TEST(RibbonPaint, EmptyRibbonDrawsTheBareBand) {
    Ribbon r;
    const Frame f = paint_ribbon(r, light, 300, 140);
    EXPECT_EQ(f.at(150, 10), light.tab_strip_background);
    EXPECT_EQ(f.at(150, 60), light.ribbon_background);
    EXPECT_EQ(f.at(150, 117), light.border);
    EXPECT_EQ(f.at(150, 120), light.window_background);
    EXPECT_TRUE(r.tab_spans.empty());

    Ribbon invalid;
    invalid.set_tabs({"One", "Two"}, 0);
    invalid.add_group(0, "G");
    invalid.active_tab = 9;  // tabs are drawn, groups are not
    const Frame g = paint_ribbon(invalid, paint_dark, 300, 140);
    EXPECT_EQ(invalid.tab_spans.size(), 2u);
    // Scans the whole body, since a single pixel of a group's label or separator would show that
    // the out-of-range tab was used.
    for (int32_t y = 34; y < 117; ++y)
        for (int32_t x = 0; x < 300; ++x) ASSERT_EQ(g.at(x, y), paint_dark.ribbon_background) << x << "," << y;
}

TEST(RibbonPaint, HoveredItemsAreTintedWithTheAccent) {
    for (const ui::Theme* theme : {&paint_dark, &light}) {
        Ribbon r = sample(ui::SampleVariant::spreadsheet);
        // This first paint lays the items out. Their rectangles are read next, and the hover test
        // needs them.
        paint_ribbon(r, *theme, 1600, 130);
        const ui::RibbonRect cut = item_of(r, 0, 1).rect;  // "edit.cut", a small button
        ASSERT_TRUE(r.update_hovered_item(cut.left + 1, cut.top + 1));
        const Frame f = paint_ribbon(r, *theme, 1600, 130);
        // The tint is blended over the ribbon background, not over the button face, so hovering
        // replaces the normal fill. Its alpha is 0x30, or 48 of 255. The comparison below allows
        // for rounding differences in the canvas's blending.
        const uint32_t tint = blend(0x300E76FF, theme->ribbon_background);
        // Left of the icon, halfway down: the button's fill alone.
        EXPECT_TRUE(near(f.at(cut.left + 1, cut.top + 11), tint)) << std::hex << f.at(cut.left + 1, cut.top + 11);
        const ui::RibbonRect copy = item_of(r, 0, 2).rect;
        EXPECT_EQ(f.at(copy.left + 1, copy.top + 11), theme->button_face);
    }
}

TEST(RibbonPaint, HoverTabAndCornerButton) {
    Ribbon r;
    r.set_tabs({"File", "Home", "Insert"}, 0);
    r.corner_label = "IA";
    r.corner_command = "ai.panel";
    r.set_hover_tab(2);
    const Frame f = paint_ribbon(r, paint_dark, 500, 130);
    // The spans are filled in by painting, so they can only be read after it.
    const auto [l2, r2] = r.tab_spans[2];
    EXPECT_EQ(f.at(l2 + 1, 2), paint_dark.ribbon_background);
    EXPECT_EQ(f.at(r.tab_spans[1].first + 1, 2), paint_dark.tab_strip_background);
    // Corner: w = label + 24, h = 0.64 x 34, right edge 8 pixels from the window's.
    const float w = measure("IA", 12) + 24, h = 0.64f * 34;
    // The height is 21.76, so top is 6.12 and bottom 27.88. Each edge is cut separately, which
    // makes the expected rectangle run from 6 to 27, and row 17 used below lies well inside it.
    const float left = 500 - w - 8, top = (34 - h) / 2;
    EXPECT_EQ(r.corner_rect, (ui::RibbonRect{static_cast<int32_t>(left), static_cast<int32_t>(top),
                                             static_cast<int32_t>(left + w), static_cast<int32_t>(top + h)}));
    EXPECT_EQ(f.at(static_cast<int32_t>(left) + 3, 17), paint_dark.accent);
    EXPECT_EQ(r.hit_corner(static_cast<int32_t>(left) + 3, 17, 500, 1.0f), "ai.panel");
}

TEST(RibbonPaint, TabPressAndBigButtonThroughTheHitTests) {
    // What the window's press handling does with the answers: a tab switches, a body hit is a command.
    Ribbon r = sample(ui::SampleVariant::word_processor);
    paint_ribbon(r, light, 1600, 130);
    const int32_t x2 = r.tab_spans[2].first + 3;
    EXPECT_EQ(r.hit_tab(x2, 10, 1600, 1.0f), 2);
    EXPECT_EQ(r.hit_body(x2, 10), "");  // the strip holds no item
    r.set_active_tab(r.hit_tab(x2, 10, 1600, 1.0f));
    EXPECT_EQ(r.active_tab, 2);
    r.set_active_tab(1);
    // item_of follows the active tab, so tab 1 must be active again and painted before the
    // rectangle of its item is read.
    paint_ribbon(r, light, 1600, 130);
    const ui::RibbonRect paste = item_of(r, 0, 0).rect;
    EXPECT_EQ(r.hit_body((paste.left + paste.right) / 2, (paste.top + paste.bottom) / 2), "edit.paste");
    // Right and bottom are exclusive, so this is the last pixel that still belongs to the button.
    EXPECT_EQ(r.hit_body(paste.right - 1, paste.bottom - 1), "edit.paste");
}

TEST(RibbonPaint, WideSampleNeitherCompressesNorCollapses) {
    Ribbon r = sample(ui::SampleVariant::word_processor);
    const ui::BandMetrics m(1.0f);
    const ui::GroupFit fit = ui::fit_groups(r.tab_groups[1], m, 11.0f, 1600);
    EXPECT_FALSE(fit.compressed);
    EXPECT_EQ(fit.collapsed, std::vector<bool>(5, false));
    // Starts from the same 11 given to fit_groups, then adds 22 and the content width for each
    // group. The total of 1082 leaves ample room in 1600, so nothing has to shrink.
    float total = 11;
    for (const auto& g : r.tab_groups[1]) total += 22 + ui::content_width(g, m, fit.spacing);
    EXPECT_FLOAT_EQ(total, 1082);
    paint_ribbon(r, light, 1600, 130);
    EXPECT_TRUE(r.collapsed_buttons.empty());
    for (const auto& g : r.tab_groups[1])
        for (const auto& item : g.items) EXPECT_NE(item.rect, ui::RibbonRect{}) << item.command;
    // Style boxes are 86 wide, one after another with the 3-pixel gap.
    EXPECT_EQ(item_of(r, 3, 1).rect.left - item_of(r, 3, 0).rect.left, 89);
}

}  // namespace
