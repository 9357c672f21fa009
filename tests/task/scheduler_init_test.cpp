/*
 * Checks how the task scheduler starts: which options and calls it refuses, the error code and
 * message given for each, and how many workers it reports. The first test starts and stops the
 * runtime itself, because some of its rows need it absent. The SchedulerTest ones begin without a
 * scheduler and call start_scheduler when they want one, so a submit made before that call shows
 * the not-running error.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "kstv_platform/system_info.hpp"
#include "support/task_env.hpp"

using kstv::test::SchedulerTest;

// The rows fix the order of the checks: null options first, then the ABI number, then the runtime.
// ABI 2 without a runtime gives 9, not 6, so the version is compared before the runtime is looked
// for.
TEST(SchedulerInit, NeedsTheRuntimeAndChecksOptions) {
    kstv::test::LogRoot root;
    struct Case {
        const char* label;
        bool runtime;
        bool null_options;
        int32_t abi;
        kstv_result code;
        const char* message;
    } cases[] = {
        {"null options", false, true, 1, 2, "options is NULL"},
        {"ABI before runtime", false, false, 2, 9, "task ABI host=2 dll=1"},
        {"runtime missing", false, false, 1, 6, "kstv_runtime must be initialised first"},
        {"ABI with runtime", true, false, 3, 9, "task ABI host=3 dll=1"},
    };
    for (const auto& c : cases) {
        if (c.runtime) {
            const kstv_init_options rt{"tasktest", KSTV_RUNTIME_ABI_VERSION, 0};
            ASSERT_EQ(kstv_init(&rt, nullptr), 0);
        }
        const kstv_task_scheduler_options options{c.abi, 1, 30000};
        kstv_error err{};
        EXPECT_EQ(kstv_task_scheduler_init(c.null_options ? nullptr : &options, &err), c.code) << c.label;
        EXPECT_STREQ(err.message, c.message) << c.label;
        EXPECT_EQ(kstv_task_scheduler_is_initialized(), 0) << c.label;
        // Runs after each row, so the runtime started for one row is not still up for the next.
        kstv_shutdown();
    }
}

// With no scheduler, a null function still gives 2 rather than 6, so arguments are checked before
// the running state.
TEST_F(SchedulerTest, SubmitNeedsARunningSchedulerAndAFunction) {
    kstv_task* handle = nullptr;
    kstv_error err{};
    const auto noop = [](kstv_cancel_token*, void*) -> int32_t { return 0; };
    EXPECT_EQ(kstv_task_submit(noop, nullptr, 1, 0, &handle, &err), 6);
    EXPECT_STREQ(err.message, "scheduler not running");
    EXPECT_EQ(kstv_task_submit(nullptr, nullptr, 1, 0, &handle, &err), 2);
    EXPECT_STREQ(err.message, "fn or out_handle is NULL");
    start_scheduler(1);
    EXPECT_EQ(kstv_task_submit(noop, nullptr, 1, 0, nullptr, &err), 2);
    // A null error pointer is accepted; the code comes back all the same.
    EXPECT_EQ(kstv_task_submit(nullptr, nullptr, 1, 0, &handle, nullptr), 2);
}

// The refused second init leaves the first scheduler and its two workers in place.
TEST_F(SchedulerTest, SecondInitGivesAlreadyRunning) {
    start_scheduler(2);
    const kstv_task_scheduler_options options{KSTV_TASK_ABI_VERSION, 2, 0};
    kstv_error err{};
    EXPECT_EQ(kstv_task_scheduler_init(&options, &err), 7);
    EXPECT_STREQ(err.message, "scheduler already running");
    EXPECT_EQ(kstv_task_scheduler_worker_count(), 2);
}

TEST_F(SchedulerTest, DefaultWorkerCountFollowsTheProcessors) {
    start_scheduler(0);
    // Zero asks for one worker fewer than the processors, but at least two: 8 processors give 7,
    // and 1 gives 2.
    EXPECT_EQ(kstv_task_scheduler_worker_count(), std::max(2, kstv::platform::processor_count() - 1));
    kstv_task_scheduler_shutdown();
    EXPECT_EQ(kstv_task_scheduler_worker_count(), 0);
    EXPECT_EQ(kstv_task_scheduler_is_initialized(), 0);
    start_scheduler(3);
    EXPECT_EQ(kstv_task_scheduler_worker_count(), 3);
}

TEST_F(SchedulerTest, StartLineReachesTheLog) {
    start_scheduler(2, -1);
    kstv_log_warn("", "marker");
    const std::string file = root.log_file("tasktest");
    // The marker is logged after the start, so once it is in the file the start line can be looked
    // for without a second wait.
    ASSERT_TRUE(kstv::test::poll_until([&] { return kstv::test::read_text(file).find("marker") != std::string::npos; }));
    EXPECT_NE(kstv::test::read_text(file).find("[kstv_task] scheduler started workers=2 watchdog=30000ms"),
              std::string::npos);
}

TEST(SchedulerAbi, ReportsItsVersion) { EXPECT_EQ(kstv_task_abi_version(), 1); }
