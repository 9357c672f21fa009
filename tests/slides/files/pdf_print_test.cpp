// PDF export in its layouts and printing through the stand-in queue: page sizes and counts as
// independent readers see them (qpdf, pdfinfo, pdftotext) and as our extractor reads them, the
// export dialog path, and the print file in the user's private folder, never through a planted link.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <regex>

#include "files_support.hpp"
#include "kstv_pdf.h"
#include "paper/page_recording.hpp"
#include "pdf_layouts.hpp"

namespace kestova::slides::test {
namespace {

// The command's output and exit status.
std::pair<int, std::string> run(const std::string& command) {
    std::string out;
    // Standard error joins the output, so a checker's complaint shows up in the failure message.
    // The command goes through the shell, which is why callers put paths in single quotes.
    FILE* p = ::popen((command + " 2>&1").c_str(), "r");
    if (p == nullptr) return {-1, out};
    char buf[4096];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    const int status = ::pclose(p);
    // pclose returns a wait status, not an exit code. A tool that exits with 3 gives 3 here; one
    // ended by a signal gives -1, the same value as a pipe that could not be opened.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

// "W x H" of every page, from pdfinfo.
std::vector<std::string> page_sizes(const std::string& path) {
    // Asking for a page range makes pdfinfo print a size line for each page instead of one for the
    // document. The end of 1000 lies far past these small files, and pdfinfo stops at the last
    // page.
    const auto [code, out] = run("pdfinfo -f 1 -l 1000 '" + path + "'");
    std::vector<std::string> sizes;
    // A line such as "Page    2 size: 720 x 405 pts" yields "720 x 405". Output without such
    // lines, as after a failed run, yields an empty list, which then differs from the expected
    // sizes.
    const std::regex line(R"(Page +\d+ size: +([\d.]+) x ([\d.]+) pts)");
    for (std::sregex_iterator it(out.begin(), out.end(), line), end; it != end; ++it)
        sizes.push_back((*it)[1].str() + " x " + (*it)[2].str());
    return sizes;
}

std::string extracted_text(const std::string& path) {
    size_t len = 0;
    // Reading takes two calls: this one passes no buffer and asks for the length, the next fills a
    // buffer of that length. A file that cannot be read gives an empty string, so a search for a
    // title in it fails.
    if (kstv_pdf_extract_text_file(path.c_str(), nullptr, &len) != 1) return {};
    std::string text(len, '\0');
    kstv_pdf_extract_text_file(path.c_str(), text.data(), &len);
    // The reported length counts a closing zero byte, which is cut off here: a length of 6 leaves
    // 5 characters. The test for zero keeps the subtraction from wrapping around.
    text.resize(len > 0 ? len - 1 : 0);
    return text;
}

// Builds a deck whose slides can be told apart in extracted text: the title and the notes both
// carry the slide's number, counted from 1. The rectangle gives each page something to draw
// besides text.
Presentation titled_deck(int count, int64_t width = kWideWidthEmu) {
    Presentation d;
    d.slide_width_emu = width;
    for (int i = 0; i < count; ++i) {
        d.add_blank_slide();
        TextBox title = make_text_box(0.1f, 0.05f, 0.8f, 0.15f, "Title number " + std::to_string(i + 1), 0, true, 1, 0xFF000000);
        // Set before the push below, since the slide receives a copy of the box.
        title.is_title = true;
        d.slides.back().boxes.push_back(title);
        d.slides.back().shapes.push_back(make_rect_shape(0.2f, 0.5f, 0.2f, 0.2f, 0xFF336699, 0xFF000000, 1));
        d.slides.back().notes = "Notes of slide " + std::to_string(i + 1);
    }
    return d;
}

std::string save(const std::vector<uint8_t>& bytes, const std::string& path) {
    // Handing the path back lets a test write the bytes and name the file for the outside tools in
    // one expression.
    write_bytes(path, std::string(bytes.begin(), bytes.end()));
    return path;
}

using PdfWindow = WindowTest;

TEST_F(PdfWindow, FullPagesOfAWideDeckPassTheCheckersAndCarryTheTitles) {
    w.deck = titled_deck(3);
    w.slide_size_kind = 0;
    Dialogs dialogs;
    // The answer is queued before the export starts, because the layout dialog opens inside
    // build_print_pdf. Choice 0 is the layout with one full slide to a page.
    dialogs.queue(pick(0));
    const std::string path = save(w.build_print_pdf(), at("slides.pdf"));
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Print Layout"});
    EXPECT_EQ(run("qpdf --check '" + path + "'").first, 0) << run("qpdf --check '" + path + "'").second;
    // A page is 720 points wide, which is 10 inches, and a 16:9 slide is then 720 * 9 / 16 = 405
    // points high.
    EXPECT_EQ(page_sizes(path), std::vector<std::string>(3, "720 x 405"));
    // Setting this variable to a path keeps a copy of the PDF for a look by eye; an earlier copy
    // there is overwritten.
    if (const char* keep = std::getenv("KSTV_KEEP_PDF")) fs::copy_file(path, keep, fs::copy_options::overwrite_existing);
    const std::string text = run("pdftotext '" + path + "' -").second;
    const std::string ours = extracted_text(path);
    // Each title has to be found by both readers. A font mapping that our own extractor alone
    // understood would pass the second check and fail the first.
    for (const char* title : {"Title number 1", "Title number 2", "Title number 3"}) {
        EXPECT_NE(text.find(title), std::string::npos) << text;
        EXPECT_NE(ours.find(title), std::string::npos) << ours;
    }
}

// Pictures a hostile file brought: a JPEG whose header claims 60000 x 60000 pixels, kept as the
// source of pixels that were never decoded, and the same header under a small decoded picture.
// Every layout exports a sound file; the first is left out with a log line, the second is placed
// as its pixels.
TEST_F(PdfWindow, PicturesOfHostileFilesAreLeftOutOrPlacedAsPixels) {
    std::string jpeg = "\xFF\xD8\xFF\xC0\x00\x11\x08\xEA\x60\xEA\x60\x03\x01\x11\x00\x02\x11\x00\x03\x11\x00";
    jpeg += "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\x12\x34\xFF\xD9";
    const auto source = std::make_shared<const std::vector<uint8_t>>(jpeg.begin(), jpeg.end());
    w.deck = titled_deck(2);
    Picture unread;
    unread.x = unread.y = 0.1f, unread.w = unread.h = 0.3f;
    // This picture has a source but neither pixels nor pixel dimensions, so the export has nothing
    // decoded to fall back on.
    unread.source = source;
    unread.source_ext = "jpg";
    w.deck.slides[0].pictures.push_back(unread);
    Picture small = unread;
    small.x = 0.5f;
    small.px_width = 4, small.px_height = 3;
    // The count has to match the dimensions: 4 x 3 = 12 pixels. The copy keeps the same source
    // bytes, so the two pictures differ just in place and in having pixels.
    small.pixels.assign(12, 0xFF336699);
    w.deck.slides[1].pictures.push_back(small);
    for (int32_t layout = 0; layout < kLayoutCount; ++layout) {
        SCOPED_TRACE("layout " + std::to_string(layout));
        LogCapture log;
        const std::string path = save(pages_pdf(w.record_print_pages(layout)), at("hostile.pdf"));
        EXPECT_EQ(run("qpdf --check '" + path + "'").first, 0);
        // Both slides appear in every layout, so the count of pictures left out stays at one
        // whichever layout is recorded.
        EXPECT_NE(log.text().find("leaves out 1 picture(s)"), std::string::npos) << log.text();
        const std::string images = run("pdfimages -list '" + path + "'").second;
        // pdfimages lists an embedded JPEG with the encoding "jpeg". Its absence, with a 4 x 3 rgb
        // image present, shows that the second picture went in as pixels and not as its source
        // bytes. The second search relies on the column spacing of that list.
        EXPECT_EQ(images.find("jpeg"), std::string::npos) << images;
        EXPECT_NE(images.find("     4     3  rgb"), std::string::npos) << images;
    }
}

TEST_F(PdfWindow, LayoutsGiveTheirPageSizesAndCounts) {
    // The page counts follow from rounding up. Layout 2 puts two slides on a page, so 3 slides
    // need 2 pages; layout 3 puts three, so 7 need 3; layout 4 puts six, so 7 need 2 and 6 need 1.
    // Layouts 1 and 5 give each slide its own page.
    const struct {
        int32_t kind;
        int32_t layout;
        int slides;
        std::vector<std::string> pages;
    } cases[] = {
        {1, 0, 2, {"720 x 540", "720 x 540"}},
        {2, 0, 1, {"720 x 450"}},
        {0, 1, 2, {"612 x 792", "612 x 792"}},
        {0, 2, 3, {"612 x 792", "612 x 792"}},
        {0, 3, 7, std::vector<std::string>(3, "612 x 792")},
        {0, 4, 7, {"612 x 792", "612 x 792"}},
        {0, 4, 6, {"612 x 792"}},
        {0, 5, 7, std::vector<std::string>(7, "612 x 792")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("kind " + std::to_string(c.kind) + " layout " + std::to_string(c.layout));
        w.deck = titled_deck(c.slides);
        // The page height of a full-slide layout follows this kind: titled_deck makes the same
        // width for all rows, yet kind 1 expects 720 x 540 and kind 2 expects 720 x 450.
        w.slide_size_kind = c.kind;
        const std::string path = save(pages_pdf(w.record_print_pages(c.layout)), at("layout.pdf"));
        EXPECT_EQ(run("qpdf --check '" + path + "'").first, 0);
        EXPECT_EQ(page_sizes(path), c.pages);
        const std::string ours = extracted_text(path);
        // The title of the last slide is the one looked for, since a page count that came out too
        // small would lose that one first.
        EXPECT_NE(ours.find("Title number " + std::to_string(c.slides)), std::string::npos) << ours;
        if (c.layout == 5) {
            EXPECT_NE(ours.find("Notes of slide 7"), std::string::npos);
        }
    }
    w.deck = Presentation{};
    // An empty deck records no pages, neither as full slides nor as a handout. A layout number
    // outside 0 to 5 also gives none, even for a deck that has a slide.
    EXPECT_TRUE(w.record_print_pages(0).empty());
    EXPECT_TRUE(w.record_print_pages(4).empty());
    w.deck = titled_deck(1);
    EXPECT_TRUE(w.record_print_pages(-1).empty());
    EXPECT_TRUE(w.record_print_pages(6).empty());
}

TEST_F(PdfWindow, ExportWritesTheChosenFileAndACancelledLayoutExportsNothing) {
    w.deck = titled_deck(2);
    const std::string path = at("export.pdf");
    // The file exists beforehand, so the export has to replace content and not merely create a
    // file.
    write_bytes(path, "old content");
    {
        Dialogs dialogs;
        // Answers are used in the order in which they are queued: the layout, then the file name,
        // then the possible overwrite question.
        dialogs.queue(pick(0));
        dialogs.queue(type_and_enter(path));
        dialogs.queue(pick(0));  // the overwrite question, when asked, is answered yes
        LogCapture log;
        w.on_command("file.pdf");
        // The log and the file are looked at after this call, because the export may still be
        // under way when on_command returns.
        w.finish_pdf_exports(true);
        EXPECT_EQ(dialogs.titles().at(1), "Export to PDF");
        EXPECT_NE(log.text().find("slides: exported PDF " + path), std::string::npos) << log.text();
        // rfind with position 0 matches at the very start or not at all, so this tests for a
        // leading PDF marker. It fails too if the old content is still there.
        EXPECT_EQ(read_bytes(path).rfind("%PDF", 0), 0u);
    }
    Dialogs dialogs;
    dialogs.queue(escape());
    LogCapture log;
    w.on_command("file.pdf");
    // One title in the list means that the file dialog did not open after the layout was
    // cancelled.
    EXPECT_EQ(dialogs.titles(), std::vector<std::string>{"Print Layout"});
    EXPECT_NE(log.text().find("slides: nothing to export to PDF"), std::string::npos);
}

TEST(WriteFile, ReplacesAtomicallyAndNeverWritesThroughALink) {
    kstv::test::TempDir dir;
    const std::string target = (dir.path() / "victim").string();
    const std::string link = (dir.path() / "out.pdf").string();
    write_bytes(target, "precious");
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    // Writing has to replace the name, not follow it. Opening the link for writing would put "new"
    // into the victim, and the checks below would see the target changed and the link still in
    // place.
    EXPECT_TRUE(write_file(link, {'n', 'e', 'w'}));
    EXPECT_EQ(read_bytes(target), "precious");
    EXPECT_EQ(read_bytes(link), "new");
    EXPECT_FALSE(fs::is_symlink(link));
    // Empty data counts as a successful write and leaves a file of zero bytes.
    EXPECT_TRUE(write_file((dir.path() / "empty").string(), {}));
    EXPECT_EQ(fs::file_size(dir.path() / "empty"), 0u);
    // A folder in the way fails and stays a folder.
    fs::create_directories(dir.path() / "folder");
    // The reason is optional, as the calls above show by leaving it out; when it is asked for, a
    // failure has to fill it in.
    std::string why;
    EXPECT_FALSE(write_file((dir.path() / "folder").string(), {'x'}, &why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(fs::is_directory(dir.path() / "folder"));
}

// One call of the print function, as it was received. The bytes are stored along with the path
// because the next print replaces the file at that same path.
struct Job {
    std::string path, destination, title, bytes;
};

class PrintWindow : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        w.deck = titled_deck(2);
        install_xdg_stub();
    }
    // A stand-in queue that answers `job_id` and keeps a copy of each file it is handed.
    void stand_in_queue(int job_id) {
        set_print_function([this, job_id](const std::string& path, const std::string& destination,
                                          const std::string& title, std::string*) {
            // The file is read during the call, while it still holds this job's content.
            jobs.push_back({path, destination, title, read_bytes(path)});
            // The id decides what the program does next: the tests below expect 17 and 5 to count
            // as sent, and 0 to mean that nothing could print the file, so that the viewer is
            // opened.
            return job_id;
        });
    }
    void print_with(std::initializer_list<Answer> answers) {
        Dialogs dialogs;
        // All answers are queued before the command runs, since its dialogs open inside the call.
        // The titles are copied out afterwards because the recorder ends with this function.
        for (const Answer& a : answers) dialogs.queue(a);
        w.on_command("file.print");
        titles = dialogs.titles();
    }
    // Has to match the name the program builds: the user's numeric id keeps the folders of
    // different users apart within a shared temporary folder.
    std::string private_folder() const { return temp_folder() + "/kestova-slides-" + std::to_string(::getuid()); }
    std::vector<Job> jobs;
    std::vector<std::string> titles;
};

TEST_F(PrintWindow, OneCheckedPdfReachesTheChosenPrinterFromThePrivateFolder) {
    stand_in_queue(17);
    w.printer_name = "Office Laser 2";
    LogCapture log;
    // The first answer takes the full-slide layout and the second the printer; choice 1 in the
    // second dialog would be the viewer.
    print_with({pick(0), pick(0)});
    EXPECT_EQ(titles, (std::vector<std::string>{"Print Layout", "Print"}));
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(jobs[0].destination, "Office Laser 2");
    EXPECT_EQ(jobs[0].path, private_folder() + "/kestova-slides-print.pdf");
    // The bytes the queue was given are checked, not the file in the private folder, so a file
    // finished after the handover would be caught.
    write_bytes(at("delivered.pdf"), jobs[0].bytes);
    EXPECT_EQ(run("qpdf --check '" + at("delivered.pdf") + "'").first, 0);
    struct stat st {};
    // lstat describes the name itself. With stat, a link to a suitable folder would pass the
    // checks that follow.
    ASSERT_EQ(::lstat(private_folder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits; what remains has to give the owner full access and
    // everyone else none.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, ::getuid());
    EXPECT_NE(log.text().find("slides: sent " + jobs[0].path + " to Office Laser 2"), std::string::npos);
    EXPECT_TRUE(xdg_runs().empty());

    // A second print replaces the same file.
    print_with({pick(4), pick(0)});
    ASSERT_EQ(jobs.size(), 2u);
    EXPECT_EQ(jobs[1].path, jobs[0].path);
    // The second print uses the layout with six slides to a page, so different bytes at the same
    // path prove that the file was written again.
    EXPECT_NE(jobs[1].bytes, jobs[0].bytes);
}

TEST_F(PrintWindow, WithoutAPrinterOrByChoiceThePdfOpensInTheViewer) {
    stand_in_queue(0);
    LogCapture log;
    print_with({pick(0), pick(0)});
    EXPECT_EQ(jobs.size(), 1u);
    // No printer name was set in this test, so the destination arrives empty.
    EXPECT_EQ(jobs[0].destination, "");
    const std::string file = private_folder() + "/kestova-slides-print.pdf";
    EXPECT_EQ(xdg_runs(1), std::vector<std::vector<std::string>>{{file}});
    EXPECT_NE(log.text().find("slides: no .pdf print handler; opened " + file), std::string::npos);

    print_with({pick(0), pick(1)});
    EXPECT_EQ(jobs.size(), 1u) << "the viewer choice prints nothing";
    // The runs add up over the test: one from the print that found no handler, one from choosing
    // the viewer.
    EXPECT_EQ(xdg_runs(2).size(), 2u);

    LogCapture cancelled;
    print_with({escape()});
    EXPECT_NE(cancelled.text().find("slides: nothing to print"), std::string::npos);
    print_with({pick(0), escape()});
    // Cancelling the second dialog, after a layout was already chosen, must not hand over a job
    // either.
    EXPECT_EQ(jobs.size(), 1u);
}

TEST_F(PrintWindow, PlantedLinksAndForeignFoldersAreNeverWrittenThrough) {
    stand_in_queue(5);
    // A link planted at the private folder's name.
    const std::string elsewhere = at("attacker");
    // This folder belongs to the same user and gets mode 0700, so it meets the demands on owner
    // and mode. The refusal below can therefore rest on the link alone.
    fs::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    ASSERT_EQ(::symlink(elsewhere.c_str(), private_folder().c_str()), 0);
    print_with({pick(0), pick(0)});
    EXPECT_TRUE(jobs.empty());
    EXPECT_TRUE(fs::is_empty(elsewhere));

    // A folder open to others is refused too.
    fs::remove(private_folder());
    // fs::remove took away the link and not the folder it named, so a real folder can be made
    // here. Its mode is then set with chmod, which the umask does not alter.
    fs::create_directories(private_folder());
    ::chmod(private_folder().c_str(), 0755);
    print_with({pick(0), pick(0)});
    EXPECT_TRUE(jobs.empty());

    // Inside the real folder, a link at the file's name is replaced, its target untouched.
    ::chmod(private_folder().c_str(), 0700);
    write_bytes(at("victim"), "precious");
    ASSERT_EQ(::symlink(at("victim").c_str(), (private_folder() + "/kestova-slides-print.pdf").c_str()), 0);
    print_with({pick(0), pick(0)});
    ASSERT_EQ(jobs.size(), 1u);
    EXPECT_EQ(read_bytes(at("victim")), "precious");
    // Together with the untouched target, this shows that the link's name was taken over by a
    // regular file, as in the WriteFile test.
    EXPECT_FALSE(fs::is_symlink(private_folder() + "/kestova-slides-print.pdf"));
}

}  // namespace
}  // namespace kestova::slides::test
