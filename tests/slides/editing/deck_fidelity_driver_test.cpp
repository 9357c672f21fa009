// The deck as slides-driver sees it: a theme that survives a save, a long paragraph that wraps
// inside its box on the screen and in the PDF, indents on the caret's paragraph only, and inserts
// that land on top of what the slide holds.
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "editing_support.hpp"
#include "kstv_ui.h"

namespace kestova::slides::test {
namespace {

// Runs slides-driver on text scripts and checks what comes back: JSON dumps picked out with find,
// or the pptx, PNG and PDF files a script leaves in its temporary directory. Answers to dialogs
// stand in the script before the command that opens the dialog. The paragraph constant serves
// twice, as the text of the box and as the string looked for in the PDF's text, so it has to stay
// one line with single spaces.
constexpr const char* kLongParagraph =
    "This long paragraph has many words so that a five inch wide text box has to wrap it onto several lines "
    "instead of letting it run past the right edge of the box and off the slide.";

TEST(DeckFidelity, AChosenThemeSurvivesASaveAndTheMasterIsNotWhite) {
    kstv::test::TempDir dir;
    const std::string path = dir.str() + "/navy.pptx";
    // "Ion (Navy)" is the second theme of the list.
    const Answers run = run_driver(dir,
                                   "answer keys Down Return\ncmd des.theme\ndump deck\nanswer text " + path +
                                       "\ncmd file.saveas\nwait 2000\nanswer text " + path + "\ncmd file.open\ndump deck\n",
                                   "--lang en");
    // The script dumps the deck twice: index 0 is the deck before the save, index 1 the reopened
    // file.
    const json before = find(run, "deck")["theme"], after = find(run, "deck", 1)["theme"];
    EXPECT_EQ(before["background"], 0xFF1F3864u);
    EXPECT_EQ(after["name"], before["name"]);
    EXPECT_EQ(after["background"], before["background"]);
    EXPECT_EQ(after["text_color"], before["text_color"]);
    // The master carries the navy background itself, not the white bg1 reference.
    std::FILE* unzip = popen(("unzip -p '" + path + "' ppt/slideMasters/slideMaster1.xml").c_str(), "r");
    // A missing unzip does not show here, since popen starts a shell; it gives empty output and
    // fails the search for the color below.
    ASSERT_NE(unzip, nullptr);
    std::string master;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, unzip)) > 0) master.append(buffer, n);
    pclose(unzip);
    EXPECT_NE(master.find("<a:srgbClr val=\"1F3864\"/>"), std::string::npos) << master;
    EXPECT_EQ(master.find("schemeClr val=\"bg1\""), std::string::npos);
}

