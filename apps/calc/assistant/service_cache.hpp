// The process-wide registry of the formula host service: the result cache of TRANSLATE, COPILOT
// and IMAGE requests, the failures that are shown for a while before the request is tried again,
// the two job slots and the window that finished requests repaint.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "kstv_task.h"
#include "kstv_ui.h"
#include "service_jobs.hpp"

namespace kestova::calc {

// A request that failed (no tier served, cancelled, no picture): its cell text and when.
struct ServiceFailure {
    std::string text;
    int64_t at_ms = 0;
};

// A cell whose TRANSLATE or COPILOT request is still being produced, or shows its failure.
struct ServiceAsker {
    kstv_sheet* sheet = nullptr;
    int32_t col = -1, row = -1;
    auto operator<=>(const ServiceAsker&) const = default;
};

// The cells waiting for one request, and its place in the line of waiting requests.
struct ServiceWait {
    uint64_t order = 0;
    std::set<ServiceAsker> askers;
};

struct ServiceRegistry {
    std::mutex mutex;
    std::map<std::string, std::string> cache;  // request key -> result text
    std::map<std::string, ServiceFailure> failures;  // request key -> failure shown until retried
    size_t cache_bytes = 0, failure_bytes = 0;       // keys and texts held by each map
    std::shared_ptr<HostSvcJob> host_job;
    kstv_task* host_task = nullptr;
    std::shared_ptr<ImageSvcJob> image_job;
    kstv_task* image_task = nullptr;
    kstv_ui_window* window = nullptr;
    // Text requests by the cells that asked for them: an answer recalculates only its own cells,
    // and the request that has waited longest starts the next job.
    std::map<std::string, ServiceWait> waits;
    std::map<uint64_t, std::string> wait_line;  // order -> request key
    uint64_t next_wait_order = 0;
    // A cell could not be noted (no cell named, too many requests, a grid gone): the next answer
    // recalculates every volatile cell, which notes the waiting cells again.
    bool recalc_all_due = false;
    // The private 0700 folder of IMAGE downloads, made at the first download; "" until then.
    std::string image_folder;
};

// Each map is emptied whole when a new key would pass either bound. The count is well above the
// host-service cells a workbook holds: a sheet with more such cells than the cache keeps would
// have every answer evict the others and regenerate them for ever.
inline constexpr size_t kServiceCacheLimit = 16384;
inline constexpr size_t kServiceCacheBytes = 64u * 1024 * 1024;
// A failed request shows its failure this long; the first recalculation after asks again.
inline constexpr int64_t kServiceRetryMs = 60000;

ServiceRegistry& service_registry();

// Notes a cell waiting for a text request (mutex held). A cell with a negative column, or a new
// request past kServiceCacheLimit waiting ones, forgets them all and sets recalc_all_due.
void note_service_asker(ServiceRegistry& registry, const std::string& key, const ServiceAsker& asker);

// Takes the cells waiting for a request out of the line (mutex held); none when nobody waits.
std::vector<ServiceAsker> take_service_askers(ServiceRegistry& registry, const std::string& key);

// The cells of the longest waiting request noted before `before_order` whose failure, if any, is
// kServiceRetryMs old, taken out of the line; false when there is none (mutex held). A request
// that is asked again and still cannot start is noted anew, after that order.
bool take_next_waiting(ServiceRegistry& registry, int64_t now_ms, uint64_t before_order,
                       std::vector<ServiceAsker>& askers);

// Forgets every waiting cell and has the next answer recalculate every volatile cell.
void forget_service_askers(ServiceRegistry& registry);

// Stores a result under its key, with the registry's mutex held by the caller. A new key that
// would make the cache pass its limits empties the cache first. A failure of the key is dropped.
void cache_service_result(ServiceRegistry& registry, const std::string& key, const std::string& result);

// Notes a failed request at `now_ms`, bounded as the cache is; mutex held by the caller.
void note_service_failure(ServiceRegistry& registry, const std::string& key, const std::string& text, int64_t now_ms);

// The text a request answers with at once, mutex held by the caller: its cached result, else its
// failure while younger than kServiceRetryMs. An older failure is dropped (the request runs again).
const std::string* service_answer(ServiceRegistry& registry, const std::string& key, int64_t now_ms);

}  // namespace kestova::calc
