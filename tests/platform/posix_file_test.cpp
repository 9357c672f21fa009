#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "kstv_platform/posix_file.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using namespace kstv::platform;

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
    EXPECT_EQ(read_full(fd, buffer, sizeof(buffer)), 3);
    close(fd);
    EXPECT_FALSE(replace_file((dir / "gone").string(), (dir / "doc.txt").string()));
    EXPECT_EQ(errno, ENOENT);
}