TEST(DeckFidelity, ALongParagraphWrapsInItsBoxOnScreenAndInThePdf) {
    kstv::test::TempDir dir;
    const std::string png = dir.str() + "/slide.png", pdf = dir.str() + "/slide.pdf";
    // A 16:9 slide of 10 inches: a box 5 inches wide, half of it.
    const std::string script = std::string(kPaint) + "cmd slide.layout\nbox 0.05 0.4 0.5 0.5 " + kLongParagraph +
                               "\npaint 1000 700 1 --png " + png + "\ndump view\nanswer ok\nanswer text " + pdf +
                               "\ncmd file.pdf\n";
    const Answers run = run_driver(dir, "answer keys Down Down Return\n" + script, "--lang en");
    // The rectangle is in window pixels of the same 1000 by 700 paint as the PNG, so it indexes
    // the image directly.
    const json rect = find(run, "view")["slide_rect"];
    ASSERT_TRUE(rect.is_array());
    const double sx = rect[0].get<double>(), sy = rect[1].get<double>(), sw = rect[2].get<double>(),
                 sh = rect[3].get<double>();
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    ASSERT_EQ(kstv_ui_image_decode_file(png.c_str(), &pixels, &width, &height), KSTV_OK);
    // Right of the box, over its height, the slide stays white: no text pixel ran out of it.
    const int right = static_cast<int>(sx + sw * 0.55) + 2, top = static_cast<int>(sy + sh * 0.4);
    // The box spans 0.05 to 0.55 across and 0.4 to 0.9 down. With sx 100 and sw 800 its right edge
    // is 540, and the strip scanned runs from 542 to 897.
    const int bottom = static_cast<int>(sy + sh * 0.9), end = static_cast<int>(sx + sw) - 2;
    int dark = 0, inside = 0;
    for (int y = top; y < bottom && y < height; ++y) {
        for (int x = right; x < end && x < width; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            // One channel below 200 is enough, so colored text counts too, while very pale edge
            // pixels do not.
            if (((p >> 16) & 0xFF) < 200 || ((p >> 8) & 0xFF) < 200 || (p & 0xFF) < 200) ++dark;
        }
        for (int x = static_cast<int>(sx + sw * 0.05) + 8; x < right - 4; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            if (((p >> 16) & 0xFF) < 100) ++inside;
        }
    }
    kstv_ui_image_free(pixels);
    EXPECT_EQ(dark, 0) << "text right of the box";
    // Without this count a slide with no text at all would pass the check above.
    EXPECT_GT(inside, 100) << "the paragraph is drawn in the box";

    // The skip comes after the pixel checks, so their results still count on a machine without the
    // tool.
    if (std::system("command -v pdftotext >/dev/null 2>&1") != 0) GTEST_SKIP() << "pdftotext is not installed";
    ASSERT_EQ(std::system(("pdftotext '" + pdf + "' '" + pdf + ".txt'").c_str()), 0);
    std::ifstream in(pdf + ".txt");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string words;
    // Wrapped lines end in a newline and pages in a form feed; as spaces they let the paragraph
    // match across its line breaks.
    for (const char ch : text) words += ch == '\n' || ch == '\f' ? ' ' : ch;
    std::string squeezed;
    for (const char ch : words)
        if (!(ch == ' ' && !squeezed.empty() && squeezed.back() == ' ')) squeezed += ch;
    EXPECT_NE(squeezed.find(kLongParagraph), std::string::npos) << text;
}

TEST(DeckFidelity, IndentActsOnTheCaretsParagraphAndInsertsGoOnTop) {
    run_driver_cases({
        {"Increase Indent with the caret on bullet 3 of 4",
         std::string("answer keys Down Down Return\n") + kPaint + "cmd slide.layout\nbox 0.1 0.1 0.6 0.6 one\\ntwo\\nthree\\nfour\nedit 0 9\ncmd para.bullets\n"
                               "cmd para.indentinc\ndump deck\nkey Tab\ndump deck\nkey shift+Tab\nkey shift+Tab\ndump deck\n",
         [](const Answers& run) {
             // Reads the last box of the chosen dump: 0 follows the indent command, 1 the Tab, 2
             // the two shift+Tabs.
             const auto levels = [&](size_t skip) {
                 std::vector<int> out;
                 const json paragraphs = find(run, "deck", skip)["slides"][0]["boxes"].back()["paragraphs"];
                 for (const json& p : paragraphs) out.push_back(p["level"].get<int>());
                 return out;
             };
             // Caret 9 lies in "three", which starts at byte 8 after "one", "two" and their
             // newlines, so only the third level moves.
             EXPECT_EQ(levels(0), (std::vector<int>{0, 0, 1, 0}));
             EXPECT_EQ(levels(1), (std::vector<int>{0, 0, 2, 0}));
             EXPECT_EQ(levels(2), (std::vector<int>{0, 0, 0, 0}));
             const json paragraphs = find(run, "deck")["slides"][0]["boxes"].back()["paragraphs"];
             // The list style reaches all four paragraphs from the same caret, unlike the level.
             for (const json& p : paragraphs) EXPECT_EQ(p["list"], 1);
         }},
        {"a picture inserted over text is the last element",
         std::string("answer keys Down Down Return\n") + kPaint + "cmd slide.layout\nbox 0.1 0.1 0.6 0.6 text under\npicture 8 8\ndump deck\n",
         [](const Answers& run) {
             const json order = find(run, "deck")["slides"][0]["order"];
             // back() needs at least one element, so an empty order has to stop the case here.
             ASSERT_FALSE(order.empty());
             EXPECT_EQ(order.back()[0], "picture");
         }},
    });
}

}  // namespace
}  // namespace kestova::slides::test
