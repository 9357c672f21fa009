// Links followed from a text box (a stand-in xdg-open records its arguments), and the inputs a
// user or a file can make hostile: a small picture file claiming a huge size, and the table
// cell prompt cancelled or answered with a long text.
#include <chrono>
#include <fstream>
#include <thread>

#include "editing_support.hpp"
#include "png_fixture.hpp"
#include "slides/files/files_support.hpp"

namespace kestova::slides::test {
namespace {

class Links : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        install_xdg_stub();
        w.slide_x = 0, w.slide_y = 200, w.slide_w = 1000, w.slide_h = 500;
        TextBox box;
        box.x = box.y = 0.1f;
        box.w = box.h = 0.3f;
        box.text = "link";
        w.current()->boxes = {box};
    }
    // A Ctrl+click on the box with the link; what the log said.
    std::string ctrl_click(const std::string& link) {
        w.current()->boxes[0].hyperlink = link;
        LogCapture log;
        w.on_mouse(0, 200, 300, 1 | 8);
        w.on_mouse(2, 200, 300, 0);
        return log.text();
    }
};

TEST_F(Links, AllowedSchemesOpenAsOneArgument) {
    const std::string logged = ctrl_click("HTTPS://example.org/a b");
    const auto runs = xdg_runs(1);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0], std::vector<std::string>{"HTTPS://example.org/a b"});
    EXPECT_NE(logged.find("slides: opened link HTTPS://example.org/a b (spawn rc=0)"), std::string::npos) << logged;
    EXPECT_EQ(w.selected_box, -1);  // the click was consumed
    ctrl_click("mailto:someone@example.org");
    EXPECT_EQ(xdg_runs(2).size(), 2u);
}

