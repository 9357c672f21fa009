/*
 * Passes the result of a write between threads: the fields are set under the mutex before `done`
 * is seen, while waking and repainting happen after it is released.
 */
#include "write_outcome.hpp"

#include <chrono>

#include "kstv_common.h"
#include "kstv_task.h"

namespace kestova::app {

void WriteOutcome::finish(int32_t code, const std::string& text) {
    kstv_ui_window* target = nullptr;
    {
        std::lock_guard lock(mutex);
        result = code;
        message = text;
        done = true;
        target = window;
    }
    done_cv.notify_all();
    if (target != nullptr) kstv_ui_request_repaint(target);
}

void WriteOutcome::wait() {
    for (;;) {
        {
            std::unique_lock lock(mutex);
            // Waits in slices of 100 ms, because a dropped task sends no notification and the
            // scheduler has to be checked in between.
            if (done_cv.wait_for(lock, std::chrono::milliseconds(100), [this] { return done; })) return;
        }
        // A task the scheduler dropped unrun never reports.
        if (kstv_task_scheduler_is_initialized() == 0) {
            finish(KSTV_ERR_FAILURE, "the save was cancelled before it ran");
            return;
        }
    }
}

bool WriteOutcome::finished() {
    std::lock_guard lock(mutex);
    return done;
}

}  // namespace kestova::app
