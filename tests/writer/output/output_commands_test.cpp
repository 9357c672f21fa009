// The output commands run through a real editor window: HTML and EPUB export read back by xmllint
// and python3's zipfile, PDF export checked by qpdf and pdftotext, printing against a print
// double, mail links received by a stub xdg-open, paste special and opening by extension.
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "document_output.hpp"
#include "epub_export.hpp"
#include "html_writer.hpp"
#include "kstv_platform/percent.hpp"
#include "output_support.hpp"
#include "url_encoding.hpp"

namespace kestova::writer::test {
namespace {

// Each test drives a real window through its command names. Message boxes go to a recorder instead
// of the screen, so a test reads the outcome from g_messages.
class OutputCommandsTest : public OutputTest {
protected:
    // The recorder is installed and its list emptied before the window opens, so a message left by
    // an earlier test is not taken for one of this test's.
    void SetUp() override {
        OutputTest::SetUp();
        output_system().message_box = &record_message;
        g_messages.clear();
        w = open_window();
        ASSERT_NE(w, nullptr);
        w->editor->language_mode = 2;  // English texts
    }
    TextEditor& e() { return *w->editor; }
    // Gives an empty text when nothing was reported, so a comparison fails with a readable
    // difference instead of calling back() on an empty vector.
    std::string last_message() const { return g_messages.empty() ? "" : g_messages.back().text; }
    // Runs a command whose save chooser is answered with `path`.
    void run_with_path(const char* command, const std::string& path) {
        // The script must exist before the command runs, because the command opens the chooser
        // that the script answers. It lives until the pump below has returned.
        DialogScript script({type_text_and_accept(path)});
        w->on_command(command);
        kstv_ui_test_pump(20);
    }
    MainWindow* w = nullptr;
};

TEST_F(OutputCommandsTest, HtmlExportOfAHeadingAndOfTextThatIsNoXml) {
    // The second paragraph holds what XML forbids: a control character, which is dropped, and a
    // byte that is not UTF-8, which becomes U+FFFD. Dropping \x01 leaves the spaces on both sides
    // of it, hence the two spaces in the expected HTML.
    fill(e(), {"Title", "a<b & \x01 \xFF", ""});
    const std::string broken = "first line\nsecond line";  // a line break inside the paragraph
    // The line feed is inserted directly into paragraph 2, so it stays inside that paragraph
    // instead of starting a new one. The writer has to turn it into a br element.
    e().do_insert(2, 0, broken.data(), static_cast<int32_t>(broken.size()));
    e().sync_para_fmts();
    e().para_fmts[0].style = 1;
    e().para_fmts[0].align = 1;
    const std::string path = at("Documents/out.html");
    run_with_path("file.exporthtml", path);
    ASSERT_TRUE(fs::exists(path)) << last_message();
    EXPECT_EQ(last_message(), "Document exported to HTML.");
    EXPECT_EQ(g_messages.back().title, "Export to HTML");
    const std::string html = read_file(path);
    EXPECT_NE(html.find("<h1 style=\"text-align:center;\">Title</h1>"), std::string::npos) << html;
    EXPECT_NE(html.find("<title>Document</title>"), std::string::npos);
    EXPECT_NE(html.find("<p>a&lt;b &amp;  \xEF\xBF\xBD</p>"), std::string::npos) << html;
    EXPECT_NE(html.find("<p>first line<br/>second line</p>"), std::string::npos) << html;  // a line break
    // The output must be empty as well, since xmllint can print warnings and still succeed.
    const auto [ok, out] = check_with("xmllint --html --noout --nonet", path);
    EXPECT_TRUE(ok && out.empty()) << out;
    // The same text in an EPUB's XHTML passes a strict XML parser.
    const auto entries = epub_entries(e(), "Document");
    const std::string xhtml = at("content.xhtml");
    // Entry 4 is the fifth one, OEBPS/content.xhtml, after the mimetype, container, package and
    // contents entries.
    write_file(xhtml, entries[4].second);
    const auto [xml_ok, xml_out] = check_with("xmllint --noout --nonet", xhtml);
    EXPECT_TRUE(xml_ok) << xml_out;
    EXPECT_NE(entries[4].second.find("first line<br/>second line"), std::string::npos) << entries[4].second;
    // A write that cannot be made is reported, and nothing else changes.
    export_html_to(e(), "/proc/kestova-writer/out.html");
    // The folder named in the call above lies under /proc, where even root cannot create one, so
    // the failure does not depend on who runs the test.
    EXPECT_EQ(last_message(), "Could not write the HTML file.");
}

// A zip seam over the library: the third entry repeats the first name, or the close is spoiled.
int g_adds = 0;
// Passes the first two entries through under their own names and gives the third the name
// "mimetype", a duplicate. The count lives in g_adds, which has to be set to zero before each
// export that uses this function.
kstv_result add_repeating_third(kstv_zip_writer* zip, const char* name, const void* data, size_t length, int32_t level,
                                kstv_error* error) {
    return kstv_zip_writer_add_entry(zip, ++g_adds == 3 ? "mimetype" : name, data, length, level, error);
}
// Fails at the last step, after the export has added its entries without trouble. The extra
// entry's own result is ignored, so the export learns of the damage only from what close returns.
kstv_result close_spoiled(kstv_zip_writer* zip, kstv_error* error) {
    kstv_zip_writer_add_entry(zip, "mimetype", "x", 1, 0, nullptr);  // refused: spoils the archive
    return kstv_zip_writer_close(zip, error);
}

TEST_F(OutputCommandsTest, EpubLayoutTitlesAndFailuresThatKeepTheOldBook) {
    fill(e(), {"First", "* item"});
    e().sync_para_fmts();
    e().para_fmts[1].list_kind = 1;
    fs::create_directories(at("d"));
    // The ampersand in the file name flows into the titles and the identifier, so each place that
    // writes it has to escape it.
    e().path = at("d/Q&A.docx");
    const std::string book = at("d/book.epub");
    run_with_path("file.exportepub", book);
    ASSERT_TRUE(fs::exists(book)) << last_message();
    EXPECT_EQ(last_message(), "Document exported to EPUB.");
    // The script lists the entries in archive order with a flag for "stored uncompressed", because
    // an EPUB needs its mimetype entry first and uncompressed. It then unpacks the others into one
    // flat folder, so OEBPS/toc.ncx becomes OEBPS_toc.ncx.
    const std::string script = at("epub.py");
    write_file(script,
               "import sys, zipfile\n"
               "z = zipfile.ZipFile(sys.argv[1])\n"
               "for i in z.infolist(): print(i.filename, i.compress_type == zipfile.ZIP_STORED)\n"
               "print(repr(z.read('mimetype')))\n"
               "for n in z.namelist()[1:]: open(sys.argv[2] + '/' + n.replace('/', '_'), 'wb').write(z.read(n))\n");
    fs::create_directories(at("parts"));
    const auto [ok, out] = run_command("python3 '" + script + "' '" + book + "' '" + at("parts") + "' 2>&1");
    ASSERT_TRUE(ok) << out;
    EXPECT_EQ(out,
              "mimetype True\nMETA-INF/container.xml False\nOEBPS/content.opf False\nOEBPS/toc.ncx False\n"
              "OEBPS/content.xhtml False\nb'application/epub+zip'\n");
    size_t titles = 0;
    for (const char* part : {"META-INF_container.xml", "OEBPS_content.opf", "OEBPS_toc.ncx", "OEBPS_content.xhtml"}) {
        const std::string file = at(std::string("parts/") + part);
        const auto [xml_ok, xml_out] = check_with("xmllint --noout --nonet", file);
        EXPECT_TRUE(xml_ok) << part << ": " << xml_out;
        const std::string text = read_file(file);
        // The angle brackets make only a title that fills its whole element count, so the
        // identifier "urn:kestova:Q&amp;A" is left out. Inside this loop the name at is the
        // position found, not the fixture's path helper.
        for (size_t at = text.find(">Q&amp;A<"); at != std::string::npos; at = text.find(">Q&amp;A<", at + 1)) ++titles;
        EXPECT_EQ(text.find("Q&A"), std::string::npos) << part;
    }
    EXPECT_EQ(titles, 4u);  // dc:title, docTitle, navLabel, XHTML title
    EXPECT_NE(read_file(at("parts/OEBPS_content.opf")).find("urn:kestova:Q&amp;A"), std::string::npos);
    EXPECT_NE(read_file(at("parts/OEBPS_content.xhtml")).find("<ul>\n  <li>* item</li>\n</ul>\n"), std::string::npos);

    const std::string before = read_file(book);
    // Counts names beginning with ".kstv-" in the book's folder. A failed export must leave none
    // of them behind.
    const auto siblings = [&] {
        size_t n = 0;
        for (const auto& entry : fs::directory_iterator(at("d")))
            if (entry.path().filename().string().rfind(".kstv-", 0) == 0) ++n;
        return n;
    };
    g_adds = 0;
    output_system().zip_add = &add_repeating_third;
    export_epub_to(e(), book);
    EXPECT_EQ(last_message(), "Could not write the EPUB file.");
    // The real add function returns before the close is replaced, so each of the two failures is
    // provoked alone.
    output_system().zip_add = &kstv_zip_writer_add_entry;
    output_system().zip_close = &close_spoiled;
    export_epub_to(e(), book);
    EXPECT_EQ(last_message(), "Could not write the EPUB file.");
    output_system().zip_close = &kstv_zip_writer_close;
    // Both failed exports were aimed at the existing book, so equal bytes show that neither of
    // them touched it.
    EXPECT_EQ(read_file(book), before);
    EXPECT_EQ(siblings(), 0u);
    // A folder nobody may write in (as root too): the archive cannot be made.
    export_epub_to(e(), "/proc/kestova-writer/book.epub");
    EXPECT_EQ(last_message(), "Could not create the EPUB file.");
    EXPECT_EQ(g_messages.back().title, "Export to EPUB");
}

TEST_F(OutputCommandsTest, PdfExportNumbersRestartAfterAPlainParagraph) {
    fill(e(), {"alpha", "beta", "gamma", "plain", "delta", "epsilon"});
    e().sync_para_fmts();
    // Paragraph 3 is left out and stays plain, which splits the numbered paragraphs into a run of
    // three and a run of two.
    for (int p : {0, 1, 2, 4, 5}) e().para_fmts[static_cast<size_t>(p)].list_kind = 2;
    const std::string path = at("Documents/list.pdf");
    run_with_path("file.exportpdf", path);
    // The command can return before a worker has written the file, so the test waits up to ten
    // seconds for it to appear.
    ASSERT_TRUE(kstv::test::poll_until([&] { return fs::exists(path); }, std::chrono::milliseconds(10000)));
    const auto [ok, out] = check_with("qpdf --check", path);
    EXPECT_TRUE(ok) << out;
    const std::string text = pdf_text(path);
    std::vector<std::string> numbers;
    for (const char* n : {"1.", "2.", "3."}) EXPECT_NE(text.find(n), std::string::npos) << text;
    const size_t plain = text.find("plain");
    ASSERT_NE(plain, std::string::npos);
    EXPECT_NE(text.find("1.", plain), std::string::npos) << text;  // restarted after the plain one
    // After the plain paragraph the labels are 1 and 2. Had the count gone on, delta and epsilon
    // would show 4 and 5, and the search for "1." above would fail.
    EXPECT_EQ(text.find("3.", plain), std::string::npos) << text;
}

TEST_F(OutputCommandsTest, EmptyDocumentAndLandscapeA4Pdf) {
    e().page_size = 1;
    e().orientation = 1;
    e().margins = 2;
    const std::string path = at("Documents/empty.pdf");
    ASSERT_TRUE(export_pdf_to(e(), path));
    ASSERT_TRUE(kstv::test::poll_until([&] { return fs::exists(path); }, std::chrono::milliseconds(10000)));
    EXPECT_TRUE(check_with("qpdf --check", path).first);
    const std::string info = run_command("pdfinfo '" + path + "' 2>&1").second;
    EXPECT_NE(info.find("Title:           Document 1"), std::string::npos) << info;
    EXPECT_NE(info.find("Pages:           1"), std::string::npos) << info;
    // Landscape swaps the A4 sides, so the width is 842.25 points and the height 595.5. The box is
    // looked for in the raw bytes, which works only while the page dictionary is written
    // uncompressed.
    EXPECT_NE(read_file(path).find("/MediaBox [0 0 842.25 595.5]"), std::string::npos);
}

// An export written on a worker reports its failure at a later paint, and closing the window
// finishes an export still queued behind busy workers instead of dropping it unwritten.
TEST_F(OutputCommandsTest, PdfExportsOnWorkersAreReportedAndFinishedAtClosing) {
    ASSERT_NE(kstv_task_scheduler_is_initialized(), 0);
    fill(e(), {"exported"});
    const std::string plain = at("plain");
    // A regular file stands where the export path needs a folder, so the write fails whatever the
    // user's rights are.
    write_file(plain, "a file, not a folder");
    const std::string bad = plain + "/out.pdf";
    // True here means only that the export was accepted. The failure comes out later, when
    // finish_pdf_exports collects the result and shows the message.
    ASSERT_TRUE(export_pdf_to(e(), bad));  // queued
    e().finish_pdf_exports(true);
    EXPECT_TRUE(e().pdf_exports.empty());
    ASSERT_FALSE(g_messages.empty());
    EXPECT_EQ(g_messages.back().title, "Export PDF");
    EXPECT_EQ(last_message(), "The PDF could not be written:\n" + bad);

    std::atomic<bool> go{false};
    // Occupies a worker until go becomes true. It has no captures, so that it converts to a plain
    // function pointer, and it receives the flag through the user pointer instead.
    const auto hold = [](kstv_cancel_token*, void* user) -> int32_t {
        while (!static_cast<std::atomic<bool>*>(user)->load()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return 0;
    };
    // One holding task per worker leaves no worker free for the export, which therefore still
    // waits in the queue when the window closes. The handles are released at once because the test
    // never waits on them.
    for (int32_t k = 0; k < kstv_task_scheduler_worker_count(); ++k) {
        kstv_task* task = nullptr;
        ASSERT_EQ(kstv_task_submit_v2(hold, nullptr, &go, KSTV_TASK_PRIORITY_HIGH, 60000, &task, nullptr), KSTV_OK);
        kstv_task_release(task);
    }
    const std::string path = at("Documents/closing.pdf");
    g_messages.clear();
    ASSERT_TRUE(export_pdf_to(e(), path));
    ASSERT_FALSE(e().pdf_exports.empty());
    // Another thread has to free the workers, since close_now keeps this one busy until the queued
    // export is done. Setting go after close_now returned would be too late.
    std::thread release([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        go = true;
    });
    // From here on w dangles and e() must not be called, so the checks below use only the path and
    // the recorded messages.
    w->close_now();  // the window and its editor are gone afterwards
    release.join();
    EXPECT_TRUE(fs::exists(path));
    EXPECT_TRUE(check_with("qpdf --check", path).first);
    EXPECT_TRUE(g_messages.empty()) << last_message();
}

// Printing twice shows that each job gets a file name of its own. The file is gone when the
// command returns, so the print double notes during the call whether it existed and what it held.
TEST_F(OutputCommandsTest, PrintHandsAUniqueFileToThePrinterAndRemovesIt) {
    fill(e(), {"to print"});
    w->on_command("file.print");
    w->on_command("file.print");
    ASSERT_EQ(g_print_calls.size(), 2u);
    const std::string private_folder = private_output_folder();
    for (const PrintCall& call : g_print_calls) {
        EXPECT_TRUE(call.existed);
        EXPECT_EQ(call.bytes.rfind("%PDF-", 0), 0u);
        EXPECT_EQ(fs::path(call.path).parent_path().string(), private_folder);
        EXPECT_EQ(fs::path(call.path).extension(), ".pdf");
        EXPECT_FALSE(fs::exists(call.path));  // gone once the print service had it
    }
    EXPECT_NE(g_print_calls[0].path, g_print_calls[1].path);
    struct stat st {};
    // lstat does not follow symbolic links, so the mode checked belongs to the entry itself and
    // not to something it points to.
    ASSERT_EQ(::lstat(private_folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(fs::path(private_folder).parent_path().string(), temp.str());

    // Without a destination the viewer gets the file, which stays until the next print.
    g_print_answer = 0;
    w->on_command("file.print");
    const auto runs = xdg_runs(1);
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].size(), 1u);
    EXPECT_EQ(runs[0][0], g_print_calls.back().path);
    EXPECT_TRUE(fs::exists(runs[0][0]));
    g_print_answer = 1;
    w->on_command("file.print");
    // The print just made went to a destination again and removed the file that had been left for
    // the viewer.
    EXPECT_FALSE(fs::exists(runs[0][0]));
}

// The document is an RTF, but the attachment is a .docx made from it, and a Report.docx already
// lies in the same folder. The copy must go to the private folder and leave that neighbour as it
// was.
TEST_F(OutputCommandsTest, SendMailNeverWritesBesideTheDocument) {
    fs::create_directories(at("d"));
    const std::string rtf = at("d/Report.rtf"), other = at("d/Report.docx");
    write_file(rtf, "{\\rtf1\\ansi report text\\par}");
    write_file(other, "an unrelated document");
    ASSERT_TRUE(w->open_document(rtf));
    e().language_mode = 2;
    w->on_command("file.sendmail");
    EXPECT_EQ(read_file(other), "an unrelated document");
    EXPECT_EQ(g_messages.back().title, "Send as Email");
    EXPECT_EQ(last_message(), "Prepared \"Report.docx\" and opened an email draft. Attach the file to the message.");
    const auto runs = xdg_runs(2);
    ASSERT_EQ(runs.size(), 2u);
    std::string mail, folder;
    // The two launches, one for the mail and one for the folder, are told apart by the "mailto:"
    // prefix, so the test does not depend on the order in which they arrive.
    for (const auto& run : runs) {
        ASSERT_EQ(run.size(), 1u);
        (run[0].rfind("mailto:", 0) == 0 ? mail : folder) = run[0];
    }
    EXPECT_EQ(mail.rfind("mailto:?subject=Document%3A%20Report&body=Please%20find%20the%20document%20%22Report.docx%22", 0),
              0u)
        << mail;
    EXPECT_EQ(fs::path(folder).parent_path().string(), private_output_folder());
    EXPECT_TRUE(fs::exists(folder + "/Report.docx"));
    EXPECT_NE(mail.find(url_encode(folder + "/Report.docx")), std::string::npos);
}

TEST_F(OutputCommandsTest, SignerAddressesAreEncoded) {
    DialogScript script({DialogScript::type_and_accept("a@b?cc=x&y")});
    w->on_command("pdf.sign");
    const auto runs = xdg_runs(1);
    ASSERT_EQ(runs.size(), 1u);
    // Left as typed, the "?" would end the address and "cc=x" would become a header field of its
    // own. Encoded as %3F, %3D and %26 these characters stay part of the address, while the "@" is
    // kept.
    EXPECT_EQ(runs[0][0], "mailto:a@b%3Fcc%3Dx%26y?subject=Solicitud%20de%20firma&body=Adjunta%20tu%20firma%20al%20PDF.");
}

bool g_pdf_present_at_mail = false;
std::vector<std::string> g_opened;
// Checks for the PDF at the moment the mail link is opened, because a look after the command would
// not show which came first. The path is what follows the 16 characters of the encoded "Saved at:
// ", decoded again.
bool record_open(const std::string& target) {
    g_opened.push_back(target);
    if (target.rfind("mailto:", 0) == 0) {
        const size_t at = target.find("Saved%20at%3A%20");
        const auto path = kstv::platform::percent_decode(target.substr(at + 16));
        g_pdf_present_at_mail = path && fs::exists(*path);
    }
    return true;
}
bool failing_write(int, const uint8_t*, size_t) { return false; }

TEST_F(OutputCommandsTest, PdfMailOnlyOnceThePdfExists) {
    fill(e(), {"mail me"});
    g_opened.clear();
    g_pdf_present_at_mail = false;
    output_system().open = &record_open;
    // With each write failing the PDF cannot be made, so neither a draft nor a folder may be
    // opened.
    output_system().write_all = &failing_write;
    w->on_command("pdf.sendmail");
    EXPECT_EQ(last_message(), "Could not prepare the PDF to send.");
    EXPECT_EQ(g_messages.back().title, "Send as PDF Email");
    EXPECT_TRUE(g_opened.empty());
    output_system().write_all = nullptr;  // the real write
    w->on_command("pdf.sendmail");
    ASSERT_EQ(g_opened.size(), 2u);
    EXPECT_EQ(g_opened[0].rfind("mailto:?subject=PDF%20Document%3A%20Document&body=", 0), 0u) << g_opened[0];
    EXPECT_TRUE(g_pdf_present_at_mail);
    EXPECT_EQ(last_message(), "Prepared \"Document.pdf\" and opened an email draft. Attach the file to the message.");
}

TEST_F(OutputCommandsTest, UnformattedPasteAndUnsupportedFiles) {
    ASSERT_EQ(kstv_ui_clipboard_set_text("a\r\nb", -1), KSTV_OK);
    {
        DialogScript script({DialogScript::choose_row(0)});
        w->on_command("edit.pastespecial");
    }
    EXPECT_EQ(texts_of(e()), (std::vector<std::string>{"a", "b"}));
    // A single undo takes back both paragraphs. It goes straight to the document, past the editor,
    // so the character formats are synchronised afterwards.
    kstv_text_document_undo(e().doc);  // one step
    e().sync_char_fmts();
    EXPECT_EQ(texts_of(e()), (std::vector<std::string>{""}));
    // A line feed and a lone carriage return each end a paragraph, and the break at the end leaves
    // an empty fourth one.
    paste_plain_text(e(), "x\ny\rz\n");
    EXPECT_EQ(texts_of(e()), (std::vector<std::string>{"x", "y", "z", ""}));

    const std::string notes = at("notes.txt");
    write_file(notes, "plain words, no package");
    // With no unsaved changes the command has nothing to ask about first, so the two windows
    // counted below are the chooser and the refusal.
    kstv_text_document_clear_dirty(e().doc);
    {
        DialogScript script({type_text_and_accept(notes)});
        w->on_command("file.open");
        // Tried as .docx, then refused by the Open box ("Unsupported file format.").
        EXPECT_EQ(script.seen().size(), 2u) << ::testing::PrintToString(script.seen());
        EXPECT_EQ(script.seen().back(), "KestovaPromptWindow|Open");
    }
    EXPECT_EQ(texts_of(e()), (std::vector<std::string>{"x", "y", "z", ""}));
    // Only the part after the last dot counts, a dot that begins the file name starts no
    // extension, and the result is in lower case.
    EXPECT_EQ(path_extension("archive.docx.bak"), ".bak");
    EXPECT_EQ(path_extension("/home/u/.profile"), "");
    EXPECT_EQ(path_extension("Report.RTF"), ".rtf");
}

TEST_F(OutputCommandsTest, PrinterSetupAndPdfPreferencesKeepWhatWasConfirmed) {
    output_system().message_box = nullptr;  // the real box, answered below
    {
        // Two answers are needed, one for the setup dialog and one for the message box that
        // follows it.
        DialogScript script({DialogScript::accept(), DialogScript::accept()});
        w->on_command("file.printersetup");
        EXPECT_EQ(script.seen().size(), 2u) << ::testing::PrintToString(script.seen());
    }
    EXPECT_EQ(e().printer_name, "Default printer");  // the label itself is kept
    e().path = at("d/first.docx");
    {
        DialogScript script({DialogScript::accept()});
        w->on_command("pdf.prefs");
    }
    EXPECT_EQ(e().pdf_title, "first");
    e().path = at("d/second.docx");
    // Confirming the dialog stored "first" as the title, and a stored title wins over the one
    // derived from the new path.
    EXPECT_EQ(pdf_doc_info(e()).title, "first");  // survives a later rename
}

}  // namespace
}  // namespace kestova::writer::test
