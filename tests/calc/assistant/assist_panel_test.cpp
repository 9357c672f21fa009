// The assistant panel as painted: its width in the frame, the strip and the expanded panel, the
// buttons and remove marks it publishes for the next press, and the result box.
#include <unistd.h>

#include "assist_fixture.hpp"
#include "assist_panel.hpp"

namespace kestova::calc::test {
namespace {

void paint_grid(kstv_canvas* canvas, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<CellGrid*>(user)->paint(canvas, x, y, w, h, s);
}

class Panel : public AssistTest {
protected:
    void SetUp() override {
        AssistTest::SetUp();
        ASSERT_TRUE(grid.init(false));
        grid.spanish = false;
    }
    void render(int32_t w, int32_t h, float s = 1) {
        width = w;
        pixels.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
        ASSERT_EQ(kstv_ui_render_to_pixels(&paint_grid, w, h, s, &grid, pixels.data()), KSTV_OK);
    }
    uint32_t at(float x, float y) const {
        return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)] | 0xFF000000u;
    }
    // Pixels of a rectangle brighter than the panel's dark ground: drawn text (the hint's grey too).
    int32_t bright(float x0, float y0, float x1, float y1) const {
        int32_t n = 0;
        for (auto y = static_cast<int32_t>(y0); y < static_cast<int32_t>(y1); ++y)
            for (auto x = static_cast<int32_t>(x0); x < static_cast<int32_t>(x1); ++x)
                if (((at(static_cast<float>(x), static_cast<float>(y)) >> 8) & 0xFF) > 0x60) ++n;
        return n;
    }
    const PanelHit* hit(int32_t id) const {
        for (const PanelHit& h : grid.assist_panel_hits)
            if (h.id == id) return &h;
        return nullptr;
    }
    void press(const PanelHit& h) {
        grid.on_mouse(0, static_cast<int32_t>((h.left + h.right) / 2), static_cast<int32_t>((h.top + h.bottom) / 2), 1);
        grid.on_mouse(2, static_cast<int32_t>((h.left + h.right) / 2), static_cast<int32_t>((h.top + h.bottom) / 2), 0);
    }
    CellGrid grid;
    int32_t width = 0;
    std::vector<uint32_t> pixels;
};

TEST_F(Panel, WidthOfTheStripAndOfTheOpenPanel) {
    struct Case {
        int32_t client_width;
        bool open;
        float panel_width;
    };
    const Case cases[] = {{500, true, 190}, {1000, true, 300}, {1000, false, 26}, {500, false, 26}};
    for (const Case& c : cases) {
        grid.assist_panel_visible = c.open;
        render(c.client_width, 700);
        const float left = static_cast<float>(c.client_width) - c.panel_width;
        EXPECT_EQ(at(left + 2, 300), c.open ? 0xFF2A2A2Eu : 0xFF0E4A8Cu) << c.client_width;
        EXPECT_NE(at(left - 2, 300), c.open ? 0xFF2A2A2Eu : 0xFF0E4A8Cu) << c.client_width;
        const PanelRect rect = assist_panel_rect(0, 0, static_cast<float>(c.client_width), 700, 1, c.open, true);
        EXPECT_FLOAT_EQ(rect.width, c.panel_width);
        EXPECT_FLOAT_EQ(rect.height, 700 - 26 - 24);  // above the tab strip and the status bar
        if (!c.open) {
            ASSERT_EQ(grid.assist_panel_hits.size(), 1u);
            EXPECT_FLOAT_EQ(grid.assist_panel_hits[0].left, left);
        } else {
            ASSERT_EQ(grid.assist_panel_hits.size(), 11u);  // the collapse mark and ten buttons
            EXPECT_FLOAT_EQ(hit(kPanelSummarize)->left, left + 14);
            EXPECT_FLOAT_EQ(hit(kPanelSummarize)->top, 54);
            EXPECT_FLOAT_EQ(hit(kPanelAttach)->top, 54 + 9 * 32);
        }
    }
    grid.show_status_bar = false;
    EXPECT_FLOAT_EQ(assist_panel_rect(0, 0, 500, 700, 2, true, false).height, 700 - 52);
}

TEST_F(Panel, PressesExpandCollapseAndRunActions) {
    render(1000, 700);
    ASSERT_EQ(grid.assist_panel_hits.size(), 1u);
    press(grid.assist_panel_hits[0]);  // anywhere on the strip
    EXPECT_TRUE(grid.assist_panel_visible);
    render(1000, 700);
    set(grid, "A1", "presupuesto anual presupuesto trimestre");
    press(*hit(kPanelKeywords));
    EXPECT_NE(grid.assist_text.find("presupuesto"), std::string::npos);
    render(1000, 700);
    const float box_top = 374 + 7;  // below the buttons, no attachment rows
    EXPECT_GT(bright(700 + 28, box_top, 1000 - 28, box_top + 40), 20);  // the answer in the result box
    const PanelHit collapse = *hit(kPanelToggle);
    EXPECT_FLOAT_EQ(collapse.right - collapse.left, 32);
    press(collapse);
    EXPECT_FALSE(grid.assist_panel_visible);
    // A press the panel does not take reaches the cells.
    render(1000, 700);
    grid.on_mouse(0, 100, 100, 1);
    grid.on_mouse(2, 100, 100, 0);
    EXPECT_NE(grid.cursor_row + grid.cursor_col, 0);
}

