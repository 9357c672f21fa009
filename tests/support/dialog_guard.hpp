// Keeps a driver's script from ever waiting on a dialog. The driver reports every dialog its hook
// sees, answered or not, and the guard escapes the dialogs that nothing else would close:
// - the dialogs around one without an answer (which the driver cancels): their answers were
//   played before it opened, so a "replace?" question left unanswered would leave its file
//   chooser open; they get Escape when still open 1 s after;
// - every dialog still open 10 s after it opened, or after its last Escape, up to three times (a
//   chooser that refused the path it was given).
// Either way the command failed: take_failures() gives one message for each dialog escaped, for
// the driver to print as the command's error. A dialog that closed meanwhile is left alone.
#pragma once

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kstv_ui_test.h"

namespace kstv::test {

class DialogGuard {
public:
    explicit DialogGuard(std::chrono::milliseconds patience = std::chrono::seconds(10))
        : patience_(patience), thread_([this] { run(); }) {}
    ~DialogGuard() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        wake_.notify_all();
        thread_.join();
    }
    DialogGuard(const DialogGuard&) = delete;
    DialogGuard& operator=(const DialogGuard&) = delete;

    // From the dialog hook, after the driver queued the dialog's answer (Escape when it had none).
    void opened(kstv_ui_window* dialog, const std::string& title, bool answered) {
        std::lock_guard lock(mutex_);
        std::erase_if(watched_, [](const Watched& w) { return !is_open(w.dialog); });
        if (!answered)
            for (Watched& w : watched_) {
                w.since = Clock::now();
                w.patience = std::min(w.patience, kAroundUnanswered);
                w.reason = "was left open around \"" + title + "\", which had no answer";
            }
        watched_.push_back({dialog, title, Clock::now(), patience_, "stayed open after its answer", 0});
    }

    // The failures since the last call, oldest first.
    std::vector<std::string> take_failures() {
        std::lock_guard lock(mutex_);
        std::vector<std::string> out;
        out.swap(failures_);
        return out;
    }

private:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kAroundUnanswered{1000};
    struct Watched {
        kstv_ui_window* dialog;
        std::string title;
        Clock::time_point since;
        std::chrono::milliseconds patience;
        std::string reason;
        int escapes;
    };

    // Asked from the guard's thread: only the toolkit's window list, never the native window.
    static bool is_open(kstv_ui_window* dialog) { return kstv_ui_test_window_exists(dialog) != 0; }
    static void escape(kstv_ui_window* dialog) {
        kstv_ui_test_key(dialog, SDLK_ESCAPE, 1, 0, 0);
        kstv_ui_test_key(dialog, SDLK_ESCAPE, 0, 0, 0);
    }

    void run() {
        std::unique_lock lock(mutex_);
        while (!wake_.wait_for(lock, std::chrono::milliseconds(100), [this] { return stop_; })) {
            const Clock::time_point now = Clock::now();
            for (Watched& w : watched_) {
                if (w.escapes >= 3 || now - w.since < w.patience || !is_open(w.dialog)) continue;
                escape(w.dialog);
                if (w.escapes == 0)
                    failures_.push_back("dialog \"" + w.title + "\" " + w.reason + ": escaped after " +
                                        std::to_string(w.patience.count()) + " ms");
                w.since = now;
                ++w.escapes;
            }
            std::erase_if(watched_, [](const Watched& w) { return w.escapes >= 3 || !is_open(w.dialog); });
        }
    }

    const std::chrono::milliseconds patience_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Watched> watched_;
    std::vector<std::string> failures_;
    bool stop_ = false;
    std::thread thread_;
};

}  // namespace kstv::test
