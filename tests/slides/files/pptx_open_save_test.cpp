// .pptx open and save through the main window: a deck of every kind of element written and read
// back, the legacy .ppt refusal, packages that cannot be read, a failed write (the "Save" box,
// the deck dirty again, the old file byte-identical, Save in the close question keeping the deck) and a
// package read in part (a warning, and the first save asks for a new name).
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "files_support.hpp"
#include "fmt_ooxml/xlsx_fixture.hpp"

namespace kestova::slides::test {
namespace {

// Builds the deck that most window tests here save and read back: slide 0 holds text, shapes and
// notes, slide 1 the picture and table, slide 2 a closing title. Tests rely on these indices and
// values, so a change here has to be matched in their expectations. It returns a fresh value on
// each call, which lets a test compare a loaded deck with a second, unsaved copy.
Presentation round_trip_deck() {
    Presentation d;
    d.slides.resize(3);
    // The reference stays valid because the slides vector has its final size already; adding
    // slides further down would leave it dangling.
    Slide& s0 = d.slides[0];
    TextBox title = make_text_box(0.1f, 0.05f, 0.8f, 0.15f, "Quarterly review", 0, true, 1, 0xFF112233);
    title.has_color = true;
    title.is_title = true;
    // The run texts join to the box text, "Quarterly " plus "review". Shadow, offsets and baseline
    // are set on the first run, while the round-trip test looks for them on the box itself after
    // reading.
    title.runs = {TextRun{"Quarterly ", 0, true}, TextRun{"review", 0}};
    title.runs[0].shadow = true;
    title.runs[0].shadow_dx = 2;
    title.runs[0].shadow_dy = 3;
    title.runs[0].baseline = 0.3f;
    title.entrance_effect = 2;
    title.motion_path = {{0, 0}, {0.25f, 0.1f}};
    title.anim_delay_ms = 100;
    title.anim_duration_ms = 700;
    s0.boxes.push_back(title);
    s0.boxes.push_back(make_text_box(0.1f, 0.4f, 0.8f, 0.4f, "First point\nSecond point", 24, false, 0, 0));
    // Points into s0.boxes, so no further box may be added to this slide while it is in use.
    TextBox& marked = s0.boxes.back();
    marked.underline = marked.double_underline = marked.small_caps = marked.highlight = true;
    marked.highlight_color = 0xFF00FF00;
    for (const int kind : {0, 2, 12}) {
        // x follows from the kind: 0 gives 0.1, 2 gives 0.3, and 12 also gives 0.3 since 12 % 5 is
        // 2. The last two shapes therefore overlap, and tests tell them apart by index and not by
        // position.
        Shape sh = make_rect_shape(0.1f * static_cast<float>(kind % 5 + 1), 0.6f, 0.1f, 0.1f, 0xFF336699, 0xFF000000,
                                   2.0f);
        sh.kind = kind;
        // More than a full turn on purpose: 450 is 360 + 90, and the round-trip test expects 90
        // back.
        sh.rotation = 450;
        s0.shapes.push_back(sh);
    }
    s0.notes = "Speaker notes one";
    Picture pic;
    pic.x = 0.5f;
    pic.y = 0.5f;
    pic.w = 0.3f;
    pic.h = 0.2f;
    pic.px_width = 4;
    pic.px_height = 3;
    // Twelve pixels match 4 x 3. Each has its own value, from 0xFF000000 up to 0xFFB0B0B0 for i =
    // 11, so a shifted or reordered pixel shows up in the comparison.
    for (int i = 0; i < 12; ++i) pic.pixels.push_back(0xFF000000u | static_cast<uint32_t>(i * 0x101010));
    // Offset and width add up to 1.1, past the right edge of the picture. Reading back gives a
    // width of 0.8, which is 1 - 0.2.
    pic.crop_x = 0.2f;
    pic.crop_w = 0.9f;
    d.slides[1].pictures.push_back(pic);
    Table t;
    t.rows = 3;
    t.cols = 2;
    // Cells lie in one flat vector, so its size has to equal rows times cols, here 3 x 2.
    t.cells.resize(6);
    for (size_t i = 0; i < 6; ++i) t.cells[i].text = "c" + std::to_string(i);
    t.cells[1].has_fill = true;
    t.cells[1].fill_color = 0xFFFF0000;
    t.cells[2].bold = true;
    d.slides[1].tables.push_back(t);
    for (Slide& s : d.slides) {
        s.transition = 2;
        s.has_transition = true;
        s.transition_direction = 2;
        s.transition_ms = 800;
    }
    d.slides[2].boxes.push_back(make_text_box(0.1f, 0.05f, 0.8f, 0.15f, "Closing", 0, true, 0, 0));
    // Indices count from zero: the show runs the first and the third slide and skips the middle
    // one.
    d.custom_shows.push_back({"Short", {0, 2}});
    d.master.notes_master.header = "Header text";
    d.master.notes_master.footer = "Footer text";
    d.master.notes_master.show_page_number = false;
    d.properties.title = "Review deck";
    d.properties.author = "Ana";
    return d;
}

using PptxWindow = WindowTest;

TEST_F(PptxWindow, RoundTripKeepsEveryFieldTheFileCarries) {
    const std::string path = at("deck.pptx");
    w.deck = round_trip_deck();
    // export_pptx hands back the outcome of a write that may still be running; wait() blocks until
    // it has ended, so the file can be checked and opened afterwards.
    w.export_pptx(path)->wait();
    ASSERT_TRUE(fs::exists(path));
    // Emptying the deck first makes sure that the values compared below come from the file and not
    // from the deck still in memory.
    w.deck = Presentation{};
    ASSERT_TRUE(w.open_presentation_file(path));
    const Presentation& d = w.deck;
    // Counts are asserted before elements are indexed, so a short read ends the test instead of
    // reaching past the end of a vector.
    ASSERT_EQ(d.slides.size(), 3u);
    const Slide& s0 = d.slides[0];
    ASSERT_EQ(s0.boxes.size(), 2u);
    EXPECT_EQ(s0.boxes[0].text, "Quarterly review");
    EXPECT_TRUE(s0.boxes[0].is_title);
    EXPECT_FALSE(s0.boxes[1].is_title);
    EXPECT_TRUE(s0.boxes[0].bold);
    EXPECT_EQ(s0.boxes[0].align, 1);
    EXPECT_EQ(s0.boxes[0].font_size, 34);  // a title of size 0 is written at 34 pt
    EXPECT_EQ(s0.boxes[0].color, 0xFF112233u);
    EXPECT_TRUE(s0.boxes[0].shadow);
    EXPECT_NEAR(s0.boxes[0].shadow_dx, 2, 1e-3);
    EXPECT_NEAR(s0.boxes[0].baseline, 0.3, 1e-6);
    EXPECT_EQ(s0.boxes[0].entrance_effect, 2);
    EXPECT_EQ(s0.boxes[0].motion_path, (std::vector<PathPoint>{{0, 0}, {0.25f, 0.1f}}));
    EXPECT_EQ(s0.boxes[0].anim_delay_ms, 100);
    EXPECT_EQ(s0.boxes[0].anim_duration_ms, 700);
    EXPECT_EQ(s0.boxes[1].text, "First point\nSecond point");
    EXPECT_EQ(s0.boxes[1].font_size, 24);
    EXPECT_TRUE(s0.boxes[1].double_underline);
    EXPECT_TRUE(s0.boxes[1].small_caps);
    EXPECT_TRUE(s0.boxes[1].highlight);
    EXPECT_EQ(s0.boxes[1].highlight_color, 0xFF00FF00u);
    // The marks of the second box must not leak into the first one.
    EXPECT_FALSE(s0.boxes[0].double_underline || s0.boxes[0].small_caps || s0.boxes[0].highlight);
    ASSERT_EQ(s0.shapes.size(), 3u);
    EXPECT_EQ(s0.shapes[0].kind, 0);
    EXPECT_EQ(s0.shapes[1].kind, 2);
    EXPECT_EQ(s0.shapes[1].fill, 0u) << "an arrow is written without fill";
    EXPECT_EQ(s0.shapes[2].kind, 12) << "kept through the extension record";
    // 450 degrees comes back reduced to one turn, for each of the three kinds.
    for (const Shape& sh : s0.shapes) EXPECT_EQ(sh.rotation, 90);
    EXPECT_EQ(s0.shapes[0].fill, 0xFF336699u);
    EXPECT_EQ(s0.notes, "Speaker notes one");
    const Slide& s1 = d.slides[1];
    ASSERT_EQ(s1.pictures.size(), 1u);
    const Picture& p = s1.pictures[0];
    EXPECT_EQ(p.px_width, 4);
    EXPECT_EQ(p.px_height, 3);
    EXPECT_EQ(p.pixels, round_trip_deck().slides[1].pictures[0].pixels);
    EXPECT_NEAR(p.crop_x, 0.2, 1e-6);
    EXPECT_NEAR(p.crop_w, 0.8, 1e-6) << "the right crop is written as 0";
    ASSERT_EQ(s1.tables.size(), 1u);
    EXPECT_EQ(s1.tables[0].rows, 3);
    EXPECT_EQ(s1.tables[0].cols, 2);
    ASSERT_EQ(s1.tables[0].cells.size(), 6u);
    EXPECT_EQ(s1.tables[0].cells[5].text, "c5");
    EXPECT_TRUE(s1.tables[0].cells[1].has_fill);
    EXPECT_EQ(s1.tables[0].cells[1].fill_color, 0xFFFF0000u);
    EXPECT_TRUE(s1.tables[0].cells[2].bold);
    for (const Slide& s : d.slides) {
        EXPECT_EQ(s.transition, 2);
        EXPECT_EQ(s.transition_direction, 2);
        EXPECT_EQ(s.transition_ms, 800);
    }
    ASSERT_EQ(d.custom_shows.size(), 1u);
    EXPECT_EQ(d.custom_shows[0].name, "Short");
    EXPECT_EQ(d.custom_shows[0].slide_indices, (std::vector<uint64_t>{0, 2}));
    EXPECT_EQ(d.master.notes_master.header, "Header text");
    EXPECT_EQ(d.master.notes_master.footer, "Footer text");
    EXPECT_FALSE(d.master.notes_master.show_page_number);
    EXPECT_EQ(d.properties.title, "Review deck");
    EXPECT_EQ(d.properties.author, "Ana");
    // A successful open also resets the window's state: the path is the opened file, nothing is
    // unsaved, and no undo step leads back to the previous deck.
    EXPECT_EQ(w.file_path, path);
    EXPECT_FALSE(w.dirty);
    EXPECT_TRUE(w.undo_stack.empty());
    EXPECT_EQ(w.slide_size_kind, 0);
}

// Grouped shapes go out as one group where the group's lowest shape stands, and come back as
// one group; a group of a single shape is written plain, and shapes of other groups stay apart.
TEST_F(PptxWindow, GroupsComeBackAsGroups) {
    w.deck = Presentation{};
    w.deck.add_blank_slide();
    for (const float x : {0.1f, 0.3f, 0.5f, 0.7f, 0.85f})
        w.deck.add_shape(0, make_rect_shape(x, 0.2f + x / 4, 0.1f, 0.1f, 0xFF336699, 0xFF000000, 1));
    // Shapes 0 and 2 are grouped with shape 1 between them, so the group spans a shape that is not
    // its member.
    ASSERT_GT(w.deck.group_shapes(0, {0, 2}), 0);
    ASSERT_GT(w.deck.group_shapes(0, {3, 4}), 0);
    // Set directly, to get an id that a single shape carries. The writer has to put this shape out
    // plain, and it reads back with group id 0.
    w.deck.slides[0].shapes[1].group_id = 99;  // alone in its group
    const std::string path = at("groups.pptx");
    w.export_pptx(path)->wait();
    // The saved tree: two groups of two shapes, the single shape and none loose besides.
    const std::map<std::string, std::string> parts = zip_entries(path);
    const std::string& xml = parts.at("ppt/slides/slide1.xml");
    size_t groups = 0;
    // Searching with the closing bracket counts group elements alone; a longer tag such as the
    // group's property element does not match. Each search resumes one character after the last
    // hit.
    for (size_t at = xml.find("<p:grpSp>"); at != std::string::npos; at = xml.find("<p:grpSp>", at + 1)) {
        ++groups;
        // The first closing tag bounds the member count, which holds as long as groups are not
        // nested.
        const size_t end = xml.find("</p:grpSp>", at);
        ASSERT_NE(end, std::string::npos);
        size_t members = 0;
        for (size_t sp = xml.find("<p:sp>", at); sp != std::string::npos && sp < end; sp = xml.find("<p:sp>", sp + 1))
            ++members;
        EXPECT_EQ(members, 2u);
    }
    EXPECT_EQ(groups, 2u);

    ASSERT_TRUE(w.open_presentation_file(path));
    const std::vector<Shape>& shapes = w.deck.slides.at(0).shapes;
    ASSERT_EQ(shapes.size(), 5u);
    std::vector<std::pair<float, int32_t>> by_x;
    for (const Shape& sh : shapes) by_x.emplace_back(sh.x, sh.group_id);
    // Writing a group at its lowest shape changes the order: x runs 0.1, 0.5, 0.3, 0.7, 0.85 in
    // the file. Sorting by x, which differs for each shape, brings back the order of creation, so
    // index k below is the k-th shape added.
    std::sort(by_x.begin(), by_x.end());
    EXPECT_GT(by_x[0].second, 0);
    // Ids are compared with each other and not with the numbers given before saving, because what
    // has to survive is who belongs together.
    EXPECT_EQ(by_x[0].second, by_x[2].second);
    EXPECT_EQ(by_x[1].second, 0) << "a group of one is no group";
    EXPECT_GT(by_x[3].second, 0);
    EXPECT_EQ(by_x[3].second, by_x[4].second);
    EXPECT_NE(by_x[0].second, by_x[3].second);
    const float xs[] = {0.1f, 0.3f, 0.5f, 0.7f, 0.85f};
    // A small tolerance is needed because the format stores positions as whole EMU and not as
    // floats.
    for (size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(by_x[k].first, xs[k], 1e-4) << "groups keep their shapes in place";
    }
}

TEST_F(PptxWindow, WithoutASchedulerTheWriteRunsInline) {
    // With the scheduler gone no worker can take the write, so export_pptx has to do it on the
    // calling thread.
    kstv_task_scheduler_shutdown();
    w.deck = round_trip_deck();
    LogCapture log;
    // There is no wait() here on purpose; the outcome has to be finished already when the call
    // returns.
    const std::shared_ptr<SaveOutcome> outcome = w.export_pptx(at("inline.pptx"), true);
    EXPECT_TRUE(outcome->finished()) << "done before export_pptx returns";
    EXPECT_EQ(outcome->result, KSTV_OK);
    EXPECT_NE(log.text().find("slides: exported " + at("inline.pptx")), std::string::npos);
    // Collects the finished outcome, after which no save may be left in the window's list.
    w.finish_saves(false);
    EXPECT_TRUE(w.saves_in_flight.empty());
    ASSERT_TRUE(w.open_presentation_file(at("inline.pptx")));
    EXPECT_EQ(w.deck.slides.size(), 3u);
}

TEST_F(PptxWindow, ReuseReadsSlidesWithoutLinksRotationOrCrop) {
    Presentation d = round_trip_deck();
    // The link is added so that its absence after reading means something; rotation and crop are
    // already in the shared deck.
    d.slides[0].boxes[1].hyperlink = "https://example.com/";
    w.deck = d;
    w.export_pptx(at("reuse.pptx"))->wait();
    Presentation got;
    ASSERT_TRUE(read_slides_for_reuse(at("reuse.pptx"), got));
    ASSERT_EQ(got.slides.size(), 3u);
    EXPECT_EQ(got.slides[0].boxes.at(0).text, "Quarterly review");
    EXPECT_TRUE(got.slides[0].boxes[1].hyperlink.empty());
    ASSERT_EQ(got.slides[0].shapes.size(), 3u);
    // The same file opened in full gives a rotation of 90; the reuse reader leaves it at 0 and
    // shows the picture uncropped, with a crop width of 1.
    EXPECT_EQ(got.slides[0].shapes[0].rotation, 0);
    ASSERT_EQ(got.slides[1].pictures.size(), 1u);
    EXPECT_EQ(got.slides[1].pictures[0].crop_w, 1);
    EXPECT_EQ(got.slides[0].notes, "Speaker notes one");
    // A failed read must leave the caller's deck as it was, so the one slide added here has to be
    // there still.
    Presentation untouched;
    untouched.add_blank_slide();
    EXPECT_FALSE(read_slides_for_reuse(at("missing.pptx"), untouched));
    EXPECT_EQ(untouched.slides.size(), 1u);
}

TEST_F(PptxWindow, SlideSizeKindFollowsTheFile) {
    const struct {
        int64_t width;
        int32_t kind;
    } cases[] = {{kStandardWidthEmu, 1}, {kWide1610WidthEmu, 2}, {kWideWidthEmu, 0}};
    // The three widths are saved under the same name in turn, so each pass also replaces the file
    // of the pass before.
    for (const auto& c : cases) {
        w.deck = Presentation{};
        w.deck.add_blank_slide();
        w.deck.slide_width_emu = c.width;
        const std::string path = at("size.pptx");
        w.export_pptx(path)->wait();
        ASSERT_TRUE(w.open_presentation_file(path));
        EXPECT_EQ(w.slide_size_kind, c.kind) << c.width;
        EXPECT_EQ(w.deck.slide_width_emu, c.width);
    }
}

TEST(LegacyPptPath, OnlyTheLastExtensionCounts) {
    const struct {
        const char* path;
        bool legacy;
    } cases[] = {{"a.ppt", true},      {"A.PPT", true},     {"dir/x.Ppt", true}, {"a.pptx", false},
                 {"a.ppt.pptx", false}, {"noext", false},   {"trailing.", false}, {"", false},
                 {"ppt", false}};
    // The check ignores case and needs a dot: "dir/x.Ppt" counts as legacy, a bare "ppt" does not,
    // and "a.ppt.pptx" is judged by its last part.
    for (const auto& c : cases) EXPECT_EQ(is_legacy_ppt_path(c.path), c.legacy) << c.path;
}

TEST_F(PptxWindow, LegacyPptIsRefusedWithABoxAndNotRead) {
    Dialogs dialogs;
    LogCapture log;
    w.deck.slides[0].notes = "mine";
    // The file is not created on disk, so the refusal has to come from the name alone, before an
    // attempt to read.
    EXPECT_FALSE(w.open_presentation_file(at("OLD.PPT")));
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Unsupported format"});
    EXPECT_NE(log.text().find("slides: rejected legacy binary .ppt: " + at("OLD.PPT")), std::string::npos);
    EXPECT_EQ(w.deck.slides[0].notes, "mine");
}

TEST_F(PptxWindow, UnreadablePackagesLeaveDeckPathAndHistory) {
    // A valid zip with a slide part but no presentation part, so the failure comes after the
    // archive has been opened and not from the zip layer.
    write_zip(at("nopres.pptx"), {{"[Content_Types].xml", "<Types/>"}, {"ppt/slides/slide1.xml", "<p:sld/>"}});
    write_bytes(at("garbage.pptx"), "this is not a zip archive");
    const struct {
        std::string path;
        const char* line;
    } cases[] = {{at("nopres.pptx"), "ppt/presentation.xml not found"},
                 {at("garbage.pptx"), "cannot open .pptx as zip"},
                 {at("missing.pptx"), "cannot open .pptx as zip"}};
    w.file_path = at("mine.pptx");
    w.dirty = true;
    // The snapshot is taken before the notes change. The undo at the end of the test must
    // therefore bring back empty notes, which shows that the failed opens kept the history's
    // content and not just its length.
    w.push_undo();
    w.deck.slides[0].notes = "kept";
    for (const auto& c : cases) {
        // A new log and dialog recorder for each case, so the checks see one message box and one
        // reason per open.
        LogCapture log;
        Dialogs dialogs;
        EXPECT_FALSE(w.open_presentation_file(c.path)) << c.path;
        EXPECT_NE(log.text().find(std::string("slides: import pptx failed: ") + c.line), std::string::npos)
            << log.text();
        EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Open"}) << "the message with the reason";
        EXPECT_EQ(w.deck.slides[0].notes, "kept");
        EXPECT_EQ(w.file_path, at("mine.pptx"));
        EXPECT_TRUE(w.dirty);
        EXPECT_EQ(w.undo_stack.size(), 1u);
    }
    w.undo();
    EXPECT_EQ(w.deck.slides[0].notes, "");
}

// Closing while a save is still being written waits for it: a write that fails then asks the
// close question (the deck is not thrown away unsaved), one that succeeds closes without it. A
// window destroyed meanwhile (the program's end) also waits, so the file is whole afterwards.
TEST_F(PptxWindow, ClosingDuringASaveWaitsForTheWrite) {
    const struct {
        const char* name;
        kstv_result result;
        std::vector<std::string> dialogs;
    } cases[] = {{"fails", KSTV_ERR_IO, {"Save", "Close: unsaved changes"}}, {"succeeds", KSTV_OK, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        w.deck = round_trip_deck();
        w.file_path = at(std::string(c.name) + ".pptx");
        w.dirty = true;
        // Copied to a local so that the hook captures it by value and does not lean on the loop's
        // reference while the write runs.
        const kstv_result result = c.result;
        set_pptx_write_fault([result](const std::string&, kstv_error* err) {
            // Holds the write back long enough for the close to find it unfinished. Returning
            // KSTV_OK lets the real write go on; an error stops it and its message is reported.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            if (result != KSTV_OK) std::snprintf(err->message, sizeof err->message, "injected write fault");
            return result;
        });
        Dialogs dialogs;
        dialogs.queue(enter());  // the failure's box, then Cancel in the question
        // Answers are used up in the order they are queued. In the succeeding case no box opens
        // and both stay unused.
        dialogs.queue(pick(2));
        w.on_command("file.save");
        EXPECT_FALSE(w.dirty);  // the write is still going
        // Closing is allowed when the awaited write succeeded. On failure the deck becomes dirty
        // again, the question appears, and choice 2 cancels the close.
        EXPECT_EQ(app::confirm_close(w.window, w.close_guard), result == KSTV_OK);
        EXPECT_EQ(dialogs.titles(), c.dialogs);
        EXPECT_EQ(w.dirty, result != KSTV_OK);
        // Each case has its own file name, so after the failing write no file may exist at all.
        EXPECT_EQ(fs::exists(w.file_path), result == KSTV_OK);
    }

    // Atomic because the hook may set it on a worker thread while the test reads it. It is
    // declared outside the block so that it outlives the window whose write refers to it.
    std::atomic<bool> written{false};
    set_pptx_write_fault([&written](const std::string&, kstv_error*) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        written = true;
        return KSTV_OK;
    });
    const std::string path = at("at-exit.pptx");
    {
        // Nothing in this block waits for the save. The destructor at its end has to, otherwise
        // the flag could still be false and the file absent or incomplete below.
        MainWindow other;
        ASSERT_TRUE(other.create("en", false, source_resources()));
        other.deck = round_trip_deck();
        other.file_path = path;
        other.on_command("file.save");
    }
    EXPECT_TRUE(written);
    EXPECT_TRUE(fs::exists(path));
}

TEST_F(PptxWindow, FailedSaveShowsTheBoxKeepsTheFileAndMarksTheDeckDirty) {
    const std::string path = at("kept.pptx");
    w.deck = round_trip_deck();
    // Puts a good file in place first, so that the failing save has something it could damage; its
    // bytes are the reference for the rest of the test.
    w.export_pptx(path)->wait();
    const std::string before = read_bytes(path);
    w.file_path = path;
    w.deck.slides[0].notes = "edited";
    w.dirty = true;
    set_pptx_write_fault([](const std::string&, kstv_error* err) {
        std::snprintf(err->message, sizeof err->message, "injected write fault");
        return KSTV_ERR_IO;
    });
    Dialogs dialogs;
    LogCapture log;
    w.on_command("file.save");
    // Waits for the write and handles its result. The failure box and the dirty flag can be
    // checked only after this.
    w.finish_saves(true);
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Save"});
    EXPECT_TRUE(w.dirty);
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_NE(log.text().find("slides: export pptx failed: injected write fault"), std::string::npos);

    // Save in the close question waits for the write and keeps the deck when it failed.
    dialogs.clear();
    dialogs.queue(pick(0));
    EXPECT_FALSE(w.close_document());
    // The question comes first here because the save starts from its answer 0. When a save was
    // already running before the close, the order is the other way round.
    EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Close: unsaved changes", "Save"}));
    EXPECT_EQ(w.deck.slides[0].notes, "edited");
    EXPECT_EQ(w.file_path, path);
    EXPECT_TRUE(w.dirty);
    EXPECT_EQ(read_bytes(path), before);

    // Once writes succeed, Save saves and resets.
    set_pptx_write_fault({});
    dialogs.clear();
    dialogs.queue(pick(0));
    // Closing now resets path and flag. Opening the file again shows that the edit reached the
    // disk before the deck was dropped.
    EXPECT_TRUE(w.close_document());
    EXPECT_TRUE(w.file_path.empty());
    EXPECT_FALSE(w.dirty);
    ASSERT_TRUE(w.open_presentation_file(path));
    EXPECT_EQ(w.deck.slides[0].notes, "edited");
}

TEST_F(PptxWindow, CloseAsksOnlyWhenDirtyAndCancelKeepsEverything) {
    w.deck.slides[0].notes = "draft";
    w.file_path = at("d.pptx");
    {
        Dialogs dialogs;
        // The notes were changed but dirty was not set, so the deck is dropped without a question:
        // the flag decides, not a comparison of contents. The deck and path have to be set again
        // afterwards.
        EXPECT_TRUE(w.close_document());
        EXPECT_TRUE(dialogs.seen().empty());
    }
    w.deck.slides[0].notes = "draft";
    w.file_path = at("d.pptx");
    w.dirty = true;
    // Choice 2 and the Escape key must both act as Cancel and leave deck, flag and path alone.
    for (const Answer& a : {pick(2), escape()}) {
        Dialogs dialogs;
        dialogs.queue(a);
        EXPECT_FALSE(w.close_document());
        EXPECT_EQ(w.deck.slides[0].notes, "draft");
        EXPECT_TRUE(w.dirty);
        EXPECT_EQ(w.file_path, at("d.pptx"));
    }
    Dialogs dialogs;
    // Choice 1 closes without saving: the window is back to one empty slide and no file has been
    // written.
    dialogs.queue(pick(1));
    EXPECT_TRUE(w.close_document());
    EXPECT_EQ(w.deck.slides.size(), 1u);
    EXPECT_EQ(w.deck.slides[0].notes, "");
    EXPECT_FALSE(fs::exists(at("d.pptx")));
}

TEST_F(PptxWindow, SaveOnANewDeckAsksForANameAndCancelChangesNothing) {
    w.dirty = true;
    {
        Dialogs dialogs;
        dialogs.queue(escape());
        w.on_command("file.save");
        EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Save Presentation As"});
        // Cancelling the name box leaves the deck without a path and still unsaved, so the next
        // save asks again.
        EXPECT_TRUE(w.file_path.empty());
        EXPECT_TRUE(w.dirty);
    }
    Dialogs dialogs;
    dialogs.queue(type_and_enter(at("named.pptx")));
    w.on_command("file.save");
    w.finish_saves(true);
    EXPECT_EQ(w.file_path, at("named.pptx"));
    EXPECT_FALSE(w.dirty);
    EXPECT_TRUE(fs::exists(at("named.pptx")));
}

TEST_F(PptxWindow, PartialImportWarnsAndTheFirstSaveAsksForANewName) {
    // A deck of two slides whose second slide part is not well-formed.
    w.deck = round_trip_deck();
    const std::string path = at("partial.pptx");
    w.export_pptx(path)->wait();
    auto entries = zip_entries(path);
    // Makes sure that the assignment below replaces an existing part and does not add a stray one.
    ASSERT_TRUE(entries.count("ppt/slides/slide2.xml"));
    entries["ppt/slides/slide2.xml"] = "<p:sld><unclosed>";
    ASSERT_TRUE(write_zip(path, entries));
    const std::string before = read_bytes(path);

    Dialogs dialogs;
    ASSERT_TRUE(w.open_presentation_file(path));
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Partial import"});
    EXPECT_TRUE(w.save_as_next);
    // The slide that could not be parsed keeps its place, so the count matches the deck that was
    // written.
    EXPECT_EQ(w.deck.slides.size(), 3u);

    // Ctrl+S asks for a name; cancelling writes nothing.
    dialogs.clear();
    dialogs.queue(escape());
    w.deck.slides[0].notes = "changed";
    w.dirty = true;
    // Key down and then key up, followed by a short pump so that the window handles them; this
    // goes through the shortcut and not through on_command.
    kstv_ui_test_key(w.window, SDLK_s, 1, KMOD_LCTRL, 0);
    kstv_ui_test_key(w.window, SDLK_s, 0, KMOD_LCTRL, 0);
    kstv_ui_test_pump(50);
    w.finish_saves(true);
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Save Presentation As"});
    EXPECT_EQ(read_bytes(path), before);
    EXPECT_TRUE(w.dirty);

    // A chosen name takes the save; later saves go there without asking.
    dialogs.clear();
    dialogs.queue(type_and_enter(at("whole.pptx")));
    w.on_command("file.save");
    w.finish_saves(true);
    // The new name replaces the path and clears save_as_next together. If the flag stayed set, the
    // next save would ask again.
    EXPECT_EQ(w.file_path, at("whole.pptx"));
    EXPECT_FALSE(w.save_as_next);
    dialogs.clear();
    w.on_command("file.save");
    w.finish_saves(true);
    // No answer is queued for this second save; a box of any kind would show up in the list.
    EXPECT_TRUE(dialogs.seen().empty());
    EXPECT_EQ(read_bytes(path), before);
}

// A slide part whose declared size is over the reader's part cap: the warning names the part in
// either language, and neither Ctrl+S nor "file.save" writes over the file.
TEST_F(PptxWindow, OverCapSlidePartWarnsInBothLanguagesAndSavesElsewhere) {
    for (const bool spanish : {false, true}) {
        SCOPED_TRACE(spanish ? "es" : "en");
        w.spanish = spanish;
        w.deck = round_trip_deck();
        const std::string path = at(spanish ? "grande.pptx" : "big.pptx");
        w.export_pptx(path)->wait();
        // Only the declared size is raised, to 300 x 1048576 = 314572800 bytes, so the cap can be
        // tested without a part that is really that large.
        kstv::test::declare_size(path, "ppt/slides/slide2.xml", 300u << 20);
        const std::string before = read_bytes(path);

        LogCapture log;
        Dialogs dialogs;
        ASSERT_TRUE(w.open_presentation_file(path));
        // The accented letter is spelled as its two UTF-8 bytes. The escape ends where it should
        // because the next letter, n, is not a hex digit. The log line checked below is the same
        // text in both languages.
        EXPECT_EQ(dialogs.titles(), std::vector<std::string>{spanish ? "Importaci\xC3\xB3n parcial" : "Partial import"});
        EXPECT_NE(log.text().find("partial import: ppt/slides/slide2.xml over the part size cap"), std::string::npos)
            << log.text();
        EXPECT_TRUE(w.save_as_next);
        ASSERT_EQ(w.deck.slides.size(), 3u);
        EXPECT_FALSE(w.deck.slides[0].boxes.empty());

        dialogs.clear();
        dialogs.queue(escape());
        // One Escape for the shortcut and one for the command, which is why the same title is
        // expected twice.
        dialogs.queue(escape());
        w.deck.slides[0].notes = "changed";
        w.dirty = true;
        press(w.window, SDLK_s, KMOD_LCTRL);
        // Lets the shortcut's box open and close before the command is sent, so the two answers go
        // to the two saves in order.
        kstv_ui_test_pump(50);
        w.on_command("file.save");
        w.finish_saves(true);
        const std::string save_as = spanish ? "Guardar presentaci\xC3\xB3n como" : "Save Presentation As";
        EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{save_as, save_as}));
        EXPECT_EQ(read_bytes(path), before);
        EXPECT_TRUE(w.dirty);
        EXPECT_EQ(w.file_path, path);
    }
    w.spanish = false;
}

TEST_F(PptxWindow, ADeckReadWholeSavesOverItsFile) {
    w.deck = round_trip_deck();
    const std::string path = at("whole.pptx");
    w.export_pptx(path)->wait();
    Dialogs dialogs;
    ASSERT_TRUE(w.open_presentation_file(path));
    EXPECT_FALSE(w.save_as_next);
    // The dirty flag is not set here, so the test also relies on Save writing the deck without it.
    w.deck.slides[2].notes = "new notes";
    w.on_command("file.save");
    w.finish_saves(true);
    EXPECT_TRUE(dialogs.seen().empty());
    ASSERT_TRUE(w.open_presentation_file(path));
    EXPECT_EQ(w.deck.slides[2].notes, "new notes");
}

}  // namespace
}  // namespace kestova::slides::test
