/*
 * Checks the life cycle of the logging runtime: which options init refuses and with what code and
 * message, what a second init does, and how a restart continues the same log file. The fixture's
 * tests share the process-wide runtime, so each ends with a shutdown and works in its own log
 * root. Results are read back from the error record and from the log file, with polling where a
 * line may arrive later than the call that logged it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>

#include "kstv_runtime.h"
#include "support/poll.hpp"
#include "support/runtime_env.hpp"

namespace {

class RuntimeInit : public ::testing::Test {
protected:
    // Runs after a failed ASSERT too, and before root is destroyed, so the logger has stopped by
    // the time its folder goes away.
    void TearDown() override { kstv_shutdown(); }
    kstv::test::LogRoot root;
};

kstv_init_options options(const char* name, int32_t abi = KSTV_RUNTIME_ABI_VERSION) {
    return kstv_init_options{name, abi, 0};
}

}  // namespace

TEST_F(RuntimeInit, RejectsBadOptions) {
    const std::string name63(63, 'n'), name64(64, 'n');
    // The row "ABI before name" is wrong in both fields, a null name and ABI 2; code 9 instead of
    // 2 proves that the ABI is compared first.
    struct Case {
        const char* label;
        bool null_options;
        const char* name;
        int32_t abi;
        kstv_result code;
        const char* message;
    } cases[] = {
        {"null options", true, "calc", 1, 2, "options is NULL"},
        {"ABI before name", false, nullptr, 2, 9, "ABI mismatch: host=2 dll=1"},
        {"null name", false, nullptr, 1, 2, "app_name is required"},
        {"empty name", false, "", 1, 2, "app_name is required"},
        {"64 bytes", false, name64.c_str(), 1, 2, "app_name too long (max 63)"},
    };
    for (const auto& c : cases) {
        kstv_error err{};
        const kstv_init_options opts = options(c.name, c.abi);
        EXPECT_EQ(kstv_init(c.null_options ? nullptr : &opts, &err), c.code) << c.label;
        EXPECT_EQ(err.code, c.code) << c.label;
        EXPECT_STREQ(err.message, c.message) << c.label;
        EXPECT_EQ(kstv_is_initialized(), 0) << c.label;
        // The error record is optional: the same refusal must come back through the return value
        // alone.
        EXPECT_EQ(kstv_init(c.null_options ? nullptr : &opts, nullptr), c.code) << c.label << " (null record)";
    }
    kstv_error err{};
    // 63 bytes is the longest accepted name, one less than the refused row, and the refusals
    // before it must not block this init.
    const kstv_init_options ok = options(name63.c_str());
    EXPECT_EQ(kstv_init(&ok, &err), 0);
    EXPECT_EQ(err.code, 0);
    EXPECT_EQ(kstv_is_initialized(), 1);
}

TEST_F(RuntimeInit, SecondInitKeepsTheFirstLogger) {
    const kstv_init_options calc = options("calc"), writer = options("writer");
    ASSERT_EQ(kstv_init(&calc, nullptr), 0);
    kstv_error err{};
    EXPECT_EQ(kstv_init(&writer, &err), 7);
    EXPECT_STREQ(err.message, "kstv_init called twice");
    kstv_log_warn("calc", "still here");
    EXPECT_TRUE(kstv::test::poll_until(
        [&] { return kstv::test::read_text(root.log_file("calc")).find("[calc] still here") != std::string::npos; }));
    // The refused init must not even create a folder for its app; the first logger goes on writing
    // to its own file.
    EXPECT_FALSE(std::filesystem::exists(root.dir() / "Kestova/writer"));
}

TEST_F(RuntimeInit, LogRootThatIsAFileGivesIoFailure) {
    { std::ofstream(root.dir() / "Kestova") << "not a folder"; }
    const kstv_init_options calc = options("calc");
    kstv_error err{};
    // A plain file now occupies the path where the runtime needs a folder, so creating the log
    // directory fails.
    EXPECT_EQ(kstv_init(&calc, &err), 4);
    // Only the fixed prefix of 23 characters is compared, since the text after it depends on the
    // system.
    EXPECT_EQ(std::strncmp(err.message, "cannot create log dir: ", 23), 0) << err.message;
    EXPECT_EQ(kstv_is_initialized(), 0);
}

// Threads of this process, from the kernel's list.
size_t thread_count() {
    // Each thread has one entry in this folder, and a default-constructed iterator marks the end,
    // so the distance is the number of threads.
    return static_cast<size_t>(std::distance(std::filesystem::directory_iterator("/proc/self/task"),
                                             std::filesystem::directory_iterator()));
}

TEST_F(RuntimeInit, ReinitAfterShutdownAppendsToTheSameFile) {
    const kstv_init_options calc = options("calc");
    // Taken before init, so that the comparison after shutdown does not depend on how many threads
    // the process already had.
    const size_t threads_before = thread_count();
    ASSERT_EQ(kstv_init(&calc, nullptr), 0);
    kstv_log_info("calc", "first run");
    kstv_shutdown();
    EXPECT_EQ(kstv_is_initialized(), 0);
    // Shutdown returns with every line written and its logging thread gone.
    const std::string after_shutdown = kstv::test::read_text(root.log_file("calc"));
    EXPECT_NE(after_shutdown.find("first run"), std::string::npos) << after_shutdown;
    EXPECT_NE(after_shutdown.find("kstv_runtime shutdown"), std::string::npos) << after_shutdown;
    EXPECT_EQ(thread_count(), threads_before);
    kstv_log_warn("calc", "dropped after shutdown");
    ASSERT_EQ(kstv_init(&calc, nullptr), 0);
    kstv_log_warn("calc", "second run");
    const std::string file = root.log_file("calc");
    ASSERT_TRUE(kstv::test::poll_until(
        [&] { return kstv::test::read_text(file).find("second run") != std::string::npos; }));
    const std::string text = kstv::test::read_text(file);
    EXPECT_NE(text.find("first run"), std::string::npos);
    EXPECT_NE(text.find("kstv_runtime shutdown"), std::string::npos);
    // Checked after "second run" has arrived, so that the file already holds output of the second
    // logger; a line logged between the two runs must not have been kept for it.
    EXPECT_EQ(text.find("dropped after shutdown"), std::string::npos);
}

TEST_F(RuntimeInit, ShutdownWithoutInitDoesNothing) {
    kstv_shutdown();
    kstv_shutdown();
    EXPECT_EQ(kstv_is_initialized(), 0);
    // There is nothing to assert here: the call passes by returning normally without a logger.
    kstv_log_info("calc", "nobody listens");
}

TEST(RuntimeVersion, ReportsItsVersions) {
    EXPECT_STREQ(kstv_version_string(), "0.1.0");
    EXPECT_EQ(kstv_runtime_abi_version(), 1);
}
