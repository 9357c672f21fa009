// Shapes, freeform drawings, pictures and the object commands in the program's editor window:
// the image objects read back (sizes, display widths, order, groups, pixel hashes), hostile
// answers and picture files refused with nothing changed, and the unsaved-work question.
#include <filesystem>
#include <fstream>

#include "inserts_support.hpp"
#include "shape_raster.hpp"
#include "ui/image_fixtures.hpp"

namespace kestova::writer::test {
namespace {

using ::testing::HasSubstr;

class ObjectInsertsTest : public InsertWindowTest {
protected:
    // A picture object of w x h opaque pixels on the paragraph, with a group id.
    void add_picture(int32_t paragraph, int32_t group, uint32_t color = 0xFF112233, int32_t w = 4, int32_t h = 2) {
        TextEditor::ImageObject o;
        o.anchor_para = paragraph;
        o.group_id = group;
        o.pixels = static_cast<uint32_t*>(std::malloc(static_cast<size_t>(w) * h * 4));
        std::fill(o.pixels, o.pixels + w * h, color);
        o.px_width = w;
        o.px_height = h;
        o.width_in = 1.0f;
        e->images.push_back(o);
    }
    std::vector<uint32_t> first_pixels() const {
        std::vector<uint32_t> out;
        for (const auto& o : e->images) out.push_back(o.pixels != nullptr ? o.pixels[0] : 0);
        return out;
    }

public:
    std::string write_png(const std::string& name, int32_t w, int32_t h) {
        const std::string file = temp.str() + "/" + name;
        const std::vector<uint32_t> px(static_cast<size_t>(w) * h, 0xFF00FF00);
        EXPECT_EQ(kstv_ui_image_save_png(file.c_str(), px.data(), w, h, 0), KSTV_OK);
        return file;
    }
};

TEST_F(ObjectInsertsTest, ShapesAndGalleriesBecomeSelectedObjects) {
    text({"a", "b"});
    caret_at(1, 0);
    e->mark_saved();
    auto dialogs = run("ins.shapes", {grid_cell(0)});
    EXPECT_EQ(dialogs, std::vector<std::string>{"KestovaListWindow|Insert Shape"});
    ASSERT_EQ(e->images.size(), 1u);
    const TextEditor::ImageObject& shape = e->images[0];
    EXPECT_EQ(shape.anchor_para, 1);
    EXPECT_EQ(std::make_pair(shape.px_width, shape.px_height), std::make_pair(400, 300));
    EXPECT_FLOAT_EQ(shape.width_in, 3.0f);
    EXPECT_EQ(shape.shape_kind, 0);
    EXPECT_EQ(shape.fill_color, 0xFF0078D7u);
    EXPECT_EQ(shape.line_color, 0xFF003C6Bu);
    EXPECT_EQ(e->selected_image, 0);
    {
        uint32_t* expected = TextEditor::rasterize_shape(0, 400, 300, true, 0xFF0078D7, 255, 0xFF003C6B, 1, 3);
        EXPECT_EQ(pixel_hash(shape.pixels, 400 * 300), pixel_hash(expected, 400 * 300));
        kstv_ui_image_free(expected);
    }
    EXPECT_TRUE(e->is_modified());

    // A line is 400 x 40; the theme's accent fills it with its rim halved.
    e->theme_accent = 0xFF336699;
    run("ins.shapes", {grid_cell(7)});
    ASSERT_EQ(e->images.size(), 2u);
    EXPECT_EQ(std::make_pair(e->images[1].px_width, e->images[1].px_height), std::make_pair(400, 40));
    EXPECT_EQ(e->images[1].fill_color, 0xFF336699u);
    EXPECT_EQ(e->images[1].line_color, 0xFF19334Cu);
    EXPECT_EQ(e->selected_image, 1);

    // Two arrows in a row: both on the caret paragraph, the second selected; pictures from then on.
    run("ins.arrows", {grid_cell(3)});
    run("ins.flowchart", {grid_cell(6)});
    ASSERT_EQ(e->images.size(), 4u);
    for (size_t i = 2; i < 4; ++i) {
        EXPECT_EQ(e->images[i].anchor_para, 1);
        EXPECT_EQ(e->images[i].shape_kind, -1);
        EXPECT_FLOAT_EQ(e->images[i].width_in, 2.5f);
    }
    EXPECT_EQ(e->selected_image, 3);
    uint32_t* down = shapes::rasterize_gallery(shapes::Gallery::arrows, 3, 0xFF336699);
    EXPECT_EQ(pixel_hash(e->images[2].pixels, 400 * 300), pixel_hash(down, 400 * 300));
    kstv_ui_image_free(down);
    run("ins.arrows", {DialogScript::cancel()});
    EXPECT_EQ(e->images.size(), 4u);

    // The chart is no image and is not selected.
    run("ins.chart");
    ASSERT_EQ(e->charts.size(), 1u);
    EXPECT_EQ(e->charts[0].title, "Chart");
    EXPECT_EQ(e->charts[0].values, (std::vector<float>{3, 7, 5, 9, 4, 6}));
    EXPECT_EQ(e->selected_image, 3);
}

TEST_F(ObjectInsertsTest, FreeformAnswers) {
    const struct {
        const char* answer;
        bool inserted;
    } cases[] = {
        {"10,10 90,10 50,90 12,12", true},
        {"5;5,5", false},
        {"nan,5 inf,5", false},
        {"0x10,5 0x20,9", false},
        {"1e308,1e308 -1e308,0", true},
    };
    text({"x"});
    for (const auto& c : cases) {
        const size_t before = e->images.size();
        const auto dialogs = run("ins.draw", {type(c.answer), DialogScript::accept()});
        EXPECT_EQ(e->images.size(), before + (c.inserted ? 1 : 0)) << c.answer;
        EXPECT_EQ(dialogs.size(), c.inserted ? 1u : 2u) << c.answer;
        if (!c.inserted) {
            EXPECT_EQ(dialogs.back(), "KestovaPromptWindow|Freeform Drawing") << c.answer;
        }
    }
    // The 512-byte answer buffer holds a run of 511 commas: no point.
    run("ins.draw", {type(std::string(511, ',')), DialogScript::accept()});
    EXPECT_EQ(e->images.size(), 2u);
    const TextEditor::ImageObject& closed = e->images[0];
    EXPECT_EQ(std::make_pair(closed.px_width, closed.px_height), std::make_pair(400, 400));
    EXPECT_FLOAT_EQ(closed.width_in, 2.5f);
    EXPECT_EQ(closed.pixels[150 * 400 + 200], 0x400078D7u);
    EXPECT_EQ(e->images[1].pixels[388 * 400 + 388], 0xFF0078D7u);
    EXPECT_EQ(e->selected_image, 1);
    EXPECT_EQ(paras(), std::vector<std::string>{"x"});
}

TEST_F(ObjectInsertsTest, PicturesShowAt96PixelsPerInch) {
    text({"p"});
    add_picture(0, 0);
    e->selected_image = 0;
    const struct {
        int32_t width;
        float inches;
    } cases[] = {{48, 0.5f}, {2000, 6.5f}, {12, 0.375f}, {96, 1.0f}};
    for (const auto& c : cases) {
        ASSERT_TRUE(e->insert_image(write_png("w" + std::to_string(c.width) + ".png", c.width, 3)));
        EXPECT_FLOAT_EQ(e->images.back().width_in, c.inches) << c.width;
        EXPECT_EQ(e->images.back().px_width, c.width);
        EXPECT_EQ(e->images.back().shape_kind, -1);
    }
    EXPECT_EQ(e->selected_image, 0);  // a picture leaves the selection alone
    // Through the file dialog.
    const auto dialogs = run("ins.image", {pick_file(write_png("d.png", 5, 5))});
    ASSERT_FALSE(dialogs.empty());
    EXPECT_EQ(dialogs[0], "KestovaFileWindow|Open");
    EXPECT_EQ(e->images.size(), 6u);
}

TEST_F(ObjectInsertsTest, HostilePictureFilesAreRefusedWithNothingChanged) {
    using kstv::test::write_bytes;
    text({"keep"});
    e->mark_saved();
    const std::string huge = temp.str() + "/huge.png", cut = temp.str() + "/cut.png", empty = temp.str() + "/empty.png",
                      noise = temp.str() + "/noise.jpg", folder = temp.str() + "/folder.png";
    write_bytes(huge, kstv::test::png_header_only(100000, 100000));
    std::vector<uint32_t> px(64 * 64);
    for (size_t i = 0; i < px.size(); ++i) px[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u);
    size_t size = 0;
    ASSERT_EQ(kstv_ui_image_encode_png(px.data(), 64, 64, 0, nullptr, &size), KSTV_OK);
    kstv::test::Bytes png(size);
    ASSERT_EQ(kstv_ui_image_encode_png(px.data(), 64, 64, 0, png.data(), &size), KSTV_OK);
    png.resize(png.size() / 2);
    write_bytes(cut, png);
    write_bytes(empty, {});
    write_bytes(noise, {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3});
    // A baseline JPEG frame header declaring 60000 x 60000 pixels, then the end: refused as too
    // large or as corrupt, whichever the decoder finds first.
    const std::string wide = temp.str() + "/wide.jpg";
    write_bytes(wide, {0xFF, 0xD8, 0xFF, 0xC0, 0x00, 0x11, 8, 0xEA, 0x60, 0xEA, 0x60, 3, 1, 0x11, 0, 2, 0x11, 0, 3,
                       0x11, 0, 0xFF, 0xD9});
    std::filesystem::create_directories(folder);
    const struct {
        std::string file;
        const char* rc;
    } cases[] = {{huge, "rc=3"}, {wide, "rc="}, {cut, "rc=4"}, {empty, "rc="}, {noise, "rc=4"}, {folder, "rc="},
                 {temp.str() + "/missing.png", "rc="}};
    for (const auto& c : cases) {
        LogCapture log;
        EXPECT_FALSE(e->insert_image(c.file)) << c.file;
        EXPECT_THAT(log.text(), HasSubstr("insert_image: decode '" + c.file + "' failed (" + c.rc)) << c.file;
        EXPECT_THAT(log.text(), HasSubstr("[error]"));
    }
    // The same files through the dialog: no message, nothing inserted.
    const auto dialogs = run("ins.image", {pick_file(huge)});
    EXPECT_EQ(dialogs.size(), 1u);
    EXPECT_TRUE(e->images.empty());
    EXPECT_FALSE(e->is_modified());
    EXPECT_EQ(paras(), std::vector<std::string>{"keep"});
    TextEditor detached;  // without a document the path form does nothing
    EXPECT_FALSE(detached.insert_image(write_png("ok.png", 2, 2)));
}

TEST_F(ObjectInsertsTest, CropTurnsAndMirrors) {
    text({"x"});
    run("ins.shapes", {grid_cell(2)});
    run("ins.crop", {type("10 10 10 10")});
    ASSERT_EQ(e->images.size(), 1u);
    EXPECT_EQ(std::make_pair(e->images[0].px_width, e->images[0].px_height), std::make_pair(320, 240));
    EXPECT_FLOAT_EQ(e->images[0].width_in, 2.4f);
    run("ins.shapes", {grid_cell(2)});
    run("ins.rotate");
    EXPECT_EQ(std::make_pair(e->images[1].px_width, e->images[1].px_height), std::make_pair(300, 400));
    EXPECT_FLOAT_EQ(e->images[1].width_in, 2.25f);
    // A shape drawn again after a fill change keeps the turned size, unturned.
    menu_answers() = {2 + 3};  // Red
    run("draw.fillcolor");
    EXPECT_EQ(e->images[1].fill_color, 0xFFFF0000u);
    EXPECT_EQ(e->images[1].pixels[200 * 300 + 150], 0xFFFF0000u);
    EXPECT_EQ(std::make_pair(e->images[1].px_width, e->images[1].px_height), std::make_pair(300, 400));

    // Answers that are not four integers change nothing.
    const uint64_t before = pixel_hash(e->images[1].pixels, 300 * 400);
    for (const char* answer : {"999 -5 x 1", "10 10 10", "", "0 0 0 0", "a b c d", "10 10 10 10x"}) {
        run("ins.crop", {type(answer)});
        EXPECT_EQ(std::make_pair(e->images[1].px_width, e->images[1].px_height), std::make_pair(300, 400)) << answer;
    }
    EXPECT_EQ(pixel_hash(e->images[1].pixels, 300 * 400), before);
    run("ins.crop", {type("60 0 0 0")});  // read as 49
    EXPECT_EQ(e->images[1].px_width, 300 - 147);

    // The rotate list: 90, 180, 270 degrees and the two mirror images.
    text({"x"});
    add_picture(0, 0, 0xFF000001, 3, 2);
    for (int32_t i = 0; i < 6; ++i) e->images[0].pixels[i] = static_cast<uint32_t>(i);
    e->selected_image = 0;
    const struct {
        int row;
        std::vector<uint32_t> pixels;
        int32_t width;
    } turns[] = {{0, {3, 0, 4, 1, 5, 2}, 2}, {2, {0, 1, 2, 3, 4, 5}, 3}, {1, {5, 4, 3, 2, 1, 0}, 3},
                 {3, {3, 4, 5, 0, 1, 2}, 3}, {4, {0, 1, 2, 3, 4, 5}, 3}};
    for (const auto& t : turns) {
        run("lay.rotate", {DialogScript::choose_row(t.row)});
        const auto& o = e->images[0];
        EXPECT_EQ(o.px_width, t.width) << t.row;
        EXPECT_EQ(std::vector<uint32_t>(o.pixels, o.pixels + 6), t.pixels) << t.row;
    }
    run("ins.flip");
    EXPECT_EQ(std::vector<uint32_t>(e->images[0].pixels, e->images[0].pixels + 6), (std::vector<uint32_t>{2, 1, 0, 5, 4, 3}));
}

TEST_F(ObjectInsertsTest, DrawingOrderAndGroups) {
    // Bring to front with a group of two among four objects of a paragraph: the group last in its
    // old order, the others first in theirs.
    text({"p0", "p1"});
    add_picture(0, 0, 1);
    add_picture(0, 5, 2);
    add_picture(1, 0, 9);
    add_picture(0, 0, 3);
    add_picture(0, 5, 4);
    e->selected_image = 1;
    run("obj.front");
    EXPECT_EQ(first_pixels(), (std::vector<uint32_t>{1, 3, 9, 2, 4}));
    EXPECT_EQ(e->selected_image, 3);
    run("obj.back");
    EXPECT_EQ(first_pixels(), (std::vector<uint32_t>{2, 4, 9, 1, 3}));
    EXPECT_EQ(e->selected_image, 0);
    // An ungrouped object moves alone.
    e->selected_image = 3;
    run("obj.front");
    EXPECT_EQ(first_pixels(), (std::vector<uint32_t>{2, 4, 9, 3, 1}));
    EXPECT_EQ(e->selected_image, 4);

    // One step forward and back among the objects of the paragraph, then across paragraphs.
    run("lay.backward");
    EXPECT_EQ(first_pixels(), (std::vector<uint32_t>{2, 4, 9, 1, 3}));
    EXPECT_EQ(e->selected_image, 3);
    e->selected_image = 2;  // the only object of the last paragraph
    EXPECT_EQ(run("lay.forward", {DialogScript::accept()}), std::vector<std::string>{"KestovaPromptWindow|Bring Forward"});
    run("lay.backward");
    EXPECT_EQ(e->images[2].anchor_para, 0);
    e->selected_image = 0;
    EXPECT_EQ(run("lay.backward", {DialogScript::accept()}), std::vector<std::string>{"KestovaPromptWindow|Send Backward"});
    e->selected_image = 4;
    run("lay.forward");
    EXPECT_EQ(e->images[4].anchor_para, 1);

    // Grouping: every object of the paragraph gets a new id; a group elsewhere keeps its own.
    text({"p0", "p1", "p2", "p3", "p4", "p5", "p6", "p7"});
    add_picture(3, 0);
    add_picture(3, 5);
    add_picture(7, 5);
    e->next_group_id = 6;
    e->selected_image = 0;
    run("obj.group", {DialogScript::accept()});
    EXPECT_EQ(e->images[0].group_id, 6);
    EXPECT_EQ(e->images[1].group_id, 6);
    EXPECT_EQ(e->images[2].group_id, 5);
    EXPECT_EQ(e->next_group_id, 7);
    e->selected_image = 2;  // ungroups group 5
    EXPECT_EQ(run("lay.group", {DialogScript::accept()}), std::vector<std::string>{"KestovaPromptWindow|Ungroup Objects"});
    EXPECT_EQ(e->images[2].group_id, 0);
    EXPECT_EQ(run("obj.group", {DialogScript::accept()}), std::vector<std::string>{"KestovaPromptWindow|Group Objects"});
    EXPECT_EQ(e->images[2].group_id, 0);  // alone on its paragraph

    // Align and wrap write the whole group; position writes the object alone.
    e->selected_image = 0;
    run("lay.align", {DialogScript::choose_row(2)});
    EXPECT_EQ(e->images[1].h_align, 2);
    run("obj.wrap", {DialogScript::choose_row(2)});
    EXPECT_EQ(e->images[0].wrap, 1);
    EXPECT_EQ(e->images[1].wrap, 1);
    run("lay.position", {DialogScript::choose_row(0)});
    EXPECT_EQ(e->images[0].wrap, 0);
    EXPECT_EQ(e->images[1].wrap, 1);
    run("lay.wrap", {DialogScript::choose_row(4)});
    EXPECT_EQ(e->images[1].wrap, 0);
}

TEST_F(ObjectInsertsTest, TargetsFillsOutlinesAndForms) {
    text({"x"});
    // Without a selected object every command says so and changes nothing.
    for (const char* id : {"lay.align", "ins.crop", "obj.front", "draw.transform", "ins.rotate"}) {
        const auto dialogs = run(id, {DialogScript::accept()});
        ASSERT_EQ(dialogs.size(), 1u) << id;
        EXPECT_EQ(dialogs[0].rfind("KestovaPromptWindow|", 0), 0u) << id;
    }
    add_picture(0, 0);
    e->selected_image = 0;
    const auto not_shape = run("draw.linecolor", {DialogScript::accept()});
    EXPECT_EQ(not_shape, std::vector<std::string>{"KestovaPromptWindow|Line Color"});
    EXPECT_TRUE(menus().empty());

    run("ins.shapes", {grid_cell(0)});
    TextEditor::ImageObject* shape = &e->images[1];
    // Style None then a width turns the outline on as Solid.
    menu_answers() = {1, 2, 4, 1};
    run("draw.linestyle");
    EXPECT_EQ(e->images[1].line_style, 0);
    EXPECT_EQ(e->images[1].pixels[150 * 400 + 8], 0xFF0078D7u);  // no outline
    run("draw.linewidth");
    EXPECT_EQ(e->images[1].line_width, 2);
    EXPECT_EQ(e->images[1].line_style, 1);
    run("draw.linecolor");
    EXPECT_EQ(e->images[1].line_color, 0xFFFF0000u);  // Red
    run("draw.fillcolor");  // No Fill
    EXPECT_EQ(e->images[1].fill_on, 0);
    EXPECT_EQ(e->images[1].pixels[150 * 400 + 200], 0u);
    EXPECT_EQ(e->images[1].pixels[150 * 400 + 8], 0xFFFF0000u);
    ASSERT_EQ(menus().size(), 4u);
    EXPECT_EQ(std::make_pair(menus()[1].x, menus()[1].y), std::make_pair(160, 120));
    EXPECT_EQ(menus()[1].labels, (std::vector<std::string>{"0.5 pt", "1 pt", "1.5 pt", "2 pt", "3 pt", "4 pt"}));
    EXPECT_TRUE(menus()[1].checked[2]);  // the shape's width of 3
    // The shape's blue is not in the palette: no fill entry is checked.
    EXPECT_EQ(std::count(menus()[3].checked.begin(), menus()[3].checked.end(), true), 0);
    shape = &e->images[1];

    // The Area form: transparency shown from the opacity, read back into it.
    const struct {
        const char* transparency;
        int32_t opacity;
    } areas[] = {{"100", 0}, {"50", 128}, {"x", 255}, {"250", 0}, {"-3", 255}};
    for (const auto& a : areas) {
        run("draw.area", {form({toggle(), choice(3), typed(a.transparency)})});
        EXPECT_EQ(shape->fill_opacity, a.opacity) << a.transparency;
        EXPECT_EQ(shape->fill_color, 0xFFFF0000u);
        shape->fill_on = 0;
        shape->fill_color = 0xFF0078D7;
    }
    shape->fill_opacity = 128;
    shape->fill_on = 1;
    run("draw.area", {form({})});  // the form shows 49, which reads back as 131
    EXPECT_EQ(shape->fill_opacity, 255 - 49 * 255 / 100);

    // Position and size: the width only strictly between 0.1 and 20 inches.
    const struct {
        const char* width;
        float expected;
    } widths[] = {{"0.1", 3.0f}, {"20", 3.0f}, {"0.11", 0.11f}, {"19.9", 19.9f}, {"abc", 19.9f}};
    shape->width_in = 3.0f;
    for (const auto& wd : widths) {
        shape->h_align = 0;
        shape->wrap = 0;
        run("draw.transform", {form({typed(wd.width), choice(2), choice(2)})});
        EXPECT_FLOAT_EQ(shape->width_in, wd.expected) << wd.width;
        EXPECT_EQ(shape->h_align, 2);
        EXPECT_EQ(shape->wrap, 1);
    }
}

TEST_F(ObjectInsertsTest, ObjectChangesAskBeforeExit) {
    const struct {
        const char* command;
        std::function<std::vector<Step>(ObjectInsertsTest&)> steps;
    } cases[] = {
        {"ins.shapes", [](ObjectInsertsTest&) { return std::vector<Step>{grid_cell(1)}; }},
        {"ins.image", [](ObjectInsertsTest& t) { return std::vector<Step>{pick_file(t.write_png("q.png", 3, 3))}; }},
        {"ins.draw", [](ObjectInsertsTest&) { return std::vector<Step>{type("1,1 50,50")}; }},
        {"ins.flowchart", [](ObjectInsertsTest&) { return std::vector<Step>{grid_cell(0)}; }},
    };
    for (const auto& c : cases) {
        text({"saved"});
        e->mark_saved();
        run(c.command, c.steps(*this));
        EXPECT_TRUE(e->is_modified()) << c.command;
        const auto asked = run("file.exit", {DialogScript::cancel()});
        EXPECT_EQ(asked, std::vector<std::string>{"KestovaListWindow|Exit: unsaved changes"}) << c.command;
        ASSERT_EQ(WindowManager::instance().windows().size(), 1u);
    }
    // Object commands on a saved document count as changes too.
    text({"saved"});
    add_picture(0, 0);
    e->selected_image = 0;
    for (const char* id : {"ins.flip", "obj.front", "ins.rotate"}) {
        e->mark_saved();
        run(id);
        EXPECT_TRUE(e->is_modified()) << id;
    }
}

TEST_F(ObjectInsertsTest, ObjectMenu) {
    text({"a"});
    run("ins.object", {DialogScript::choose_row(1)});
    EXPECT_EQ(e->charts.size(), 1u);
    run("ins.object", {DialogScript::choose_row(3)});
    EXPECT_EQ(paras(), (std::vector<std::string>{"a", "[ Equation:  E = m c^2 ]"}));
    run("ins.object", {DialogScript::choose_row(4), grid_cell(6)});
    ASSERT_EQ(e->images.size(), 1u);
    EXPECT_EQ(e->images[0].shape_kind, 6);
    const auto dialogs = run("ins.object", {DialogScript::choose_row(0), DialogScript::cancel()});
    EXPECT_EQ(dialogs, (std::vector<std::string>{"KestovaListWindow|Insert Object", "KestovaFileWindow|Open"}));
    run("ins.object", {DialogScript::cancel()});
    EXPECT_EQ(e->images.size(), 1u);
    // The Table entry hands over to the table command, which asks for the size.
    run("ins.object", {DialogScript::choose_row(2), type("3x4")});
    ASSERT_EQ(e->tables.size(), 1u);
    EXPECT_EQ(e->tables[0].rows, 3);
    EXPECT_EQ(e->tables[0].cols, 4);
}

}  // namespace
}  // namespace kestova::writer::test
