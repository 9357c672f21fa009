// The assistant panel's background request: a job record shared by the editor and one task, the
// task's body (kstv_assist_ask2 with streaming into the record), and the UI thread's poll that
// copies the answer into the chat. The worker never touches the editor.
#include <list>

#include "text_editor.hpp"

namespace kestova::writer {

namespace {

// What the task owns: its own reference to the job and the front to ask.
struct TaskRef {
    // Keeps the job alive after the editor has dropped its own reference, so a late worker still
    // has somewhere to write.
    std::shared_ptr<TextEditor::AssistJob> job;
    // Null means kstv_assist_ask2.
    AssistAskFn ask = nullptr;
};

// The references of submitted tasks: a task cancelled before it ran never frees its own.
std::mutex g_refs_lock;
std::list<std::unique_ptr<TaskRef>> g_refs;

// The list owns the reference and the scheduler is given only the raw pointer. It stays valid
// until take_ref, because moving the unique_ptr does not move the object.
TaskRef* keep_ref(std::unique_ptr<TaskRef> ref) {
    std::lock_guard lock(g_refs_lock);
    g_refs.push_back(std::move(ref));
    return g_refs.back().get();
}

// Finds the entry by address and hands over its ownership. A pointer no longer in the list gives
// null, so a reference can be taken only once.
std::unique_ptr<TaskRef> take_ref(TaskRef* ref) {
    std::lock_guard lock(g_refs_lock);
    for (auto it = g_refs.begin(); it != g_refs.end(); ++it)
        if (it->get() == ref) {
            std::unique_ptr<TaskRef> owned = std::move(*it);
            g_refs.erase(it);
            return owned;
        }
    return nullptr;
}

// An index of -1, or one past the end of the chat, is ignored.
void set_pending(TextEditor& e, const char* text) {
    if (e.pending_answer >= 0 && e.pending_answer < static_cast<int32_t>(e.chat.size()))
        e.chat[static_cast<size_t>(e.pending_answer)].text = text;
}

}  // namespace

// Called with each piece of the answer while the request runs. The text is appended under the
// job's lock, and the repaint is requested after the lock is released.
uint8_t TextEditor::assist_stream_chunk(const char* text, void* user) {
    auto* job = static_cast<AssistJob*>(user);
    if (job == nullptr || text == nullptr) return 1;
    kstv_ui_window* window = nullptr;
    {
        std::lock_guard lock(job->lock);
        job->answer += text;
        job->has_text = true;
        window = job->window;
    }
    if (window != nullptr) kstv_ui_request_repaint(window);
    return 1;
}

// The worker's body. It takes its reference out of the list first, so the job lives until this
// returns. A task cancelled before asking skips the request but still marks the job done.
int32_t TextEditor::run_assist_job(kstv_cancel_token* token, void* user) {
    const std::unique_ptr<TaskRef> ref = take_ref(static_cast<TaskRef*>(user));
    if (!ref) return 1;
    AssistJob& job = *ref->job;
    int32_t tier = 0;
    char tier_name[64] = "";
    char error[256] = "";
    if (kstv_cancel_token_is_cancelled(token) == 0) {
        const AssistAskFn ask = ref->ask != nullptr ? ref->ask : &kstv_assist_ask2;
        ask(nullptr, nullptr, job.prompt.c_str(), job.context.c_str(), job.cloud ? 3 : 0, &tier, tier_name,
            sizeof tier_name, &assist_stream_chunk, &job, error, sizeof error);
    }
    kstv_ui_window* window = nullptr;
    {
        std::lock_guard lock(job.lock);
        job.tier = tier;
        // Only when no tier answered and nothing was streamed does the reported error, or else the
        // hint, become the answer; partial text is kept.
        if (tier == 0 && job.answer.empty()) {
            job.answer = error[0] != '\0' ? error
                         : job.spanish
                             ? "No hay servicio de IA disponible. Activa un modelo local (KSTV_LLM_MODEL) o la Nube con "
                               "una clave configurada."
                             : "No AI service available. Enable a local model (KSTV_LLM_MODEL) or the Cloud with a "
                               "configured key.";
        }
        job.has_text = true;
        // Set under the same lock as the final text, so a poll that sees done also has the whole
        // answer.
        job.done = true;
        window = job.window;
    }
    if (window != nullptr) kstv_ui_request_repaint(window);
    return 0;
}

// Ends the current request on the editor's side: what has been streamed so far stays in its chat
// entry, and the task is cancelled and released. Without a job it just resets the state.
void TextEditor::retire_assist_job() {
    if (assist_job) {
        std::string answer;
        {
            std::lock_guard lock(assist_job->lock);
            answer = assist_job->answer;
        }
        // The job's own entry is used because pending_answer may already point at a newer
        // request's.
        const int32_t entry = assist_job->entry;
        if (entry >= 0 && entry < static_cast<int32_t>(chat.size()))
            chat[static_cast<size_t>(entry)].text = answer.empty() ? tr("(No answer.)", "(Sin respuesta.)") : answer;
    }
    if (assist_task != nullptr) {
        kstv_task_cancel(assist_task);
        kstv_task_release(assist_task);
        assist_task = nullptr;
    }
    assist_job.reset();  // a task still running keeps its own reference and finishes into it
    pending_answer = -1;
    assistant_busy = false;
}

void TextEditor::start_assist_job(std::string prompt, std::string context, bool cloud) {
    // The caller has pointed pending_answer at the new entry; a superseded request keeps its own.
    const int32_t entry = pending_answer;
    // Saved because retiring the old job clears both the busy flag and pending_answer, which
    // already belong to the new request.
    const bool busy = assistant_busy;
    retire_assist_job();
    pending_answer = entry;
    assistant_busy = busy;
    if (kstv_task_scheduler_is_initialized() == 0) {
        assistant_busy = false;
        set_pending(*this, tr("(Cannot generate: no task scheduler.)", "(No se pudo generar: sin planificador de tareas.)"));
        repaint();
        return;
    }
    auto job = std::make_shared<AssistJob>();
    job->prompt = std::move(prompt);
    job->context = std::move(context);
    job->spanish = is_spanish();
    job->cloud = cloud;
    job->window = window;
    job->entry = pending_answer;
    assist_job = job;
    TaskRef* ref = keep_ref(std::make_unique<TaskRef>(TaskRef{job, assist_ask}));
    kstv_task* task = nullptr;
    // A task that was not accepted will not collect its reference, so it is taken back and freed
    // here.
    if (kstv_task_submit(&run_assist_job, ref, 1, -1, &task, nullptr) != KSTV_OK) {
        take_ref(ref);
        assist_job.reset();
        assistant_busy = false;
        set_pending(*this, tr("(Could not start generation.)", "(No se pudo iniciar la generacion.)"));
        repaint();
        return;
    }
    assist_task = task;
}

// Copies the whole answer so far, not just the new piece, and only if something arrived since the
// last poll. has_text is cleared under the same lock as the copy, so a piece added later raises it
// again.
void TextEditor::poll_assist_job() {
    if (!assist_job) return;
    std::string answer;
    bool done = false, take = false;
    {
        std::lock_guard lock(assist_job->lock);
        take = assist_job->has_text || assist_job->done;
        if (take) answer = assist_job->answer;
        assist_job->has_text = false;
        done = assist_job->done;
    }
    if (take) {
        if (done && answer.empty()) answer = tr("(No answer.)", "(Sin respuesta.)");
        set_pending(*this, answer.c_str());
    }
    // The task has finished its work, so its handle is released without a cancel.
    if (done) {
        assistant_busy = false;
        assist_job.reset();
        if (assist_task != nullptr) kstv_task_release(assist_task);
        assist_task = nullptr;
    }
}

}  // namespace kestova::writer
