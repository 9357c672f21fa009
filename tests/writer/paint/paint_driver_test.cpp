// writer-driver scripts against the program's editor window: the layout a 1280 x 900 paint
// records, the wheel, double and triple clicks, the image menu answered inside its own loop, and
// the hit lists of images, comments and the assistant panel.
#include <nlohmann/json.hpp>
#include <set>

#include "editor_support.hpp"
#include "support/build_paths.hpp"
#include "support/script_tool.hpp"

namespace kestova::writer::test {
namespace {

using nlohmann::json;

// The tests send a text script to the driver program, which replays it and answers in JSON lines
// that the assertions read by key or by position. Editing commands such as char, key and para
// answer nothing, while paint and dump do, so the index of an answer counts those two. Tests that
// must click on something run twice: a probe run dumps the geometry, then a second run rebuilds
// the same document and clicks at the coordinates found. That works because the same script at the
// same paint size gives the same layout.
class PaintDriverTest : public ::testing::Test {
protected:
    // Both checks are non-fatal, so the answers come back even after a driver error, and callers
    // guard their own indexing with size assertions.
    std::vector<json> run(const std::string& script, const std::string& lang = "en") {
        const auto answers = kstv::test::run_script_tool(dir, KSTV_WRITER_DRIVER, script,
                                                         "--resources '" + kstv::test::source_resources() + "' --lang " + lang);
        EXPECT_EQ(answers.exit_code, 0);
        for (const json& j : answers.lines) EXPECT_FALSE(j.contains("error")) << j.dump();
        return answers.lines;
    }
    // The result refers into `r`, so the vector must outlive it; a temporary would leave it
    // dangling. Without a layout answer it is the shared null value, not an exception.
    static const json& layout(const std::vector<json>& r) {
        for (const json& j : r)
            if (j.contains("layout")) return j["layout"];
        static const json none;
        return none;
    }
    kstv::test::TempDir dir;
};

TEST_F(PaintDriverTest, ANewLetterDocumentAndItsParagraphs) {
    // Four answers come back: r[0] and r[2] are the paints, r[1] the layout of the empty letter,
    // r[3] the layout after the edits.
    const auto r = run(
        "paint 1280 900 1\ndump layout\n"
        "char Heading\nkey Return\nchar one\nkey Return\nchar two\nkey Return\nchar plain\nkey Return\nchar three\n"
        "para 0 style 1\npara 1 list_kind 2\npara 2 list_kind 2\npara 4 list_kind 2\npara 4 number_start 7\n"
        "paint 1280 900 1\ndump layout\n");
    const json& fresh = r[1]["layout"];
    EXPECT_EQ(fresh["page_tops"], json::parse("[16.0]"));
    // 6.5 inches of text at 96 pixels per inch: 6.5 * 96 = 624.
    EXPECT_EQ(fresh["text_w"], 624.0);
    const json& lines = r[3]["layout"]["lines"];
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_NEAR(lines[0]["font_px"].get<double>(), 27.2, 1e-4);
    EXPECT_EQ(lines[0]["color"], 0xff0e5aa8u);
    std::vector<int> numbers;
    for (const json& l : lines) numbers.push_back(l["number"]);
    // Unnumbered paragraphs report 0. The plain one sits between the second and third items, and
    // the last takes its 7 from number_start instead of counting on.
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 0, 7}));
}

