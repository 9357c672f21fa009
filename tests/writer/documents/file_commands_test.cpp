// The file commands driven through the window and the toolkit's test seam: the unsaved-changes
// question before opening, Ctrl+S on a document read from another format, saves that fail,
// templates, page setup, the typing aids and their settings file, and replace.
#include <sys/stat.h>

#include <functional>
#include <utility>

#include "fmt_edit.hpp"
#include "documents_support.hpp"
#include "editor_aids.hpp"
#include "editor_window.hpp"
#include "remote_open.hpp"
#include "save_warnings.hpp"

namespace kestova::writer::test {
namespace {

// Fixture for the commands that need a window. The tests build full paths under home.str(), so
// SetUp makes the Documents folder there before a test writes its source files or expects a saved
// one. The two static helpers ask a dialog script what it met and feed text to an editor; neither
// touches fixture state.
class FileCommandsTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        std::filesystem::create_directories(home.str() + "/Documents");
    }
    // Looks for one exact entry of the form "WindowClass|Title" and says nothing of order or
    // count. Tests where a surplus window would matter compare the whole of seen() instead.
    static bool saw(const DialogScript& s, const std::string& what) {
        return std::find(s.seen().begin(), s.seen().end(), what) != s.seen().end();
    }
    // Typed as the window delivers it: one call per UTF-16 unit (the texts here stay in the BMP).
    static void type(TextEditor& e, const std::string& text) {
        // No step in the loop header, because the lead byte decides how far to go: one, two or
        // three bytes. The text has to be complete UTF-8, as the continuation bytes are read
        // without a check; a four-byte sequence would be taken for a three-byte one.
        for (size_t i = 0; i < text.size();) {
            const auto c = static_cast<unsigned char>(text[i]);
            if (c < 0x80) {
                e.on_char(c);
                ++i;
            } else if (c < 0xE0) {
                // Example: é is C3 A9, so (0xC3 & 0x1F) << 6 gives 0xC0, and 0xA9 & 0x3F adds
                // 0x29, which makes U+00E9.
                e.on_char(((c & 0x1Fu) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3Fu));
                i += 2;
            } else {
                e.on_char(((c & 0x0Fu) << 12) | ((static_cast<unsigned char>(text[i + 1]) & 0x3Fu) << 6) |
                          (static_cast<unsigned char>(text[i + 2]) & 0x3Fu));
                i += 3;
            }
        }
    }
};

// After opening x.rtf and typing, Ctrl+S asks for a .docx name and never writes over the RTF.
TEST_F(FileCommandsTest, CtrlSOnAnRtfAsksForADocxName) {
    const std::string rtf = home.str() + "/Documents/x.rtf";
    const std::string source = "{\\rtf1\\ansi first\\par second}";
    write_file(rtf, source);
    MainWindow* w = open_window();
    TextEditor& e = *w->editor;
    ASSERT_TRUE(w->open_document(rtf));
    EXPECT_EQ(texts_of(e), (std::vector<std::string>{"first", "second"}));
    EXPECT_EQ(kstv_text_document_is_dirty(e.doc), 0);
    e.set_caret(0, 5);
    type(e, "!");
    {
        DialogScript script({DialogScript::cancel()});
        press(w->window, SDLK_s, KMOD_LCTRL);
        kstv_ui_test_pump(50);
        EXPECT_TRUE(saw(script, "KestovaFileWindow|Save As")) << ::testing::PrintToString(script.seen());
    }
    EXPECT_EQ(read_file(rtf), source);
    EXPECT_NE(kstv_text_document_is_dirty(e.doc), 0);
    // The name proposed is the RTF's with ".docx"; accepting it saves beside the source.
    {
        // Accepting without typing anything takes the name the chooser proposes, so x.docx below
        // can come from the proposal alone.
        DialogScript script({DialogScript::accept()});
        press(w->window, SDLK_s, KMOD_LCTRL);
        kstv_ui_test_pump(50);
    }
    EXPECT_EQ(read_file(rtf), source);
    const std::string docx = home.str() + "/Documents/x.docx";
    EXPECT_TRUE(std::filesystem::exists(docx));
    EXPECT_EQ(e.path.string(), docx);
    EXPECT_EQ(kstv_text_document_is_dirty(e.doc), 0);
}

