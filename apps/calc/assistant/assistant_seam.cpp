#include "assistant_seam.hpp"

#include "kstv_platform/folders.hpp"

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

std::string learn_store_path() { return kstv::platform::local_data_dir() + "/Kestova/kestova_calc.learn"; }

}  // namespace kestova::calc