TEST_F(PaintDriverTest, ColumnsPagesAndTheWheel) {
    std::string script = "set columns 3\n";
    // Enough lines to overflow three columns, so that the page check below has a second page to
    // look at.
    for (int i = 0; i < 150; ++i) script += "char a line of text number " + std::to_string(i) + "\nkey Return\n";
    script += "paint 1280 900 1\ndump layout\nwheel 0 -1\ndump layout\nwheel 0 5\ndump layout\n";
    const auto r = run(script);
    std::vector<json> layouts;
    for (const json& j : r)
        if (j.contains("layout")) layouts.push_back(j["layout"]);
    ASSERT_EQ(layouts.size(), 3u);
    const json& l = layouts[0];
    EXPECT_EQ(l["columns"], 3);
    EXPECT_EQ(l["column_gap"], 24.0);
    // Three columns and two gaps fill the text width: 3 * 192 + 2 * 24 = 624.
    EXPECT_EQ(l["column_w"], 192.0);
    EXPECT_GE(l["page_tops"].size(), 2u);
    // Each column and page starts at its top margin; no line ends below the bottom margin.
    const double page_h = l["page_h"], margin = l["top_margin"], doc_top = l["doc_top"];
    for (const json& b : l["lines"]) {
        // Page tops are relative to doc_top, while line tops already include it, so it is added
        // before comparing.
        const double page_top = l["page_tops"][b["page"].get<size_t>()].get<double>() + doc_top;
        EXPECT_LE(b["top"].get<double>() + b["height"].get<double>(), page_top + page_h - margin + 0.01);
    }
    // One notch toward the user at 12 pt and scale 1, on a document taller than the window.
    EXPECT_NEAR(layouts[1]["scroll_y"].get<double>(), 70.56, 1e-3);
    // Five notches back outweigh the one forward; the scroll stops at the top instead of going
    // negative.
    EXPECT_EQ(layouts[2]["scroll_y"], 0.0);
}

TEST_F(PaintDriverTest, DoubleThenTripleClick) {
    const std::string doc = "char alpha beta gamma\nkey Return\nchar second line\npaint 1280 900 1\n";
    const auto probe = run(doc + "dump layout\n");
    const json& first = layout(probe)["lines"][0];
    const int x = static_cast<int>(first["x"].get<double>()) + 60;  // inside "beta"
    const int y = static_cast<int>(first["top"].get<double>() + first["height"].get<double>() / 2);
    const std::string click = std::to_string(x) + " " + std::to_string(y);
    // The double command covers the first two clicks; the press at the same point is the third.
    // The carets are dumped after the double and again after the third.
    const auto r = run(doc + "mouse double " + click + "\ndump caret\nmouse press " + click + "\nmouse release " + click +
                       "\ndump caret\n");
    std::vector<json> carets;
    for (const json& j : r)
        if (j.contains("caret")) carets.push_back(j);
    ASSERT_EQ(carets.size(), 2u);
    // Positions are [paragraph, offset]. "alpha " takes six characters, so "beta" runs from 6 to
    // 10.
    EXPECT_EQ(carets[0]["anchor"], json::parse("[0,6]"));
    EXPECT_EQ(carets[0]["caret"], json::parse("[0,10]"));
    EXPECT_EQ(carets[1]["anchor"], json::parse("[0,0]"));  // the whole paragraph
    // 16 is the length of "alpha beta gamma"; the selection ends there and does not reach into
    // paragraph 1.
    EXPECT_EQ(carets[1]["caret"], json::parse("[0,16]"));
}

TEST_F(PaintDriverTest, TheImageMenuAnswersInsideItsLoop) {
    const std::string doc = "char above\nkey Return\nchar below\nimage 0 6 0 1\nimage 1 8\npaint 1280 900 1\n";
    const auto probe = run(doc + "dump hits\n");
    json hits;
    for (const json& j : probe)
        if (j.contains("hits")) hits = j["hits"];
    // If no hits answer arrived, `hits` is still null and its size is 0, so this stops the test
    // before the indexing below.
    ASSERT_EQ(hits["images"].size(), 2u);
    EXPECT_EQ(hits["images"][1]["rect"][2], 624.0);  // eight inches shown 6.5 wide
    const json& rect = hits["images"][0]["rect"];
    // The centre of the picture is used because the same point is clicked again after the width
    // has changed.
    const int x = static_cast<int>(rect[0].get<double>() + rect[2].get<double>() / 2);
    const int y = static_cast<int>(rect[1].get<double>() + rect[3].get<double>() / 2);
    const std::string at = std::to_string(x) + " " + std::to_string(y);
    // The number after the point is the menu entry chosen, 1 for Larger and 2 for Smaller; without
    // one the menu closes with no choice.
    const auto r = run(doc + "rclick " + at + " 1\npaint 1280 900 1\ndump hits\nrclick " + at + " 2\ndump hits\n" +
                       "rclick " + at + "\ndump hits\n");
    std::vector<json> after;
    for (const json& j : r)
        if (j.contains("hits")) after.push_back(j["hits"]);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_NEAR(after[0]["image_widths"][0].get<double>(), 6.5, 1e-6);  // Larger stops at 6.5 in
    EXPECT_EQ(after[0]["selected_image"], 0);
    EXPECT_NEAR(after[1]["image_widths"][0].get<double>(), 6.5 * 0.8, 1e-5);  // Smaller
    EXPECT_NEAR(after[2]["image_widths"][0].get<double>(), 6.5 * 0.8, 1e-5);  // closed: unchanged
}

