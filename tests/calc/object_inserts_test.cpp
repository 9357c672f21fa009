// The object inserts on the main window, their dialogs answered through the test seam: text
// boxes, equations, WordArt, icons and the four SmartArt layouts; pictures decoded from files
// (and hostile ones refused with the sheet unchanged); media and embedded-object cards; the
// Illustrations and Shapes popups.
#include <algorithm>
#include <cstdio>
#include <iterator>
#include <fstream>
#include <string>
#include <vector>

#include "calc_window.hpp"
#include "driver_support.hpp"
#include "shapes.hpp"

namespace kestova::calc::test {
namespace {

// Drives the object commands of the calculator window and checks what each leaves behind: the
// entries of `objects`, the status text and the undo stack. A test first queues keystrokes or a
// menu choice, then dispatches a command id, because the dialogs are answered while the command
// runs. Text-like objects are checked through their URI, which carries the content, while the
// pixel buffer holds just the backing picture. Most tests share a window opened with B2 selected;
// one uses a grid without a window, and the last runs a script through the driver and reads its
// JSON lines. Backspaces remove the text a dialog offers, so their count has to cover its length.
std::string backspaces(size_t n) { return std::string(n, '\b'); }

class ObjectInserts : public CalcWindow {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // A fatal assertion inside a helper returns from that helper alone; the macro makes SetUp
        // return as well, before `go` runs without a window.
        ASSERT_NO_FATAL_FAILURE(open_main());
        // B2 is column 1, row 1 counting from zero, the anchor that the tests below expect.
        go("B2");
    }
    void TearDown() override {
        kstv_ui_test_on_next_dialog(nullptr, nullptr);
        UiTest::TearDown();
    }
    // Needs at least one object, since `back()` on an empty container is undefined; an ASSERT on
    // the count usually comes first. Call it again after an insert rather than keeping the old
    // reference.
    const DrawObject& last() const { return g->objects.back(); }
    // Reads the object's own picture, row by row, not the painted window: (80, 50) in a picture
    // 160 wide is entry 50 * 160 + 80 = 8080. Nothing checks the range, so x and y must lie inside
    // the picture.
    uint32_t pixel(const DrawObject& o, int32_t x, int32_t y) const {
        return (*o.pixels)[static_cast<size_t>(y) * static_cast<size_t>(o.pixel_width) + static_cast<size_t>(x)];
    }
    // The URI texts of the objects, in order.
    std::vector<std::string> uris() const {
        std::vector<std::string> out;
        for (const DrawObject& o : g->objects) out.push_back(o.uri);
        return out;
    }
    std::string file(const char* name) const { return (home / name).string(); }
};

TEST_F(ObjectInserts, TextBoxKeepsTheTextAsTyped) {
    // The backspaces clear the offered text and the newline accepts the dialog; without them the
    // typed words would join the offered ones.
    answer(backspaces(4) + "Hola mundo\n");
    g->dispatch("ins.textbox");
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"Text Box"});
    ASSERT_EQ(g->objects.size(), 1u);
    const DrawObject& o = last();
    EXPECT_EQ(o.uri, "text://Hola mundo");
    EXPECT_TRUE(o.framed);
    EXPECT_EQ(o.col, 1);
    EXPECT_EQ(o.row, 1);
    EXPECT_EQ(o.width, 160);
    EXPECT_EQ(o.height, 100);
    // The exact centre is plain white because the text lives in the URI and is not drawn into
    // these pixels.
    EXPECT_EQ(pixel(o, 80, 50), 0xFFFFFFFFu) << "a white box";
    EXPECT_EQ(pixel(o, 0, 0), 0xFF595959u) << "with a grey outline";
    EXPECT_EQ(g->status_text, "Text box inserted");
    EXPECT_EQ(g->undo_stack.size(), 1u);

    answer(backspaces(4) + "   \n");  // spaces are not trimmed
    // A second command id reaches the same dialog and gives the same kind of object.
    g->dispatch("draw.textbox");
    EXPECT_EQ(last().uri, "text://   ");
    // Escape cancels. Neither this nor the empty text accepted next may add an object or an undo
    // step, so both counts stay at 2.
    answer("\x1b");
    g->dispatch("ins.textbox");
    answer(backspaces(4) + "\n");  // accepted empty
    g->dispatch("ins.textbox");
    EXPECT_EQ(g->objects.size(), 2u);
    EXPECT_EQ(g->undo_stack.size(), 2u) << "a cancel leaves no undo step";
}

