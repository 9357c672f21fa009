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

#include "assistant/task_payloads.hpp"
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
    std::mutex mutex;
    std::shared_ptr<std::vector<uint32_t>> pixels;  // empty on failure
    int32_t width = 0, height = 0;
    bool done = false;
};

// The worker's view: its task cancelled (a newer request, the grid going, the watchdog).
inline bool task_stopped(const kstv_cancel_token* token) { return kstv_cancel_token_is_cancelled(token) != 0; }

// A task's payload, a heap-allocated shared reference to its job: taken, and the payload freed.
template <typename Job>
std::shared_ptr<Job> take_job(void* payload) {
    const std::unique_ptr<std::shared_ptr<Job>> reference = assistant::take_payload<std::shared_ptr<Job>>(payload);
    return reference ? std::move(*reference) : nullptr;
}

// Submits `run` with a new shared reference to the job as its payload (freed by `run`, or by the
// scheduler when the task never runs).
template <typename Job>
kstv_result submit_job(kstv_task_fn run, const std::shared_ptr<Job>& job, int32_t limit_ms, kstv_task** task,
                       kstv_error* error) {
    return assistant::submit_payload(run, std::make_unique<std::shared_ptr<Job>>(job), KSTV_TASK_PRIORITY_NORMAL,
                                     limit_ms, task, error);
}

}  // namespace kestova::calc
