// Print and Print Preview against a stand-in print queue (a folder the job's PDF is copied into),
// a stub xdg-open on PATH and a failing write; and the private temporary folder they write in.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "pages_fixture.hpp"
#include "print_seam.hpp"

namespace kestova::calc::test {
namespace {

struct Queue {
    static std::string& folder() {
        static std::string f;
        return f;
    }
    static int& answer() {
        static int a = 7;
        return a;
    }
    static int& jobs() {
        static int n = 0;
        return n;
    }
    static std::vector<std::string>& opened() {
        static std::vector<std::string> v;
        return v;
    }
};

int queue_print(const std::string& path, const std::string&, std::string* error) {
    if (Queue::answer() <= 0) {
        if (error != nullptr) *error = "no default destination";
        return Queue::answer();
    }
    // Counting before the copy names the first job job1.pdf and gives each later one a new name,
    // which copy_file needs because it fails on an existing target.
    ++Queue::jobs();
    std::filesystem::copy_file(path, Queue::folder() + "/job" + std::to_string(Queue::jobs()) + ".pdf");
    return Queue::answer();
}

bool record_open(const std::string& path) {
    Queue::opened().push_back(path);
    return true;
}

// Half of the data really is written before the failure is reported, so the caller has a partial
// file to clean up.
bool short_write(int fd, const uint8_t* data, size_t size) {
    (void)!::write(fd, data, size / 2);
    return false;
}

class Printing : public PagesTest {
protected:
    void SetUp() override {
        PagesTest::SetUp();
        // The real hooks are kept before any is replaced; TearDown puts them back, since
        // print_system outlives the test.
        saved = print_system();
        Queue::folder() = queue.str();
        Queue::answer() = 7;
        Queue::jobs() = 0;
        Queue::opened().clear();
        print_system().print_file = &queue_print;
        print_system().open_file = &record_open;
        // The folder where the grid is expected to write: under TMPDIR, which the base SetUp has
        // already redirected, with the user's id in its name.
        folder = tmp.str() + "/kestova-calc-" + std::to_string(getuid());
    }
    void TearDown() override {
        print_system() = saved;
        PagesTest::TearDown();
    }
    size_t queued() const {
        // A default-constructed directory_iterator is the end, so the distance is the number of
        // entries.
        return static_cast<size_t>(std::distance(std::filesystem::directory_iterator(queue.path()),
                                                 std::filesystem::directory_iterator()));
    }
    kstv::test::TempDir queue;
    PrintSystem saved;
    std::string folder;
};

TEST_F(Printing, CtrlPSendsOnePdfToTheDefaultPrinter) {
    set(0, 0, "Print me");
    grid.on_key('P', true, false);
    EXPECT_EQ(grid.status_text, "Sending to the default printer…");
    // This has to stop the test on failure, because the lines below read job1.pdf.
    ASSERT_EQ(queued(), 1u);
    const std::string job = queue.str() + "/job1.pdf";
    EXPECT_NE(extract_text(job).find("Print me"), std::string::npos);
    if (have_tool("qpdf")) {
        EXPECT_EQ(std::system(("qpdf --check '" + job + "' >/dev/null 2>&1").c_str()), 0);
    }
    EXPECT_TRUE(Queue::opened().empty());
    // The file stays for the queue, private to the user; printing again replaces it.
    const std::string file = folder + "/kestova-calc-print.pdf";
    // lstat describes the entry itself and does not follow a link, and the 0777 mask removes the
    // file type bits from the mode.
    struct stat st {};
    ASSERT_EQ(lstat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(lstat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    grid.dispatch("file.print");
    EXPECT_EQ(queued(), 2u);
}

TEST_F(Printing, WithoutAPrinterTheViewerOpens) {
    set(0, 0, "x");
    // Both a zero and a negative answer count as no printer. The list of opened paths is cleared
    // on each pass, so it must hold exactly one path.
    for (const int answer : {0, -1}) {
        Queue::answer() = answer;
        Queue::opened().clear();
        grid.print_active_sheet();
        EXPECT_EQ(grid.status_text, "Opened in the viewer: press Ctrl+P to print");
        EXPECT_EQ(Queue::opened(), std::vector<std::string>{folder + "/kestova-calc-print.pdf"});
    }
    EXPECT_EQ(queued(), 0u);
}

TEST_F(Printing, TheDefaultOpenerIsXdgOpenOnThePath) {
    kstv::test::TempDir bin;
    const std::string stub = (bin / "xdg-open").string();
    const std::string calls = (bin / "calls").string();
    // The stub appends its first argument and a newline to the calls file, so the exact comparison
    // at the end shows one call with one path.
    spit(stub, "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" + calls + "'\n");
    chmod(stub.c_str(), 0755);
    const std::string old_path = getenv("PATH") != nullptr ? getenv("PATH") : "";
    // The stub's folder goes in front, so it is found before an installed xdg-open.
    setenv("PATH", (bin.str() + ":" + old_path).c_str(), 1);
    // Puts back the real opener in place of the recorder, while the refused print below still
    // leads to it.
    print_system().open_file = saved.open_file;
    Queue::answer() = 0;
    set(0, 0, "x");
    grid.spanish = true;
    grid.print_active_sheet();
    EXPECT_EQ(grid.status_text, "Abierto en el visor: usa Ctrl+P para imprimir");
    std::string seen;
    // The test does not count on the stub having finished when printing returns, so it looks for
    // the output up to 200 times, 25 ms apart, about five seconds in all.
    for (int i = 0; i < 200 && seen.empty(); ++i) {
        seen = slurp(calls);
        if (seen.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    // Restored before the check, so the change does not reach later tests.
    setenv("PATH", old_path.c_str(), 1);
    EXPECT_EQ(seen, folder + "/kestova-calc-print.pdf\n");
}

TEST_F(Printing, AFailedWriteSendsNothing) {
    set(0, 0, "x");
    print_system().write_all = &short_write;
    grid.print_active_sheet();
    EXPECT_EQ(grid.status_text, "Could not print");
    grid.print_preview();
    EXPECT_EQ(grid.status_text, "Could not preview");
    EXPECT_EQ(queued(), 0u);
    EXPECT_TRUE(Queue::opened().empty());
    // The half-written file must be gone as well, or a cut-off PDF would remain under the usual
    // name.
    EXPECT_FALSE(std::filesystem::exists(folder + "/kestova-calc-print.pdf"));
}

TEST_F(Printing, EmptySheetWritesNoFile) {
    grid.print_active_sheet();
    EXPECT_EQ(grid.status_text, "Empty sheet: nothing to print");
    grid.print_preview();
    EXPECT_EQ(grid.status_text, "Empty sheet: nothing to preview");
    EXPECT_FALSE(std::filesystem::exists(folder + "/kestova-calc-print.pdf"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/kestova-calc-preview.pdf"));
    EXPECT_EQ(queued(), 0u);
}

TEST_F(Printing, PlantedLinksAndForeignFoldersAreRefused) {
    set(0, 0, "x");
    // A link at the file's name is replaced, not written through.
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    const std::string victim = (dir / "victim.txt").string();
    spit(victim, "keep");
    ASSERT_EQ(symlink(victim.c_str(), (folder + "/kestova-calc-preview.pdf").c_str()), 0);
    grid.print_preview();
    EXPECT_EQ(grid.status_text, "Print preview opened in the viewer");
    EXPECT_EQ(slurp(victim), "keep");
    struct stat st {};
    // stat would follow the link and report the victim, a regular file, so only lstat can show
    // that the link itself was replaced.
    ASSERT_EQ(lstat((folder + "/kestova-calc-preview.pdf").c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(Queue::opened(), std::vector<std::string>{folder + "/kestova-calc-preview.pdf"});

    // A folder open to others, or a link in the folder's place, is not used.
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    grid.print_active_sheet();
    EXPECT_EQ(grid.status_text, "Could not print");
    // The real folder has to go first, because symlink fails when the name is taken.
    std::filesystem::remove_all(folder);
    ASSERT_EQ(symlink(dir.str().c_str(), folder.c_str()), 0);
    grid.print_preview();
    EXPECT_EQ(grid.status_text, "Could not preview");
    // The link leads to dir, so a preview written through it would appear there.
    EXPECT_FALSE(std::filesystem::exists(dir / "kestova-calc-preview.pdf"));
    EXPECT_EQ(queued(), 0u);
}

}  // namespace
}  // namespace kestova::calc::test