TEST_F(ObjectInserts, EquationsShowTheirDisplayText) {
    answer(backspaces(8) + "x_1^2 + sqrt(y)\n");
    g->dispatch("ins.equation");
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"Equation"});
    ASSERT_EQ(g->objects.size(), 1u);
    // `_1` and `^2` become a subscript and a superscript and `sqrt` becomes the root sign, while
    // the parentheses and the plus stay as typed.
    EXPECT_EQ(last().uri, "eq://x₁² + √(y)");
    EXPECT_EQ(pixel(last(), 80, 50), 0xFFFFFFFFu);
    EXPECT_TRUE(last().framed);
    EXPECT_EQ(g->status_text, "Equation inserted");
    answer(backspaces(8) + "^\n");  // converts to nothing, still an object
    // Unlike a text box, an equation whose text comes out empty is still placed, so the count
    // rises to 2.
    g->dispatch("ins.equation");
    ASSERT_EQ(g->objects.size(), 2u);
    EXPECT_EQ(last().uri, "eq://");
    answer("\x1b");
    g->dispatch("ins.equation");
    EXPECT_EQ(g->objects.size(), 2u);
}

TEST_F(ObjectInserts, WordArtCarriesStyleAndText) {
    // One string per dialog, in the order they open. Each \x02 is a Down key, so three of them
    // move from style 0 to style 3.
    answer_dialogs({backspaces(4) + "Título|2\n", "\x02\x02\x02\n"});  // the fourth style
    g->dispatch("ins.wordart");
    EXPECT_EQ(dialog_titles(), (std::vector<std::string>{"WordArt", "WordArt Style"}));
    ASSERT_EQ(g->objects.size(), 1u);
    const DrawObject& o = last();
    // The bar typed by the user is kept unescaped, so just the first bar separates the style
    // number from the text.
    EXPECT_EQ(o.uri, "wordart://3|Título|2");
    EXPECT_FALSE(o.framed);
    EXPECT_EQ(o.width, 160);
    EXPECT_EQ(o.height, 100);
    EXPECT_EQ(o.pixels->size(), 16000u);
    // 160 * 100 = 16000 pixels, all zero: the letters are not part of the stored picture.
    EXPECT_EQ(std::count(o.pixels->begin(), o.pixels->end(), 0u), 16000) << "a transparent picture";
    EXPECT_EQ(g->status_text, "WordArt inserted");
    // The text is accepted but the style is not; cancelling the second dialog must drop the whole
    // insert.
    answer_dialogs({"\n", "\x1b"});  // the style list cancelled
    g->dispatch("ins.wordart");
    EXPECT_EQ(g->objects.size(), 1u);
    EXPECT_EQ(g->undo_stack.size(), 1u);
}

TEST_F(ObjectInserts, IconsComeFromAGridOfEightColumns) {
    answer_menu(3);
    // The first dialog picks the category and the second the glyph; two \x04 keys move two places
    // right, from glyph 0 to glyph 2.
    answer_dialogs({"\n", "\x04\x04\n"});  // Shapes, the third glyph
    g->dispatch("ins.illustrations");
    EXPECT_EQ(dialog_titles(), (std::vector<std::string>{"Icons", "Icons"}));
    ASSERT_EQ(g->objects.size(), 1u);
    EXPECT_EQ(last().uri, "text://●");
    EXPECT_EQ(pixel(last(), 80, 50), 0xFFEAF3EFu);
    EXPECT_EQ(pixel(last(), 0, 0), 0u) << "a rounded box";
    EXPECT_EQ(g->status_text, "Icon inserted");
    answer_menu(3);
    // In the first string the first newline settles the list choice and the second accepts the
    // dialog. In the grid a single Down lands on glyph 8, the start of the second row.
    answer_dialogs({"\x01\x02\x02\n\n", "\x02\n"});  // Office; Down is eight glyphs on
    g->dispatch("ins.illustrations");
    EXPECT_EQ(last().uri, "text://♦");
    EXPECT_EQ(g->undo_stack.size(), 2u);
}