TEST_F(Links, OtherSchemesStartNothing) {
    for (const std::string link : {"file:///etc/passwd", "javascript:x", "http:/", "-x http://example.org"}) {
        SCOPED_TRACE(link);
        const std::string logged = ctrl_click(link);
        EXPECT_NE(logged.find("slides: not opening link with disallowed scheme: " + link), std::string::npos) << logged;
        EXPECT_EQ(w.selected_box, 0);  // an ordinary click then
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_TRUE(xdg_runs().empty());
}

TEST_F(Links, SlideJumps) {
    w.deck.insert_slide(0, 2);
    w.select_slide(0, false);
    ctrl_click("#next");
    EXPECT_EQ(w.current_slide, 1u);
    EXPECT_TRUE(w.follow_hyperlink("#next", false));  // on the last slide: consumed, nothing else
    EXPECT_EQ(w.current_slide, 1u);
    EXPECT_TRUE(w.follow_hyperlink("#prev", false));
    EXPECT_EQ(w.current_slide, 0u);
    EXPECT_FALSE(w.follow_hyperlink("", false));
}

// The driver's window: the slide's place after the first paint.
std::string click(double fx, double fy) {
    const std::string at = slide_rect().at(fx, fy);
    return "mouse press " + at + "\nmouse release " + at + "\n";
}

TEST(HostileInputs, APictureClaimingAHugeSizeIsRefusedBeforeDecoding) {
    kstv::test::TempDir dir;
    const std::string path = dir.str() + "/huge.png";
    {
        const std::string png = solid_png(12000, 12000, 0x3366CCFF);
        EXPECT_LT(png.size(), 1u << 20);
        std::ofstream(path, std::ios::binary) << png;
    }
    const Answers run = run_driver(dir,
                                   std::string(kPaint) + "dump memory\nanswer text " + path +
                                       "\ncmd ins.image\ndump memory\ndump log\ndump deck\ndump undo\n",
                                   "--lang en");
    EXPECT_NE(find(run, "log").get<std::string>().find("slides: image decode failed for " + path + " (rc=3)"),
              std::string::npos)
        << find(run, "log");
    EXPECT_EQ(find(run, "deck")["slides"][0]["pictures"], 0);
    EXPECT_EQ(find(run, "undo")["undo"], 0);
    EXPECT_FALSE(find(run, "undo")["dirty"].get<bool>());
    // What the insert added to the peak: decoding would take 576 MB. The whole process stays under
    // 256 MiB in a release build; the sanitizers' own memory comes before the first dump.
    const int64_t before = find(run, "memory")["peak_kib"].get<int64_t>();
    const int64_t after = find(run, "memory", 1)["peak_kib"].get<int64_t>();
    EXPECT_LT(after - before, 256 * 1024) << before << " " << after;

    // A picture within the limit goes in, sized by its aspect.
    const std::string ok = dir.str() + "/wide.png";
    std::ofstream(ok, std::ios::binary) << solid_png(1000, 500, 0xFF0000FF);
    const Answers fine = run_driver(dir, "answer text " + ok + "\ncmd ins.image\ndump deck\ndump undo\n", "--lang en");
    const json picture = find(fine, "deck")["slides"][0]["picture_list"][0];
    EXPECT_NEAR(picture["rect"][2].get<double>(), 0.5, 1e-6);
    EXPECT_NEAR(picture["rect"][3].get<double>(), 0.4444444, 1e-5);
    EXPECT_NEAR(picture["rect"][0].get<double>(), 0.25, 1e-6);
    EXPECT_EQ(find(fine, "undo")["undo"], 1);
}

TEST(HostileInputs, TheCellPrompt) {
    std::string long_cell(509, 'a');
    long_cell += "\xC3\xA9";  // across byte 511
    long_cell += std::string(600 - long_cell.size(), 'b');
    const std::string table = std::string(kPaint) + "cmd slide.layout\ntable 1 1\n";
    const std::string blank = "answer keys Down Down Return\n";
    run_driver_cases({
        {"Cancel keeps the cell and adds no undo entry",
         blank + table + "cell 0 0 0 Q3 total\ndump undo\nanswer cancel\n" + click(0.5, 0.45) +
             "dump deck\ndump undo\ndump dialogs\n",
         [](const Answers& run) {
             EXPECT_EQ(find(run, "deck")["slides"][0]["tables"][0]["cells"][0], "Q3 total");
             EXPECT_EQ(find(run, "undo", 1)["undo"], find(run, "undo")["undo"]);
             const json dialogs = find(run, "dialogs");
             ASSERT_EQ(dialogs.size(), 2u);
             EXPECT_EQ(dialogs[1]["title"], "Cell Text");
         }},
        {"OK on a 600-byte cell keeps it whole",
         blank + table + "cell 0 0 0 " + long_cell + "\nanswer ok\n" + click(0.5, 0.45) + "dump deck\ndump undo\n",
         [&](const Answers& run) {
             EXPECT_EQ(find(run, "deck")["slides"][0]["tables"][0]["cells"][0], long_cell);
             EXPECT_EQ(find(run, "undo")["undo"], 2);
         }},
        {"an accepted empty answer empties the cell",
         blank + table + "cell 0 0 0 Q3 total\nanswer keys ctrl+A Delete Return\n" + click(0.5, 0.45) +
             "dump deck\ncmd edit.undo\ndump deck\n",
         [](const Answers& run) {
             EXPECT_EQ(find(run, "deck")["slides"][0]["tables"][0]["cells"][0], "");
             EXPECT_EQ(find(run, "deck", 1)["slides"][0]["tables"][0]["cells"][0], "Q3 total");
         }},
        {"an answer longer than the buffer is asked for again",
         blank + table + "cell 0 0 0 short\nanswer text " + std::string(5000, 'x') + "\nanswer text replaced\n" +
             click(0.5, 0.45) + "dump deck\ndump dialogs\n",
         [](const Answers& run) {
             EXPECT_EQ(find(run, "deck")["slides"][0]["tables"][0]["cells"][0], "replaced");
             EXPECT_EQ(find(run, "dialogs").size(), 3u);
         }},
    });
}

}  // namespace
}  // namespace kestova::slides::test