TEST_F(FileCommandsTest, SaveOfANewDocumentProposesTheDefaultNameOfTheLanguage) {
    for (const auto& [lang, name] : {std::pair{"en", "Document 1.docx"}, std::pair{"es", "Documento 1.docx"}}) {
        MainWindow* w = open_window(lang);
        w->editor->insert_text("hello");
        // Both rounds save into the same Documents folder; the two names differ, so the second
        // save meets no file of the first. The chooser is accepted as it stands, which puts the
        // proposed name itself to the test.
        DialogScript script({DialogScript::accept()});
        w->on_command("file.save");
        EXPECT_TRUE(std::filesystem::exists(home.str() + "/Documents/" + name)) << lang;
        EXPECT_EQ(kstv_text_document_is_dirty(w->editor->doc), 0) << lang;
    }
}

// A save that cannot be written (here into /proc) says so and keeps the document dirty; so does
// Ctrl+S on a .docx whose write fails.
TEST_F(FileCommandsTest, AFailedSaveKeepsTheDocumentDirty) {
    MainWindow* w = open_window();
    TextEditor& e = *w->editor;
    e.insert_text("unsaved");
    {
        // Two answers for two windows: the path typed into the chooser, then the message that the
        // write failed. Ordinary files cannot be created in /proc, even by root, so the failure
        // does not depend on who runs the test.
        DialogScript script({type_text_and_accept("/proc/kestova-writer-save.docx"), DialogScript::accept()});
        w->on_command("file.save");
        EXPECT_TRUE(saw(script, "KestovaPromptWindow|Save")) << ::testing::PrintToString(script.seen());
    }
    EXPECT_NE(kstv_text_document_is_dirty(e.doc), 0);
    // A failed save must not adopt the chosen name. If it did, the next Ctrl+S would go straight
    // to a file that was never written.
    EXPECT_TRUE(e.path.empty());
    // Giving the editor a .docx path by hand takes the other route: Ctrl+S writes without a
    // chooser, so the message is the single window in the list.
    e.path = "/proc/kestova-writer-save.docx";
    {
        DialogScript script({DialogScript::accept()});
        press(w->window, SDLK_s, KMOD_LCTRL);
        kstv_ui_test_pump(50);
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaPromptWindow|Save"}));
    }
    EXPECT_NE(kstv_text_document_is_dirty(e.doc), 0);
}

// Ctrl+S does nothing on a new or clean document; on a dirty .DOCX it writes in place at once.
TEST_F(FileCommandsTest, CtrlSCases) {
    MainWindow* w = open_window();
    TextEditor& e = *w->editor;
    DialogScript script({});
    e.insert_text("new");
    EXPECT_FALSE(request_background_save(e));
    const std::string path = home.str() + "/Documents/a.DOCX";
    e.path = path;
    kstv_text_document_clear_dirty(e.doc);
    EXPECT_FALSE(request_background_save(e));
    EXPECT_FALSE(std::filesystem::exists(path));
    type(e, "x");
    // The file and the cleared flag are checked right after the call, with no pumping in between,
    // so the write has to be finished when the request returns.
    EXPECT_TRUE(request_background_save(e));
    EXPECT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(kstv_text_document_is_dirty(e.doc), 0);
    EXPECT_TRUE(script.seen().empty());
}

// "file.open" and "file.openremote" on a modified document ask first, before any chooser or
// prompt; Cancel keeps the document.
TEST_F(FileCommandsTest, OpeningAsksAboutUnsavedChangesFirst) {
    for (const char* command : {"file.open", "file.openremote"}) {
        SCOPED_TRACE(command);
        MainWindow* w = open_window();
        w->editor->insert_text("precious");
        {
            DialogScript script({DialogScript::choose_row(2)});  // Cancel
            w->on_command(command);
            EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaListWindow|Unsaved changes"}));
        }
        EXPECT_EQ(texts_of(*w->editor), (std::vector<std::string>{"precious"}));
        EXPECT_FALSE(w->editor->remote_job);
        // Don't Save goes on to the chooser or the address prompt.
        {
            DialogScript script({DialogScript::choose_row(1), DialogScript::cancel()});
            w->on_command(command);
            ASSERT_EQ(script.seen().size(), 2u);
            EXPECT_EQ(script.seen()[1], std::string(command) == "file.open" ? "KestovaFileWindow|Open"
                                                                             : "KestovaPromptWindow|Open from URL");
        }
        WindowManager::instance().close_all();
        drain();
    }
}

