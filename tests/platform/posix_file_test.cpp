/*
 * Exercises the POSIX file helpers against real folders: creating temporary files, writing and
 * syncing them, and moving them into place. The usual path is create, write_all, sync_and_close,
 * then replace_file, which puts the finished file under its final name. Failures are reported
 * through a false result and errno, so errno is read straight after the failing call.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>

#include "kstv_platform/posix_file.hpp"
#include "support/poll.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace kstv::platform;

// Only "/" separates folders, so a path with backslashes has no parent. Repeated slashes collapse:
// "//c.txt" gives "/".
TEST(PosixFile, ParentFolder) {
    const struct {
        const char* path;
        const char* parent;
    } cases[] = {
        {"a/b/c.txt", "a/b"}, {"c.txt", ""},      {"/c.txt", "/"},     {"//c.txt", "/"},
        {"a//b", "a"},        {"/x/y", "/x"},     {"a\\b\\c", ""},     {"dir/", "dir"},
    };
    for (const auto& c : cases) EXPECT_EQ(parent_folder(c.path), c.parent) << c.path;
}

TEST(PosixFile, UniqueFilesAreFreshAndExclusive) {
    kstv::test::TempDir dir;
    const std::string prefix = (dir / "doc.txt.kstv-tmp").string();
    std::set<std::string> names;
    // The files stay on disk through the loop, so each new name must avoid those made before it.
    for (int i = 0; i < 20; ++i) {
        UniqueFile f = create_unique_file(prefix, 0600);
        ASSERT_GE(f.fd, 0);
        EXPECT_EQ(f.path.rfind(prefix + ".", 0), 0u);
        EXPECT_TRUE(names.insert(f.path).second);
        ASSERT_TRUE(write_all(f.fd, "abc", 3));
        EXPECT_TRUE(sync_and_close(f.fd));
    }
    const std::string first = *names.begin();
    ASSERT_TRUE(replace_file(first, (dir / "doc.txt").string()));
    EXPECT_FALSE(fs::exists(first));
    const int fd = open((dir / "doc.txt").c_str(), O_RDONLY);
    char buffer[8];
    // The buffer holds 8 bytes but the file has 3: reaching the end early returns the short count
    // and is not an error.
    EXPECT_EQ(read_full(fd, buffer, sizeof(buffer)), 3);
    close(fd);
    EXPECT_FALSE(replace_file((dir / "gone").string(), (dir / "doc.txt").string()));
    EXPECT_EQ(errno, ENOENT);
}

namespace {
void write_file(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string file_text(const fs::path& path) { return kstv::test::read_text(path.string()); }
}  // namespace

TEST(PosixFile, RenameNoReplaceNeverOverwrites) {
    kstv::test::TempDir dir;
    write_file(dir / "a.txt", "new");
    write_file(dir / "b.txt", "taken");
    fs::create_symlink(dir / "nowhere", dir / "link");

    // Clearing errno first proves that EEXIST comes from this call.
    errno = 0;
    EXPECT_FALSE(rename_no_replace((dir / "a.txt").string(), (dir / "b.txt").string()));
    EXPECT_EQ(errno, EEXIST);
    EXPECT_EQ(file_text(dir / "a.txt"), "new");
    EXPECT_EQ(file_text(dir / "b.txt"), "taken");
    // A dangling link is a taken name too.
    EXPECT_FALSE(rename_no_replace((dir / "a.txt").string(), (dir / "link").string()));
    EXPECT_EQ(errno, EEXIST);
    // The link itself must survive, although its target does not exist.
    EXPECT_TRUE(fs::is_symlink(dir / "link"));

    fs::create_directory(dir / "sub");
    ASSERT_TRUE(rename_no_replace((dir / "a.txt").string(), (dir / "sub/c.txt").string()));
    EXPECT_FALSE(fs::exists(dir / "a.txt"));
    EXPECT_EQ(file_text(dir / "sub/c.txt"), "new");
    ASSERT_TRUE(rename_no_replace((dir / "sub").string(), (dir / "moved").string()));  // folders move too
    EXPECT_EQ(file_text(dir / "moved/c.txt"), "new");

    EXPECT_FALSE(rename_no_replace((dir / "gone").string(), (dir / "free").string()));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_FALSE(fs::exists(dir / "free"));
}

// Temporary siblings have one short name whatever the target's, so a target whose name is near
// the file system's limit can still be replaced.
TEST(PosixFile, TempBesideHasAFixedShortName) {
    kstv::test::TempDir dir;
    // The second name is 250 + 5 = 255 bytes, the usual limit for one name, so a temporary name
    // made by adding a suffix to it would be too long.
    for (const std::string& name : {std::string("a"), std::string(250, 'n') + ".xlsx"}) {
        UniqueFile f = create_temp_beside((dir / name).string(), 0600);
        ASSERT_GE(f.fd, 0) << name.size();
        const std::string base = fs::path(f.path).filename().string();
        EXPECT_EQ(base.size(), 14u);  // ".kstv-" and eight hex digits
        EXPECT_EQ(base.rfind(".kstv-", 0), 0u);
        EXPECT_EQ(fs::path(f.path).parent_path(), dir.path());
        EXPECT_TRUE(sync_and_close(f.fd));
        // The target does not exist yet, so replace_file must also work when there is nothing to
        // replace.
        EXPECT_TRUE(replace_file(f.path, (dir / name).string()));
    }
}
