// The small file commands and helpers: template names and the templates folder, e-mail through a
// stub xdg-open, media, New Window, Printer Setup, Reload, SHA-256, the deck fingerprint and the
// timestamp.
#include <regex>

#include "files_support.hpp"

namespace kestova::slides::test {
namespace {

TEST(TemplateName, DroppedCharactersAndOuterSpacesAndDots) {
    // In the first case the colon and the question mark go, and so do the outer dots and spaces,
    // which leaves "Q3 plan". A name with nothing left becomes "template". The control-character
    // literal is split because b is a hex digit and would be read as part of the \x1f escape.
    const struct {
        std::string in, out;
    } cases[] = {{"  ..Q3: plan?.. ", "Q3 plan"},
                 {"My Template", "My Template"},
                 {" . . ", "template"},
                 {"\"*/:<>?\\|", "template"},
                 {"a\x01\x1f" "b", "ab"},
                 {"Año fiscal", "Año fiscal"},
                 {"inner.dots.kept", "inner.dots.kept"}};
    for (const auto& c : cases) EXPECT_EQ(sanitize_template_name(c.in), c.out) << c.in;
}

TEST(UrlEncode, EveryByteButTheUnreservedOnes) {
    // Encoding works on bytes, so ñ gives two escapes, C3 and B1. A space becomes %20 and not a
    // plus sign, which a mailto link would show as it stands.
    const struct {
        std::string in, out;
    } cases[] = {{"Q&A=?", "Q%26A%3D%3F"},
                 {"Quarterly Review", "Quarterly%20Review"},
                 {"a-b.c_d~e", "a-b.c_d~e"},
                 {"ñ", "%C3%B1"},
                 {"/:#%", "%2F%3A%23%25"}};
    for (const auto& c : cases) EXPECT_EQ(url_encode(c.in), c.out) << c.in;
}

TEST(Sha256, FipsVectors) {
    // The third input has 56 bytes. With the 0x80 byte and the 8-byte length it needs 65, one more
    // than a block, so the padding runs into a second block. The million letters cover many blocks
    // in a row.
    const struct {
        std::string in, hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // A failure prints the length, since one of the inputs is a million bytes long.
    for (const auto& c : cases) EXPECT_EQ(sha256_hex(c.in), c.hex) << c.in.size();
}

// The boxes share one position and format, so slides made here differ in the number and the texts
// of their boxes alone.
Slide slide_with_boxes(std::initializer_list<const char*> texts) {
    Slide s;
    for (const char* t : texts) s.boxes.push_back(make_text_box(0.1f, 0.1f, 0.5f, 0.2f, t, 0, false, 0, 0));
    return s;
}

TEST(Fingerprint, CanonicalTextAndWhatChangesIt) {
    Presentation d;
    d.slides.push_back(slide_with_boxes({"Hello", "World"}));
    d.slides[0].shapes.push_back(make_rect_shape(0.125f, 0.5f, 0.25f, 0.1f, 0xFF000000, 0xFF000000, 1));
    Table t;
    t.rows = 1;
    t.cols = 2;
    t.cells.resize(2);
    t.cells[0].text = "x";
    d.slides[0].tables.push_back(t);
    d.slides[0].notes = "say hi";
    d.slides.push_back(slide_with_boxes({"Two"}));
    // A record is the byte 0x1F, a letter and its content, in the order boxes, shapes, table
    // cells, notes within a slide. Shape coordinates have four decimals. The empty cell still
    // writes its C, while the second slide, without notes, writes no N. Literals are split before
    // B and C because these would extend the hex escape.
    const std::string expected =
        "\x1FS0\x1F" "BHello\x1F" "BWorld\x1FH0:0.1250,0.5000,0.2500,0.1000\x1F" "Cx\x1F" "C\x1FNsay hi\x1FS1\x1F" "BTwo";
    EXPECT_EQ(fingerprint_text(d), expected);
    const std::string base = deck_fingerprint_of(d);
    EXPECT_EQ(base, sha256_hex(expected));
    // A deck without slides has an empty canonical text, so its fingerprint is the hash of no
    // bytes.
    EXPECT_EQ(deck_fingerprint_of(Presentation{}), sha256_hex(""));

    // Each edit works on a copy of the deck, so the edits do not add up and are compared with the
    // same base.
    auto changed = [&](const std::function<void(Presentation&)>& edit) {
        Presentation copy = d;
        edit(copy);
        return deck_fingerprint_of(copy) != base;
    };
    // Positions and fonts of boxes are not part of the canonical text, and neither are pictures.
    EXPECT_FALSE(changed([](Presentation& p) { p.slides[0].boxes[0].x = 0.7f; }));
    EXPECT_FALSE(changed([](Presentation& p) { p.slides[0].boxes[0].font = "Arial"; }));
    EXPECT_FALSE(changed([](Presentation& p) { p.slides[0].pictures.push_back(Picture{}); }));
    // 0.12501 is written as 0.1250, the same as before; 0.126 on the next line becomes 0.1260 and
    // counts as a change.
    EXPECT_FALSE(changed([](Presentation& p) { p.slides[0].shapes[0].x = 0.12501f; }));
    EXPECT_TRUE(changed([](Presentation& p) { p.slides[0].shapes[0].x = 0.126f; }));
    EXPECT_TRUE(changed([](Presentation& p) { p.slides[0].boxes[0].text += "!"; }));
    EXPECT_TRUE(changed([](Presentation& p) { p.slides[0].tables[0].cells[1].text = "y"; }));
    EXPECT_TRUE(changed([](Presentation& p) { p.slides[0].notes += "."; }));
    // The deck holds the same texts after the swap, so this shows that the place of a text counts
    // too.
    EXPECT_TRUE(changed([](Presentation& p) { std::swap(p.slides[0].boxes[0].text, p.slides[1].boxes[0].text); }));

    Presentation empty_notes;
    empty_notes.slides.push_back(slide_with_boxes({"a"}));
    Presentation no_notes = empty_notes;
    empty_notes.slides[0].notes = "";
    EXPECT_EQ(deck_fingerprint_of(empty_notes), deck_fingerprint_of(no_notes));
}

TEST(Fingerprint, AUnitSeparatorInsideATextCannotImitateARecord) {
    Presentation one, two;
    // Copied unchanged, this text would write the records Ba and Bb, just what the two boxes below
    // write. The separator inside a text therefore has to come out differently from one between
    // records.
    one.slides.push_back(slide_with_boxes({"a\x1F" "Bb"}));
    two.slides.push_back(slide_with_boxes({"a", "b"}));
    EXPECT_NE(deck_fingerprint_of(one), deck_fingerprint_of(two));
    Presentation notes_one, notes_two;
    notes_one.slides.push_back(slide_with_boxes({"a"}));
    // The same for notes: copied unchanged, they would end in a record S1, like a deck with a
    // second, empty slide.
    notes_one.slides[0].notes = "n\x1FS1";
    notes_two.slides.push_back(slide_with_boxes({"a"}));
    notes_two.slides[0].notes = "n";
    notes_two.slides.push_back(Slide{});
    EXPECT_NE(deck_fingerprint_of(notes_one), deck_fingerprint_of(notes_two));
}

TEST(Timestamp, PaddedLocalDateAndTime) {
    // regex_match has to cover the whole string, so seconds or a zone at the end would fail as
    // well.
    EXPECT_TRUE(std::regex_match(compose_timestamp(), std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2})")))
        << compose_timestamp();
}

using FileCommands = WindowTest;

TEST_F(FileCommands, TemplatesGoToTheTemplatesFolderAndLeaveTheDocumentAlone) {
    EXPECT_EQ(templates_folder(), home.str() + "/.kestova/slides/templates");
    // The path and the dirty flag are set so that a template save that treats itself as a normal
    // save would show: it would change the one and clear the other.
    w.file_path = at("mine.pptx");
    w.dirty = true;
    Dialogs dialogs;
    // The answer is queued first because the dialog opens and closes inside on_command.
    dialogs.queue(type_and_enter("  ..Q3: plan?.. "));
    w.on_command("file.savetemplate");
    const std::string target = home.str() + "/.kestova/slides/templates/Q3 plan.pptx";
    EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Save as Template", "Template"}));
    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(w.file_path, at("mine.pptx"));
    EXPECT_TRUE(w.dirty);

    // A folder that cannot be made: the box says so and nothing is written.
    fs::remove_all(home.path() / ".kestova");
    // A plain file where the folder should be makes creating the folder fail, even for a user whom
    // permission bits would not stop.
    write_bytes(at(".kestova"), "a file in the way");
    dialogs.clear();
    dialogs.queue(type_and_enter("Other"));
    LogCapture log;
    w.on_command("file.savetemplate");
    // The titles are the same as after a successful save, so the log line is what tells the two
    // apart.
    EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Save as Template", "Template"}));
    EXPECT_NE(log.text().find("slides: create templates dir failed"), std::string::npos);
}

TEST_F(FileCommands, EmailWritesTheCopyFirstThenOpensTheLinkAndTheFolder) {
    install_xdg_stub();
    // These characters have a meaning of their own in a link; left as they are, the & would end
    // the subject early.
    w.deck.properties.title = "Q&A=?";
    Dialogs dialogs;
    w.on_command("file.sendmail");
    // The user id in the folder name keeps users who share a temporary folder apart.
    const std::string folder = temp_folder() + "/kestova-slides-" + std::to_string(::getuid());
    // The deck has no path yet, so the copy gets the default name.
    const std::string attachment = folder + "/Presentation.pptx";
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Send by Email"});
    EXPECT_TRUE(fs::exists(attachment));
    const auto runs = xdg_runs(2);
    // An inner list holds the arguments of one launch. The link arrives as a single argument, with
    // its & intact and the path encoded inside the body.
    EXPECT_EQ(runs, (std::vector<std::vector<std::string>>{
                        {folder},
                        {"mailto:?subject=Q%26A%3D%3F&body=" +
                         url_encode("Please find the presentation attached. File: " + attachment)}}));
}

TEST_F(FileCommands, EmailSubjectFallsBackToTheFileStem) {
    install_xdg_stub();
    w.file_path = at("Quarterly Review.pptx");
    Dialogs dialogs;
    w.on_command("file.sendmail");
    const auto runs = xdg_runs(2);
    ASSERT_EQ(runs.size(), 2u);
    // rfind with position 0 tests for a prefix. The body is left out because it holds the
    // temporary path.
    EXPECT_EQ(runs[1].at(0).rfind("mailto:?subject=Quarterly%20Review&body=", 0), 0u) << runs[1][0];
    EXPECT_TRUE(fs::exists(temp_folder() + "/kestova-slides-" + std::to_string(::getuid()) + "/Quarterly Review.pptx"));
}

TEST_F(FileCommands, AFailedEmailCopyShowsTheSaveBoxAndOpensNothing) {
    install_xdg_stub();
    // Makes the writer fail with an I/O error, as a full disk might.
    set_pptx_write_fault([](const std::string&, kstv_error*) { return KSTV_ERR_IO; });
    Dialogs dialogs;
    w.on_command("file.sendmail");
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Save"});
    // Launches happen outside this process, so a wrong one needs time to appear before the check
    // for none means anything.
    kstv_ui_test_pump(200);
    EXPECT_TRUE(xdg_runs().empty());
}

TEST_F(FileCommands, MediaOpensTheFirstItemByItsAbsolutePath) {
    install_xdg_stub();
    {
        Dialogs dialogs;
        w.on_command("media.play");
        EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Play Media"});
    }
    const fs::path old_cwd = fs::current_path();
    // The media path is relative, so the current folder decides what it refers to. That folder
    // belongs to the whole process and is put back at the end for the tests that follow.
    fs::current_path(home.path());
    MediaItem first, second;
    // The spaces and the semicolon would split the path or start a second command if it went
    // through a shell.
    first.path = "clips/My Vídeo; rm -rf.mp4";
    first.file_name = "My Vídeo.mp4";
    second.path = "/other.mp4";
    w.deck.slides[0].media = {first, second};
    Dialogs dialogs;
    LogCapture log;
    w.on_command("media.play");
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Play Media"});
    EXPECT_EQ(xdg_runs(1), std::vector<std::vector<std::string>>{{home.str() + "/clips/My Vídeo; rm -rf.mp4"}});
    // The log has the path as the deck stores it, while the launch above got the absolute one.
    EXPECT_NE(log.text().find("slides: playing media clips/My Vídeo; rm -rf.mp4"), std::string::npos);
    fs::current_path(old_cwd);
}

TEST_F(FileCommands, NewWindowPassesThePathAsOneArgument) {
    const std::string stub = at("bin/fake-slides");
    // The stub appends the number of its arguments and then one argument per line, so a path split
    // at its spaces would show in the count.
    write_bytes(stub, "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" >> '" + at("spawn.log") + "'\n");
    ::chmod(stub.c_str(), 0755);
    w.new_window_program = stub;
    w.file_path = at("with spaces/deck name.pptx");
    w.on_command("view.newwindow");
    // The new program runs on its own and may write its log after on_command has returned.
    kstv::test::poll_until([&] { return !read_bytes(at("spawn.log")).empty(); });
    EXPECT_EQ(read_bytes(at("spawn.log")), "1\n" + w.file_path + "\n");
    // The stub appends, and the poll below ends as soon as the log has content, so the old one
    // must go first.
    fs::remove(at("spawn.log"));
    w.file_path.clear();
    w.on_command("NewWindow");
    kstv::test::poll_until([&] { return !read_bytes(at("spawn.log")).empty(); });
    // Without a path the program gets no argument at all, not an empty one, which would count as
    // 1.
    EXPECT_EQ(read_bytes(at("spawn.log")), "0\n");
}

TEST_F(FileCommands, PrinterSetupChoosesADestinationAndShowsItsOptions) {
    set_destination_lister([] {
        return std::vector<PrintDestination>{{"Office Laser 2", false, {{"printer-location", "Floor 2"}}},
                                             {"Front Desk", true, {}}};
    });
    {
        Dialogs dialogs;
        // Row 0 is the system default, so row 1 is the first destination of the list.
        dialogs.queue(pick(1));
        LogCapture log;
        w.on_command("file.printersetup");
        EXPECT_EQ(w.printer_name, "Office Laser 2");
        EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Printer Setup", "Printer Properties"}));
        EXPECT_NE(log.text().find("slides: printer set to 'Office Laser 2'"), std::string::npos);
    }
    Dialogs dialogs;
    dialogs.queue(pick(0));
    LogCapture log;
    w.on_command("file.printersetup");
    // The system default is stored as an empty name; the text in brackets appears in the log.
    EXPECT_EQ(w.printer_name, "");
    EXPECT_EQ(dialogs.titles(), (std::vector<std::string>{"Printer Setup", "Printer Properties"}));
    EXPECT_NE(log.text().find("slides: printer set to '(system default)'"), std::string::npos);
    Dialogs cancelled;
    cancelled.queue(escape());
    // A name is set first, so that a cancel that resets the printer can be told from one that
    // keeps it.
    w.printer_name = "Front Desk";
    w.on_command("file.printersetup");
    EXPECT_EQ(w.printer_name, "Front Desk");
}

TEST_F(FileCommands, ReloadAsksAndReadsTheFileAgain) {
    {
        Dialogs dialogs;
        // Without a path there is nothing to read: a box says so and no question is asked.
        EXPECT_FALSE(w.reload_from_disk());
        EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Reload"});
    }
    w.deck.slides[0].notes = "on disk";
    const std::string path = at("r.pptx");
    // The export runs in the background; without the wait the reload could meet a file that is not
    // complete.
    w.export_pptx(path)->wait();
    w.file_path = path;
    w.deck.slides[0].notes = "edited";
    {
        Dialogs dialogs;
        // Row 1 declines, so the edited notes stay and the result is false. Row 0 below confirms.
        dialogs.queue(pick(1));
        EXPECT_FALSE(w.reload_from_disk());
        EXPECT_EQ(w.deck.slides[0].notes, "edited");
    }
    Dialogs dialogs;
    dialogs.queue(pick(0));
    EXPECT_TRUE(w.reload_from_disk());
    EXPECT_EQ(w.deck.slides[0].notes, "on disk");
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Discard changes and reload?"});

    // The question comes before the file is read, so a missing file shows after the confirmation,
    // as an error box titled "Open" and a false result.
    fs::remove(path);
    Dialogs again;
    again.queue(pick(0));
    EXPECT_FALSE(w.reload_from_disk());
    EXPECT_EQ(again.titles(), (std::vector<std::string>{"Discard changes and reload?", "Open"}));
}

}  // namespace
}  // namespace kestova::slides::test