TEST_F(FileCommandsTest, OpenThroughTheChooser) {
    const std::string odt = home.str() + "/Documents/report.odt";
    ASSERT_TRUE(write_zip(odt, {{"content.xml", "<office:body><text:p>from odt</text:p></office:body>"}}));
    MainWindow* w = open_window();
    {
        DialogScript script({type_text_and_accept(odt)});
        w->on_command("file.open");
    }
    EXPECT_EQ(texts_of(*w->editor), (std::vector<std::string>{"from odt"}));
    // Saving proposes report.docx and leaves the ODT as it was.
    const std::string before = read_file(odt);
    {
        DialogScript script({DialogScript::accept()});
        w->on_command("file.save");
    }
    EXPECT_TRUE(std::filesystem::exists(home.str() + "/Documents/report.docx"));
    EXPECT_EQ(read_file(odt), before);
}

TEST_F(FileCommandsTest, LoadStylesThroughTheChooser) {
    const std::string source = home.str() + "/Documents/styled.docx";
    BareEditor a;
    // A bare editor is enough to produce the source file. Its two characters get different
    // formats, bold for the first and another typeface for the second, so the export carries two
    // kinds of run for the styles to be read from.
    a.editor.insert_text("ab");
    a.editor.sync_char_fmts();
    edit_fmt(a.editor, 0, 0, [&](TextEditor::CharFmt& f) { f.flags = records::kBold; });
    edit_fmt(a.editor, 0, 1, [&](TextEditor::CharFmt& f) { f.font_family = "Serif Face"; });
    ASSERT_TRUE(export_docx(a.editor, source));
    MainWindow* w = open_window();
    {
        DialogScript script({type_text_and_accept(source), DialogScript::accept()});
        w->on_command("style.loadstyles");
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaFileWindow|Open", "KestovaPromptWindow|Load Styles"}));
    }
    EXPECT_EQ(w->editor->char_styles.size(), 2u);
    EXPECT_EQ(w->editor->default_font_family, "Serif Face");
    write_file(source, "not a package");
    {
        DialogScript script({type_text_and_accept(source), DialogScript::accept()});
        w->on_command("style.loadstyles");
        EXPECT_EQ(script.seen().size(), 2u);
    }
    EXPECT_EQ(w->editor->char_styles.size(), 2u);
}

TEST(TemplateNames, ForbiddenCharactersBecomeUnderscores) {
    EXPECT_EQ(template_file_name("Q3: plan?"), "Q3_ plan_.docx");
    EXPECT_EQ(template_file_name("a\"b*c/d<e>f\\g|h"), "a_b_c_d_e_f_g_h.docx");
    EXPECT_EQ(template_file_name("notes.DOCX"), "notes.DOCX");
    EXPECT_EQ(template_file_name("notes.docx"), "notes.docx");
}

TEST_F(FileCommandsTest, SaveAsTemplateWritesIntoTheTemplatesFolder) {
    MainWindow* w = open_window();
    w->editor->insert_text("letter");
    DialogScript script({type_text_and_accept("Q3: plan?"), DialogScript::accept()});
    w->on_command("file.saveastemplate");
    EXPECT_TRUE(std::filesystem::exists(home.str() + "/.kestova/templates/Q3_ plan_.docx"));
    EXPECT_TRUE(saw(script, "KestovaPromptWindow|Template"));
    // A template is a copy on the side: the document keeps its empty path and its unsaved state,
    // so a later save still asks for a name.
    EXPECT_TRUE(w->editor->path.empty());
    EXPECT_NE(kstv_text_document_is_dirty(w->editor->doc), 0);
}

