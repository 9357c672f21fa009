// The formula host service behind TRANSLATE, COPILOT and IMAGE. The sheet engine asks it inside
// its recalculating call on the UI thread; it answers at once from the process-wide cache (or a
// recent failure), or starts the one text job or the one picture job the process runs at a time
// and answers 6 ("#BUSY!"). The grid's paint takes finished jobs into the cache. A finished
// picture recalculates the volatile cells of every sheet, so the waiting cells ask again; a
// finished text job recalculates only the cells noted waiting for it (and what reads them), then
// the cells of the request that has waited longest, which start the next job.
//
// TRANSLATE and COPILOT become prompts for the request front (local model first, then the cloud,
// which only a user's own key enables). IMAGE takes an https address (any host) or a local file:
// a regular file of at most 64 MiB, read without blocking, and at most 40,000,000 pixels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "image_request.hpp"
#include "kstv_compute.h"
#include "kstv_task.h"
#include "service_cache.hpp"

namespace kestova::calc {

// A job slot's own time limit: a generation or a download may take minutes, where the
// scheduler's default of 30 s would cut it short.
inline constexpr int32_t kServiceJobLimitMs = 10 * 60 * 1000;

// The kstv_host_service_fn every sheet carries, with the sheet's handle as user pointer.
// 0 with the text (or its needed size), 6 while it is being produced, 2 for a null service or
// size pointer, 8 for any other service name.
int32_t host_service(void* user, const char* service, const char* arg, const char* option, char* out,
                     uint64_t* io_len);

// The output protocol: with a buffer of at least text length + 1 bytes, the text and a zero with
// the length in *io_len; otherwise (null or small buffer) the length + 1 in *io_len. 0, or 2 for
// a null size pointer.
int32_t copy_service_result(const std::string& text, char* out, uint64_t* io_len);

// service, 0x1F, argument, 0x1F, option; for "image" also 0x1F and the sheet handle in decimal.
std::string service_request_key(const char* service, const char* arg, const char* option, const void* sheet);

// The prompts sent to the front (Spanish in both UI languages).
std::string translate_prompt(const std::string& text, const std::string& option);
std::string copilot_prompt(const std::string& prompt, const std::string& context);

// An answer as the cell shows it: trailing line feeds, returns, spaces and tabs removed, and
// "(sin respuesta)" when nothing remains.
std::string service_cell_text(std::string answer);

// "kestova_calc_img_<pid>_<sheet>_<FNV-1a of the key>.img".
std::string image_temp_name(const std::string& key, const void* sheet);
uint64_t fnv1a_64(const std::string& bytes);

// The "image" branch of host_service after the cache missed: 0 with the text of a rejected
// request (cached), else 6, starting the picture job when the slot is free.
int32_t image_service(kstv_sheet* sheet, const std::string& key, const std::string& source,
                      const std::string& option, char* out, uint64_t* io_len);

// Submits the job its slot already holds (on the UI thread, with the registry's mutex not held,
// so that it is never held together with the scheduler's locks) and stores the task beside it;
// a refused job leaves the slot empty again. The payload is a new shared reference to the job.
template <typename Job>
void submit_service_job(kstv_task_fn run, const std::shared_ptr<Job>& job, std::shared_ptr<Job> ServiceRegistry::*slot,
                        kstv_task* ServiceRegistry::*task_slot) {
    ServiceRegistry& registry = service_registry();
    kstv_task* task = nullptr;
    kstv_error error{};
    const bool submitted = submit_job(run, job, kServiceJobLimitMs, &task, &error) == KSTV_OK;
    bool kept = false;
    {
        std::lock_guard lock(registry.mutex);
        if (registry.*slot == job) {
            if (submitted) registry.*task_slot = task;
            else (registry.*slot).reset();
            kept = submitted;
        }
    }
    if (submitted && !kept) {  // the slot was emptied meanwhile (the grid went): the job is not wanted
        kstv_task_cancel(task);
        kstv_task_release(task);
    }
}

// Takes a finished job out of its slot (UI thread): a whole answer into the cache, a failure into
// the list of failures shown for a while, and the slot and its task emptied when they still hold
// this job. The task is released after the registry's mutex.
template <typename Job>
void finish_service_job(const std::shared_ptr<Job>& job, bool whole, const std::string& text,
                        std::shared_ptr<Job> ServiceRegistry::*slot, kstv_task* ServiceRegistry::*task_slot) {
    ServiceRegistry& registry = service_registry();
    kstv_task* finished = nullptr;
    {
        std::lock_guard lock(registry.mutex);
        if (whole) cache_service_result(registry, job->key, text);
        else note_service_failure(registry, job->key, text, assistant_clock_ms());
        if (registry.*slot == job) {
            (registry.*slot).reset();
            finished = registry.*task_slot;
            registry.*task_slot = nullptr;
        }
    }
    if (finished != nullptr) kstv_task_release(finished);
}

// Task functions of the two slots (payload: a new shared_ptr to the job, freed by the function).
int32_t run_host_job(kstv_cancel_token* token, void* payload);
int32_t run_image_job(kstv_cancel_token* token, void* payload);

// Reads a picture file without blocking on it: a regular file of at most 64 MiB. False for a
// device, a FIFO, a folder, a larger file or a read error.
bool read_picture_file(const std::string& path, std::string& bytes);

// Removes the private folder of IMAGE downloads with what it holds (the grid's destruction).
void remove_image_folder();

}  // namespace kestova::calc