TEST_F(ObjectInserts, SmartArtProcessListAndDefaults) {
    answer_menu(4);
    answer("\n");  // Process with Step 1, Step 2, Step 3
    g->dispatch("ins.illustrations");
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"SmartArt"});
    ASSERT_EQ(g->objects.size(), 5u);
    // Each row is x, y, width, height. Boxes 160 wide with gaps of 24 start at 0, 184 and 368; the
    // arrows fill the gaps at 160 and 344, centred at (100 - 24) / 2 = 38. The boxes come first in
    // the list and the connectors after them.
    const float expected[5][4] = {{0, 0, 160, 100}, {184, 0, 160, 100}, {368, 0, 160, 100}, {160, 38, 24, 24}, {344, 38, 24, 24}};
    for (size_t i = 0; i < 5; ++i) {
        const DrawObject& o = g->objects[i];
        EXPECT_EQ(o.x, expected[i][0]) << i;
        EXPECT_EQ(o.y, expected[i][1]) << i;
        EXPECT_EQ(o.width, expected[i][2]) << i;
        EXPECT_EQ(o.height, expected[i][3]) << i;
        EXPECT_EQ(o.col, 1);
        EXPECT_EQ(o.group, 0) << "the boxes are not grouped";
    }
    EXPECT_EQ(uris(), (std::vector<std::string>{"text://Step 1", "text://Step 2", "text://Step 3", "text://→", "text://→"}));
    EXPECT_FALSE(g->objects[3].framed);
    EXPECT_EQ(g->objects[3].pixel_width, 1);
    EXPECT_EQ(pixel(g->objects[0], 80, 50), 0xFF4FB286u);
    // Index 2 is the third box, not the last object, which is an arrow at index 4.
    EXPECT_EQ(g->selected_object, 2) << "the last box stays selected";
    EXPECT_EQ(g->status_text, "SmartArt inserted");
    EXPECT_EQ(g->undo_stack.size(), 1u) << "one step for the whole diagram";

    // All texts cleared: three boxes 1, 2, 3, as a list.
    g->objects.clear();
    std::string clear_all = "\x01\x02\n";  // List
    // Each tab moves to the next text field, and six backspaces clear an offered text such as
    // "Step 1".
    for (int32_t i = 0; i < 3; ++i) clear_all += "\t" + backspaces(6);
    answer(clear_all + "\n");
    g->insert_smartart();
    EXPECT_EQ(uris(), (std::vector<std::string>{"text://1", "text://2", "text://3", "text://↓", "text://↓"}));
    // The list runs downwards in steps of 125, so the third box is at 2 * 125 = 250. The second
    // arrow sits below the second box, at 125 + 100 = 225, and is centred across it at (160 - 24)
    // / 2 = 68.
    EXPECT_EQ(g->objects[2].y, 250);
    EXPECT_EQ(g->objects[4].x, 68);
    EXPECT_EQ(g->objects[4].y, 225);

    answer("\x1b");
    g->insert_smartart();
    EXPECT_EQ(g->objects.size(), 5u);
    // Two diagrams, two steps: emptying `objects` directly bypasses the undo stack, and the
    // cancelled dialog adds nothing.
    EXPECT_EQ(g->undo_stack.size(), 2u);
}

