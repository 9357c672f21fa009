// Ribbon layout and hit tests: group widths, fitting, tab spans, rectangles, shortening, menus.
#include <gtest/gtest.h>

#include <cmath>

#include "ribbon_support.hpp"

namespace {

using namespace kstv::test;
using ui::Ribbon;
using ui::RibbonItem;
using ui::RibbonItemKind;
using ui::RibbonRect;

const ui::Theme& dark = ui::dark_theme();
constexpr float kCaption = 11.0f;  // caption font at scale 1

RibbonItem small(const char* command, int32_t row, bool dropdown = false) {
    return ui::RibbonItem(item(RibbonItemKind::small_button).icon(5).command(command).row(row).dropdown(dropdown));
}
RibbonItem big(const char* command, int32_t width, bool dropdown = false) {
    return ui::RibbonItem(item(RibbonItemKind::big_button).icon(1).command(command).label("Big").width(width).dropdown(dropdown));
}
RibbonItem separator() { return ui::RibbonItem(item(RibbonItemKind::separator)); }

// One tab (active) whose groups hold one big button each of the given widths, captions "G".
Ribbon big_groups(std::initializer_list<int32_t> widths) {
    Ribbon r;
    r.set_tabs({"Tab"}, 0);
    int g = 0;
    for (int32_t w : widths) {
        r.add_group(0, "G");
        r.add_item(0, g++, big("b", w));
    }
    return r;
}

TEST(RibbonLayout, GroupContentWidthFollowsTheLanes) {
    const ui::BandMetrics m(1.0f);
    const ui::Spacing plain{11, 3, 1};
    struct Case { const char* what; std::vector<RibbonItem> items; float width; } cases[] = {
        {"big with drop-down, then small buttons in rows 0, 1, 1",
         {big("a", 54, true), small("b", 0), small("c", 1), small("d", 1)}, 107},
        {"a big button after two lower-row buttons starts at the upper lane",
         {small("a", 1), small("b", 1), big("c", 40)}, 43},
        {"separators widen both lanes", {separator(), small("a", 1), separator()}, 31},
        {"combo default width and row", {ui::RibbonItem(item(RibbonItemKind::combo).row(1))}, 93},
        {"style box default", {ui::RibbonItem(item(RibbonItemKind::style_box))}, 63},
        {"big button default", {ui::RibbonItem(item(RibbonItemKind::big_button).width(-4))}, 75},
        {"small drop-down buttons add 6", {small("a", 0, true), small("b", 0, true)}, 62},
        {"empty group", {}, 0},
    };
    for (const auto& c : cases) {
        ui::RibbonGroup g;
        g.items = c.items;
        EXPECT_FLOAT_EQ(ui::content_width(g, m, plain), c.width) << c.what;
    }
    ui::RibbonGroup g;
    g.items = {big("a", 100), small("b", 0)};
    EXPECT_FLOAT_EQ(ui::content_width(g, m, ui::Spacing{6.05f, 1.8f, 0.5f}), 50 + 1.8f + 22 + 1.8f);
    EXPECT_FLOAT_EQ(ui::content_width(g, ui::BandMetrics(2.0f), plain), 200 + 3 + 44 + 3);
}

TEST(RibbonLayout, CollapsedWidthIsClamped) {
    const ui::BandMetrics m(1.0f);
    ui::RibbonGroup g;
    g.caption = "G";
    EXPECT_FLOAT_EQ(ui::collapsed_width(g, m, kCaption), 46);
    g.caption = std::string(80, 'W');
    EXPECT_FLOAT_EQ(ui::collapsed_width(g, m, kCaption), 118);
    g.caption = "Portapapeles";
    const float expected = std::clamp(measure("Portapapeles", kCaption) + 16, 46.0f, 118.0f);
    EXPECT_FLOAT_EQ(ui::collapsed_width(g, m, kCaption), expected);
}

TEST(RibbonLayout, FittingGoesPlainThenCompressedThenCollapsed) {
    const ui::BandMetrics m(1.0f);
    // Four groups of content 203: the plain total is 11 + 4 x (22 + 203) = 911.
    const Ribbon r = big_groups({200, 200, 200, 200});
    const auto& groups = r.tab_groups[0];
    struct Case {
        int32_t width;
        bool compressed;
        float factor;
        std::vector<bool> collapsed;
    } cases[] = {
        {913, false, 1.0f, {false, false, false, false}},
        {912, true, 1.0f, {false, false, false, false}},  // the reduced pad alone makes it fit
        // 6.05 + 4 x (12.1 + 200 c + 1.8) = 61.65 + 800 c, fitted to A = 798.
        {800, true, (798 - 61.65f) / 800, {false, false, false, false}},
        {624, true, 0.7f + 0.00044f, {false, false, false, false}},
        // Below c = 0.7: collapse from the last group until the total fits (911 - 157 - 157 <= 620).
        {622, false, 1.0f, {false, false, true, true}},
        {100, false, 1.0f, {true, true, true, true}},
    };
    for (const auto& c : cases) {
        const ui::GroupFit fit = ui::fit_groups(groups, m, kCaption, c.width);
        SCOPED_TRACE(c.width);
        EXPECT_EQ(fit.compressed, c.compressed);
        EXPECT_NEAR(fit.spacing.factor, c.factor, 1e-4);
        EXPECT_FLOAT_EQ(fit.spacing.pad, c.compressed ? 0.55f * 11 : 11);
        EXPECT_FLOAT_EQ(fit.spacing.gap, c.compressed ? 0.6f * 3 : 3);
        EXPECT_EQ(fit.collapsed, c.collapsed);
    }
}

TEST(RibbonLayout, ACompressedComboKeepsRoomForItsText) {
    // The font size boxes of Calc and Slides (34 wide) lost their "11" and "18" when the band was
    // compressed to 0.7.
    struct Case { const char* text; int32_t width; float scale, factor; } cases[] = {
        {"11", 34, 1.0f, 0.7f}, {"18", 34, 1.5f, 0.7f}, {"100", 34, 1.0f, 0.85f}, {"11", 34, 1.0f, 1.0f},
        {"Calibri", 96, 1.0f, 0.7f}, {"Times New Roman", 96, 1.0f, 0.7f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const ui::BandMetrics m(c.scale, kCaption * c.scale);
        const RibbonItem combo = item(RibbonItemKind::combo).text(c.text).width(c.width);
        const float w = ui::item_box_width(combo, m, c.factor), whole = static_cast<float>(c.width) * c.scale;
        EXPECT_GE(w, whole * c.factor);
        EXPECT_LE(w, whole);
        const std::string shown = ui::shorten(c.text, w - ui::kComboChrome * c.scale, m.combo_size);
        // Whole when it fits the whole box; only a text too long for the box is shortened.
        if (measure(c.text, m.combo_size) + ui::kComboChrome * c.scale <= whole) EXPECT_EQ(shown, c.text);
        else EXPECT_NE(shown, c.text);
    }
}

// "Deshacer" over two small buttons (content 25): once groups collapse, further ones collapse
// rather than cut that caption, and past the band's end it is whole all the same.
TEST(RibbonLayout, ANarrowGroupKeepsItsCaptionOnceGroupsCollapse) {
    const ui::BandMetrics m(1.0f);
    Ribbon r;
    r.set_tabs({"Tab"}, 0);
    r.add_group(0, "Deshacer");
    r.add_item(0, 0, small("u", 0));
    r.add_item(0, 0, small("r", 1));
    for (int g = 1; g <= 4; ++g) {
        r.add_group(0, "G");
        r.add_item(0, g, big("b", 300));
    }
    const float caption = measure("Deshacer", kCaption);
    ASSERT_GT(caption, 30.0f);
    // Too wide even compressed (about 937); the last two groups collapsed,
    // 11 + (22 + 25) + 2 x (22 + 303) + 2 x (22 + 46) = 844 fits without the caption's width, not
    // with it.
    const float between = 844 + (caption - 25) / 2;
    const struct {
        const char* what;
        int32_t width;
        std::vector<bool> collapsed;
    } cases[] = {
        {"one more group collapses", static_cast<int32_t>(between) + 2, {false, false, true, true, true}},
        {"every group that can is collapsed, and more is missing", 200, {false, true, true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ui::GroupFit fit = ui::fit_groups(r.tab_groups[0], m, kCaption, c.width);
        EXPECT_EQ(fit.collapsed, c.collapsed);
        EXPECT_TRUE(fit.whole_captions);
        ASSERT_EQ(fit.widen.size(), 5u);
        EXPECT_NEAR(fit.widen[0], caption - 25, 0.01f);
    }
}

TEST(RibbonLayout, NarrowGroupsNeverCollapse) {
    const ui::BandMetrics m(1.0f);
    Ribbon r = big_groups({200, 200, 200});
    r.add_group(0, "G");
    r.add_item(0, 3, small("s", 0));  // content 25, narrower than its 46-pixel button
    const ui::GroupFit fit = ui::fit_groups(r.tab_groups[0], m, kCaption, 300);
    EXPECT_EQ(fit.collapsed, (std::vector<bool>{true, true, true, false}));
}

TEST(RibbonLayout, PaintRecordsTabSpansAndHitTabUsesThem) {
    Ribbon r;
    r.set_tabs({"File", "Home", "Insert"}, 0);
    paint_ribbon(r, dark, 800, 130);
    int32_t left = 0;
    const char* names[] = {"File", "Home", "Insert"};
    for (int i = 0; i < 3; ++i) {
        const int32_t right = left + static_cast<int32_t>(28 + measure(names[i], 12));
        EXPECT_EQ(r.tab_spans[i], std::make_pair(left, right)) << names[i];
        left = right;
    }
    EXPECT_EQ(r.layout_width, 800);
    const int32_t edge = r.tab_spans[1].first;
    struct Case { int32_t x, y, width; float scale; int32_t tab; } cases[] = {
        {edge, 10, 800, 1.0f, 1}, {edge - 1, 10, 800, 1.0f, 0}, {0, 0, 800, 1.0f, 0}, {edge, 33, 800, 1.0f, 1},
        {edge, 34, 800, 1.0f, -1}, {edge, -1, 800, 1.0f, -1}, {r.tab_spans[2].second, 10, 800, 1.0f, -1},
        {edge, 10, 801, 1.0f, -1}, {edge, 10, 800, 1.0009f, 1}, {edge, 10, 800, 1.002f, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(r.hit_tab(c.x, c.y, c.width, c.scale), c.tab) << c.x << "," << c.y << " w" << c.width;
}

TEST(RibbonLayout, ItemRectanglesLaunchersAndSeparators) {
    Ribbon r;
    r.set_tabs({"Tab"}, 0);
    r.add_group(0, "Clip");
    for (const auto& it : {big("edit.paste", 54, true), small("edit.cut", 0), small("edit.copy", 1), small("edit.brush", 1)})
        r.add_item(0, 0, it);
    r.set_group_launcher(0, 0, "clip.dialog");
    r.add_group(0, "Over");
    for (const auto& it : {small("low.a", 1), small("low.b", 1), big("over.big", 40)}) r.add_item(0, 1, it);
    const Frame f = paint_ribbon(r, dark, 1000, 130);

    // T = 40, U = 22, tall items end at 40 + 44 + 3 = 87.
    EXPECT_EQ(item_of(r, 0, 0).rect, (RibbonRect{11, 40, 65, 87}));
    EXPECT_EQ(item_of(r, 0, 1).rect, (RibbonRect{68, 40, 90, 62}));
    EXPECT_EQ(item_of(r, 0, 2).rect, (RibbonRect{68, 65, 90, 87}));
    EXPECT_EQ(item_of(r, 0, 3).rect, (RibbonRect{93, 65, 115, 87}));
    // Group right edge 11 + 107 = 118; caption baseline 118 - 7 = 111.
    EXPECT_EQ(r.tab_groups[0][0].launcher_rect, (RibbonRect{107, 103, 121, 116}));
    // The separator line: one pixel at 118 + 11, from T to T + Hb - 16.
    EXPECT_EQ(f.at(129, 60), dark.separator_line);
    EXPECT_EQ(f.at(129, 107), dark.separator_line);
    EXPECT_EQ(f.at(129, 108), dark.ribbon_background);
    EXPECT_EQ(f.at(130, 60), dark.ribbon_background);
    // The second group starts at 118 + 22; its big button overlaps the two lower-row buttons.
    EXPECT_EQ(item_of(r, 1, 0).rect, (RibbonRect{140, 65, 162, 87}));
    EXPECT_EQ(item_of(r, 1, 2).rect, (RibbonRect{140, 40, 180, 87}));
    EXPECT_EQ(r.tab_groups[0][1].launcher_rect, RibbonRect{});

    struct Hit { int32_t x, y; const char* command; } hits[] = {
        {30, 60, "edit.paste"}, {68, 40, "edit.cut"}, {89, 86, "edit.copy"}, {90, 86, ""}, {110, 110, "clip.dialog"},
        {150, 50, "over.big"}, {141, 70, "low.a"}, {5, 60, ""},
    };
    for (const auto& h : hits) EXPECT_EQ(r.hit_body(h.x, h.y), h.command) << h.x << "," << h.y;
}

TEST(RibbonLayout, StaleCacheSilencesTheSizeCheckedHitTests) {
    Ribbon r = sample(ui::SampleVariant::word_processor);
    r.corner_label = "IA";
    r.corner_command = "ai.panel";
    paint_ribbon(r, dark, 600, 130);
    ASSERT_FALSE(r.collapsed_buttons.empty());
    const RibbonRect corner = r.corner_rect;
    const RibbonRect button = r.collapsed_buttons.back().rect;
    const RibbonRect paste = item_of(r, 0, 0).rect;
    EXPECT_EQ(r.hit_corner(corner.left + 2, corner.top + 2, 600, 1.0f), "ai.panel");
    EXPECT_EQ(r.hit_corner(corner.right, corner.top + 2, 600, 1.0f), "");
    EXPECT_EQ(r.hit_collapsed(button.left, button.top, 600, 1.0f), r.collapsed_buttons.back().group);
    EXPECT_EQ(r.hit_tab(corner.left - 40, 10, 600, 1.0f) >= 0, true);
    // A resize that has not been painted yet.
    EXPECT_EQ(r.hit_corner(corner.left + 2, corner.top + 2, 700, 1.0f), "");
    EXPECT_EQ(r.hit_collapsed(button.left, button.top, 700, 1.0f), -1);
    EXPECT_EQ(r.hit_tab(5, 10, 700, 1.0f), -1);
    EXPECT_EQ(r.hit_tab(5, 10, 600, 1.25f), -1);
    EXPECT_EQ(r.hit_body(paste.left, paste.top), "edit.paste");
}

TEST(RibbonLayout, CollapsedGroupsOpenTheirMenu) {
    Ribbon r = sample(ui::SampleVariant::word_processor);
    paint_ribbon(r, dark, 600, 130);
    std::vector<int32_t> collapsed;
    for (const auto& b : r.collapsed_buttons) collapsed.push_back(b.group);
    EXPECT_EQ(collapsed, (std::vector<int32_t>{1, 2, 3, 4}));  // Fuente, Parrafo, Estilos, Edicion

    const auto styles = std::find_if(r.collapsed_buttons.begin(), r.collapsed_buttons.end(),               [](const ui::CollapsedButton& b) { return b.group == 3; });
    const RibbonRect rect = styles->rect;
    EXPECT_EQ(r.hit_collapsed(rect.left + 5, rect.top + 5, 600, 1.0f), 3);
    EXPECT_EQ(r.hit_collapsed(rect.right, rect.top + 5, 600, 1.0f), -1);
    EXPECT_EQ(r.hit_body(rect.left + 5, rect.top + 5), "");  // collapsed items have no rectangle
    const ui::CollapsedAnchor anchor = r.collapsed_anchor(3);
    EXPECT_TRUE(anchor.found);
    EXPECT_EQ(anchor.x, rect.left);
    EXPECT_EQ(anchor.y, rect.bottom);
    EXPECT_FALSE(r.collapsed_anchor(0).found);
    EXPECT_EQ(r.group_menu(3), (std::vector<ui::MenuEntry>{{"style.normal", "Normal", false},                                     {"style.nospacing", "Sin espaciado", false},                                     {"style.h1", "Titulo 1", false},                                     {"style.h2", "Titulo 2", false}}));
    for (const auto& item : r.tab_groups[1][3].items) EXPECT_EQ(item.rect, RibbonRect{});
    EXPECT_EQ(r.tab_groups[1][3].launcher_rect, RibbonRect{});
    // A collapsed item cannot be hovered.
    EXPECT_FALSE(r.update_hovered_item(rect.left + 5, rect.top + 5));
}

TEST(RibbonLayout, GroupMenuDropsStraySeparatorsAndNamesEntries) {
    Ribbon r;
    r.set_tabs({"Tab"}, 0);
    r.add_group(0, "Edit");
    for (const auto& it : {separator(), small("edit.find", 0), separator(), separator(), small("edit.replace", 0),     separator()})
        r.add_item(0, 0, it);
    EXPECT_EQ(r.group_menu(0), (std::vector<ui::MenuEntry>{             {"edit.find", "Find", false}, {"", "", true}, {"edit.replace", "Replace", false}}));

    r.add_group(0, "Names");
    RibbonItem labelled = small("a.one", 0);
    labelled.label = "Label";
    labelled.text = "Text";
    RibbonItem texted = small("a.two", 0);
    texted.text = "Text";
    for (const auto& it : {labelled, texted, small("", 0), small("font_size.big_bold", 0)}) r.add_item(0, 1, it);
    EXPECT_EQ(r.group_menu(1), (std::vector<ui::MenuEntry>{{"a.one", "Label", false},                                     {"a.two", "Text", false},                                     {"font_size.big_bold", "Big bold", false}}));
    r.add_group(0, "Blind");
    r.add_item(0, 2, small("", 0));
    EXPECT_TRUE(r.group_menu(2).empty());
    EXPECT_TRUE(r.group_menu(3).empty());
    EXPECT_TRUE(r.group_menu(-1).empty());
}

TEST(RibbonLayout, LabelsFromCommands) {
    struct Case { const char* command; const char* label; } cases[] = {
        {"font.bold", "Bold"}, {"edit.pastespecial", "Pastespecial"}, {"plain", "Plain"},
        {"a.b.last_one", "Last one"}, {"x.", ""}, {"x.9lives", "9lives"}, {"x.Upper", "Upper"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ui::label_from_command(c.command), c.label) << c.command;
}

TEST(RibbonLayout, ShorteningKeepsWholeCharacters) {
    const float size = 11.0f;
    const std::string ellipsis = "\xE2\x80\xA6";
    const float e = measure(ellipsis, size);
    const std::string word = "Portapapeles";
    const float full = measure(word, size);
    EXPECT_EQ(ui::shorten(word, full, size), word);
    EXPECT_EQ(ui::shorten(word, 1.0f, size), word);     // a width of 1 or less leaves it whole
    EXPECT_EQ(ui::shorten(word, -6.0f, size), word);
    EXPECT_EQ(ui::shorten(word, e, size), "");
    EXPECT_EQ(ui::shorten("", 5.0f, size), "");

    const std::string cut = ui::shorten(word, full - 1, size);
    ASSERT_GE(cut.size(), ellipsis.size());
    EXPECT_EQ(cut.substr(cut.size() - 3), ellipsis);
    EXPECT_LE(measure(cut, size), full - 1);
    const std::string longer = word.substr(0, cut.size() - 3 + 1) + ellipsis;
    EXPECT_GT(measure(longer, size), full - 1);  // the longest prefix that fits

    const std::string accented = "\xC3\xA1\xC3\xA9\xC3\xAD\xC3\xB3\xC3\xBA\xC3\xB1\xC3\xA1\xC3\xA9";  // áéíóúñáé
    const float acc_full = measure(accented, size);
    for (float a = e + 0.5f; a < acc_full; a += 1.5f) {
        const std::string s = ui::shorten(accented, a, size);
        ASSERT_GE(s.size(), 3u);
        const std::string prefix = s.substr(0, s.size() - 3);
        EXPECT_EQ(prefix.size() % 2, 0u) << a;  // two bytes per letter: never half a character
        EXPECT_EQ(accented.compare(0, prefix.size(), prefix), 0);
    }
    // Just above the ellipsis width nothing of the text fits: the ellipsis alone.
    EXPECT_EQ(ui::shorten("WWWW", e + 0.01f, size), ellipsis);
}

TEST(RibbonLayout, HoverFollowsItemsWithCommands) {
    Ribbon r;
    r.set_tabs({"Tab"}, 0);
    r.add_group(0, "G");
    for (const auto& it : {small("", 0), small("b", 0)}) r.add_item(0, 0, it);
    paint_ribbon(r, dark, 400, 130);
    const RibbonRect blind = item_of(r, 0, 0).rect, b = item_of(r, 0, 1).rect;
    EXPECT_FALSE(r.update_hovered_item(blind.left + 1, blind.top + 1));  // no command: never hovered
    EXPECT_TRUE(r.update_hovered_item(b.left, b.top));
    EXPECT_TRUE(r.is_hovered(0, 1));
    EXPECT_FALSE(r.update_hovered_item(b.right - 1, b.bottom - 1));
    EXPECT_TRUE(r.update_hovered_item(b.right, b.top));
    EXPECT_FALSE(r.has_hovered_item);
    r.active_tab = 5;  // an invalid active tab hovers nothing
    EXPECT_FALSE(r.update_hovered_item(b.left, b.top));
}

}  // namespace

namespace {

RibbonItem text_button(const char* command, const char* label, bool dropdown = false) {
    return ui::RibbonItem(item(RibbonItemKind::small_button).command(command).label(label).dropdown(dropdown));
}

}  // namespace

// A small button with a label but no picture is a text button sized to its label; one with
// neither keeps the icon square (and draws the bar mark).
TEST(RibbonLayout, TextButtonsAreSizedToTheirLabels) {
    const ui::BandMetrics m(1.0f), m2(2.0f);
    struct Case {
        const char* what;
        RibbonItem item;
        const ui::BandMetrics& metrics;
        float width;
    } cases[] = {
        {"label, no icon", text_button("a.b", "Section"), m, measure("Section", 11) + 12},
        {"label with a menu arrow", text_button("a.b", "Section", true), m, measure("Section", 11) + 12 + 6},
        {"label at scale 2", text_button("a.b", "Section"), m2, measure("Section", 22) + 24},
        {"indexed icon: the label is not drawn", ui::RibbonItem(item().icon(5).label("Bold")), m, 22},
        {"no icon, no label", ui::RibbonItem(item().command("x.y")), m, 22},
        {"icon name without a file, with a label", ui::RibbonItem(item().icon_name("no-such-icon").label("Go")), m,
         measure("Go", 11) + 12},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ui::is_text_button(c.item), c.width != 22 * c.metrics.s) << c.what;
        EXPECT_NEAR(ui::small_button_width(c.item, c.metrics), c.width, 1e-3) << c.what;
    }
}

// Captions are whole while the band has room: a group narrower than its caption is widened to
// it, at plain spacing or else at compressed spacing; once the widened total does not fit even
// compressed, the plain fitting applies and the room left widens the group as far as it goes.
TEST(RibbonLayout, GroupsShowWholeCaptionsWhileTheBandHasRoom) {
    Ribbon r;
    r.set_tabs({"Tab"}, 0);
    r.add_group(0, "A caption far wider than its one button");
    r.add_item(0, 0, small("s", 0));
    r.add_group(0, "G");
    r.add_item(0, 1, big("b", 100));
    const ui::BandMetrics m(1.0f);
    const float caption = measure("A caption far wider than its one button", kCaption);
    const float widened = 11 + 22 + caption + 22 + 103;  // the first group takes its caption's width
    const ui::GroupFit roomy = ui::fit_groups(r.tab_groups[0], m, kCaption, static_cast<int32_t>(widened) + 3);
    EXPECT_TRUE(roomy.whole_captions);
    EXPECT_FALSE(roomy.compressed);
    const ui::GroupFit tight = ui::fit_groups(r.tab_groups[0], m, kCaption, static_cast<int32_t>(widened) - 2);
    EXPECT_TRUE(tight.whole_captions);
    EXPECT_TRUE(tight.compressed);
    // Room for the plain contents (25 + 103) and 20 pixels more, far from the caption's width.
    const float plain = 11 + 22 + 25 + 22 + 103;
    const ui::GroupFit tighter = ui::fit_groups(r.tab_groups[0], m, kCaption, static_cast<int32_t>(plain) + 22);
    EXPECT_FALSE(tighter.whole_captions);
    EXPECT_FALSE(tighter.compressed);
    ASSERT_EQ(tighter.widen.size(), 2u);
    EXPECT_NEAR(tighter.widen[0], 20, 1.5f);
    EXPECT_EQ(tighter.widen[1], 0);

    paint_ribbon(r, dark, static_cast<int32_t>(widened) + 3, 130);
    // The content (the button and its gap, 25) sits centred under the whole caption; the next
    // group starts after it.
    const ui::RibbonRect button = item_of(r, 0, 0).rect;
    EXPECT_NEAR(button.left, 11 + (caption - 25) / 2, 1.0f);
    EXPECT_EQ(button.right - button.left, 22);
    EXPECT_NEAR(item_of(r, 1, 0).rect.left, 11 + caption + 22, 1.5f);
}
