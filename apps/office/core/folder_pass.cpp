/*
 * Carries one encryption or decryption pass on a background task and publishes its state to other
 * threads. start() submits run(), which enters work(); work() stores each progress step and
 * finally the report, while tick() asks for repaints on a second thread. progress_, report_ and
 * done_ are shared under lock_, and ended_ wakes the ticker once done_ is set.
 */
#include "folder_pass.hpp"

#include <chrono>
#include <climits>

namespace kestova::shell {

namespace {

// The painter shows an activity mark that moves with time; this keeps it moving.
constexpr auto kTick = std::chrono::milliseconds(200);
// Progress from the task asks for a repaint at most this often.
constexpr auto kProgressRepaint = std::chrono::milliseconds(100);

}  // namespace

FolderPass::FolderPass(Kind k, std::string folder_path, std::string folder_name, SecretText password,
                       kstv_ui_window* window)
    : kind(k), folder(std::move(folder_path)), name(std::move(folder_name)), password_(std::move(password)),
      window_(window) {}

// The task uses this object until it ends, so it is cancelled and waited for before any member
// goes. done_ is then set here too, which lets the ticker end even if work() never ran.
FolderPass::~FolderPass() {
    if (task_ != nullptr) {
        kstv_task_cancel(task_);
        kstv_task_wait(task_, 0);
        kstv_task_release(task_);
    }
    {
        std::lock_guard guard(lock_);
        done_ = true;
    }
    ended_.notify_all();
    if (ticker_.joinable()) ticker_.join();
}

void FolderPass::start() {
    kstv_error err{};
    // A pass over a large tree runs far beyond the scheduler's default limit; it stops only
    // when asked (the launcher closing).
    if (kstv_task_submit(&FolderPass::run, this, KSTV_TASK_PRIORITY_NORMAL, INT32_MAX, &task_, &err) == KSTV_OK) {
        ticker_ = std::thread([this] { tick(); });
        return;
    }
    // With no task the destructor has nothing to cancel, and no ticker is started. The pass then
    // runs to its end before start() returns.
    task_ = nullptr;
    work(nullptr);
}

int32_t FolderPass::run(kstv_cancel_token* token, void* user) {
    static_cast<FolderPass*>(user)->work(token);
    return 0;
}

void FolderPass::work(kstv_cancel_token* token) {
    auto last_repaint = std::chrono::steady_clock::now() - kProgressRepaint;
    PassWatch watch;
    // The token is null when start() runs the pass itself, and such a pass is never cancelled.
    watch.cancelled = [token] { return token != nullptr && kstv_cancel_token_is_cancelled(token) == 1; };
    watch.progress = [&](const PassProgress& p) {
        {
            std::lock_guard guard(lock_);
            progress_ = p;
        }
        const auto now = std::chrono::steady_clock::now();
        if (window_ != nullptr && now - last_repaint >= kProgressRepaint) {
            last_repaint = now;
            kstv_ui_request_repaint(window_);
        }
    };
    PassReport report = kind == encrypt ? encrypt_tree(folder, password_.c_str(), watch)
                                        : decrypt_tree(folder, password_.c_str(), watch);
    password_ = SecretText();
    {
        // Report and flag change under one lock, so a reader that sees done() true gets the
        // finished report.
        std::lock_guard guard(lock_);
        report_ = std::move(report);
        done_ = true;
    }
    ended_.notify_all();
    if (window_ != nullptr) kstv_ui_request_repaint(window_);
}

void FolderPass::tick() {
    std::unique_lock guard(lock_);
    while (!done_) {
        if (ended_.wait_for(guard, kTick, [this] { return done_; })) break;
        // Unlocked while asking for the repaint, so progress() and work() are not held up by it.
        guard.unlock();
        if (window_ != nullptr) kstv_ui_request_repaint(window_);
        guard.lock();
    }
}

bool FolderPass::done() const {
    std::lock_guard guard(lock_);
    return done_;
}

PassProgress FolderPass::progress() const {
    std::lock_guard guard(lock_);
    return progress_;
}

PassReport FolderPass::report() const {
    std::lock_guard guard(lock_);
    return report_;
}

}  // namespace kestova::shell
