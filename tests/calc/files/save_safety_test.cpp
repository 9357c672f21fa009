// A save never loses the previous file, says when it failed, changes the workbook's path, recent
// list and sidecar only once written, and two saves of one path do not overlap.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "files_fixture.hpp"
#include "kstv_fmt_ooxml.h"
#include "kstv_runtime.h"
#include "kstv_task.h"
#include "support/runtime_env.hpp"

namespace kestova::calc::test {
namespace {

class SaveSafety : public FilesTest {};

// The runtime with its task scheduler, so saves run on a worker.
bool start_scheduler() {
    kstv_init_options options{"calc", KSTV_RUNTIME_ABI_VERSION, 0};
    if (kstv_init(&options, nullptr) != KSTV_OK) return false;
    if (kstv_task_scheduler_is_initialized() != 0) return true;
    const kstv_task_scheduler_options tasks{KSTV_TASK_ABI_VERSION, 2, 0};
    return kstv_task_scheduler_init(&tasks, nullptr) == KSTV_OK;
}

// Unsaved changes are what the workbook's own file does not hold yet: a typed entry (even one still
// being typed), an undo, a sheet added; a save to the workbook's own file or an open clears them,
// a CSV copy elsewhere and a failed save do not.
TEST_F(SaveSafety, UnsavedChangesFollowTheWorkbooksOwnFile) {
    auto type = [&](const char* text) {
        grid.begin_edit(text);
        grid.commit_edit();
    };
    EXPECT_FALSE(grid.has_unsaved_changes());
    grid.begin_edit("x");
    EXPECT_TRUE(grid.has_unsaved_changes()) << "an entry being typed";
    grid.cancel_edit();
    EXPECT_FALSE(grid.has_unsaved_changes());
    type("1");
    EXPECT_TRUE(grid.has_unsaved_changes());
    save_xlsx_at(path("book.xlsx"));
    EXPECT_FALSE(grid.has_unsaved_changes());
    grid.undo();
    EXPECT_TRUE(grid.has_unsaved_changes());
    save_xlsx_at(path("book.xlsx"));
    grid.add_sheet();
    EXPECT_TRUE(grid.has_unsaved_changes());
    save_xlsx_at(path("book.xlsx"));
    type("2");
    grid.save_csv(path("copy.csv"));
    grid.finish_saves(true);
    EXPECT_TRUE(grid.has_unsaved_changes()) << "a copy elsewhere";
    write_file(path("file"), "x");
    save_xlsx_at(path("file") + "/sub/book.xlsx");
    EXPECT_TRUE(grid.has_unsaved_changes()) << "a failed save";
    ASSERT_TRUE(grid.open_path(path("copy.csv")));
    EXPECT_FALSE(grid.has_unsaved_changes());
    type("3");
    file_commands().ask_choice = [](CellGrid&, const std::string&, const std::vector<std::string>&) { return 0; };
    grid.dispatch("file.save");  // keep CSV
    grid.finish_saves(true);
    EXPECT_FALSE(grid.has_unsaved_changes());
}

TEST_F(SaveSafety, AFailedSaveChangesNothingAndSaysSo) {
    set("A1", "1");
    grid.props.title = "kept";
    const std::string file = path("plain");
    write_file(file, "x");
    mkdir(path("folder.xlsx").c_str(), 0755);
    for (const std::string& target : {file + "/book.xlsx", path("folder.xlsx")}) {
        SCOPED_TRACE(target);
        save_xlsx_at(target);
        EXPECT_EQ(grid.status_text.rfind("Save failed: ", 0), 0u) << grid.status_text;
        EXPECT_TRUE(grid.file_path.empty());
        EXPECT_TRUE(grid.recent_files.empty());
        EXPECT_FALSE(exists(sidecar_path(target)));
    }
    EXPECT_EQ(read_file(file), "x");
}

TEST_F(SaveSafety, CancellingTheDialogChangesNothing) {
    set("A1", "1");
    Answers::path().clear();
    grid.save_xlsx(true);
    grid.finish_saves(true);
    EXPECT_TRUE(grid.file_path.empty());
    EXPECT_TRUE(grid.recent_files.empty());
}

TEST_F(SaveSafety, SuccessUpdatesPathRecentListAndSidecar) {
    set("A1", "1");
    grid.props.title = "Budget";
    const std::string book = path("book.xlsx");
    save_xlsx_at(book);
    EXPECT_EQ(grid.file_path, book);
    EXPECT_EQ(grid.recent_files, std::vector<std::string>{book});
    EXPECT_TRUE(exists(sidecar_path(book)));
    EXPECT_NE(read_file(grid.recent_files_path()).find(book), std::string::npos);
}

// The workbook is written, but its properties file cannot be: the status line says so and why,
// in either language; removing a stale one that cannot go says so too.
TEST_F(SaveSafety, ASidecarThatCannotBeWrittenIsReported) {
    set("A1", "1");
    const std::string book = path("book.xlsx");
    mkdir(sidecar_path(book).c_str(), 0755);  // a folder where the file would go
    write_file(sidecar_path(book) + "/inside", "x");
    struct Case {
        bool spanish;
        const char* title;  // "" removes the properties file
        const char* status;
    } cases[] = {
        {false, "Budget", "Saved, but the properties file could not be written: "},
        {true, "Budget", "Guardado, pero no se pudo escribir el archivo de propiedades: "},
        {false, "", "Saved, but the old properties file could not be removed: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        grid.spanish = c.spanish;
        grid.props.title = c.title;
        save_xlsx_at(book);
        EXPECT_EQ(grid.status_text.rfind(c.status, 0), 0u) << grid.status_text;
        EXPECT_GT(grid.status_text.size(), std::string(c.status).size()) << "a reason follows";
        EXPECT_EQ(grid.file_path, book);  // the workbook itself is saved
        EXPECT_TRUE(exists(book));
    }
    grid.spanish = false;
}

// Names up to the file system's limit save: the temporary sibling's name does not grow with the
// target's. One byte past the limit fails and says why.
TEST_F(SaveSafety, LongNamesSaveAndOneTooLongSaysWhy) {
    set("A1", "1");
    grid.props.title = "long";
    for (const size_t letters : {240u, 245u, 250u}) {
        const std::string book = path(std::string(letters, 'n') + ".xlsx");
        SCOPED_TRACE(book.size());
        save_xlsx_at(book);
        EXPECT_EQ(grid.status_text.rfind("Saved: ", 0), 0u) << grid.status_text;
        EXPECT_EQ(grid.file_path, book);
        EXPECT_TRUE(exists(book));
        EXPECT_TRUE(exists(sidecar_path(book))) << "the properties beside it";
        grid.props = DocProperties{};
        grid.load_properties(book);
        EXPECT_EQ(grid.props.title, "long");
    }
    const std::string too_long = path(std::string(251, 'n') + ".xlsx");  // 256 bytes
    save_xlsx_at(too_long);
    EXPECT_EQ(grid.status_text.rfind("Save failed: ", 0), 0u) << grid.status_text;
    EXPECT_NE(grid.status_text.find("too long"), std::string::npos) << grid.status_text;
}

// The sidecar's name: the workbook's with the suffix while that fits one path component, else
// cut between characters with a hash of the whole name, stable and apart for names that share
// their first bytes.
TEST_F(SaveSafety, SidecarNamesFitTheFileSystem) {
    const std::string suffix = ".kstvprops.json";
    const auto name_of = [](const std::string& p) { return p.substr(p.rfind('/') + 1); };
    struct Case {
        std::string workbook;  // file name
        bool plain;
    } cases[] = {
        {"book.xlsx", true},
        {std::string(235, 'a') + ".xlsx", true},   // 240 + 15 = 255 bytes
        {std::string(236, 'a') + ".xlsx", false},  // 256
        {std::string(245, 'a') + ".xlsx", false},
        {std::string(250, 'a') + ".xlsx", false},
        {std::string(220, 'a') + std::string(10, 'b') + "Ã±" + std::string(14, 'c') + ".xlsx", false},
        {std::string(222, 'a') + "â¬" + std::string(30, 'c'), false},  // a euro sign at the cut
    };
    std::set<std::string> hashed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.workbook.size());
        const std::string side = name_of(sidecar_path("/some/folder/" + c.workbook));
        EXPECT_LE(side.size(), 255u);
        EXPECT_EQ(side.size() >= suffix.size() && side.compare(side.size() - suffix.size(), suffix.size(), suffix), 0);
        EXPECT_EQ(side == c.workbook + suffix, c.plain) << side;
        // Stable, whatever the folder; both forms are looked for, the written one first.
        EXPECT_EQ(side, name_of(sidecar_path("other/" + c.workbook)));
        const std::vector<std::string> both = sidecar_paths("/f/" + c.workbook);
        ASSERT_EQ(both.size(), 2u);
        EXPECT_EQ(both[0], "/f/" + side);
        EXPECT_NE(both[1], both[0]);
        if (c.plain) continue;
        hashed.insert(side);
        // The kept part of the name ends on a whole character.
        const std::string kept = side.substr(0, side.size() - suffix.size() - 17);
        EXPECT_EQ(c.workbook.compare(0, kept.size(), kept), 0);
        EXPECT_NE(static_cast<unsigned char>(c.workbook[kept.size()]) & 0xC0, 0x80) << "cut inside a character";
    }
    EXPECT_EQ(hashed.size(), 5u) << "names sharing their first bytes have sidecars apart";
}

// A sidecar kept under the other form of the name is read, and a removal takes both.
TEST_F(SaveSafety, SidecarsAreFoundAndRemovedUnderBothNames) {
    const std::string book = path("book.xlsx");
    const std::vector<std::string> both = sidecar_paths(book);
    write_file(both[1], "{\"title\": \"other form\"}");
    grid.load_properties(book);
    EXPECT_EQ(grid.props.title, "other form");
    write_file(both[0], "{\"title\": \"written form\"}");
    grid.load_properties(book);
    EXPECT_EQ(grid.props.title, "written form");
    EXPECT_EQ(remove_sidecars(book), "");
    EXPECT_FALSE(exists(both[0]));
    EXPECT_FALSE(exists(both[1]));
    EXPECT_EQ(remove_sidecars(path(std::string(250, 'n') + ".xlsx")), "") << "nothing to remove";
}

// Runs in a child: a save held by the test hook in the middle of its write.
[[noreturn]] void save_and_hang(const std::string& book, const std::string& marker) {
    static std::string marker_path;
    marker_path = marker;
    if (!start_scheduler()) _exit(2);
    CellGrid g;
    if (!g.init(false)) _exit(3);
    g.spanish = false;
    kstv_sheet_set_cell(g.sheet, 0, 0, "new", nullptr);
    g.file_path = book;
    g.props.title = "new title";
    file_commands().before_write = [](const std::string&) {
        write_file(marker_path, "held");
        for (;;) pause();
    };
    g.save_xlsx(false);
    for (;;) pause();
}

TEST_F(SaveSafety, KilledMidSaveLeavesTheOldFileWhole) {
    set("A1", "old");
    const std::string book = path("book.xlsx");
    save_xlsx_at(book);
    const std::string before = read_file(book);
    const std::string recent_before = read_file(grid.recent_files_path());
    ASSERT_FALSE(before.empty());
    const std::string marker = path("held");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) save_and_hang(book, marker);
    bool held = false;
    for (int i = 0; i < 600 && !held; ++i) {
        held = exists(marker);
        if (!held) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(held) << "the child never reached the write";
    EXPECT_EQ(read_file(book), before);
    EXPECT_EQ(read_file(grid.recent_files_path()), recent_before);
    EXPECT_FALSE(exists(sidecar_path(book)));
}

int32_t count_cells(const std::string& book) {
    int32_t cells = 0;
    kstv_fmt_import_xlsx_styled(
        book.c_str(), nullptr, [](const kstv_xlsx_cell_ms*, void* user) { ++*static_cast<int32_t*>(user); }, &cells,
        nullptr, nullptr);
    return cells;
}

TEST_F(SaveSafety, TwoQuickSavesGiveOneValidFile) {
    kstv::test::LogRoot logs;
    ASSERT_TRUE(start_scheduler());
    kstv_sheet_begin_bulk(grid.sheet);
    for (int32_t r = 0; r < 20000; ++r) kstv_sheet_set_cell(grid.sheet, 0, r, "1", nullptr);
    kstv_sheet_end_bulk(grid.sheet);
    const std::string book = path("twice.xlsx");
    grid.file_path = book;
    grid.save_xlsx(false);
    set("B1", "2");
    grid.save_xlsx(false);
    grid.finish_saves(true);
    EXPECT_EQ(grid.status_text, "Saved: " + book);
    EXPECT_EQ(count_cells(book), 20001);
    kstv_shutdown();
}

}  // namespace
}  // namespace kestova::calc::test

