// slides-driver against the real main window: the sample deck's frame read back as PNG (status
// line colour and text, thumbnails), a 4:3 deck's thumbnails, a window narrower than its panes,
// and the other views' hit lists; and the editor's transition preview in a window of this test.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "kstv_task.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "slides/slides_support.hpp"

namespace kestova::slides::test {
namespace {

using nlohmann::json;

struct Png {
    std::vector<uint32_t> px;
    int32_t w = 0, h = 0;
    uint32_t at(int32_t x, int32_t y) const { return px[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFF; }
};

Png read_png(const std::string& path) {
    Png png;
    uint32_t* pixels = nullptr;
    EXPECT_EQ(kstv_ui_image_decode_file(path.c_str(), &pixels, &png.w, &png.h), KSTV_OK) << path;
    if (pixels != nullptr) png.px.assign(pixels, pixels + static_cast<size_t>(png.w) * static_cast<size_t>(png.h));
    kstv_ui_image_free(pixels);
    return png;
}

TEST(SlidesWindow, TheSampleDeckFrame) {
    kstv::test::TempDir dir;
    const std::string png = dir.str() + "/frame.png";
    const auto run = run_driver(dir, "paint 1280 800 1 --png " + png + "\ndump view\n", "--demo --lang es");
    ASSERT_EQ(find(run, "paint")["png_result"], 0);
    const json view = find(run, "view");
    EXPECT_EQ(view["status"], json({"Diapositiva 1 de 3", "Listo"}));
    ASSERT_EQ(view["thumbs"].size(), 3u);
    for (const json& t : view["thumbs"]) {
        EXPECT_EQ(t[2], 128);
        EXPECT_EQ(t[3], 72);
    }
    EXPECT_EQ(view["assist_hits"], 1);
    const Png frame = read_png(png);
    ASSERT_EQ(frame.w, 1280);
    const int32_t status_top = frame.h - 24;
    EXPECT_EQ(frame.at(640, status_top + 2), 0x0E4A8Cu);
    EXPECT_EQ(frame.at(1279, frame.h - 1), 0x0E4A8Cu);
    // The text's ink: near-white pixels where "Diapositiva 1 de 3" and "Listo" are drawn, none
    // in the middle of the line.
    const auto white_in = [&](int32_t x0, int32_t x1) {
        int count = 0;
        for (int32_t y = status_top; y < frame.h; ++y)
            for (int32_t x = x0; x < x1; ++x) count += (frame.at(x, y) & 0xFF) > 0xE0 && ((frame.at(x, y) >> 16) & 0xFF) > 0xE0;
        return count;
    };
    EXPECT_GT(white_in(10, 140), 50);
    EXPECT_GT(white_in(1230, 1270), 20);
    EXPECT_EQ(white_in(400, 900), 0);
    // The first thumbnail's white body inside its accent frame.
    const json t0 = view["thumbs"][0];
    const int32_t band = frame.h - 800;
    EXPECT_EQ(frame.at(t0[0].get<int>() + 64, t0[1].get<int>() + 60), 0xFFFFFFu);
    EXPECT_EQ(frame.at(t0[0].get<int>() - 1, t0[1].get<int>() + 36), 0xD0843Cu);
    EXPECT_EQ(t0[1].get<int>(), band + 12);
}

TEST(SlidesWindow, StandardSlidesAndNarrowWindows) {
    kstv::test::TempDir dir;
    auto run = run_driver(dir, "answer keys Down Return\ncmd des.slidesize\npaint 1280 800 1\ndump view\n", "--demo");
    json view = find(run, "view");
    ASSERT_EQ(view["thumbs"].size(), 3u);
    EXPECT_EQ(view["thumbs"][0][3], 96) << "Standard (4:3)";
    EXPECT_EQ(view["slide_size_kind"], 1);

    run = run_driver(dir, "cmd view.notes\npaint 180 800 1\ndump view\n", "--demo --lang es");
    view = find(run, "view");
    EXPECT_EQ(view["slide_rect"][2], 0);
    EXPECT_EQ(view["slide_rect"][3], 0);
    EXPECT_EQ(view["assist_hits"], 1) << "the assistant strip still paints";
    EXPECT_EQ(view["thumbs"].size(), 3u);
    EXPECT_EQ(view["status"][0], "Diapositiva 1 de 3");
    EXPECT_GT(view["notes_rect"][3].get<double>(), 0) << "the notes pane keeps its rectangle";
}

TEST(SlidesWindow, TheOtherViewsRecordTheirRows) {
    kstv::test::TempDir dir;
    const auto run = run_driver(dir,
                                "cmd view.outline\npaint 1280 800 1\ndump view\n"
                                "cmd view.sorter\npaint 1280 800 1\ndump view\n",
                                "--demo");
    std::vector<json> views;
    for (const json& line : run.lines)
        if (line.is_object() && line.contains("view")) views.push_back(line["view"]);
    ASSERT_EQ(views.size(), 2u);
    EXPECT_EQ(views[0]["view_mode"], 1);
    EXPECT_EQ(views[0]["outline_rows"], 3);
    EXPECT_EQ(views[0]["slide_rect"][2], 0) << "nothing of the slide is hit-tested";
    EXPECT_EQ(views[1]["view_mode"], 2);
    EXPECT_EQ(views[1]["sorter_cells"], 3);
    EXPECT_EQ(views[1]["outline_rows"], 0) << "only what this paint drew";
}

}  // namespace
}  // namespace kestova::slides::test

namespace kestova::slides::test {
namespace {

// The editor's transition preview in the real window: its paints ask for the next one until
// 180 ms have passed, then it ends and the window goes quiet.
TEST(SlidesWindowPreview, RepaintsItselfForItsTimeAndEnds) {
    MainWindow w;
    while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
    ASSERT_TRUE(w.create("en", true, kstv::test::source_resources()));
    kstv_ui_test_pump(20);
    const auto paints = [&] {
        kstv_ui_test_window_state st{};
        kstv_ui_test_window_info(w.window, &st);
        return st.paint_count;
    };
    w.select_slide(1, false);
    w.preview_transition();
    ASSERT_TRUE(w.preview_playing);
    const int before = paints();
    kstv_ui_test_pump(0);
    EXPECT_GT(paints(), before + 1) << "each paint of the preview asks for the next";
    const uint64_t started = w.preview_start_ms;
    while (w.preview_playing && now_ms() - started < 5000) kstv_ui_test_pump(10);
    EXPECT_FALSE(w.preview_playing);
    EXPECT_GE(now_ms() - started, 180u);
    kstv_ui_test_pump(20);
    const int quiet = paints();
    kstv_ui_test_pump(50);
    EXPECT_EQ(paints(), quiet) << "no frames once it ended";
    kstv_task_scheduler_shutdown();
    // The window goes before the object its callbacks point to.
    kstv_ui_destroy_window(w.window);
    w.window = nullptr;
    while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
}

}  // namespace
}  // namespace kestova::slides::test