TEST_F(FileCommandsTest, PageSetupStoresClampedChoicesAndCancelKeepsTheLayout) {
    MainWindow* w = open_window();
    TextEditor& e = *w->editor;
    e.page_size = 7;  // shown as Legal, measured as Letter
    e.orientation = 1;
    int32_t width = 0, height = 0;
    // The size comes back upright although orientation is 1: 816 by 1056 is 8.5 by 11 inches at 96
    // pixels to the inch. Turning the sheet is left to page_width and page_height.
    paper_size_px(e, &width, &height);
    EXPECT_EQ(std::make_pair(width, height), std::make_pair(816, 1056));
    // Three placeholder entries make the cache's fate visible: Cancel has to leave them, accepting
    // has to clear them because lines laid out for the old paper are no longer right.
    e.layout_cache.resize(3);
    {
        DialogScript script({DialogScript::cancel()});
        w->on_command("lay.pagesetup");
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaDialogWindow|Page Setup"}));
    }
    EXPECT_EQ(e.layout_cache.size(), 3u);
    EXPECT_EQ(e.page_size, 7);
    {
        DialogScript script({DialogScript::accept()});
        w->on_command("lay.pagesetup");
    }
    EXPECT_TRUE(e.layout_cache.empty());
    // The stored 7 is clamped to the choice the dialog showed, 2, which is Legal: 8.5 by 14 inches
    // is 816 by 1344, swapped to 1344 by 816 in landscape.
    EXPECT_EQ(e.page_size, 2);
    EXPECT_EQ(e.orientation, 1);
    EXPECT_EQ(std::make_pair(e.page_width(), e.page_height()), std::make_pair(1344, 816));
    // Size 1 is A4: 297 mm / 25.4 * 96 is 1122.5 and 210 mm gives 793.7, rounded to 1123 by 794
    // and again turned.
    e.page_size = 1;
    EXPECT_EQ(std::make_pair(e.page_width(), e.page_height()), std::make_pair(1123, 794));
}

// Typing with autocorrect on; each case a fresh paragraph.
TEST_F(FileCommandsTest, AutocorrectWhileTyping) {
    MainWindow* w = open_window();
    TextEditor& e = *w->editor;
    // Symbols are replaced as their last character arrives, words once a space, full stop or comma
    // ends them; a semicolon does not. Two hyphens turn into a dash between letters, while "---"
    // and "--)" stay. A word must stand alone ("xteh" stays), and a leading capital carries over.
    // The case with é guards the offsets, since that letter is two bytes long.
    const struct {
        const char* typed;
        const char* result;
    } cases[] = {{"(c)", "\xC2\xA9"},       {"(C)", "(C)"},         {"(tm)", "\xE2\x84\xA2"},
                 {"(r)", "\xC2\xAE"},       {"a--b", "a\xE2\x80\x94" "b"}, {"---", "---"},
                 {"--)", "--)"},            {"a  b", "a b"},        {"teh ", "the "},
                 {"Teh.", "The."},          {"TEH ", "The "},       {"alot,", "a lot,"},
                 {"Alot ", "A lot "},       {"teh;", "teh;"},       {"xteh ", "xteh "},
                 {"caf\xC3\xA9 teh ", "caf\xC3\xA9 the "}};
    for (const auto& c : cases) {
        e.new_document();
        type(e, c.typed);
        EXPECT_EQ(e.read_paragraph(0), c.result) << c.typed;
    }
    e.autocorrect = false;
    e.new_document();
    type(e, "teh (c)");
    EXPECT_EQ(e.read_paragraph(0), "teh (c)");
}

