// The outcome of one file write done on a worker and applied on the UI thread: the worker calls
// finish, which wakes waiters and asks the window for a frame; the program's next frame reads the
// result and shows a failure.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kstv_ui.h"

namespace kestova::app {

struct WriteOutcome {
    std::string path;
    kstv_ui_window* window = nullptr;  // repainted when the write ends; may stay null

    std::mutex mutex;
    std::condition_variable done_cv;
    bool done = false;
    int32_t result = 0;
    std::string message;

    void finish(int32_t code, const std::string& text);
    // Waits until the write ended; a write that can no longer run (the scheduler was shut down
    // before it started) ends as failed.
    void wait();
    bool finished();
};

// Takes the finished outcomes out of `list`, oldest first, and hands each to `report`; with
// `wait`, waits for each one to end first.
template <class Outcome, class Report>
void take_finished(std::vector<std::shared_ptr<Outcome>>& list, bool wait, Report report) {
    for (std::size_t i = 0; i < list.size();) {
        const std::shared_ptr<Outcome> outcome = list[i];
        if (wait) outcome->wait();
        if (!outcome->finished()) {
            ++i;
            continue;
        }
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(i));
        report(*outcome);
    }
}

}  // namespace kestova::app
