/*
 * Checks which environment variables decide the home, data, documents and temporary folders, and
 * in what order they are consulted. ScopedEnv changes the process environment for one block and
 * puts it back, so the blocks do not leak into each other. The remaining tests use the real file
 * system and machine.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <optional>
#include <string>

#include "kstv_platform/folders.hpp"
#include "kstv_platform/system_info.hpp"
#include "support/temp_dir.hpp"

namespace {

// Sets (or with nullopt unsets) an environment variable for the life of the object.
class ScopedEnv {
public:
    // The old value is copied before setenv runs, because the pointer from getenv may not survive
    // the change. The name is kept as a bare pointer and must outlive the object, as string
    // literals do.
    ScopedEnv(const char* name, std::optional<std::string> value) : name_(name) {
        if (const char* old = getenv(name)) old_ = old;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~ScopedEnv() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

}  // namespace

// USERPROFILE wins over HOME, and a trailing slash is dropped from the result.
TEST(Folders, FollowTheEnvironmentInOrder) {
    using kstv::platform::documents_dir;
    using kstv::platform::home_dir;
    using kstv::platform::local_data_dir;
    using kstv::platform::temp_dir;
    {
        ScopedEnv a("USERPROFILE", "/users/ana/"), b("HOME", "/home/other");
        EXPECT_EQ(home_dir(), "/users/ana");
    }
    // These two last to the end of the test, so the fallbacks below build on /home/ana.
    ScopedEnv profile("USERPROFILE", std::nullopt), home("HOME", "/home/ana");
    EXPECT_EQ(home_dir(), "/home/ana");
    {
        ScopedEnv a("LOCALAPPDATA", "/data/local"), b("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(local_data_dir(), "/data/local");
    }
    {
        ScopedEnv a("LOCALAPPDATA", std::nullopt), b("XDG_DATA_HOME", "/xdg");
        EXPECT_EQ(local_data_dir(), "/xdg");
    }
    {
        // An empty LOCALAPPDATA counts as unset, so the lookup falls through to the home folder.
        ScopedEnv a("LOCALAPPDATA", ""), b("XDG_DATA_HOME", std::nullopt);
        EXPECT_EQ(local_data_dir(), "/home/ana/.local/share");
    }
    {
        ScopedEnv a("XDG_DOCUMENTS_DIR", std::nullopt);
        EXPECT_EQ(documents_dir(), "/home/ana/Documents");
    }
    {
        ScopedEnv a("XDG_DOCUMENTS_DIR", "/docs");
        EXPECT_EQ(documents_dir(), "/docs");
    }
    {
        ScopedEnv a("TMPDIR", std::nullopt);
        EXPECT_EQ(temp_dir(), "/tmp");
    }
    {
        ScopedEnv a("TMPDIR", "/scratch/");
        EXPECT_EQ(temp_dir(), "/scratch");
    }
}

// This ties the test to a binary called test_platform.
TEST(Folders, ExecutableDirHoldsThisTest) {
    const std::string dir = kstv::platform::executable_dir();
    ASSERT_FALSE(dir.empty());
    EXPECT_TRUE(std::filesystem::exists(dir + "/test_platform"));
}

TEST(Folders, CreateDirectoriesReportsAFileInTheWay) {
    kstv::test::TempDir tmp;
    std::string why;
    EXPECT_TRUE(kstv::platform::create_directories((tmp / "a/b/c").string(), &why));
    EXPECT_TRUE(std::filesystem::is_directory(tmp / "a/b/c"));
    { std::ofstream(tmp / "file") << "x"; }
    EXPECT_FALSE(kstv::platform::create_directories((tmp / "file/sub").string(), &why));
    EXPECT_FALSE(why.empty());
}

TEST(SystemInfo, ProcessorCountIsPositive) { EXPECT_GE(kstv::platform::processor_count(), 1); }
