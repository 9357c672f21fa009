// The host service's entry, its text jobs (TRANSLATE, COPILOT) and the paint-time step that takes
// a finished text job into the cache. The IMAGE branch is image_service.cpp.
#include "host_service.hpp"

#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "cell_grid.hpp"
#include "kstv_assist.h"
#include "service_cache.hpp"

namespace kestova::calc {

namespace {

constexpr char kKeySeparator = '\x1F';
constexpr const char* kNoAnswer = "(sin respuesta)";

std::string text_of(const char* text) { return text != nullptr ? std::string(text) : std::string(); }

uint8_t host_job_on_text(const char* piece, void* user) {
    auto* job = static_cast<HostSvcJob*>(user);
    if (job == nullptr) return 1;
    if (task_stopped(job->token)) return 0;
    if (piece == nullptr) return 1;
    std::lock_guard lock(job->mutex);
    job->answer += piece;
    return 1;
}

// The translate or copilot branch: notes the asking cell and starts the text job when the slot
// is free. Always 6.
template <typename Prompt>
int32_t start_text_job(const std::string& key, const ServiceAsker& asker, Prompt prompt) {
    ServiceRegistry& registry = service_registry();
    auto job = std::make_shared<HostSvcJob>();
    job->key = key;
    job->prompt = prompt();
    job->front = assistant_services().assist_front;
    {
        std::lock_guard lock(registry.mutex);
        note_service_asker(registry, key, asker);
        if (registry.host_job || kstv_task_scheduler_is_initialized() == 0) return 6;
        job->window = registry.window;
        registry.host_job = job;  // the slot is taken before the scheduler's own locks are
    }
    submit_service_job(&run_host_job, job, &ServiceRegistry::host_job, &ServiceRegistry::host_task);
    return 6;
}

}  // namespace

int32_t copy_service_result(const std::string& text, char* out, uint64_t* io_len) {
    if (io_len == nullptr) return 2;
    if (out != nullptr && *io_len >= text.size() + 1) {
        std::memcpy(out, text.c_str(), text.size() + 1);
        *io_len = text.size();
    } else {
        *io_len = text.size() + 1;
    }
    return 0;
}

std::string service_request_key(const char* service, const char* arg, const char* option, const void* sheet) {
    std::string key = text_of(service);
    key += kKeySeparator;
    key += text_of(arg);
    key += kKeySeparator;
    key += text_of(option);
    if (service != nullptr && std::strcmp(service, "image") == 0) {
        key += kKeySeparator;
        key += std::to_string(reinterpret_cast<uintptr_t>(sheet));
    }
    return key;
}

std::string translate_prompt(const std::string& text, const std::string& option) {
    const size_t bar = option.find('|');
    const std::string source = option.substr(0, bar);
    const std::string target = bar == std::string::npos ? std::string() : option.substr(bar + 1);
    std::string prompt = "Traduce al " + (target.empty() ? std::string("espa\xC3\xB1ol") : target);
    if (!source.empty()) prompt += " (idioma de origen: " + source + ")";
    return prompt + " y responde solo con la traducci\xC3\xB3n: " + text;
}

std::string copilot_prompt(const std::string& prompt, const std::string& context) {
    return context.empty() ? prompt : prompt + "\n\nContexto:\n" + context;
}

std::string service_cell_text(std::string answer) {
    const size_t end = answer.find_last_not_of("\n\r \t");
    answer.resize(end == std::string::npos ? 0 : end + 1);
    return answer.empty() ? std::string(kNoAnswer) : answer;
}

int32_t host_service(void* user, const char* service, const char* arg, const char* option, char* out,
                     uint64_t* io_len) {
    if (service == nullptr || io_len == nullptr) return 2;
    const std::string key = service_request_key(service, arg, option, user);
    const bool translate = std::strcmp(service, "translate") == 0;
    const bool text = translate || std::strcmp(service, "copilot") == 0;
    // A text request's cell is noted while it waits or shows a failure, so that its answer (or
    // its retry) recalculates that cell alone.
    ServiceAsker asker;
    if (text) {
        asker.sheet = static_cast<kstv_sheet*>(user);
        kstv_sheet_host_asking_cell(&asker.col, &asker.row);
    }
    {
        ServiceRegistry& registry = service_registry();
        std::lock_guard lock(registry.mutex);
        if (const std::string* answer = service_answer(registry, key, assistant_clock_ms())) {
            if (text && registry.failures.count(key) != 0) note_service_asker(registry, key, asker);
            return copy_service_result(*answer, out, io_len);
        }
        // Most cells that ask find a job in flight: they build no prompt and no job.
        if (text && registry.host_job) {
            note_service_asker(registry, key, asker);
            return 6;
        }
    }
    if (std::strcmp(service, "image") == 0)
        return image_service(static_cast<kstv_sheet*>(user), key, text_of(arg), text_of(option), out, io_len);
    if (translate) return start_text_job(key, asker, [&] { return translate_prompt(text_of(arg), text_of(option)); });
    if (text) return start_text_job(key, asker, [&] { return copilot_prompt(text_of(arg), text_of(option)); });
    return 8;
}

int32_t run_host_job(kstv_cancel_token* token, void* payload) {
    const std::shared_ptr<HostSvcJob> job = take_job<HostSvcJob>(payload);
    if (!job) return 1;
    bool completed = false;
    if (!task_stopped(token)) {
        job->token = token;
        int32_t tier = 0;
        char command[64] = {};
        char error[256] = {};
        // No registry and no store: only the local model and the cloud can answer.
        const int32_t result =
            job->front != nullptr ? job->front(nullptr, nullptr, job->prompt.c_str(), "", KSTV_ASSIST_ALLOW_CLOUD, &tier,
                                               command, sizeof command, &host_job_on_text, job.get(), error, sizeof error)
                                  : 1;
        job->token = nullptr;
        completed = result == 0 && !task_stopped(token);
    }
    {
        std::lock_guard lock(job->mutex);
        job->completed = completed;
        job->done = true;
    }
    if (job->window != nullptr) kstv_ui_request_repaint(job->window);
    return 0;
}

void CellGrid::recalc_volatile_sheets() {
    for (const auto& state : sheets)
        if (state && state->sheet != nullptr) kstv_sheet_recalc_volatiles(state->sheet);
    request_repaint();
}

namespace {

void recalc_askers(const std::vector<ServiceAsker>& askers) {
    for (const ServiceAsker& asker : askers) kstv_sheet_recalc_cell(asker.sheet, asker.col, asker.row);
}

// Takes recalc_all_due, clearing it.
bool take_recalc_all_due(ServiceRegistry& registry) {
    std::lock_guard lock(registry.mutex);
    return std::exchange(registry.recalc_all_due, false);
}

// After a text job's answer: the cells that waited for it, then the next request's cells.
void recalc_text_askers(CellGrid& grid, const std::string& answered) {
    ServiceRegistry& registry = service_registry();
    if (take_recalc_all_due(registry)) {
        grid.recalc_volatile_sheets();
        return;
    }
    std::vector<ServiceAsker> askers;
    uint64_t noted_before = 0;
    {
        std::lock_guard lock(registry.mutex);
        askers = take_service_askers(registry, answered);
        noted_before = registry.next_wait_order;
    }
    recalc_askers(askers);
    // While the slot stays free, the request that has waited longest asks again and starts its job
    // (a cell that no longer asks for it just drops out of the line). Each is tried once: one that
    // cannot start (no scheduler) waits for a later answer or recalculation.
    for (;;) {
        {
            std::lock_guard lock(registry.mutex);
            if (registry.host_job || registry.recalc_all_due) break;
            if (!take_next_waiting(registry, assistant_clock_ms(), noted_before, askers)) break;
        }
        recalc_askers(askers);
    }
    if (take_recalc_all_due(registry)) grid.recalc_volatile_sheets();
    grid.request_repaint();
}

}  // namespace

void CellGrid::drain_service_results() {
    ServiceRegistry& registry = service_registry();
    std::shared_ptr<HostSvcJob> job;
    {
        std::lock_guard lock(registry.mutex);
        registry.window = window;
        job = registry.host_job;
    }
    if (job) {
        bool done = false, completed = false;
        std::string answer;
        {
            std::lock_guard lock(job->mutex);
            if (job->done) {
                done = true;
                completed = job->completed;
                answer = job->answer;
            }
        }
        if (done) {
            // Only a whole answer stays; a failure shows for a while and is asked again.
            finish_service_job(job, completed, service_cell_text(std::move(answer)), &ServiceRegistry::host_job,
                               &ServiceRegistry::host_task);
            recalc_text_askers(*this, job->key);
        }
    }
    drain_image_result();
    refresh_assist_answer();
}

}  // namespace kestova::calc
