// Free-text requests of the assistant panel: a job shared with one task, answered through the
// generation tiers of kstv_assist (cloud first, then the local model; no agents and no learned
// commands), the answer streamed into the job and taken by the UI thread when it paints.
#include <cstring>

#include "assistant/task_payloads.hpp"
#include "kstv_assist.h"
#include "main_window.hpp"
#include "ui_language.hpp"

namespace kestova::slides {

namespace {

constexpr size_t kQuestionCapacity = 256;
constexpr int32_t kCloudFirst = KSTV_ASSIST_ALLOW_CLOUD | KSTV_ASSIST_CLOUD_FIRST;

// What a task holds: its own reference to the job.
struct JobRef {
    std::shared_ptr<AssistJob> job;
};

}  // namespace

std::string MainWindow::slide_text() const {
    std::string text;
    if (const Slide* s = current(); s != nullptr)
        for (const TextBox& box : s->boxes) {
            if (box.text.empty()) continue;
            if (!text.empty()) text += '\n';
            text += box.text;
        }
    return text;
}

void MainWindow::cancel_assist(int32_t wait_ms) {
    if (assist_task != nullptr) {
        kstv_task_cancel(assist_task);
        if (wait_ms > 0) kstv_task_wait(assist_task, wait_ms);
        kstv_task_release(assist_task);  // a task that never starts frees its reference to the job
        assist_task = nullptr;
    }
    assist_job.reset();
}

void MainWindow::start_assist(const std::string& request) {
    if (request.empty()) return;
    assist_panel_open = true;
    assist_result = tr("thinking");
    assist_op = 0;
    assist_box = -1;
    cancel_assist();
    if (kstv_task_scheduler_is_initialized() == 0) {
        assist_result = tr("assistant_unavailable");
        request_repaint();
        return;
    }
    auto job = std::make_shared<AssistJob>();
    job->request = request;
    job->context = slide_text();
    job->spanish = spanish;
    job->window = window;
    assist_job = job;
    kstv_task* task = nullptr;
    kstv_error err{};
    if (assistant::submit_payload(&MainWindow::run_assist_job, std::make_unique<JobRef>(JobRef{job}),
                                  KSTV_TASK_PRIORITY_NORMAL, -1, &task, &err) != KSTV_OK) {
        assist_job.reset();
        assist_result = tr("could_not_start_assistant");
    } else {
        assist_task = task;
    }
    request_repaint();
}

void MainWindow::ask_in_panel(const std::string& request) {
    if (request.empty()) return;
    assist_panel_open = true;
    start_assist(attachments_context() + request);
}

int32_t MainWindow::run_assist_job(kstv_cancel_token* token, void* user) {
    const std::unique_ptr<JobRef> ref = assistant::take_payload<JobRef>(user);
    if (!ref || !ref->job) return 1;
    AssistJob& job = *ref->job;
    if (kstv_cancel_token_is_cancelled(token) != 0) return 0;
    int32_t tier = 0;
    char command[64] = "";
    char error[256] = "";
    // Request, slide text and attachments go as they are: the tiers encode them as plain text.
    kstv_assist_ask2(nullptr, nullptr, job.request.c_str(), job.context.c_str(), kCloudFirst, &tier, command,
                     sizeof command, &assistant::assist_stream_chunk, static_cast<assistant::StreamedAnswer*>(&job),
                     error, sizeof error);
    {
        std::lock_guard lock(job.mutex);
        if (job.answer.empty()) {
            job.answer = error[0] != '\0' ? std::string(error, strnlen(error, sizeof error))
                         : ui_text(job.spanish, "assistant_no_model");
            job.updated = true;
        }
    }
    kstv_ui_request_repaint(job.window);
    return 0;
}

void MainWindow::ask_assistant() {
    if (window == nullptr) return;
    char answer[kQuestionCapacity] = {};
    int32_t length = 0;
    if (kstv_ui_prompt_text(window, tr("kestova_assistant"), tr("ask_prompt"),
                            "", answer, static_cast<int32_t>(sizeof answer), &length) != KSTV_OK ||
        length <= 0)
        return;
    start_assist(attachments_context() + std::string(answer, strnlen(answer, sizeof answer)));
}

void MainWindow::toggle_assistant_panel() {
    assist_panel_open = !assist_panel_open;
    request_repaint();
}

}  // namespace kestova::slides
