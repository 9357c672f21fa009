/*
 * Holds the process-wide table of assistant entries and supplies fallbacks for the host service
 * and the clock, so callers of those two need no null test. The table is built on first use and
 * lives until the program ends.
 */
#include "assistant_seam.hpp"

#include <chrono>

#include "assistant/learn_store.hpp"

namespace kestova::calc {

namespace {

int32_t host_service_unavailable(void*, const char*, const char*, const char*, char*, uint64_t*) { return 1; }

}  // namespace

AssistantServices& assistant_services() {
    static AssistantServices services;
    return services;
}

kstv_host_service_fn installed_host_service() {
    const kstv_host_service_fn fn = assistant_services().host_service;
    return fn != nullptr ? fn : &host_service_unavailable;
}

int64_t assistant_clock_ms() {
    if (const auto clock = assistant_services().clock_ms; clock != nullptr) return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

std::string learn_store_path() {
    const std::string folder = assistant::kestova_data_folder();
    // An empty folder must stay empty here; appending the name would give a path at the file
    // system root.
    return folder.empty() ? std::string() : folder + "/kestova_calc.learn";
}

}  // namespace kestova::calc