TEST_F(PaintDriverTest, CommentsAndThePanelRecordTheirHitAreas) {
    const auto r = run("char commented\ncomment 0 Ana first\ncomment 0 Luis second\nset ai_panel on\n"
                       "paint 1280 900 1\ndump hits\n");
    json hits;
    for (const json& j : r)
        if (j.contains("hits")) hits = j["hits"];
    ASSERT_EQ(hits["comments"].size(), 2u);
    // Both comments belong to paragraph 0, so their areas stack, the second 14 pixels below the
    // first.
    EXPECT_EQ(hits["comments"][1]["rect"][1].get<double>() - hits["comments"][0]["rect"][1].get<double>(), 14.0);
    std::set<int> zones;
    for (const json& a : hits["panel"]) zones.insert(a["id"].get<int>());
    // These ids must be present; additional ones do not fail the test.
    for (const int id : {-1, -2, -3, -4, -5, -6, 1, 12, 13}) EXPECT_TRUE(zones.count(id)) << id;
    EXPECT_EQ(hits["panel_left"].get<double>(), 1280 - 300.0);
}

// Scrolled five notches, the page and its picture stay below the tab strip: no white page or
// green picture pixel in the strip's band, while both still show in the document area. In
// print layout and in the continuous view.
TEST_F(PaintDriverTest, PageStaysBelowTheTabStripWhenScrolled) {
    for (const char* view : {"print", "web"}) {
        const std::string png = (dir / "scrolled.png").string();
        const auto r = run(std::string("set view ") + view +
                           "\nchar One\nkey Return\nchar Two\nkey Return\nchar Three\nkey Return\nchar Four\n"
                           "key Return\nchar Five\nimage 4 5\npaint 900 500 1\n"
                           "wheel 0 -1\nwheel 0 -1\nwheel 0 -1\nwheel 0 -1\nwheel 0 -1\n"
                           "paint 900 500 1 --png " + png + "\ndump layout\n");
        // Two paints and one layout; the wheel commands add no answer.
        ASSERT_EQ(r.size(), 3u) << view;
        const int top = r[1]["paint"]["top"];
        EXPECT_GT(layout(r)["scroll_y"].get<double>(), 100.0) << view;  // the page's top lies above the strip
        uint32_t* pixels = nullptr;
        int32_t w = 0, h = 0;
        ASSERT_EQ(kstv_ui_image_decode_file(png.c_str(), &pixels, &w, &h), KSTV_OK);
        // Counts page-white and picture-green pixels in rows y0 up to but not including y1, across
        // the full width and cut off at the image's bottom.
        const auto page_pixel = [&](int32_t y0, int32_t y1) {
            int count = 0;
            for (int32_t y = y0; y < y1 && y < h; ++y)
                for (int32_t x = 0; x < w; ++x) {
                    // The mask drops alpha, so the comparison is on RGB alone.
                    const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)] & 0xFFFFFF;
                    if (p == 0xFFFFFF || p == 0x2E7D32) ++count;
                }
            return count;
        };
        EXPECT_EQ(page_pixel(top, top + 30), 0) << view;
        // Guards the zero above: a blank frame would pass that check, so the 30 rows just below
        // the strip must show the page or picture.
        EXPECT_GT(page_pixel(top + 30, top + 60), 0) << view;
        // The decoded buffer belongs to the test. The pixel checks are EXPECTs, so a failed one
        // still reaches this call.
        kstv_ui_image_free(pixels);
    }
}

}  // namespace
}  // namespace kestova::writer::test