TEST_F(ObjectInserts, SmartArtCycleAndHierarchy) {
    // Four tabs skip the three offered texts and reach the empty fourth field, so the diagram has
    // four boxes.
    answer("\x01\x02\x02\n\t\t\t\tFour\n");  // Cycle, a fourth text
    g->insert_smartart();
    ASSERT_EQ(g->objects.size(), 4u) << "a cycle has no connectors";
    // Four boxes lie a quarter turn apart: the first at the top, the second 138 further right and
    // 112.5 lower. These are compared with a tolerance, unlike the exact positions of the other
    // layouts.
    EXPECT_NEAR(g->objects[0].x, 138, 0.001);
    EXPECT_NEAR(g->objects[0].y, 0, 0.001);
    EXPECT_NEAR(g->objects[1].x, 276, 0.001);
    EXPECT_NEAR(g->objects[1].y, 112.5, 0.001);
    EXPECT_EQ(g->objects[3].uri, "text://Four");

    g->objects.clear();
    answer("\x01\x02\x02\x02\n\t\t\t\tFour\n");  // Hierarchy
    g->insert_smartart();
    ASSERT_EQ(g->objects.size(), 7u);
    // The first text is the parent, centred over its three children at x = 184; the children stand
    // side by side 125 lower.
    const float boxes[4][2] = {{184, 0}, {0, 125}, {184, 125}, {368, 125}};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(g->objects[i].x, boxes[i][0]) << i;
        EXPECT_EQ(g->objects[i].y, boxes[i][1]) << i;
    }
    // One arrow above each child, at the child's x plus 68, for example 184 + 68 = 252. With four
    // boxes that makes seven objects.
    const float arrows[3] = {68, 252, 436};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(g->objects[4 + i].uri, "text://↓");
        EXPECT_EQ(g->objects[4 + i].x, arrows[i]);
        EXPECT_EQ(g->objects[4 + i].y, 100);
    }
}

TEST_F(ObjectInserts, ShapesPopupAndBasicShapes) {
    answer_menu(1);  // Line
    g->dispatch("ins.shapes");
    ASSERT_EQ(g->objects.size(), 1u);
    EXPECT_EQ(pixel(last(), 4, 4), 0xFF137E43u);
    EXPECT_EQ(pixel(last(), 150, 10), 0u);
    answer_menu(3);  // Rounded Rectangle
    g->dispatch("ins.shapes");
    EXPECT_EQ(pixel(last(), 0, 0), 0u);
    EXPECT_EQ(pixel(last(), 80, 50), kShapeFill);
    answer_menu(10);  // the tenth basic shape: Hexagon
    g->dispatch("draw.basic");
    // Menu items count from 1 and shapes from 0, so item 10 is shape 9. Comparing whole buffers
    // ties the command to the fill, outline and line width as well.
    EXPECT_EQ(*last().pixels, render_shape(9, 160, 100, kShapeFill, kShapeOutline, 2));
    answer_menu(2);
    g->dispatch("draw.callouts");
    // The second callout is shape 19, so an item number identifies a shape only together with its
    // popup.
    EXPECT_EQ(*last().pixels, render_shape(19, 160, 100, kShapeFill, kShapeOutline, 2));
    // -1 stands for a popup closed without a choice; the counts below stay at the four earlier
    // inserts.
    answer_menu(-1);
    g->dispatch("draw.flowchart");
    EXPECT_EQ(g->objects.size(), 4u);
    EXPECT_EQ(g->undo_stack.size(), 4u);
    g->dispatch("draw.ellipse");
    EXPECT_EQ(*last().pixels, render_shape(2, 160, 100, kShapeFill, kShapeOutline, 2));
}