TEST_F(Panel, TheHintWhileEmptyAndNoBoxWhenThereIsNoRoom) {
    grid.assist_panel_visible = true;
    render(1000, 700);
    EXPECT_EQ(at(720, 420), 0xFF1E1E22u);  // the result box
    EXPECT_GT(bright(728, 390, 972, 420), 0) << "the hint";
    render(1000, 374 + 7 + 14 + 20 + 50);  // the box would be 20 px high
    EXPECT_EQ(at(720, 388), 0xFF2A2A2Eu);
}

TEST_F(Panel, ResultTextWrapsByWordsAndBlankLinesDrawNothing) {
    grid.assist_panel_visible = true;
    auto box = [&](const std::string& text) {
        grid.assist_text = text;
        render(1000, 700);
        return std::vector<uint32_t>(pixels.begin() + 381 * 1000, pixels.begin() + 640 * 1000);
    };
    EXPECT_EQ(box("uno\n\ndos"), box("uno\ndos"));   // an empty line between two words
    EXPECT_NE(box("uno dos"), box("uno\ndos"));
    // A word wider than the box stands alone, unbroken, and the text stops at the box's end.
    const std::string word(400, 'w');
    EXPECT_EQ(box(word + " z"), box(word + "\nz"));
    std::string many;
    for (int i = 0; i < 2000; ++i) many += "palabra ";
    box(many);
    EXPECT_EQ(at(720, 700 - 50 - 14 + 2), 0xFF2A2A2Eu);  // nothing below the box
}

TEST_F(Panel, AttachmentRowsAndTheirRemoveMarks) {
    kstv::test::TempDir dir;
    std::vector<std::string> names = {"a.txt", "b.png", "c.md", "d.csv", "e.json",
                                      "a-very-long-name-that-cannot-fit-in-the-panel-row.txt"};
    for (const std::string& n : names) {
        kstv::test::write_text((dir / n).string(), "x");
        grid.add_attachment((dir / n).string());
    }
    ASSERT_EQ(grid.attachments.size(), 6u);
    grid.assist_panel_visible = true;
    render(1000, 800);
    ASSERT_EQ(grid.attachment_hits.size(), 6u);
    EXPECT_EQ(grid.attachment_hits[0].id, 100);
    EXPECT_FLOAT_EQ(grid.attachment_hits[1].top - grid.attachment_hits[0].top, 26);
    EXPECT_EQ(at(700 + 14 + 1, grid.attachment_hits[1].top + 5), 0xFF0E76FFu);  // image accent
    EXPECT_EQ(at(700 + 14 + 1, grid.attachment_hits[0].top + 5), 0xFF137E43u);  // document accent
    press(grid.attachment_hits[2]);  // the third row's x
    ASSERT_EQ(grid.attachments.size(), 5u);
    EXPECT_EQ(grid.attachments[2].name, "d.csv");  // the fourth moved up
    render(1000, 800);
    EXPECT_EQ(grid.attachment_hits.size(), 5u);
    // A remove mark left from a paint with more rows than there are now does nothing.
    grid.attachment_hits.push_back({0, 0, 10, 10, 100 + 9});
    grid.on_mouse(0, 5, 5, 1);
    EXPECT_EQ(grid.attachments.size(), 5u);
}

TEST_F(Panel, DroppedFilesAttachUpToSixRegularFilesOnce) {
    kstv::test::TempDir dir;
    std::vector<std::string> paths;
    for (int i = 0; i < 7; ++i) {
        paths.push_back((dir / ("f" + std::to_string(i) + ".txt")).string());
        kstv::test::write_text(paths.back(), "text " + std::to_string(i));
    }
    const std::string link = (dir / "link.txt").string();
    ASSERT_EQ(::symlink(paths[0].c_str(), link.c_str()), 0);
    const std::string folder = dir.str();
    std::vector<const char*> dropped = {link.c_str(), paths[0].c_str(), paths[0].c_str(), folder.c_str()};
    for (size_t i = 1; i < paths.size(); ++i) dropped.push_back(paths[i].c_str());
    dropped.push_back(nullptr);
    grid.on_drop_files(dropped.data(), static_cast<int32_t>(dropped.size()));
    ASSERT_EQ(grid.attachments.size(), 6u);
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(grid.attachments[i].path, paths[i]);
    EXPECT_EQ(grid.attachments[3].text, "text 3");
    EXPECT_TRUE(grid.assist_panel_visible);
}

}  // namespace
}  // namespace kestova::calc::test
