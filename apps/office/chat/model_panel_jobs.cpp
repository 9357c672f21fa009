// The model panel's background work: rescanning the models folder and downloading a model.
#include <cmath>
#include <exception>

#include "app_shell/default_log.hpp"
#include "assistant/task_payloads.hpp"
#include "kstv_local.h"
#include "kstv_models.h"
#include "kstv_net.h"
#include "model_panel.hpp"
#include "office_texts.hpp"

namespace kestova::shell {

namespace {

// A task cancelled before it starts frees its reference to the job through its release.
template <typename Job>
void stop_task(kstv_task*& task, std::shared_ptr<Job>& job) {
    // The wait is bounded, and the handle is released whatever it returns. A worker still running
    // after that holds its own shared_ptr, so dropping the panel's reference does not free the
    // record under it.
    if (task != nullptr) {
        kstv_task_cancel(task);
        kstv_task_wait(task, 10000);
        kstv_task_release(task);
        task = nullptr;
    }
    job.reset();
}

}  // namespace

// One refresh exists at a time: refresh_task stays set until poll collects the finished job, and
// calls made before then are dropped. Without a scheduler the rows are rebuilt at once, with no
// rescan.
void ModelPanel::start_refresh() {
    if (refresh_task != nullptr) return;
    if (kstv_task_scheduler_is_initialized() == 0) {
        rebuild_rows();
        return;
    }
    auto created = std::make_shared<RefreshJob>();
    created->window = window;
    refresh_job = created;
    kstv_task* handle = nullptr;
    kstv_error error{};
    // The payload is a heap copy of the shared_ptr, so panel and worker each own a reference and
    // either may let go first.
    if (assistant::submit_payload(&ModelPanel::run_refresh, std::make_unique<std::shared_ptr<RefreshJob>>(created),
                                  KSTV_TASK_PRIORITY_LOW, -1, &handle, &error) != 0) {
        refresh_job.reset();
        rebuild_rows();
        return;
    }
    refresh_task = handle;
}

int32_t ModelPanel::run_refresh(kstv_cancel_token* token, void* user) {
    const auto holder = assistant::take_payload<std::shared_ptr<RefreshJob>>(user);
    if (holder == nullptr || !*holder) return 1;
    // A cancelled token skips only the rescan. The job is still marked done below, so poll can
    // collect it.
    if (kstv_cancel_token_is_cancelled(token) == 0) {
        // An exception leaving here would skip the done flag. poll would then never clear
        // refresh_task, and start_refresh would refuse every later call.
        try {
            kstv_models_refresh();
        } catch (const std::exception& e) {
            app::default_log().critical("shell: kstv_models_refresh threw (suppressed): {}", e.what());
        } catch (...) {
            app::default_log().critical("shell: kstv_models_refresh threw (non-std, suppressed)");
        }
    }
    RefreshJob& job = **holder;
    {
        std::lock_guard lock(job.mutex);
        job.done = true;
    }
    // The repaint is requested after the lock has ended and done is set, so a poll that follows it
    // sees the finished job.
    if (job.window != nullptr) kstv_ui_request_repaint(job.window);
    return 0;
}

void ModelPanel::start_download(const Row& row) {
    if (row.kind != 2) return;
    if (kstv_net_available() == 0) {
        status = text("network_unavailable");
        repaint();
        return;
    }
    if (kstv_task_scheduler_is_initialized() == 0) {
        status = text("download_no_scheduler");
        repaint();
        return;
    }
    // The running download is stopped only after the checks above have passed, so a refused
    // request leaves it going. Stopping also clears download_task, which stays null if the submit
    // below fails.
    stop_task(download_task, download_job);
    auto created = std::make_shared<DlJob>();
    // The row's strings are copied because the worker runs on after this call and must not depend
    // on the reference to the row.
    created->repo = row.repo;
    created->file = row.file;
    created->name = row.name;
    created->is_spanish = is_spanish;
    created->window = window;
    download_job = created;
    progress = 0;
    status = fill_ui_text(text("downloading"), {{"name", row.name}}) + "\xE2\x80\xA6";
    kstv_task* handle = nullptr;
    kstv_error error{};
    if (assistant::submit_payload(&ModelPanel::run_download, std::make_unique<std::shared_ptr<DlJob>>(created),
                                  KSTV_TASK_PRIORITY_NORMAL, download_limit_ms, &handle, &error) != 0) {
        // With the record gone, later polls have no progress to report and leave this message in
        // place.
        download_job.reset();
        status = text("download_not_started");
    } else {
        download_task = handle;
    }
    repaint();
}

// Runs on a worker and touches only the job record, not the panel. Everything the panel needs
// travels through the record and is picked up by poll.
int32_t ModelPanel::run_download(kstv_cancel_token* token, void* user) {
    const auto holder = assistant::take_payload<std::shared_ptr<DlJob>>(user);
    if (holder == nullptr || !*holder) return 1;
    if (kstv_cancel_token_is_cancelled(token) == 1) return 0;
    DlJob& job = **holder;
    char path[1024] = "";
    char err[256] = "";
    // The progress callback receives only the job pointer, so the token has to be in the record
    // before the transfer starts.
    job.token = token;
    const int32_t result = kstv_models_download(job.repo.c_str(), job.file.c_str(), path, sizeof path,
                                                &ModelPanel::on_download_progress, &job, err, sizeof err);
    job.token = nullptr;
    {
        // The outcome and done are set under one lock, so a poll that sees done also sees the
        // matching path or error.
        std::lock_guard lock(job.mutex);
        if (result != 0) {
            job.ok = false;
            // A failure that left no message gets a general text, in the language copied into the
            // job when the download started.
            job.error = err[0] != '\0' ? err : ui_text_c(job.is_spanish, "download_failed");
        } else {
            job.ok = true;
            job.path = path;
        }
        job.done = true;
    }
    if (job.window != nullptr) kstv_ui_request_repaint(job.window);
    return result;
}

int32_t ModelPanel::on_download_progress(uint64_t received, uint64_t total, void* user) {
    auto* job = static_cast<DlJob*>(user);
    if (job == nullptr) return 1;
    {
        std::lock_guard lock(job->mutex);
        job->received = received;
        job->total = total;
    }
    if (job->window != nullptr) kstv_ui_request_repaint(job->window);
    // A replaced or cancelled download ends after this batch.
    return kstv_cancel_token_is_cancelled(job->token) == 1 ? 0 : 1;
}

// Moves worker results into the panel's own fields and answers whether anything may need
// redrawing. While a download is under way it answers true even if no new bytes have arrived.
bool ModelPanel::poll() {
    bool changed = false;
    if (refresh_job) {
        bool finished = false;
        {
            std::lock_guard lock(refresh_job->mutex);
            if (refresh_job->done && !refresh_job->consumed) {
                refresh_job->consumed = true;
                finished = true;
            }
        }
        if (finished) {
            // The handle is cleared before anything else can ask for a refresh, since
            // start_refresh takes a set handle as a refresh in progress.
            if (refresh_task != nullptr) kstv_task_release(refresh_task);
            refresh_task = nullptr;
            refresh_job.reset();
            rebuild_rows();
            changed = true;
        }
    }
    if (!download_job) return changed;
    bool done = false, ok = false;
    uint64_t received = 0, total = 0;
    std::string path, error, name;
    {
        // Everything is copied out in one short lock, so formatting text and activating a model do
        // not hold up the worker's progress callback.
        std::lock_guard lock(download_job->mutex);
        if (download_job->consumed) return changed;
        done = download_job->done;
        ok = download_job->ok;
        received = download_job->received;
        total = download_job->total;
        path = download_job->path;
        error = download_job->error;
        name = download_job->name;
        if (done) download_job->consumed = true;
    }
    if (done) {
        if (download_task != nullptr) kstv_task_release(download_task);
        download_task = nullptr;
        if (ok) {
            progress = 1;
            status = fill_ui_text(text("downloaded"), {{"name", name}});
            if (!path.empty()) {
                kstv_local_set_model(path.c_str());
                char err[256] = "";
                kstv_local_activate(path.c_str(), err, sizeof err);
            }
            // The new file needs a rescan to be listed. The refresh block above has already run in
            // this call, so a later poll collects the result.
            start_refresh();
        } else {
            progress = 0;
            status = "Error: " + error;
        }
        download_job.reset();
        repaint();
        return true;
    }
    const std::string prefix = fill_ui_text(text("downloading"), {{"name", name}}) + "  ";
    if (total > 0) {
        // The cap keeps the bar within its range when more bytes arrive than were announced. The
        // percentage is rounded to the nearest whole: 2 of 3 bytes gives 66.67 + 0.5, cut to 67.
        progress = static_cast<float>(std::min(1.0, static_cast<double>(received) / static_cast<double>(total)));
        const int percent = static_cast<int>(static_cast<double>(progress) * 100 + 0.5);
        status = prefix + std::to_string(percent) + "%  (" + format_size(received) + " / " + format_size(total) + ")";
    } else {
        // A total of zero means the size is not known, so there is no division and only the
        // received amount is shown.
        progress = 0;
        status = prefix + format_size(received);
    }
    return true;
}

// Results that finished but were not yet polled are discarded with their records, and a poll
// afterwards finds nothing to do.
void ModelPanel::cancel_jobs() {
    stop_task(download_task, download_job);
    stop_task(refresh_task, refresh_job);
}

}  // namespace kestova::shell
