// Assistant requests that no command took: a job on the task scheduler asks the request front,
// streams the answer into the job, and the UI thread shows it at its next paint. Only the latest
// job belongs to the grid; a new request cancels the old task without waiting for it.
#include <memory>

#include "cell_grid.hpp"
#include "kstv_assist.h"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

const char* thinking_text(bool spanish) { return ui_text_c(spanish, "thinking"); }

uint8_t assist_on_text(const char* piece, void* user) {
    auto* job = static_cast<AssistJob*>(user);
    if (job == nullptr) return 1;
    if (task_stopped(job->token)) return 0;
    if (piece == nullptr) return 1;
    {
        std::lock_guard lock(job->mutex);
        job->answer += piece;
        job->has_text = true;
    }
    if (job->window != nullptr) kstv_ui_request_repaint(job->window);
    return 1;
}

const char* assist_fallback_text(bool spanish) {
    return ui_text_c(spanish, "not_understood");
}

int32_t run_assist_job(kstv_cancel_token* token, void* payload) {
    const std::shared_ptr<AssistJob> job = take_job<AssistJob>(payload);
    if (!job) return 1;
    if (task_stopped(token)) return 0;  // nothing stored
    job->token = token;
    int32_t tier = 0;
    char command[64] = {};
    char error[256] = {};
    if (job->front != nullptr)
        job->front(job->agents, job->learn, job->request.c_str(), job->context.c_str(),
                   KSTV_ASSIST_ALLOW_CLOUD | KSTV_ASSIST_CLOUD_FIRST, &tier, command, sizeof command, &assist_on_text,
                   job.get(), error, sizeof error);
    job->token = nullptr;
    {
        std::lock_guard lock(job->mutex);
        job->tier = tier;
        if (tier == KSTV_ASSIST_TIER_AGENT || tier == KSTV_ASSIST_TIER_LEARN) job->command = command;
        if (tier == KSTV_ASSIST_TIER_NONE && job->answer.empty()) {
            job->answer = error[0] != '\0' ? std::string(error) : assist_fallback_text(job->spanish);
            job->has_text = true;
        }
        job->done = true;
    }
    if (job->window != nullptr) kstv_ui_request_repaint(job->window);
    return 0;
}

}  // namespace

void CellGrid::start_assist(const std::string& request) {
    assist_panel_visible = true;
    assist_text = thinking_text(spanish);
    drop_assist_job();
    if (kstv_task_scheduler_is_initialized() == 0) {
        assist_text = assist_fallback_text(spanish);
        request_repaint();
        return;
    }
    auto job = std::make_shared<AssistJob>();
    job->request = request;
    job->context = assist_context();
    job->spanish = spanish;
    // The UI thread has tried the agents and the learned commands on the request already, and
    // teaches the store while the job runs: the job asks the generation tiers only.
    job->agents = nullptr;
    job->learn = nullptr;
    job->window = window;
    job->front = assistant_services().assist_front;
    assist_job = job;
    kstv_error error{};
    if (submit_job(&run_assist_job, job, -1, &assist_task, &error) != KSTV_OK) {
        assist_task = nullptr;
        assist_job.reset();
        assist_text = assist_fallback_text(spanish);
    }
    request_repaint();
}

void CellGrid::drain_assist_command() {
    const std::shared_ptr<AssistJob> job = assist_job;
    if (!job) return;
    std::string command;
    {
        std::lock_guard lock(job->mutex);
        if (job->done && !job->command_taken && (job->tier == KSTV_ASSIST_TIER_AGENT || job->tier == KSTV_ASSIST_TIER_LEARN) &&
            !job->command.empty()) {
            command = job->command;
            job->command_taken = true;
        }
    }
    if (command.empty()) return;
    dispatch(command);
    assist_text = "\xE2\x9C\x93 " + command;
    assist_panel_visible = true;
    request_repaint();
}

void CellGrid::refresh_assist_answer() {
    const std::shared_ptr<AssistJob> job = assist_job;
    if (!job) return;
    std::string answer;
    bool changed = false;
    {
        std::lock_guard lock(job->mutex);
        if (job->has_text) {
            answer = job->answer;
            job->has_text = false;
            changed = true;
        }
    }
    if (changed) assist_text = std::move(answer);
}

}  // namespace kestova::calc