TEST_F(FileCommandsTest, AutoformatOnEnter) {
    MainWindow* w = open_window();
    TextEditor& e = *w->editor;
    // list_kind 1 is bulleted and 2 numbered; border 2 is the rule drawn for three hyphens. The
    // marker itself disappears from the text, and two hyphens are too few to count.
    const struct {
        const char* typed;
        std::vector<std::string> paragraphs;
        int32_t list_kind, border;
    } cases[] = {{"* item", {"item", ""}, 1, 0},
                 {"- item", {"item", ""}, 1, 0},
                 {"1) step", {"step", ""}, 2, 0},
                 {"1. step", {"step", ""}, 2, 0},
                 {"---", {"", ""}, 0, 2},
                 {"--", {"--", ""}, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        e.new_document();
        type(e, c.typed);
        press(w->window, SDLK_RETURN);
        kstv_ui_test_pump(20);
        EXPECT_EQ(texts_of(e), c.paragraphs);
        e.sync_para_fmts();
        ASSERT_GE(e.para_fmts.size(), 2u);
        EXPECT_EQ(e.para_fmts[0].list_kind, c.list_kind);
        EXPECT_EQ(e.para_fmts[1].list_kind, c.list_kind);
        EXPECT_EQ(e.para_fmts[0].border, c.border);
    }
    // Enter inside the marker's paragraph splits as always.
    e.new_document();
    type(e, "* item");
    e.set_caret(0, 3);
    press(w->window, SDLK_RETURN);
    kstv_ui_test_pump(20);
    EXPECT_EQ(texts_of(e), (std::vector<std::string>{"* i", "tem"}));
}

TEST_F(FileCommandsTest, SettingsFile) {
    const std::string cfg = home.str() + "/.kestova/writer.cfg";
    // Accepted as on are 1, true and on; values such as off, no or " 1" with its leading space
    // read as off. A later line overrides an earlier one, CRLF endings and unknown lines do no
    // harm, and keys are case-sensitive, so AUTOCORRECT changes nothing. Without a file both
    // switches are on.
    const struct {
        const char* file;  // nullptr: no file
        bool autocorrect, autoformat;
    } cases[] = {{nullptr, true, true},
                 {"autocorrect=off\nautoformat=true\n", false, true},
                 {"autocorrect= 1\r\nautoformat=on\r\n", false, true},
                 {"autocorrect=0\nautocorrect=1\nautoformat=no\njunk\n", true, false},
                 {"AUTOCORRECT=0\n", true, true}};
    for (const auto& c : cases) {
        // Clears what the previous case wrote; otherwise the outcome would depend on the order of
        // the table. Removing a file that is not there is no error.
        std::filesystem::remove(cfg);
        if (c.file != nullptr) {
            std::filesystem::create_directories(home.str() + "/.kestova");
            write_file(cfg, c.file);
        }
        BareEditor b;
        load_settings(b.editor);
        EXPECT_EQ(b.editor.autocorrect, c.autocorrect) << (c.file ? c.file : "(none)");
        EXPECT_EQ(b.editor.autoformat, c.autoformat) << (c.file ? c.file : "(none)");
    }
    // Without a file the new window starts with both switches on, so each command turns its switch
    // to 0. The file is written with both keys each time: the second save must still carry
    // autocorrect=0.
    std::filesystem::remove(cfg);
    MainWindow* w = open_window();
    {
        DialogScript script({DialogScript::accept()});
        w->on_command("tool.autocorrect");
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaPromptWindow|AutoCorrect"}));
    }
    EXPECT_EQ(read_file(cfg), "autocorrect=0\nautoformat=1\n");
    {
        DialogScript script({DialogScript::accept()});
        w->on_command("tool.autoformat");
    }
    EXPECT_EQ(read_file(cfg), "autocorrect=0\nautoformat=0\n");
}

// A FIFO, a folder or a file too large to be a settings file in writer.cfg's place is not read:
// no wait for a writer, both switches stay on.
TEST_F(FileCommandsTest, SettingsFileThatIsNoSettingsFile) {
    const std::string cfg = home.str() + "/.kestova/writer.cfg";
    std::filesystem::create_directories(home.str() + "/.kestova");
    // The large file begins with two valid lines that say off, so a reader that took in just its
    // first part would be caught. Opening the FIFO in the ordinary way would block, as nothing
    // ever writes to it.
    const struct {
        const char* name;
        // ASSERT_EQ returns from the function it stands in, which must be void; here that ends the
        // lambda, not the test.
        std::function<void()> plant;
    } cases[] = {
        {"fifo", [&] { ASSERT_EQ(::mkfifo(cfg.c_str(), 0600), 0); }},
        {"folder", [&] { std::filesystem::create_directory(cfg); }},
        {"large", [&] { write_file(cfg, "autocorrect=0\nautoformat=0\n" + std::string(100 << 10, '#')); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all(cfg);
        c.plant();
        BareEditor b;
        b.editor.autocorrect = b.editor.autoformat = true;
        load_settings(b.editor);
        EXPECT_TRUE(b.editor.settings_loaded);
        EXPECT_TRUE(b.editor.autocorrect);
        EXPECT_TRUE(b.editor.autoformat);
    }
    std::filesystem::remove_all(cfg);
}

TEST(Replace, AllAndNext) {
    // Replaced text is not searched again: "aaa" with a replaced by aa gives six letters and a
    // count of 3, where a rescan would never end. With whole_word on, the cat inside catalog is
    // left alone. The status has its own singular for 1 and a separate text for no match.
    const struct {
        const char* text;
        const char* find;
        const char* replacement;
        bool whole_word;
        const char* result;
        const char* status;
    } cases[] = {{"aaa", "a", "aa", false, "aaaaaa", "3 reemplazados"},
                 {"a-b-c", "-", "", false, "abc", "2 reemplazados"},
                 {"one", "one", "two", false, "two", "1 reemplazado"},
                 {"abc", "x", "y", false, "abc", "Sin coincidencias"},
                 {"cat catalog", "cat", "dog", true, "dog catalog", "1 reemplazado"}};
    for (const auto& c : cases) {
        BareEditor b;
        TextEditor& e = b.editor;
        e.insert_text(c.text);
        e.find_text = c.find;
        e.replace_text = c.replacement;
        e.whole_word = c.whole_word;
        replace_all(e);
        EXPECT_EQ(e.read_paragraph(0), c.result) << c.text;
        EXPECT_EQ(e.find_status, c.status) << c.text;
    }
    // Each erase and insert is its own undo record.
    BareEditor b;
    TextEditor& e = b.editor;
    e.insert_text("x y");
    e.find_text = "y";
    e.replace_text = "z";
    replace_all(e);
    EXPECT_EQ(e.read_paragraph(0), "x z");
    // The replacement was an erase of y and then an insert of z, so the first undo takes back the
    // z and the second brings back the y.
    e.undo();
    EXPECT_EQ(e.read_paragraph(0), "x ");
    e.undo();
    EXPECT_EQ(e.read_paragraph(0), "x y");

    // Replace next: a selection that is not an occurrence only selects the next one.
    BareEditor n;
    TextEditor& r = n.editor;
    r.insert_text("ab ab");
    r.find_text = "ab";
    r.replace_text = "X";
    r.set_caret(0, 0);
    // The anchor is set between two caret moves, which selects the single letter a: part of an
    // occurrence, but not one.
    r.set_anchor();
    r.set_caret(0, 1);
    EXPECT_TRUE(replace_next(r));
    EXPECT_EQ(r.read_paragraph(0), "ab ab");
    // With the first ab now selected, this call replaces it and moves on to the second; the next
    // call replaces that one and finds nothing further, which the status reports.
    EXPECT_TRUE(replace_next(r));
    EXPECT_TRUE(replace_next(r));
    EXPECT_EQ(r.read_paragraph(0), "X X");
    EXPECT_EQ(r.find_status, "Reemplazado (sin mas coincidencias)");
}

TEST(EmphasisStyle, FoundByItsExactName) {
    BareEditor b;
    TextEditor& e = b.editor;
    e.char_styles.push_back({"emphasis", {}});
    // The lower-case entry does not match, so a second style is added. The result 2 is a one-based
    // index, found at char_styles[1]; asking again returns the same style and adds none.
    const int32_t index = ensure_emphasis_style(e);
    EXPECT_EQ(index, 2);
    EXPECT_EQ(ensure_emphasis_style(e), 2);
    ASSERT_EQ(e.char_styles.size(), 2u);
    EXPECT_EQ(e.char_styles[1].fmt.flags, records::kItalic);
}

// A save that leaves something out names it once; a save that leaves nothing out says nothing.
TEST_F(FileCommandsTest, ASaveNamesWhatItLeavesOut) {
    MainWindow* w = open_window();
    TextEditor& e = *w->editor;
    e.path = home.str() + "/Documents/w.docx";
    {
        DialogScript script({});
        type(e, "plain");
        EXPECT_TRUE(request_background_save(e));
        EXPECT_TRUE(script.seen().empty());
        EXPECT_TRUE(e.last_save_warning.empty());
    }
    e.unkept.counts[KSTV_UNKEPT_FIELDS] = 2;
    e.unkept.counts[KSTV_UNKEPT_RUN_EFFECTS] = 1;
    // What the file keeps is not named: bookmarks, resolved comments, the watermark, the border.
    e.bookmarks.push_back({"here", 0, 0, 0, 0});
    e.comments.push_back({0, "Ana", "done", true, {}, {}});
    e.watermark = "DRAFT";
    e.page_border = true;
    EXPECT_EQ(dropped_on_save(e), (std::vector<std::string>{"fields", "run_effects"}));
    {
        DialogScript script({DialogScript::accept()});
        // A clean document is not saved, so each round types a letter first. The message follows a
        // save that succeeded; the request still returns true.
        type(e, "x");
        EXPECT_TRUE(request_background_save(e));
        EXPECT_EQ(script.seen(), (std::vector<std::string>{"KestovaPromptWindow|Saved Without Some Content"}));
    }
    // The text is an intro and one "- " line per key, so a count of 2 still names fields once. The
    // same losses stay quiet on the next save, while an added one brings the message back.
    EXPECT_EQ(e.last_save_warning,
              "The document was saved as .docx without:\n- fields in the body text (their results are saved as plain "
              "text)\n- all capitals, double strikethrough, hidden text, outline, emboss and engrave");
    {
        DialogScript script({});  // the same warning again is not asked again
        type(e, "y");
        EXPECT_TRUE(request_background_save(e));
        EXPECT_TRUE(script.seen().empty());
    }
    {
        DialogScript script({DialogScript::accept()});  // something more is
        e.unkept.counts[KSTV_UNKEPT_WATERMARK] = 1;
        type(e, "z");
        EXPECT_TRUE(request_background_save(e));
        EXPECT_EQ(script.seen().size(), 1u);
        EXPECT_NE(e.last_save_warning.find("- a watermark that is not a line of text"), std::string::npos);
    }
}

// The warning's texts come from the string table; a key it lacks falls back to the built-in text
// of the language in use, and so does every key once the editor's language is switched.
TEST(SaveWarnings, TextsFromTheStringTable) {
    BareEditor bare;
    TextEditor& e = bare.editor;
    EXPECT_TRUE(dropped_on_save(e).empty());
    for (int32_t kind = 1; kind < KSTV_UNKEPT_KINDS; ++kind) e.unkept.counts[kind] = 1;
    e.charts.push_back({});
    const std::vector<std::string> keys = dropped_on_save(e);
    EXPECT_EQ(keys, (std::vector<std::string>{"content_controls", "fields", "drawings", "story_formats",
                                              "nested_tables", "cell_formats", "run_effects", "charts",
                                              "watermark"}));
    e.start_spanish = true;
    // The table has a Spanish text for charts but none for watermark, so the second line falls
    // back to the built-in Spanish one.
    e.save_warning_texts = {{"intro", "Sin:"}, {"charts", "graficos"}, {"title", "Aviso"}};
    EXPECT_EQ(save_warning_text(e, {"charts", "watermark"}),
              "Sin:\n- graficos\n- una marca de agua que no es una línea de texto (una imagen o una forma)");
    EXPECT_EQ(save_warning_title(e), "Aviso");
    e.language_mode = 2;  // English from now on: the Spanish table no longer serves
    EXPECT_EQ(save_warning_text(e, {"charts"}), "The document was saved as .docx without:\n- charts made in Kestova Writer");
    EXPECT_EQ(save_warning_title(e), "Saved Without Some Content");
    e.start_spanish = false;
    // The reverse: started in English, switched to Spanish. The English title in the table must be
    // passed over for the built-in Spanish one.
    e.language_mode = 1;
    e.save_warning_texts = {{"title", "Warning"}};
    EXPECT_EQ(save_warning_title(e), "Guardado sin parte del contenido");
    // Every key has a text in both string tables, and the built-in texts are the tables' own.
    std::vector<std::string> all = keys;
    all.insert(all.end(), {"title", "intro", "page_border"});
    for (const char* lang : {"en", "es"}) {
        const auto texts = load_save_warning_texts(std::string(kstv::test::source_dir()) + "/resources", lang);
        EXPECT_EQ(texts.size(), all.size()) << lang;
        for (const std::string& key : all) {
            ASSERT_TRUE(texts.count(key)) << lang << " " << key;
            EXPECT_EQ(builtin_save_warning(key, std::string(lang) == "es"), texts.at(key)) << lang << " " << key;
        }
    }
}

}  // namespace
}  // namespace kestova::writer::test
