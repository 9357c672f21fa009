// The editor's background work and what the paint takes over from it: the assistant request
// (its answer streamed into the conversation entry reserved for it), the open-from-address
// download, and the plain-text save, whose outcome comes back through a record of its own so that
// a failed write keeps the document dirty and says so. Workers never touch the editor: they write
// into the shared record under its lock and ask for a repaint; the next paint drains it.
#include <filesystem>

#include "app_shell/default_log.hpp"
#include "assistant/task_payloads.hpp"
#include "kstv_io.h"
#include "output_system.hpp"
#include "remote_open.hpp"
#include "text_editor.hpp"
#include "ui_language.hpp"

namespace kestova::writer {

// The outcome of one plain-text save.
struct TextEditor::TextSaveJob {
    std::string path;
    uint64_t serial = 0;  // the editor's edit_serial when the save was asked for
    kstv_ui_window* window = nullptr;
    std::mutex lock;
    bool done = false, ok = false;
    std::string error;
};

namespace {

struct AssistTask {
    std::shared_ptr<TextEditor::AssistJob> job;
    AssistAskFn ask = nullptr;
};

struct TextSaveTask {
    std::string text;
    std::shared_ptr<TextEditor::TextSaveJob> job;
};

uint8_t on_answer_text(const char* text, void* user) {
    auto* job = static_cast<TextEditor::AssistJob*>(user);
    if (text == nullptr || text[0] == '\0') return 1;
    {
        std::lock_guard guard(job->lock);
        job->answer += text;
        job->updated = true;
    }
    kstv_ui_request_repaint(job->window);
    return 1;
}

int32_t run_text_save(kstv_cancel_token*, void* user) {
    const std::unique_ptr<TextSaveTask> task = assistant::take_payload<TextSaveTask>(user);
    if (!task) return 1;
    kstv_error error{};
    const bool ok = kstv_io_write_atomic(task->job->path.c_str(), task->text.data(), task->text.size(), &error) == KSTV_OK;
    {
        std::lock_guard guard(task->job->lock);
        task->job->ok = ok;
        task->job->error = ok ? std::string() : std::string(error.message);
        task->job->done = true;
    }
    kstv_ui_request_repaint(task->job->window);
    return ok ? 0 : 1;
}

// Asks the task to stop and lets go of it; the worker keeps its own reference to the job.
void drop_task(kstv_task*& task) {
    if (task == nullptr) return;
    kstv_task_cancel(task);
    kstv_task_release(task);
    task = nullptr;
}

}  // namespace

int32_t TextEditor::run_assist_job(kstv_cancel_token* token, void* user) {
    const std::unique_ptr<AssistTask> task = assistant::take_payload<AssistTask>(user);
    if (!task) return 1;
    AssistJob& job = *task->job;
    int32_t tier = 0;
    char command[128] = "", error[256] = "";
    if (kstv_cancel_token_is_cancelled(token) == 0) {
        const AssistAskFn ask = task->ask != nullptr ? task->ask : &kstv_assist_ask2;
        ask(nullptr, nullptr, job.request.c_str(), job.context.c_str(), job.flags, &tier, command, sizeof command,
            &on_answer_text, &job, error, sizeof error);
    }
    {
        std::lock_guard guard(job.lock);
        job.tier = tier;
        // No tier answered: the reason, or how to get an answer.
        if (tier == 0 && job.answer.empty())
            job.answer = error[0] != '\0' ? error
                         : ui_c_text(job.spanish, "no_ai_service");
        job.updated = true;
        job.done = true;
    }
    kstv_ui_request_repaint(job.window);
    return 0;
}

void TextEditor::retire_assist_job() {
    if (assist_job) {
        std::string answer;
        {
            std::lock_guard guard(assist_job->lock);
            answer = assist_job->answer;
        }
        const int32_t entry = assist_job->entry;
        if (entry >= 0 && entry < static_cast<int32_t>(ai_messages.size()))
            ai_messages[static_cast<size_t>(entry)].text =
                answer.empty() ? std::string(tr("no_answer_parens")) : answer;
    }
    cancel_assist_job();
    answer_index = -1;
    ai_busy = false;
}

void TextEditor::start_assist_job(const std::string& request, const std::string& context, bool cloud) {
    // The caller has pointed answer_index at the new entry; a superseded request keeps its own.
    const int64_t entry = answer_index;
    const bool busy = ai_busy;
    retire_assist_job();
    answer_index = entry;
    ai_busy = busy;
    const auto pending = [&](const char* key) {
        if (answer_index >= 0 && answer_index < static_cast<int64_t>(ai_messages.size()))
            ai_messages[static_cast<size_t>(answer_index)].text = tr(key);
        ai_busy = false;
        repaint();
    };
    if (kstv_task_scheduler_is_initialized() == 0)
        return pending("generation_no_scheduler");
    auto job = std::make_shared<AssistJob>();
    job->request = request;
    job->context = context;
    job->flags = cloud ? 3 : 0;
    job->spanish = is_spanish();
    job->window = window;
    job->entry = static_cast<int32_t>(answer_index);
    kstv_task* task = nullptr;
    if (assistant::submit_payload(&run_assist_job, std::make_unique<AssistTask>(AssistTask{job, output_system().assist_ask}),
                                  KSTV_TASK_PRIORITY_NORMAL, -1, &task, nullptr) != KSTV_OK) {
        return pending("could_not_start_generation");
    }
    assist_job = std::move(job);
    assist_task = task;
}

void TextEditor::cancel_assist_job() {
    drop_task(assist_task);
    assist_job.reset();
}

void TextEditor::cancel_remote_open() {
    drop_task(remote_task);
    remote_job.reset();
    remote_status.clear();
}

void TextEditor::drain_assist_job() {
    const std::shared_ptr<AssistJob> job = assist_job;
    if (!job) return;
    bool done = false, news = false;
    std::string answer;
    {
        std::lock_guard guard(job->lock);
        done = job->done;
        if (job->updated || done) {
            answer = job->answer;
            job->updated = false;
            news = true;
        }
    }
    if (news && job->entry >= 0 && job->entry < static_cast<int32_t>(ai_messages.size()))
        ai_messages[static_cast<size_t>(job->entry)].text =
            !answer.empty() || !done ? answer : std::string(tr("no_answer_parens"));
    if (done) {
        ai_busy = false;
        assist_job.reset();
        if (assist_task != nullptr) kstv_task_release(assist_task);
        assist_task = nullptr;
    }
}

void TextEditor::drain_remote_open() { complete_remote_open(*this); }

bool TextEditor::start_text_save() {
    if (doc == nullptr || path.empty()) return false;
    std::string text;
    const int32_t count = paragraph_count();
    for (int32_t p = 0; p < count; ++p) {
        if (p > 0) text += '\n';
        text += read_paragraph(p);
    }
    auto job = std::make_shared<TextSaveJob>();
    job->path = path.string();
    job->serial = edit_serial;
    job->window = window;
    // Not queued: written here instead.
    assistant::submit_or_run(&run_text_save, std::make_unique<TextSaveTask>(TextSaveTask{std::move(text), job}),
                             KSTV_TASK_PRIORITY_NORMAL, 10000);
    text_save_job = std::move(job);
    drain_text_save();  // a write done here shows at once
    return true;
}

void TextEditor::drain_text_save() {
    const std::shared_ptr<TextSaveJob> job = text_save_job;
    if (!job) return;
    bool ok = false;
    std::string error;
    {
        std::lock_guard guard(job->lock);
        if (!job->done) return;
        ok = job->ok;
        error = job->error;
    }
    text_save_job.reset();
    const std::string name = std::filesystem::path(job->path).filename().string();
    if (ok) {
        // An edit made while the file was written keeps the document unsaved.
        if (edit_serial == job->serial) mark_saved();
        save_status = tr("saved_lead") + name;
        app::default_log().info("save_text: wrote '{}'", job->path);
    } else {
        save_status = tr("could_not_save_lead") + name + ": " + error;
        app::default_log().error("save_text: '{}' failed: {}", job->path, error);
    }
    repaint();
}

}  // namespace kestova::writer
