// The local model runner: chooses a model file, keeps loaded models resident within a RAM budget,
// runs one generation at a time per model, and falls back to the local daemon.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine_calls.hpp"
#include "message_buffer.hpp"

namespace kestova::local {

// One loaded model.
struct ResidentModel {
    std::string path;  // the exact path text it was loaded from; the key
    kstv_llm_model* model = nullptr;
    int64_t size_bytes = 0;  // file size at load time, charged against the budget
    int64_t last_use = 0;    // use_clock stamp of the latest load or use
    int32_t in_use = 0;      // generations running on it; such an entry is never removed
    std::mutex generation_lock;
};

// What kstv_local_model_info reports.
struct ModelFacts {
    std::string arch, name, backend;
    int32_t n_params_millions = 0;
};

// The total physical memory in GiB, 8 when the system does not tell.
double system_total_ram_gib();

class LocalRunner {
public:
    using RamQuery = double (*)();

    explicit LocalRunner(EngineCalls engine = engine_calls(), RamQuery total_ram_gib = system_total_ram_gib);
    ~LocalRunner();  // frees every resident model
    LocalRunner(const LocalRunner&) = delete;
    LocalRunner& operator=(const LocalRunner&) = delete;

    bool available();
    int32_t generate(const char* prompt, kstv_text_fn on_text, void* user, MessageBuffer err);
    int32_t generate_with(const char* model_path, const char* prompt, kstv_text_fn on_text, void* user,
                          MessageBuffer err);
    int32_t activate(const char* model_path, MessageBuffer err);
    void deactivate(const char* model_path);
    void unload();
    void set_model(const char* model_path);
    void set_ram_budget_mb(int32_t mb);
    int32_t active_count();
    // The path and handle of resident model i, or "" and null.
    kstv_llm_model* active_path_at(int32_t i, std::string& path);
    // The chosen path, "ollama://NAME" for the daemon's model, or "".
    std::string active_model();
    bool model_info(ModelFacts& facts);

    // The current choice: the set model, KSTV_LLM_MODEL, or the best file of the scan; "" if none.
    std::string choose_model();
    // The budget in force: the set one, or max(512 MiB, 60 % of physical memory).
    int64_t effective_budget();
    // (T - max(3, 0.4 T)) GiB for T GiB of physical memory, 0 when negative.
    static double fit_limit_bytes(double total_gib);

private:
    // A probe's answer for one file as it stood: reused while the file keeps its device, inode,
    // size and modification time, so a file added, removed or replaced counts at the next call.
    struct Probe {
        uint64_t device = 0, inode = 0;
        int64_t size = 0, mtime_ns = 0;
        bool supported = false;
    };

    // Everything below runs with lock_ held.
    std::string choose_locked();
    bool probe_supported(const std::string& path, int64_t& size, std::map<std::string, Probe>& seen);
    ResidentModel* find_resident(const std::string& path);
    ResidentModel* get_or_load(const std::string& path, MessageBuffer err);
    void evict_to_budget(int64_t budget, const std::string* kept);
    int64_t effective_budget_locked() const;
    // The daemon may serve: not turned off, no set model, and no model file chosen.
    bool daemon_allowed_locked();

    int32_t run_resident(const std::string& path, const char* prompt, kstv_text_fn on_text, void* user,
                         MessageBuffer err);

    const EngineCalls engine_;
    const RamQuery total_ram_gib_;

    std::mutex lock_;  // over every field below
    std::string set_model_path_;
    int64_t ram_budget_bytes_ = -1;  // -1: automatic
    std::vector<std::unique_ptr<ResidentModel>> resident_;  // oldest load first
    int64_t use_clock_ = 0;
    std::map<std::string, Probe> probes_;  // by path, the files of the latest choice
};

// The process-wide runner behind the C interface.
LocalRunner& local_runner();

// True unless KESTOVA_DISABLE_OLLAMA holds a value other than "" and "0".
bool daemon_enabled();

// The reference under which the daemon's model is reported.
inline constexpr const char* kDaemonScheme = "ollama://";

}  // namespace kestova::local
