// The exported C functions of kstv_local: argument conversion and no exception let through.
#include <exception>
#include <string>

#include "kstv_local.h"
#include "kstv_platform/utf8.hpp"
#include "local_runner.hpp"

namespace local = kestova::local;
using local::MessageBuffer;

namespace {

// The body's own return value is passed on. An exception becomes a message in err and the result
// 1, because it must not unwind into a C caller.
template <class Body>
int32_t guarded(MessageBuffer err, Body&& body) {
    try {
        return body();
    } catch (const std::exception& e) {
        err.write(std::string("kstv_local: ") + e.what());
    } catch (...) {
        err.write("kstv_local: unknown failure");
    }
    return 1;
}

// For calls that return nothing: a failure is swallowed and the caller cannot tell it from
// success.
template <class Body>
void quietly(Body&& body) {
    try {
        body();
    } catch (...) {
    }
}

}  // namespace

// This is more than reading a flag: it can scan for files, load one to probe it and ask the
// daemon. A failure counts as not available.
KSTV_API int32_t kstv_local_available(void) {
    try {
        return local::local_runner().available() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

KSTV_API int32_t kstv_local_generate(const char* prompt, kstv_text_fn on_text, void* user, char* err, size_t err_len) {
    const MessageBuffer message{err, err_len};
    return guarded(message, [&] { return local::local_runner().generate(prompt, on_text, user, message); });
}

KSTV_API int32_t kstv_local_generate_with(const char* model_path, const char* prompt, kstv_text_fn on_text,
                                          void* user, char* err, size_t err_len) {
    const MessageBuffer message{err, err_len};
    return guarded(message,
                   [&] { return local::local_runner().generate_with(model_path, prompt, on_text, user, message); });
}

KSTV_API int32_t kstv_local_activate(const char* model_path, char* err, size_t err_len) {
    const MessageBuffer message{err, err_len};
    return guarded(message, [&] { return local::local_runner().activate(model_path, message); });
}

// A model that is generating stays loaded; the caller is not told.
KSTV_API void kstv_local_deactivate(const char* model_path) {
    quietly([&] { local::local_runner().deactivate(model_path); });
}

KSTV_API void kstv_local_unload(void) {
    quietly([] { local::local_runner().unload(); });
}

// Null or "" removes the forced model and returns to automatic choice. Nothing is loaded here.
KSTV_API void kstv_local_set_model(const char* model_path) {
    quietly([&] { local::local_runner().set_model(model_path); });
}

// Zero or less restores the budget derived from the machine's memory. Idle models over the new
// budget are freed before the call returns.
KSTV_API void kstv_local_set_ram_budget_mb(int32_t mb) {
    quietly([&] { local::local_runner().set_ram_budget_mb(mb); });
}

KSTV_API int32_t kstv_local_active_count(void) { return local::local_runner().active_count(); }

// The handle still belongs to the runner, so a later deactivate, unload or eviction can free it.
// An index out of range gives null and an empty path.
KSTV_API kstv_llm_model* kstv_local_active_path_at(int32_t i, char* out, size_t out_len) {
    try {
        std::string path;
        kstv_llm_model* model = local::local_runner().active_path_at(i, path);
        kstv::platform::copy_text_cut(out, out_len, path);
        return model;
    } catch (...) {
        kstv::platform::copy_text_cut(out, out_len, "");
        return nullptr;
    }
}

KSTV_API size_t kstv_local_active_model(char* out, size_t out_len) {
    try {
        const std::string chosen = local::local_runner().active_model();
        kstv::platform::copy_text_cut(out, out_len, chosen);
        // The length of the full text, not of what fitted, so the caller can compare it with
        // out_len and retry with a larger buffer.
        return chosen.size();
    } catch (...) {
        kstv::platform::copy_text_cut(out, out_len, "");
        return 0;
    }
}

// May load the chosen model to answer. When no facts are found the result is 0 and the outputs are
// left as they were.
KSTV_API int32_t kstv_local_model_info(char* arch, size_t arch_len, char* name, size_t name_len,
                                       int32_t* n_params_millions, char* backend, size_t backend_len) {
    try {
        local::ModelFacts facts;
        if (!local::local_runner().model_info(facts)) return 0;
        kstv::platform::copy_text_cut(arch, arch_len, facts.arch);
        kstv::platform::copy_text_cut(name, name_len, facts.name);
        kstv::platform::copy_text_cut(backend, backend_len, facts.backend);
        if (n_params_millions != nullptr) *n_params_millions = facts.n_params_millions;
        return 1;
    } catch (...) {
        return 0;
    }
}