// A PNG whose header declares `w` x `h` pixels, made from a real 1 x 1 PNG of the toolkit with
// its size fields and checksum rewritten.
std::string png_declaring(uint32_t w, uint32_t h) {
    const uint32_t pixel = 0xFF336699;
    size_t length = 0;
    // The call without a buffer only obtains the encoded length; the second call fills a string of
    // that size.
    kstv_ui_image_encode_png(&pixel, 1, 1, 4, nullptr, &length);
    std::string png(length, '\0');
    EXPECT_EQ(kstv_ui_image_encode_png(&pixel, 1, 1, 4, png.data(), &length), KSTV_OK);
    auto put32 = [&](size_t at, uint32_t v) {
        // PNG stores its numbers with the high byte first, hence the shifts 24, 16, 8 and 0.
        for (int32_t i = 0; i < 4; ++i) png[at + static_cast<size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
    };
    // After the 8-byte signature and the header chunk's length and type, the width starts at byte
    // 16 and the height at byte 20.
    put32(16, w);
    put32(20, h);
    uint32_t crc = 0xFFFFFFFFu;  // over the chunk type and data: bytes 12..28
    for (size_t i = 12; i < 29; ++i) {
        // The cast keeps a byte of 0x80 or more from being sign-extended, which would disturb the
        // upper bits of the checksum.
        crc ^= static_cast<uint8_t>(png[i]);
        // The subtraction gives a mask of all ones when the low bit is set and zero otherwise, so
        // the polynomial is applied without a branch.
        for (int32_t k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    // The checksum has to match the rewritten header; otherwise the picture could be refused for a
    // bad checksum instead of its declared size.
    put32(29, ~crc);
    return png;
}

TEST_F(ObjectInserts, PicturesAreFittedAndHostileOnesRefused) {
    // 400 x 300 is halved to fit 200 x 150, and 100 x 50 is not enlarged. 2000 x 10 shrinks by ten
    // to 200 x 1, then its height is raised to the minimum of 24.
    const struct { int32_t w, h; float shown_w, shown_h; } sizes[] = {{400, 300, 200, 150}, {100, 50, 100, 50}, {2000, 10, 200, 24}};
    for (const auto& s : sizes) {
        const std::vector<uint32_t> pixels(static_cast<size_t>(s.w) * static_cast<size_t>(s.h), 0xFF2266AA);
        const std::string path = file(("p" + std::to_string(s.w) + ".png").c_str());
        ASSERT_EQ(kstv_ui_image_save_png(path.c_str(), pixels.data(), s.w, s.h, s.w * 4), KSTV_OK);
        answer(path + "\n");
        g->dispatch("ins.image");
        ASSERT_FALSE(g->objects.empty()) << path;
        EXPECT_EQ(last().uri, path);
        // Only the shown size is fitted; the stored picture keeps its full width.
        EXPECT_EQ(last().pixel_width, s.w);
        EXPECT_EQ(last().width, s.shown_w) << s.w;
        EXPECT_EQ(last().height, s.shown_h) << s.w;
        EXPECT_TRUE(last().framed);
    }
    // One title after three inserts: the record covers just the latest queued answer.
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"Insert Picture"});
    const size_t objects = g->objects.size(), steps = g->undo_stack.size();

    // A header of 100000 x 100000 pixels, and a JPEG cut off after its first quarter.
    std::ofstream(file("huge.png"), std::ios::binary) << png_declaring(100000, 100000);
    const std::vector<uint32_t> photo(64u * 64u, 0xFF808040);
    ASSERT_EQ(kstv_ui_image_save_jpeg(file("whole.jpg").c_str(), photo.data(), 64, 64, 256, 90), KSTV_OK);
    std::ifstream whole(file("whole.jpg"), std::ios::binary);
    const std::string jpeg((std::istreambuf_iterator<char>(whole)), std::istreambuf_iterator<char>());
    // The temporary stream is destroyed at the end of the statement, so the file is closed before
    // the command opens it.
    std::ofstream(file("cut.jpg"), std::ios::binary) << jpeg.substr(0, jpeg.size() / 4);
    std::ofstream(file("text.png"), std::ios::binary) << "not a picture at all";
    for (const char* name : {"huge.png", "cut.jpg", "text.png"}) {
        // Cleared on each pass, so the message of the previous file cannot satisfy the check for
        // this one.
        g->set_status("");
        answer(file(name) + "\n");
        g->dispatch("ins.image");
        EXPECT_EQ(g->status_text, "Could not load the image") << name;
        EXPECT_EQ(g->objects.size(), objects) << name;
        EXPECT_EQ(g->undo_stack.size(), steps) << name;
    }
    answer("\x1b");
    g->dispatch("ins.image");
    EXPECT_EQ(g->objects.size(), objects);
}

TEST_F(ObjectInserts, MediaAndObjectCards) {
    std::ofstream(file("clip.mp4")) << "x";
    std::ofstream(file("report.docx")) << "x";
    answer(file("clip.mp4") + "\n");
    g->dispatch("ins.multimedia");
    EXPECT_EQ(dialog_titles(), std::vector<std::string>{"Insert Media"});
    ASSERT_EQ(g->objects.size(), 1u);
    // A media card keeps the full path, while the embedded object below keeps just the file name.
    EXPECT_EQ(last().uri, "media://" + file("clip.mp4"));
    EXPECT_EQ(last().width, 160);
    EXPECT_EQ(last().height, 100);
    EXPECT_TRUE(last().framed);
    EXPECT_EQ(g->status_text, "Media inserted (Ctrl+Click to play)");

    answer_dialogs({"\n", file("report.docx") + "\n"});  // Create from file
    g->dispatch("ins.oleobject");
    EXPECT_EQ(dialog_titles(), (std::vector<std::string>{"Insert Object", "Insert Object"}));
    EXPECT_EQ(last().uri, "ole://report.docx");
    EXPECT_EQ(g->status_text, "OLE object inserted");
    answer_dialogs({"\x02\n", "\n"});  // Create new, the offered name
    g->dispatch("ins.oleobject");
    EXPECT_EQ(last().uri, "ole://Document");
    // Eight backspaces clear the offered name "Document", which has eight letters.
    answer_dialogs({"\x02\n", backspaces(8) + "Hoja\n"});
    g->dispatch("ins.oleobject");
    EXPECT_EQ(last().uri, "ole://Hoja");
    answer_dialogs({"\x02\n", backspaces(8) + "\n"});  // nothing typed: nothing placed
    g->dispatch("ins.oleobject");
    answer("\x1b");
    g->dispatch("ins.oleobject");
    // The clip, the report, Document and Hoja; the empty name and the cancelled dialog count for
    // nothing.
    EXPECT_EQ(g->objects.size(), 4u);
    EXPECT_EQ(g->undo_stack.size(), 4u);
}

TEST_F(ObjectInserts, RotateMenuTurnsAndFlipsTheSelectedObject) {
    g->dispatch("draw.rotateflip");
    EXPECT_EQ(g->status_text, "Select an object to rotate");
    g->insert_shape(3);
    // A copy of the pixel values, so the turns that follow cannot change what the final comparison
    // uses.
    const std::vector<uint32_t> triangle = *last().pixels;
    // The cases build on each other: the right turn swaps 160 x 100 to 100 x 160, the left turn
    // swaps it back, and the flips keep the size.
    const struct { int32_t item; int32_t w, h; const char* status; } cases[] = {
        {1, 100, 160, "Rotated 90\xC2\xB0 right"},
        {2, 160, 100, "Rotated 90\xC2\xB0 left"},
        {3, 160, 100, "Flipped vertically"},
        {4, 160, 100, "Flipped horizontally"},
    };
    for (const auto& c : cases) {
        answer_menu(c.item);
        g->dispatch("draw.rotateflip");
        EXPECT_EQ(last().pixel_width, c.w) << c.item;
        EXPECT_EQ(last().pixel_height, c.h) << c.item;
        EXPECT_EQ(g->status_text, c.status);
    }
    // The two turns have already cancelled out, and a flip applied twice restores the picture, so
    // the pixels must equal the original triangle.
    g->dispatch("draw.flipv");  // the vertical and horizontal flips undone in turn
    g->dispatch("draw.fliph");
    EXPECT_EQ(*last().pixels, triangle);
    const size_t steps = g->undo_stack.size();
    answer_menu(-1);
    g->dispatch("draw.rotateflip");
    EXPECT_EQ(g->undo_stack.size(), steps) << "dismissed: nothing";
}

TEST_F(ObjectInserts, CommandsWithoutAWindowDoNothing) {
    CellGrid bare;
    // The grid is initialised without a window to own a dialog or popup. Each command must then
    // leave before it touches the objects, the undo stack or the status text.
    ASSERT_TRUE(bare.init(false));
    for (const char* id : {"ins.textbox", "ins.wordart", "ins.equation", "ins.image", "ins.multimedia", "ins.oleobject",
                           "ins.illustrations", "ins.shapes", "draw.basic", "draw.rotateflip", "ins.symbol", "ins.datetime",
                           "fx.more", "ins.table", "ins.link"}) {
        bare.dispatch(id);
        EXPECT_TRUE(bare.objects.empty()) << id;
        EXPECT_TRUE(bare.undo_stack.empty()) << id;
        EXPECT_EQ(bare.status_text, "") << id;
    }
    bare.dispatch("draw.rect");  // needs no dialog
    EXPECT_EQ(bare.objects.size(), 1u);
}

// ---- Through calc-driver ----

TEST(ObjectDriver, InsertPaintDeleteAndUndo) {
    kstv::test::TempDir dir;
    const std::string png = (dir / "objects.png").string();
    std::ofstream(dir / "clip.mp4") << "x";
    const DriverAnswers out = run_driver(dir,
        "select B2\ncmd draw.rect\nselect E2\ncmd draw.ellipse\ncmd draw.rotright\nselect H2\ncmd draw.line\n"
        "select B9\nanswer caja\ncmd ins.textbox\nselect E9\nanswer x_1^2 + sqrt(y)\ncmd ins.equation\n"
        "select H9\nanswer " + (dir / "clip.mp4").string() + "\ncmd ins.multimedia\n"
        "dump objects\npaint 900 500 1 --png " + png + "\nkey Delete\ndump objects\nkey ctrl+Z\ndump objects\n",
        "--lang en");
    ASSERT_EQ(out.exit_code, 0);
    // One line for each dump and one for the paint, in script order: objects, paint, after Delete,
    // after undo.
    ASSERT_EQ(out.lines.size(), 4u);
    const nlohmann::json& all = out.lines[0]["objects"];
    ASSERT_EQ(all["list"].size(), 6u);
    EXPECT_EQ(all["list"][0]["anchor"], "B2");
    EXPECT_EQ(all["list"][0]["size"], nlohmann::json({160, 100}));
    EXPECT_EQ(all["list"][1]["size"], nlohmann::json({100, 160})) << "the turned ellipse";
    EXPECT_EQ(all["list"][1]["picture"], nlohmann::json({100, 160}));
    EXPECT_EQ(all["list"][3]["uri"], "text://caja") << "the typed text replaces the offered one";
    EXPECT_EQ(all["list"][4]["uri"], "eq://x₁² + √(y)");
    EXPECT_EQ(all["list"][5]["uri"], "media://" + (dir / "clip.mp4").string());
    // The newest object is the selected one, and that is what makes the Delete key remove the
    // media card.
    EXPECT_EQ(all["selected"], 5);
    EXPECT_EQ(out.lines[1]["paint"]["png_result"], 0);
    EXPECT_EQ(out.lines[2]["objects"]["list"].size(), 5u) << "Delete removes the selected card";
    EXPECT_EQ(out.lines[2]["objects"]["selected"], -1);
    ASSERT_EQ(out.lines[3]["objects"]["list"].size(), 6u) << "Ctrl+Z brings it back";
    // Undo puts the card back at index 5 with its own anchor.
    EXPECT_EQ(out.lines[3]["objects"]["list"][5]["anchor"], "H9");
}

}  // namespace
}  // namespace kestova::calc::test
