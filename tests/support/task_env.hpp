// A runtime and a running scheduler for one test, both stopped afterwards.
#pragma once

#include <gtest/gtest.h>

#include "kstv_runtime.h"
#include "kstv_task.h"
#include "support/poll.hpp"
#include "support/runtime_env.hpp"

namespace kstv::test {

class SchedulerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const kstv_init_options options{"tasktest", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), 0);
    }
    void TearDown() override {
        // The scheduler stops while the runtime is still up; this runs even when a test never
        // called start_scheduler.
        kstv_task_scheduler_shutdown();
        kstv_shutdown();
    }
    void start_scheduler(int32_t workers, int32_t watchdog_ms = 30000) {
        const kstv_task_scheduler_options options{KSTV_TASK_ABI_VERSION, workers, watchdog_ms};
        ASSERT_EQ(kstv_task_scheduler_init(&options, nullptr), 0);
    }

    // As a member it is built before SetUp and destroyed after TearDown, so LOCALAPPDATA names the
    // temporary folder from kstv_init through kstv_shutdown.
    LogRoot root;
};

}  // namespace kstv::test
