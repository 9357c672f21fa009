// Starts a task that never polls its token, then leaves main. Used by task_exit_test.
#include <unistd.h>

#include <cstdio>

#include "kstv_runtime.h"
#include "kstv_task.h"

namespace {
// Never returns, so its worker is still inside it when main ends. The flag is set first to tell
// main that the task is really running.
int32_t ignore_token(kstv_cancel_token*, void* started) {
    *static_cast<volatile int*>(started) = 1;
    for (;;) usleep(10000);
}
}  // namespace

// Each failed step has its own exit code, 10 to 12, which the parent sees as a non-zero status.
int main() {
    const kstv_init_options options{"exitprobe", KSTV_RUNTIME_ABI_VERSION, 0};
    if (kstv_init(&options, nullptr) != 0) return 10;
    const kstv_task_scheduler_options sched{KSTV_TASK_ABI_VERSION, 2, 30000};
    if (kstv_task_scheduler_init(&sched, nullptr) != 0) return 11;
    static volatile int started = 0;
    kstv_task* handle = nullptr;
    if (kstv_task_submit(ignore_token, const_cast<int*>(&started), 1, 0, &handle, nullptr) != 0) return 12;
    while (started == 0) usleep(1000);
    kstv_task_release(handle);
    kstv_shutdown();
    std::puts("leaving main");
    // Stdout is a pipe under the test, so without the flush the line could wait in the buffer
    // until exit.
    std::fflush(stdout);
    return 0;
}
