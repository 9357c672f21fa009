// Conversations and generation jobs of the chat.
#include "chat_window.hpp"

#include <cstring>
#include <new>
#include <string_view>

#include "assistant/task_payloads.hpp"
#include "kstv_llm.h"
#include "kstv_local.h"

namespace kestova::shell {

namespace {

// Limit in bytes, not characters, on the conversation text handed to the model.
constexpr std::size_t transcript_tail = 6000;

// Text made only of blanks gives an empty string, which lets send treat it as no input.
std::string trimmed(const std::string& text) {
    const char* blanks = " \t\n\r";
    const std::size_t end = text.find_last_not_of(blanks);
    if (end == std::string::npos) return {};
    const std::size_t start = text.find_first_not_of(blanks);
    return text.substr(start, end + 1 - start);
}

}  // namespace

ChatWindow::ChatWindow(bool spanish) : is_spanish(spanish) {}

// Cancels and waits for a running generation before the members go away.
ChatWindow::~ChatWindow() { cancel_job(); }

void ChatWindow::repaint() const {
    if (window != nullptr) kstv_ui_request_repaint(window);
}

void ChatWindow::add_attachment(const std::string& path) {
    assistant::add_attachment(attachments, path, is_spanish);
    repaint();
}

// Adds the user message and an empty reply, then starts a task whose output poll appends to that
// reply. When generation cannot start, the reason becomes the reply's text, so the user message
// stays in the list. Does nothing while busy, or when there is neither text nor an attachment.
void ChatWindow::send() {
    const std::string body = trimmed(input);
    if ((body.empty() && attachments.empty()) || busy) return;
    input.clear();
    std::string names;
    for (const Attachment& a : attachments) {
        if (!names.empty()) names += ", ";
        names += a.name;
    }
    // Taken before attachments is cleared below; the message keeps this block for the transcripts
    // of later turns too.
    const std::string context = assistant::attachments_context(attachments, is_spanish);
    std::string shown = body;
    if (!attachments.empty()) {
        if (!shown.empty()) shown += "\n";
        shown += "\xF0\x9F\x93\x8E " + names;
    }
    attachments.clear();
    messages.push_back({true, shown, context});
    // Built before the empty reply is added, otherwise the prompt would hold a blank assistant
    // turn ahead of its closing cue.
    const std::string prompt = build_transcript();
    messages.push_back({false, {}, {}});
    scroll = 0;

    const std::string model = current_model();
    if (model.empty()) {
        messages.back().text = text("no_active_model");
        repaint();
        return;
    }
    if (kstv_task_scheduler_is_initialized() == 0) {
        messages.back().text = text("cannot_generate");
        repaint();
        return;
    }
    // Must come before busy and job are set, since it resets both.
    cancel_job();
    auto created = std::make_shared<GenJob>();
    created->model_path = model;
    created->prompt = prompt;
    created->window = window;
    job = created;
    busy = true;
    kstv_task* handle = nullptr;
    kstv_error error{};
    // The task gets its own shared_ptr to the job, so the GenJob lives until both the worker and
    // this window have let go of it.
    if (assistant::submit_payload(&ChatWindow::run_gen_job, std::make_unique<std::shared_ptr<GenJob>>(created),
                                  KSTV_TASK_PRIORITY_NORMAL, generation_limit_ms, &handle, &error) != 0) {
        job.reset();
        busy = false;
        messages.back().text = text("generation_not_started");
    } else {
        task = handle;
    }
    repaint();
}

// Writes the conversation as "User: " and "Assistant: " turns and ends with an open assistant cue
// for the model to continue. Text above the limit loses its oldest part.
std::string ChatWindow::build_transcript() const {
    std::string out;
    for (const Message& m : messages) {
        if (m.from_user) {
            out += "User: ";
            if (!m.context.empty()) out += m.context + "\n";
            out += m.text + "\n";
        } else {
            out += "Assistant: " + m.text + "\n";
        }
    }
    static constexpr std::string_view kCue = "Assistant: ";
    out += kCue;
    if (out.size() <= transcript_tail) return out;
    std::string tail = out.substr(out.size() - transcript_tail);
    // Start after the first line break, unless that would leave only the closing cue: a last
    // message longer than the tail keeps its end instead of being cut away whole.
    const std::size_t lf = tail.find('\n');
    // The cue is 11 bytes, so in a 6000-byte tail it starts at 5989. A first line break at 5988
    // gives 5989 < 5989, which is false, and the tail is kept from its start; a break at 100
    // starts the prompt at 101.
    if (lf != std::string::npos && lf + 1 < tail.size() - kCue.size()) return tail.substr(lf + 1);
    // No line break to start at: start at the next whole character.
    std::size_t start = 0;
    while (start < tail.size() && (static_cast<unsigned char>(tail[start]) & 0xC0) == 0x80) ++start;
    return tail.substr(start);
}

// Runs on the worker. It takes over the payload, generates with on_gen_text as the sink, then
// publishes the outcome under the mutex for poll to collect.
int32_t ChatWindow::run_gen_job(kstv_cancel_token* token, void* user) {
    const auto holder = assistant::take_payload<std::shared_ptr<GenJob>>(user);
    if (holder == nullptr || !*holder) return 1;
    GenJob& j = **holder;
    // Cancelled before it began: the model is not run, and the "cancelled" text tells poll to show
    // no error.
    if (kstv_cancel_token_is_cancelled(token) == 1) {
        {
            std::lock_guard lock(j.mutex);
            j.done = true;
            j.ok = false;
            j.error = "cancelled";
        }
        return 0;
    }
    char err[256] = "";
    // Set before the call because on_gen_text reads it for every piece. Only the worker uses this
    // field, so it needs no lock.
    j.token = token;
    const int32_t result = kstv_local_generate_with(j.model_path.c_str(), j.prompt.c_str(), &ChatWindow::on_gen_text,
                                                    &j, err, sizeof err);
    j.token = nullptr;
    {
        std::lock_guard lock(j.mutex);
        j.done = true;
        j.ok = result == 0;
        j.code = result;
        if (result != 0) j.error = err[0] != '\0' ? err : "generation failed";
    }
    // Requested after done is set and the lock released, so the UI thread can see the finished
    // state when it wakes.
    if (j.window != nullptr) kstv_ui_request_repaint(j.window);
    return result;
}

// Returns 1 to go on and 0 to stop. Pieces collect in pending, so several may reach the UI thread
// in one poll.
uint8_t ChatWindow::on_gen_text(const char* piece, void* user) {
    auto* j = static_cast<GenJob*>(user);
    if (j == nullptr) return 1;
    // A cancelled job stops its generation at the next piece and keeps nothing more of it.
    if (kstv_cancel_token_is_cancelled(j->token) == 1) return 0;
    if (piece != nullptr) {
        std::lock_guard lock(j->mutex);
        j->pending += piece;
    }
    if (j->window != nullptr) kstv_ui_request_repaint(j->window);
    return 1;
}

// Moves new text from the job into the last message and, once the job is done, finishes it on the
// UI thread. Returns true when something visible changed or the job ended.
bool ChatWindow::poll() {
    if (!job) return false;
    std::string taken, error;
    bool done = false, ok = false;
    int32_t code = 0;
    {
        std::lock_guard lock(job->mutex);
        if (job->consumed) return false;
        // Swapped out under the same lock that reads done, so the last pieces cannot be missed
        // when the job ends. The swap also keeps the lock short.
        taken.swap(job->pending);
        done = job->done;
        ok = job->ok;
        code = job->code;
        error = job->error;
        if (done) job->consumed = true;
    }
    const bool changed = !taken.empty();
    if (changed && !messages.empty() && !messages.back().from_user) messages.back().text += taken;
    if (!done) return changed;
    if (task != nullptr) kstv_task_release(task);
    task = nullptr;
    busy = false;
    // The partial reply is kept and the notice follows it: "Hi" becomes "Hi", a blank line and the
    // notice in parentheses. An empty reply gets the notice alone.
    if (!ok && code == KSTV_LLM_MODEL_FILE_CHANGED && !messages.empty() && !messages.back().from_user) {
        std::string& reply = messages.back().text;
        reply += (reply.empty() ? "(" : "\n\n(") + (model_changed_text.empty() ? error : model_changed_text) + ")";
    } else if (!ok && !messages.empty() && !messages.back().from_user && messages.back().text.empty() &&
               error != "cancelled") {
        // Other failures show only when no reply text arrived; a partial reply stays as it is.
        messages.back().text = "(Error: " + error + ")";
    }
    job.reset();
    repaint();
    return true;
}

// Asks the task to stop, waits for it within a limit and releases the handle. Text still in
// pending is dropped with the job, while what poll already moved stays in the message.
void ChatWindow::cancel_job() {
    if (task != nullptr) {
        kstv_task_cancel(task);
        kstv_task_wait(task, 10000);
        kstv_task_release(task);
        task = nullptr;
    }
    job.reset();
    busy = false;
}

// Stores a copy titled with the first user message that has text. A conversation without one is
// not stored.
void ChatWindow::archive_current() {
    for (const Message& m : messages)
        if (m.from_user && !m.text.empty()) {
            conversations.insert(conversations.begin(), Conversation{m.text, messages, 0, 0});
            return;
        }
}

void ChatWindow::new_chat() {
    if (busy) return;
    archive_current();
    messages.clear();
    input.clear();
    scroll = 0;
    focused = true;
    repaint();
}

void ChatWindow::open_conversation(std::size_t index) {
    if (busy || index >= conversations.size()) return;
    // Copied before archiving, because archive_current inserts at the front: the entry at index 2
    // would then stand at 3, and a reference to it would be invalid.
    std::vector<Message> copy = conversations[index].messages;
    archive_current();
    messages = std::move(copy);
    scroll = 0;
    repaint();
}

}  // namespace kestova::shell
