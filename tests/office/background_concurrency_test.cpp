// The launcher's background work beside its UI thread: a folder pass read while it runs and dropped
// part of the way, and the copy watcher writing saves back while its caller asks about it.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "encryption.hpp"
#include "folder_pass.hpp"
#include "kstv_runtime.h"
#include "kstv_task.h"
#include "open_copies.hpp"
#include "support/poll.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

// Runs a folder pass and a copy watcher on real files while the test's own thread plays the
// caller. The fixture points the data and runtime folders into a temporary directory, then starts
// the runtime and the task scheduler. One test polls a pass until it ends, then drops a second one
// early and looks at the mark left on the folder. The other ties a decrypted copy to a live child
// process, saves over the copy, waits for the encrypted file to follow, and then expects the copy
// to go once the child has ended.
extern char** environ;

namespace kestova::shell::test {
namespace {

namespace fs = std::filesystem;
using kstv::test::poll_until;
using kstv::test::read_text;

// Creates missing parent folders and replaces old content. The stream is a temporary, so it is
// flushed and closed before the function returns, and the next step can read the file at once.
void put(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

class Background : public ::testing::Test {
protected:
    void SetUp() override {
        // Set before the runtime starts, so that start-up code reading these variables finds the
        // test's folders.
        env.set("LOCALAPPDATA", (dir / "data").string()).set("XDG_RUNTIME_DIR", (dir / "run").string());
        fs::create_directories(dir / "run");
        // A runtime directory is expected to be open to its owner alone, whatever the umask gave
        // it.
        fs::permissions(dir / "run", fs::perms::owner_all, fs::perm_options::replace);
        const kstv_init_options rt{"shell", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&rt, nullptr), 0);
        kstv_task_scheduler_options options{KSTV_TASK_ABI_VERSION, 2, -1};
        ASSERT_EQ(kstv_task_scheduler_init(&options, nullptr), 0);
    }
    // Stops in the reverse order of SetUp: the scheduler goes before the runtime it was started
    // on.
    void TearDown() override {
        kstv_task_scheduler_shutdown();
        kstv_shutdown();
    }
    // Declared before env and so destroyed after it; the folders outlast the object holding the
    // variables that name them.
    kstv::test::TempDir dir;
    kstv::test::ScopedEnv env;
};

TEST_F(Background, APassIsReadWhileItRunsAndCanBeDroppedPartWay) {
    const std::string folder = (dir / "Work").string();
    for (int i = 0; i < 4; ++i) put(folder + "/f" + std::to_string(i) + ".txt", std::string(4000, 'a' + i));
    {
        FolderPass pass(FolderPass::encrypt, folder, "Work", SecretText("password1"), nullptr);
        pass.start();
        // Starts below zero so that a first reading of 0 passes; after that no reading may fall
        // behind the one before.
        float last = -1;
        // Polls without sleeping, so that progress is read as often as possible while the pass is
        // updating it.
        while (!pass.done()) {
            const PassProgress p = pass.progress();
            EXPECT_GE(p.fraction, last);
            last = static_cast<float>(p.fraction);
        }
        const PassReport r = pass.report();
        EXPECT_TRUE(r.complete);
        EXPECT_EQ(r.done, 4);
    }
    // Eight plain files join the four encrypted ones, so the folder is mixed before the second
    // pass begins. Even if two files were decrypted before the drop took effect, two encrypted
    // ones would remain beside ten plain ones.
    for (int i = 4; i < 12; ++i) put(folder + "/g" + std::to_string(i) + ".txt", "more");
    {
        FolderPass dropped(FolderPass::decrypt, folder, "Work", SecretText("password1"), nullptr);
        dropped.start();
        while (dropped.progress().files_done == 0 && !dropped.done()) std::this_thread::yield();
    }  // cancelled after its current file and waited for
    EXPECT_EQ(folder_mark(folder), FolderMark::partial);  // plain and encrypted files side by side
}

// Starts a child that lives about two seconds and returns its pid, or -1 when it could not be
// started. The arguments are writable arrays because argv takes char*, which a string literal does
// not convert to.
pid_t start_sleeper() {
    char sleep_path[] = "/bin/sleep";
    char seconds[] = "2";
    char* argv[] = {sleep_path, seconds, nullptr};
    pid_t pid = -1;
    return posix_spawn(&pid, sleep_path, nullptr, nullptr, argv, environ) == 0 ? pid : -1;
}

TEST_F(Background, TheWatcherWritesSavesBackWhileItsCallerAsks) {
    const std::string source = (dir / "Work/notes.txt").string();
    put(source, "first");
    ASSERT_EQ(encrypt_file(source, "password1"), CryptoOutcome::ok);
    const std::string encrypted = source + ".kstenc";
    const std::string folder = new_copy_folder(private_copy_root());
    ASSERT_FALSE(folder.empty());
    std::string copy;
    ASSERT_TRUE(decrypt_to_copy(encrypted, "password1", folder, copy));
    const pid_t program = start_sleeper();
    ASSERT_GT(program, 0);
    // The start time goes with the pid because the system can give a pid to another process later.
    // Both are read while the child runs, and the copy's state is taken before the save, as the
    // point to compare with.
    CopyRecord record{encrypted, "notes.txt", program, process_start_time(program), copy_state_of(copy)};
    ASSERT_TRUE(write_copy_record(folder, record));
    // Atomic because the callback may run on another thread, and declared before the watcher so
    // that it is still there when the watcher is destroyed.
    std::atomic<int> wakes{0};
    CopyWatcher watcher([&] { ++wakes; });
    ASSERT_TRUE(watcher.watch(folder, record, SecretText("password1")));
    // A save as the programs make one: a sibling renamed onto the name.
    put(copy + ".kstv-tmp", "first, then saved");
    // After the rename the name leads to a different file, so following only the file first opened
    // would miss this save.
    fs::rename(copy + ".kstv-tmp", copy);
    // Each round also asks the watcher for its sources and notices, so these calls overlap with
    // its work; no round may see more than one source or any notice.
    EXPECT_TRUE(poll_until([&] {
        EXPECT_LE(watcher.sources().size(), 1u);
        EXPECT_TRUE(watcher.take_notices().empty());
        return check_password(encrypted, "password1") == CryptoOutcome::ok && [&] {
            // Each try decrypts into a folder of its own and removes it again, so a failed round
            // leaves nothing for the next.
            const std::string probe = new_copy_folder(private_copy_root());
            std::string out;
            const bool same = decrypt_to_copy(encrypted, "password1", probe, out) && read_text(out) == "first, then saved";
            remove_copy_folder(probe);
            return same;
        }();
    }, std::chrono::milliseconds(20000)));
    // The program ends: the copy goes.
    ::waitpid(program, nullptr, 0);
    // The child has been reaped by now, so its pid no longer lingers as a zombie. The folder is
    // looked at only after the watched count has reached zero.
    EXPECT_TRUE(poll_until([&] { return watcher.watched() == 0; }, std::chrono::milliseconds(10000)));
    EXPECT_FALSE(fs::exists(folder));
}

}  // namespace
}  // namespace kestova::shell::test
