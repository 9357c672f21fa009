// Job records shared, by shared pointer, between the UI thread and one worker task: an assistant
// request, and the TRANSLATE/COPILOT and IMAGE requests of the formula host service. The worker
// writes the fields below `mutex` under it and then asks the job's window for a repaint; the
// fields above it are set before submission and only read afterwards.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assistant_seam.hpp"
#include "kstv_task.h"
#include "kstv_ui.h"

namespace kestova::calc {

struct AssistJob {
    std::string request;  // the question, attachments' text in front
    std::string context;  // the selection's text
    bool spanish = true;
    AgentRegistryHandle agents = nullptr;  // null: the UI thread already tried the agents
    LearnStoreHandle learn = nullptr;      // null: the UI thread teaches the store meanwhile
    kstv_ui_window* window = nullptr;
    AssistFront front = nullptr;  // the seam's front when the job was made
    kstv_cancel_token* token = nullptr;  // the worker's own, while the front runs
    std::atomic<bool> stop{false};       // nobody wants the answer any more (stop_job_task)
    std::mutex mutex;
    std::string answer;
    std::string command;
    int32_t tier = 0;  // 0 none, 1 agent, 2 learn, 3 local, 4 cloud
    bool has_text = false;  // answer changed since the panel last took it
    bool done = false;
    bool command_taken = false;
};

struct HostSvcJob {
    std::string key;
    std::string prompt;
    kstv_ui_window* window = nullptr;
    AssistFront front = nullptr;
    kstv_cancel_token* token = nullptr;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::string answer;
    bool completed = false;  // a tier served the request and nothing cancelled it
    bool done = false;
};

struct ImageSvcJob {
    std::string key;
    std::string source;     // URL or file path
    std::string alt_text;   // shown in the cell
    std::string temp_name;  // the download's file name
    std::string temp_path;  // temp_name inside the process's private folder; "" for a file source
    bool is_url = false;
    kstv_sheet* sheet = nullptr;
    int32_t col = -1, row = -1;
    float custom_width = 0, custom_height = 0;  // sizing mode 3, 0 when none
    kstv_ui_window* window = nullptr;
    kstv_cancel_token* token = nullptr;
    std::atomic<bool> stop{false};
    std::mutex mutex;
    std::shared_ptr<std::vector<uint32_t>> pixels;  // empty on failure
    int32_t width = 0, height = 0;
    bool done = false;
};

// Asks a job's task to stop. The scheduler never runs a queued task it was asked to cancel, and
// that task's payload (the job's reference) would never be freed: a queued task only gets the
// job's flag, which ends it as soon as it runs, and a running one is cancelled as well.
template <typename Job>
void stop_job_task(kstv_task* task, Job& job) {
    job.stop.store(true);
    if (task != nullptr && kstv_task_get_state(task) == KSTV_TASK_RUNNING) kstv_task_cancel(task);
}

// The worker's view: its task cancelled (a newer request, the watchdog) or its job stopped.
template <typename Job>
bool job_stopped(const Job& job, const kstv_cancel_token* token) {
    return job.stop.load() || kstv_cancel_token_is_cancelled(token) != 0;
}

// A task's payload, a heap-allocated shared reference to its job: taken, and the payload freed.
template <typename Job>
std::shared_ptr<Job> take_job(void* payload) {
    auto* reference = static_cast<std::shared_ptr<Job>*>(payload);
    std::shared_ptr<Job> job = reference != nullptr ? std::move(*reference) : nullptr;
    delete reference;
    return job;
}

}  // namespace kestova::calc
