// Paragraph and object formats, the view filter, animation settings, picture adjustments, the
// format painter, table styles, apply-to-all, the view toggles with their messages and saves,
// and the insert commands, on the model and on the real main window.
#include <fstream>

#include "editing_support.hpp"
#include "png_fixture.hpp"
#include "slides/files/files_support.hpp"

namespace kestova::slides::test {
namespace {

// Drives formatting, view and insert commands by their ids through on_command and reads the result
// from the model. The first tests work on a ModelWindow or on bare objects; the later fixtures use
// a full window whose dialogs take answers from a queue, and these must be queued before the
// command that asks. The size of the undo stack is the usual evidence of whether a command changed
// anything: it is noted before a command that should do nothing and compared afterwards.
TEST(Formats, ParagraphCommands) {
    ModelWindow m;
    m.edit("text", 0);
    m.w.on_command("al.center");
    EXPECT_EQ(m.box().align, 1);
    // An alignment out of range becomes 0 instead of being ignored; the 1 set just before makes
    // the difference visible.
    m.w.set_alignment(7);
    EXPECT_EQ(m.box().align, 0);
    m.w.on_command("para.bullets");
    // Bullets and numbers share one field, so numbering replaces the bullets, and the same command
    // again turns the list off.
    m.w.on_command("para.numbers");
    EXPECT_EQ(m.box().list_style, 2);
    m.w.on_command("para.numbers");
    EXPECT_EQ(m.box().list_style, 0);
    m.w.on_command("al.vbottom");
    EXPECT_EQ(m.box().anchor, 2);
    const size_t entries = m.w.undo_stack.size();
    m.w.on_command("para.indentdec");  // already 0
    m.w.on_command("para.spacedec");   // already 0
    EXPECT_EQ(m.w.undo_stack.size(), entries);
    for (int i = 0; i < 20; ++i) m.w.on_command("para.spaceinc");
    EXPECT_FLOAT_EQ(m.box().space_after, 96);
    // Spacing stops at 96. Sixteen entries for 96 make 6 a step, and the last four of the twenty
    // commands change nothing and record nothing.
    EXPECT_EQ(m.w.undo_stack.size(), entries + 16);
    // "al.center" with a shape selected and no box edited leaves the boxes alone.
    m.slide().shapes.push_back(Shape{});
    // The box still has alignment 0 from the out-of-range call, so a centering that reached it
    // would show as 1.
    m.w.selected_box = -1;
    m.w.set_selection(0);
    m.w.on_command("al.center");
    EXPECT_EQ(m.slide().boxes[0].align, 0);
}

TEST(Formats, FlipsRotationAndMotionPaths) {
    ModelWindow m;
    m.slide().shapes.assign(3, Shape{});
    // Index 9 is beyond the three shapes: commands on the selection have to pass over a stale
    // index.
    m.w.selected_shapes = {0, 2, 9};
    m.w.selected_shape = 2;
    m.w.on_command("draw.fliph");
    EXPECT_TRUE(m.slide().shapes[0].flip_h);
    EXPECT_FALSE(m.slide().shapes[1].flip_h);
    m.w.on_command("draw.rotateleft");
    // A left turn from 0 gives -90, kept as 270; the right turn below reaches 360, kept as 0.
    EXPECT_FLOAT_EQ(m.slide().shapes[2].rotation, 270);
    m.w.on_command("draw.rotateright");
    EXPECT_FLOAT_EQ(m.slide().shapes[2].rotation, 0);
    m.slide().shapes[2].motion_path = {{0, 0}, {0.1f, 0.1f}};
    m.w.on_command("anim.path.none");
    EXPECT_TRUE(m.slide().shapes[2].motion_path.empty());
    const size_t entries = m.w.undo_stack.size();
    m.w.on_command("anim.path.none");  // nothing left to remove
    m.w.set_selection(-1);
    m.w.on_command("draw.flipv");  // nothing selected
    EXPECT_EQ(m.w.undo_stack.size(), entries);
}

TEST(Formats, ViewFilter) {
    MainWindow w;
    struct Case {
        int32_t mode;
        uint32_t in, out;
    };
    // Mode 1 turns red into 0.299 * 255 = 76, or 0x4C, in all three channels. Mode 2 cuts at 128:
    // 0x80 becomes white, 0x7F black, and red with its gray of 76 black. Alpha passes through
    // unchanged in each mode.
    const std::vector<Case> cases = {
        {0, 0xFFFF0000, 0xFFFF0000}, {1, 0xFFFF0000, 0xFF4C4C4C}, {2, 0xFFFF0000, 0xFF000000},
        {2, 0x80FFFFFF, 0x80FFFFFF}, {2, 0xFF808080, 0xFFFFFFFF}, {2, 0xFF7F7F7F, 0xFF000000},
        {1, 0x40102030, 0x401D1D1D},
    };
    for (const Case& c : cases) {
        w.color_mode = c.mode;
        EXPECT_EQ(w.apply_view_filter(c.in), c.out) << c.mode << " " << std::hex << c.in;
    }
    w.color_mode = 1;
    // A running show bypasses the filter, so red comes back as it is although the mode is still 1.
    w.show_running = true;
    EXPECT_EQ(w.apply_view_filter(0xFFFF0000), 0xFFFF0000u);
    w.show_running = false;
}

TEST(Formats, AnimationOrders) {
    ModelWindow m;
    m.slide().shapes.assign(2, Shape{});
    m.w.set_selection(0);
    m.w.on_command("anim.fade");
    EXPECT_EQ(m.slide().shapes[0].anim_order, 1);
    m.w.set_selection(1);
    m.w.on_command("anim.fly");
    EXPECT_EQ(m.slide().shapes[1].anim_order, 2);
    m.w.set_selection(0);
    m.w.on_command("anim.none");
    EXPECT_EQ(m.slide().shapes[0].anim_order, 0);
    // Removing an animation does not renumber the others, so shape 1 keeps 2 with no 1 before it.
    EXPECT_EQ(m.slide().shapes[1].anim_order, 2);
    // A box with only an emphasis (order 1 + the largest animated, 3) that then gets an entrance
    // takes 1 + the largest entrance order; an exit on it keeps that.
    m.edit("box", 0);
    m.w.on_command("anim.emph.spin");
    EXPECT_EQ(m.box().anim_order, 3);
    m.w.on_command("anim.appear");
    EXPECT_EQ(m.box().anim_order, 3);
    // Clearing the entrance and the order by hand leaves a box with only an emphasis, so the next
    // command has to work out a new order rather than keep the old 3.
    m.box().entrance_effect = 0;
    m.box().anim_order = 0;
    m.box().emphasis_effect = 1;
    m.w.on_command("anim.appear");
    EXPECT_EQ(m.box().anim_order, 3);  // 1 + shape 1's entrance order 2
    m.w.on_command("anim.exit.fade");
    EXPECT_EQ(m.box().anim_order, 3);
    EXPECT_EQ(m.box().exit_effect, 2);
    // Without a target nothing happens.
    m.w.selected_box = -1;
    const size_t entries = m.w.undo_stack.size();
    // Shape 0 was selected before the box was edited; the unchanged stack shows that this earlier
    // selection is no longer a target either.
    m.w.on_command("anim.fade");
    EXPECT_EQ(m.w.undo_stack.size(), entries);
}

TEST(Formats, PictureAdjustments) {
    Picture p;
    p.px_width = 4;
    p.px_height = 1;
    p.pixels = {0xFF000000, 0x807F8081, 0xFF808080, 0x00FFFFFF};
    p.apply_adjustments();
    // With every setting neutral no adjusted copy is kept; an empty vector stands for "same as the
    // pixels".
    EXPECT_TRUE(p.adjusted.empty());
    p.contrast = 1;
    p.apply_adjustments();
    EXPECT_EQ(p.adjusted, (std::vector<uint32_t>{0xFF000000, 0x800080FF, 0xFF808080, 0x00FFFFFF}));  // 127 to 0, 128 stays, 129 to 255
    p.contrast = 0;
    p.washout = true;
    p.apply_adjustments();
    // Black is lifted to 70 percent of 255. Contrast was set back to 0 first, so washout acts
    // alone.
    EXPECT_EQ(p.adjusted[0], 0xFFB3B3B3u);  // 178.5 rounded to 179
    p.washout = false;
    p.grayscale = true;
    p.brightness = -1;
    p.apply_adjustments();
    // Full negative brightness takes white to black, and the pixel's zero alpha stays zero.
    EXPECT_EQ(p.adjusted[3], 0x00000000u);
    // Grayscale and brightness are still on, so the empty result below can only come from the
    // pixel count, 3 for a 4 by 1 picture.
    p.pixels.pop_back();  // fewer pixels than the size: the cache goes
    p.apply_adjustments();
    EXPECT_TRUE(p.adjusted.empty());
}

TEST(Formats, PainterTablesAndTransitions) {
    ModelWindow m;
    // This reference points into the slide's vector of boxes. It is used only before the second
    // edit call, whose push_back may move the boxes.
    TextBox& source = m.edit("source", 0);
    source.bold = true;
    source.font = "Cambria";
    source.align = 2;
    source.shadow = true;
    m.w.on_command("edit.brush");
    m.w.on_command("edit.brush");  // on the same box: one entry, nothing changes
    EXPECT_EQ(m.w.undo_stack.size(), 1u);
    // The second press used up the copied format, so it has to be picked up again before the
    // target box can take it.
    m.w.on_command("edit.brush");
    m.edit("target", 0);
    m.w.on_command("edit.brush");
    EXPECT_TRUE(m.box().bold);
    EXPECT_EQ(m.box().font, "Cambria");
    EXPECT_EQ(m.box().align, 2);
    EXPECT_FALSE(m.box().shadow);  // not among the copied formats
    EXPECT_EQ(m.box().text, "target");

    Table t;
    t.rows = 4;
    t.cols = 1;
    t.cells.resize(3);  // one short: the last row is skipped
    m.w.apply_table_style(t, 3);
    // Row 0 is the bold header, and the rows below alternate between two fills.
    EXPECT_EQ(t.cells[1].fill_color, 0xFFD6DCE4u);
    EXPECT_EQ(t.cells[2].fill_color, 0xFFB4C0D3u);
    EXPECT_TRUE(t.cells[0].bold);
    m.w.apply_table_style(t, 0);
    EXPECT_FALSE(t.cells[0].has_fill);
    EXPECT_EQ(t.cells[0].border_color, 0xFF808080u);
    m.w.apply_table_style(t, 9);
    // Styles are held to 0 to 5: 9 becomes 5, and -2 becomes 0 below.
    EXPECT_EQ(t.style, 5);
    m.w.apply_table_style(t, -2);
    EXPECT_EQ(t.style, 0);

    m.w.deck.insert_slide(0, 2);
    m.w.deck.set_transition(0, 0);
    m.w.deck.slides[0].transition_ms = 900;
    m.w.deck.slides[1].advance_on_click = false;
    m.w.select_slide(0, false);
    m.w.on_command("trn.applyall");
    for (const Slide& s : m.w.deck.slides) {
        // Apply to all also copies the absence of a transition, along with its duration, but not
        // whether a click advances the slide.
        EXPECT_FALSE(s.has_transition);
        EXPECT_EQ(s.transition_ms, 900);
    }
    EXPECT_FALSE(m.w.deck.slides[1].advance_on_click);
}

class Toggles : public WindowTest {
protected:
    Dialogs dialogs;
};

TEST_F(Toggles, MessagesSavesAndUndo) {
    w.on_command("view.grid");
    w.on_command("draw.gridlines");
    // Both ids flip the same flag, so the second undoes the first.
    EXPECT_FALSE(w.show_grid);
    dialogs.clear();
    for (int i = 0; i < 3; ++i) w.on_command("view.grayscale");
    // The mode goes 0, 1, 2 and back to 0, with one message for each step.
    EXPECT_EQ(w.color_mode, 0);
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>(3, "Color / Grayscale"));
    w.on_command("review.autospell");
    w.on_command("Hyphenation");
    w.on_command("draw.snap");
    EXPECT_TRUE(w.auto_spell && w.hyphenation && w.snap_to_grid);
    // The file is read while the window is still open, so the toggles themselves must have written
    // it.
    const std::string saved = read_bytes(at(".kestova/slides/settings.json"));
    EXPECT_NE(saved.find("\"auto_spell\": true"), std::string::npos) << saved;
    EXPECT_NE(saved.find("\"hyphenation\": true"), std::string::npos);
    EXPECT_TRUE(w.undo_stack.empty());
    w.on_command("trn.onclick");
    // Unlike the view toggles above, this belongs to the slide, so it is recorded and can be
    // undone.
    EXPECT_FALSE(w.current()->advance_on_click);
    w.on_command("edit.undo");
    EXPECT_TRUE(w.current()->advance_on_click);
    // Cancelling the handout chooser keeps the handout view and the count.
    dialogs.queue(escape());
    w.on_command("view.handout");
    EXPECT_EQ(w.view_mode, 4);
    EXPECT_EQ(w.handout_per_page, 6);
    dialogs.queue(pick(1));
    w.on_command("view.handout");
    EXPECT_EQ(w.handout_per_page, 2);
    // Hiding the notes ends notes editing.
    w.notes_visible = w.notes_editing = true;
    w.on_command("view.notes");
    EXPECT_FALSE(w.notes_editing);
    w.on_command("view.notes");
    // Showing the notes again does not resume the editing that hiding them ended.
    EXPECT_FALSE(w.notes_editing);
}

TEST_F(Toggles, PresenterViewStartsTheShow) {
    LogCapture log;
    w.on_command("view.presenter");
    EXPECT_TRUE(w.show_running);
    EXPECT_TRUE(w.presenter_view);
    EXPECT_NE(log.text().find("slides: presenter view on"), std::string::npos) << log.text();
    w.on_command("view.presenter");  // one monitor: the show clock restarts
    EXPECT_FALSE(w.presenter_view);
    w.end_slideshow();
}

class Inserts : public WindowTest {
protected:
    // Looks up the current slide on each call, so it stays right after a command changes the
    // selection.
    Slide& slide() { return *w.current(); }
    Dialogs dialogs;
};

TEST_F(Inserts, PicturesKeepTheirProportions) {
    struct Case {
        uint32_t width, height;
        float w, h;
    };
    // On a 16:9 slide the first picture is 0.5 wide and 0.5 * 16 / 9 / 2 = 0.4444 high. The second
    // would be 1.78 high, so height is capped at 0.9 and width becomes 0.9 / 2 * 9 / 16 =
    // 0.253125. The third would be about 0.0005 wide and is raised to 0.02, giving up its
    // proportions.
    for (const Case& c : std::vector<Case>{{1000, 500, 0.5f, 0.444444f}, {500, 1000, 0.253125f, 0.9f}, {1, 1000, 0.02f, 0.9f}}) {
        SCOPED_TRACE(c.width);
        const std::string path = at("p.png");
        // The temporary stream closes at the end of this statement, so the whole file is on disk
        // before it is inserted.
        std::ofstream(path, std::ios::binary | std::ios::trunc) << solid_png(c.width, c.height, 0x00FF00FF);
        ASSERT_TRUE(w.insert_picture_file(path));
        const Picture& p = slide().pictures.back();
        EXPECT_NEAR(p.w, c.w, 1e-5);
        EXPECT_NEAR(p.h, c.h, 1e-5);
        EXPECT_NEAR(p.x, 0.5f - c.w / 2, 1e-5);
        // The fixture's color is in RGBA order and the pixels are ARGB; both values are opaque
        // green.
        EXPECT_EQ(p.pixels[0], 0xFF00FF00u);
        EXPECT_EQ(w.selected_picture, static_cast<int32_t>(slide().pictures.size() - 1));
    }
    // Not a picture: refused, nothing changed.
    std::ofstream(at("bad.png"), std::ios::binary) << "\x89PNG\r\n\x1a\nnot really";
    const size_t entries = w.undo_stack.size(), count = slide().pictures.size();
    // The file starts with a real PNG signature, so the refusal has to come from decoding it, not
    // from its name or first bytes.
    EXPECT_FALSE(w.insert_picture_file(at("bad.png")));
    EXPECT_FALSE(w.insert_picture_file(at("missing.png")));
    EXPECT_EQ(w.undo_stack.size(), entries);
    EXPECT_EQ(slide().pictures.size(), count);
}

TEST_F(Inserts, ObjectsMediaAndWordArt) {
    EXPECT_EQ(object_prog_id("Budget.XLSX"), "Excel.Sheet");
    // Only the part after the last dot counts, and its case does not; a name without a dot falls
    // back to "Package".
    EXPECT_EQ(object_prog_id("notes.v2.txt"), "Package");
    EXPECT_EQ(object_prog_id("README"), "Package");
    EXPECT_EQ(object_prog_id("a.pdf"), "AcroExch.Document");
    std::ofstream(at("clip.mp4")) << "x";
    dialogs.queue(type_and_enter(at("clip.mp4")));
    w.on_command("ins.video");
    ASSERT_EQ(slide().media.size(), 1u);
    EXPECT_EQ(slide().media[0].file_name, "clip.mp4");
    EXPECT_NEAR(slide().media[0].x, 0.275f, 1e-6);
    std::ofstream(at("Sheet.XLSX")) << "x";
    dialogs.queue(type_and_enter(at("Sheet.XLSX")));
    w.on_command("ins.object");
    ASSERT_EQ(slide().objects.size(), 1u);
    EXPECT_EQ(slide().objects[0].prog_id, "Excel.Sheet");
    // WordArt with its text cleared takes "Text".
    dialogs.queue([](kstv_ui_window* d) {
        // Select all and Delete empty the field before Return, so the dialog is accepted with no
        // text rather than cancelled.
        press(d, SDLK_a, KMOD_LCTRL);
        press(d, SDLK_DELETE);
        press(d, SDLK_RETURN);
    });
    w.on_command("ins.wordart");
    ASSERT_EQ(slide().word_arts.size(), 1u);
    EXPECT_EQ(slide().word_arts[0].text, "Text");
    EXPECT_EQ(slide().word_arts[0].style, 1);
    // A cancelled dialog changes nothing.
    const size_t entries = w.undo_stack.size();
    dialogs.queue(escape());
    w.on_command("ins.audio");
    EXPECT_EQ(w.undo_stack.size(), entries);
}

TEST_F(Inserts, TextAtTheCaretAndNewBoxes) {
    // Symbol without an edited box: no dialog at all.
    w.selected_box = -1;
    dialogs.clear();
    w.on_command("ins.symbol");
    EXPECT_TRUE(dialogs.seen().empty());
    w.on_command("ins.textbox");
    // The index is kept because later steps clear selected_box and still need this box.
    const int32_t box = w.selected_box;
    ASSERT_GE(box, 0);
    EXPECT_FLOAT_EQ(slide().boxes[static_cast<size_t>(box)].w, 0.6f);
    slide().boxes[static_cast<size_t>(box)].text = "a\xC3\xA9";
    w.caret = 2;  // inside the two-byte character
    dialogs.queue(pick(4));
    w.on_command("ins.datetime");
    const std::string text = slide().boxes[static_cast<size_t>(box)].text;
    // The caret at byte 2 splits the character that starts at byte 1, so the insertion moves back
    // to 1 and leaves both bytes together.
    EXPECT_EQ(text.substr(0, 1), "a");
    EXPECT_EQ(text.substr(text.size() - 2), "\xC3\xA9");
    EXPECT_EQ(text.size(), 3u + 16u);  // "YYYY-MM-DD HH:MM" before the é
    // The field list offers "(unsaved)" and inserts only the value.
    dialogs.queue(pick(1));
    w.on_command("ins.field");
    EXPECT_NE(slide().boxes[static_cast<size_t>(box)].text.find("(unsaved)"), std::string::npos);
    // The entry's label must stay out of the text; only its value is inserted.
    EXPECT_EQ(slide().boxes[static_cast<size_t>(box)].text.find("File name"), std::string::npos);
    // Without an edited box a field goes into a box of its own.
    w.selected_box = -1;
    dialogs.queue(pick(2));
    w.on_command("ins.field");
    EXPECT_EQ(slide().boxes.back().text, "1");
    EXPECT_FLOAT_EQ(slide().boxes.back().y, 0.85f);
    // An equation, and a master page that undo takes back.
    dialogs.queue(pick(1));
    w.on_command("ins.equation");
    EXPECT_EQ(slide().boxes.back().text, "E = mc²");
    EXPECT_EQ(slide().boxes.back().font, "Cambria");
    // A size other than 0 makes both the reset and its undo visible.
    w.deck.master.title_size = 40;
    dialogs.queue(pick(0));
    w.on_command("des.insertmaster");
    EXPECT_FLOAT_EQ(w.deck.master.title_size, 0);
    w.on_command("edit.undo");
    EXPECT_FLOAT_EQ(w.deck.master.title_size, 40);
}

TEST_F(Inserts, AnEmptyQuestionStartsNothing) {
    dialogs.queue(enter());
    w.on_command("ai.ask");
    EXPECT_FALSE(w.assist_panel_open);
    EXPECT_EQ(w.assist_result, "");
    EXPECT_EQ(w.assist_job, nullptr);
    dialogs.queue(type_and_enter("what now"));
    w.on_command("ai.ask");
    EXPECT_TRUE(w.assist_panel_open);
    // The request is read through this pointer, so a missing job must end the test here.
    ASSERT_NE(w.assist_job, nullptr);
    EXPECT_EQ(w.assist_job->request, "what now");
    // The job is cancelled before the fixture and its window are torn down.
    w.cancel_assist(5000);
}

}  // namespace
}  // namespace kestova::slides::test
