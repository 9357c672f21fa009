// The process-wide registry of the formula host service: the result cache of TRANSLATE, COPILOT
// and IMAGE requests and the window that finished requests repaint.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "kstv_task.h"
#include "kstv_ui.h"
#include "service_jobs.hpp"

namespace kestova::calc {

struct ServiceRegistry {
    std::mutex mutex;
    std::map<std::string, std::string> cache;  // request key -> result text
    std::shared_ptr<HostSvcJob> host_job;
    kstv_task* host_task = nullptr;
    std::shared_ptr<ImageSvcJob> image_job;
    kstv_task* image_task = nullptr;
    kstv_ui_window* window = nullptr;
};

inline constexpr size_t kServiceCacheLimit = 512;

ServiceRegistry& service_registry();

// Stores a result under its key, with the registry's mutex held by the caller. A new key that
// would make the cache pass its limit empties the cache first.
void cache_service_result(ServiceRegistry& registry, const std::string& key, const std::string& result);

}  // namespace kestova::calc
