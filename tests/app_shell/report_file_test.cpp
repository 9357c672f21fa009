// Report files in the temporary folder: written whole under their name, never through a link
// planted there, and false where nothing can be written.
#include <gtest/gtest.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "app_shell/report_file.hpp"
#include "support/poll.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;

namespace kestova::app {
namespace {

using kstv::test::read_text;

class ReportFile : public ::testing::Test {
protected:
    void SetUp() override { setenv("TMPDIR", temp.str().c_str(), 1); }
    void TearDown() override { kstv::test::restore_temp_env(); }

    // The files of the temporary folder, so leftovers of a failed write show.
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(temp.path())) names.push_back(e.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    kstv::test::TempDir temp, elsewhere;
};

TEST_F(ReportFile, WritesTheTextUnderItsName) {
    ASSERT_TRUE(write_report_file("kstv-selftest.txt", "colwidth: ok 145.000000"));
    EXPECT_EQ(read_text((temp / "kstv-selftest.txt").string()), "colwidth: ok 145.000000");
    ASSERT_TRUE(write_report_file("kstv-selftest.txt", ""));  // a second report replaces the first
    EXPECT_EQ(read_text((temp / "kstv-selftest.txt").string()), "");
    EXPECT_EQ(entries(), std::vector<std::string>{"kstv-selftest.txt"});
}

TEST_F(ReportFile, APlantedLinkIsReplacedAndItsTargetKept) {
    const fs::path target = elsewhere / "victim.txt";
    std::ofstream(target) << "precious";
    fs::create_symlink(target, temp / "report.txt");
    fs::create_symlink(elsewhere / "absent.txt", temp / "dangling.txt");

    ASSERT_TRUE(write_report_file("report.txt", "new report"));
    ASSERT_TRUE(write_report_file("dangling.txt", "other report"));
    EXPECT_FALSE(fs::is_symlink(temp / "report.txt"));
    EXPECT_EQ(read_text((temp / "report.txt").string()), "new report");
    EXPECT_EQ(read_text(target.string()), "precious");
    EXPECT_FALSE(fs::is_symlink(temp / "dangling.txt"));
    EXPECT_FALSE(fs::exists(elsewhere / "absent.txt"));  // the link's target was not created
}

TEST_F(ReportFile, NamesThatAreNotPlainFileNames) {
    for (const char* name : {"", ".", "..", "sub/report.txt", "../escape.txt", "/etc/report.txt"})
        EXPECT_FALSE(write_report_file(name, "x")) << name;
    EXPECT_TRUE(entries().empty());
    EXPECT_FALSE(fs::exists(temp.path().parent_path() / "escape.txt"));
}

// Runs `write` as a user who cannot write into a 0555 folder: the test itself, or, when it runs
// as root (who writes anywhere), a child that gives up root first.
bool as_unprivileged(const std::function<bool()>& write) {
    if (geteuid() != 0) return write();
    const pid_t pid = fork();
    if (pid == 0) {
        const gid_t nobody = 65534;
        if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(3);
        _exit(write() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return true;
    EXPECT_NE(WEXITSTATUS(status), 3) << "could not give up root";
    return WEXITSTATUS(status) == 0;
}

TEST_F(ReportFile, AReadOnlyTemporaryFolderAnswersFalse) {
    const fs::path folder = temp / "readonly";
    fs::create_directory(folder);
    std::ofstream(folder / "report.txt") << "old";
    fs::permissions(temp.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    setenv("TMPDIR", folder.c_str(), 1);
    EXPECT_FALSE(as_unprivileged([] { return write_report_file("report.txt", "new"); }));
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(read_text((folder / "report.txt").string()), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

}  // namespace
}  // namespace kestova::app
