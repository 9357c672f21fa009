/*
 * Chooses a model file, keeps loaded models in a resident list under a byte budget and generates
 * with them, turning to the daemon when no file is runnable. Calls choose a path under lock_, and
 * get_or_load then finds or loads it and evicts idle entries, least recently used first.
 * Generation runs outside lock_, under the entry's own generation_lock, while in_use keeps the
 * entry from being freed. The helpers that touch the resident list or the probe results expect the
 * caller to hold lock_. Daemon requests are made after lock_ is released, so a slow daemon does
 * not hold up other callers.
 */
#include "local_runner.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "daemon_client.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_platform/system_info.hpp"
#include "model_files.hpp"

namespace kestova::local {

namespace {

constexpr double kGiB = 1073741824.0;
constexpr int64_t kMinBudget = 536870912;      // 512 MiB
constexpr int64_t kCpuBackendLimit = 1499999999;  // larger files may take an accelerator
// A probe loads a model just to ask about its architecture and generates nothing, so a tiny
// context is enough.
constexpr int32_t kProbeContext = 16;
constexpr int32_t kRunContext = 4096;

// The text callback and its pointer, handed through the engine to forward_piece.
struct PieceTarget {
    kstv_text_fn on_text;
    void* user;
};

// With a null on_text each piece is dropped and answered with 1. The context must point to a
// PieceTarget that outlives the engine's generate call.
uint8_t forward_piece(const char* piece, void* context) {
    const auto* target = static_cast<const PieceTarget*>(context);
    return target->on_text == nullptr ? 1 : target->on_text(piece, target->user);
}

// One fixed set of settings for each run on a resident model; callers cannot change them.
kstv_llm_sampling run_sampling() {
    kstv_llm_sampling s = kstv_llm_default_sampling();
    s.temperature = 0.0f;
    s.top_p = 0.9f;
    s.max_tokens = 256;
    s.seed = 1;
    return s;
}

// Device and inode reveal a file replaced by another, size and time one rewritten in place. The
// outputs are untouched when stat fails.
bool file_identity(const std::string& path, uint64_t& device, uint64_t& inode, int64_t& size, int64_t& mtime_ns) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return false;
    device = static_cast<uint64_t>(st.st_dev);
    inode = static_cast<uint64_t>(st.st_ino);
    size = st.st_size < 0 ? 0 : static_cast<int64_t>(st.st_size);
    // Nanoseconds since 1970 fit in 64 signed bits until the year 2262.
    mtime_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    return true;
}

bool starts_with(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

// A reading of 0 is replaced by 8 GiB, so that the fit limit and the budget still have a figure to
// work from.
double system_total_ram_gib() {
    const uint64_t bytes = kstv::platform::physical_memory_bytes();
    return bytes == 0 ? 8.0 : static_cast<double>(bytes) / kGiB;
}

// Any non-empty value other than "0" turns the daemon off, even "false".
bool daemon_enabled() {
    const auto value = kstv::platform::env_nonempty("KESTOVA_DISABLE_OLLAMA");
    return !value || *value == "0";
}

LocalRunner::LocalRunner(EngineCalls engine, RamQuery total_ram_gib) : engine_(engine), total_ram_gib_(total_ram_gib) {}

// Frees every model without looking at in_use, so no generation may be running when a runner is
// destroyed.
LocalRunner::~LocalRunner() {
    for (auto& entry : resident_) engine_.free(entry->model);
}

// Keeps back 40 percent of memory, but at least 3 GiB. With 16 GiB, 6.4 are kept back and a file
// may have 9.6; with 4 GiB, 1 is left; with 3 GiB or less the limit is 0.
double LocalRunner::fit_limit_bytes(double total_gib) {
    const double limit = (total_gib - std::max(3.0, 0.4 * total_gib)) * kGiB;
    return limit < 0 ? 0 : limit;
}

// ---- Choosing --------------------------------------------------------------------------------

bool LocalRunner::probe_supported(const std::string& path, int64_t& size, std::map<std::string, Probe>& seen) {
    Probe now;
    const bool exists = file_identity(path, now.device, now.inode, now.size, now.mtime_ns);
    size = exists ? now.size : 0;
    // A loaded model answers from its handle, which saves a second load and works even when its
    // file is gone. Its size was set above, since the caller compares sizes either way.
    if (ResidentModel* entry = find_resident(path)) return engine_.arch_supported(entry->model) != 0;
    if (!exists) return false;
    if (const auto it = probes_.find(path); it != probes_.end()) {
        const Probe& was = it->second;
        // All four values must match; otherwise the file has changed and is probed again.
        if (was.device == now.device && was.inode == now.inode && was.size == now.size && was.mtime_ns == now.mtime_ns) {
            seen[path] = was;
            return was.supported;
        }
    }
    kstv_llm_params params = kstv_llm_default_params();
    params.n_ctx = kProbeContext;
    params.backend = KSTV_LLM_BACKEND_CPU;
    char message[256];
    if (kstv_llm_model* model = engine_.load(path.c_str(), &params, message, sizeof(message))) {
        now.supported = engine_.arch_supported(model) != 0;
        engine_.free(model);
    }
    // Failed loads are recorded too, so an unreadable file is not loaded again at every choice
    // while it stays unchanged.
    seen[path] = now;
    return now.supported;
}

std::string LocalRunner::choose_locked() {
    // A model set by the caller is returned without a probe. If it is missing or unsupported, that
    // shows when it is loaded.
    if (!set_model_path_.empty()) return set_model_path_;
    std::map<std::string, Probe> seen;
    std::string chosen;
    int64_t size = 0;
    if (auto env_model = kstv::platform::env_nonempty("KSTV_LLM_MODEL"); env_model && probe_supported(*env_model, size, seen))
        chosen = *env_model;
    if (chosen.empty()) {
        const double fit = fit_limit_bytes(total_ram_gib_());
        std::string smallest, best;
        // best_size starts below zero so that a file of size 0 can still become the best.
        int64_t smallest_size = 0, best_size = -1;
        for (const std::string& path : scan_gguf_files()) {
            if (!probe_supported(path, size, seen)) continue;
            // Strict comparisons here and below let the file scanned first win among equal sizes.
            if (smallest.empty() || size < smallest_size) {
                smallest = path;
                smallest_size = size;
            }
            if (static_cast<double>(size) <= fit && size > best_size) {
                best = path;
                best_size = size;
            }
        }
        // With a limit of 9.6 GiB and files of 4, 8 and 12 GiB the 8 GiB file is chosen. If none
        // fits, the smallest is used rather than nothing.
        chosen = !best.empty() ? best : smallest;
    }
    probes_ = std::move(seen);  // only the files of this choice are remembered
    return chosen;
}

std::string LocalRunner::choose_model() {
    std::lock_guard guard(lock_);
    return choose_locked();
}

bool LocalRunner::daemon_allowed_locked() {
    // The choice comes last because it may scan folders and load files to probe them; the two
    // cheap tests can spare that.
    return daemon_enabled() && set_model_path_.empty() && choose_locked().empty();
}

// ---- Loading and eviction --------------------------------------------------------------------

int64_t LocalRunner::effective_budget_locked() const {
    // A negative value means no budget was set.
    if (ram_budget_bytes_ >= 0) return ram_budget_bytes_;
    // 60 percent of memory, so 9.6 GiB on a 16 GiB machine, but not below 512 MiB.
    return std::max(kMinBudget, static_cast<int64_t>(0.6 * total_ram_gib_() * kGiB));
}

int64_t LocalRunner::effective_budget() {
    std::lock_guard guard(lock_);
    return effective_budget_locked();
}

// Each entry has its own allocation, so the pointer stays valid while the list grows or shifts,
// until that entry itself is erased. Paths are compared as text, so two spellings of one file are
// two entries.
ResidentModel* LocalRunner::find_resident(const std::string& path) {
    for (auto& entry : resident_)
        if (entry->path == path) return entry.get();
    return nullptr;
}

// The caller holds lock_ through the whole load. Other callers wait meanwhile, and two threads
// cannot load the same path twice.
ResidentModel* LocalRunner::get_or_load(const std::string& path, MessageBuffer err) {
    if (path.empty()) {
        err.write("kstv_local: empty model path");
        return nullptr;
    }
    ResidentModel* entry = find_resident(path);
    if (entry != nullptr) {
        entry->last_use = ++use_clock_;
    } else {
        const int64_t size = file_size_or_zero(path);
        kstv_llm_params params = kstv_llm_default_params();
        params.n_ctx = kRunContext;
        // A file of 1.4 GB runs on the CPU and one of 2 GB leaves the choice to the engine, as
        // does a size of 0, where nothing is known about the file.
        params.backend = size >= 1 && size <= kCpuBackendLimit ? KSTV_LLM_BACKEND_CPU : KSTV_LLM_BACKEND_AUTO;
        // Starts empty so that the test below can tell whether the engine wrote a reason.
        char message[256] = "";
        kstv_llm_model* model = engine_.load(path.c_str(), &params, message, sizeof(message));
        if (model == nullptr) {
            err.write(message[0] != '\0' ? message : "kstv_llm_load failed");
            return nullptr;
        }
        auto fresh = std::make_unique<ResidentModel>();
        fresh->path = path;
        fresh->model = model;
        fresh->size_bytes = std::max<int64_t>(0, size);
        fresh->last_use = ++use_clock_;
        entry = fresh.get();
        resident_.push_back(std::move(fresh));
    }
    // Eviction follows the load, so old and new models are in memory together for a moment. The
    // requested path is exempt, which keeps the returned entry valid even when it alone exceeds
    // the budget.
    evict_to_budget(effective_budget_locked(), &path);
    return entry;
}

// Frees one model per round and sums again. With a budget of 10 GiB and models of 4, 5 and 6 GiB,
// used in that order and the last one kept, the total goes from 15 to 11 to 6.
void LocalRunner::evict_to_budget(int64_t budget, const std::string* kept) {
    for (;;) {
        int64_t total = 0;
        for (const auto& entry : resident_) total += entry->size_bytes;
        if (total <= budget) return;
        auto victim = resident_.end();
        for (auto it = resident_.begin(); it != resident_.end(); ++it) {
            const ResidentModel& e = **it;
            // A busy entry's handle is being used by the engine or awaited by a caller, so freeing
            // it would leave them a dangling pointer.
            if (e.in_use > 0 || (kept != nullptr && e.path == *kept)) continue;
            if (victim == resident_.end() || e.last_use < (*victim)->last_use) victim = it;
        }
        if (victim == resident_.end()) return;  // the rest is busy or just requested
        engine_.free((*victim)->model);
        resident_.erase(victim);
    }
}

// ---- Generating ------------------------------------------------------------------------------

int32_t LocalRunner::run_resident(const std::string& path, const char* prompt, kstv_text_fn on_text, void* user,
                                  MessageBuffer err) {
    ResidentModel* entry = nullptr;
    {
        std::lock_guard guard(lock_);
        entry = get_or_load(path, err);
        if (entry == nullptr) return 1;
        entry->last_use = ++use_clock_;
        ++entry->in_use;  // keeps the entry, its handle and its lock alive without the runner lock
    }
    int32_t result = 0;
    {
        // Calls on the same model run one after another, while different models can run at once.
        // Waiting here happens without lock_, and this lock is released before lock_ is taken
        // again, so the two are not held together.
        std::lock_guard generation(entry->generation_lock);
        const kstv_llm_sampling sampling = run_sampling();
        PieceTarget target{on_text, user};
        result = engine_.generate(entry->model, prompt != nullptr ? prompt : "", &sampling, forward_piece, &target,
                                  err.text, err.capacity);
    }
    std::lock_guard guard(lock_);
    if (ResidentModel* again = find_resident(path); again != nullptr && again->in_use > 0) {
        --again->in_use;
        // A model whose file changed can never run again: the next use loads the file anew.
        if (result == KSTV_LLM_MODEL_FILE_CHANGED && again->in_use == 0) {
            engine_.free(again->model);
            std::erase_if(resident_, [&](const auto& e) { return e.get() == again; });
        }
    }
    return result;
}

int32_t LocalRunner::generate(const char* prompt, kstv_text_fn on_text, void* user, MessageBuffer err) {
    std::string path;
    bool daemon = false;
    {
        std::lock_guard guard(lock_);
        path = choose_locked();
        daemon = path.empty() && daemon_enabled() && set_model_path_.empty();
    }
    if (!path.empty()) return run_resident(path, prompt, on_text, user, err);
    // The probe comes first so that without a daemon the caller gets the message below about
    // missing models.
    if (daemon && daemon_probe()) return daemon_generate(prompt, on_text, user, err);
    err.write("kstv_local: no runnable GGUF model found");
    return 1;
}

int32_t LocalRunner::generate_with(const char* model_path, const char* prompt, kstv_text_fn on_text, void* user,
                                   MessageBuffer err) {
    if (model_path == nullptr || model_path[0] == '\0') {
        err.write("kstv_local: empty model path");
        return 1;
    }
    const std::string path = model_path;
    // The daemon's model as active_model reports it; a file path when the daemon may not serve.
    if (starts_with(path, kDaemonScheme)) {
        bool daemon = false;
        {
            std::lock_guard guard(lock_);
            daemon = daemon_allowed_locked();
        }
        if (daemon) {
            // What follows the scheme is the model name. With nothing after it, daemon_generate
            // picks the model.
            const std::string name = path.substr(std::strlen(kDaemonScheme));
            return name.empty() ? daemon_generate(prompt, on_text, user, err)
                                : daemon_generate_with(name, prompt, on_text, user, err);
        }
    }
    // The path is not probed beforehand; an unusable file fails in get_or_load with the engine's
    // message.
    return run_resident(path, prompt, on_text, user, err);
}

bool LocalRunner::available() {
    bool daemon = false;
    {
        std::lock_guard guard(lock_);
        // A runnable file answers without any network request. A model set by the caller counts as
        // available unchecked.
        if (!choose_locked().empty()) return true;
        daemon = daemon_enabled() && set_model_path_.empty();
    }
    return daemon && daemon_probe();
}

// ---- Resident set ----------------------------------------------------------------------------

int32_t LocalRunner::activate(const char* model_path, MessageBuffer err) {
    // Cleared first so that success does not leave the text of an earlier failure.
    err.clear();
    std::lock_guard guard(lock_);
    return get_or_load(model_path != nullptr ? model_path : "", err) != nullptr ? 0 : 1;
}

// A busy model stays loaded and is not marked for later removal, so the caller has to ask again
// once it is idle.
void LocalRunner::deactivate(const char* model_path) {
    if (model_path == nullptr || model_path[0] == '\0') return;
    std::lock_guard guard(lock_);
    for (auto it = resident_.begin(); it != resident_.end(); ++it) {
        if ((*it)->path != model_path) continue;
        if ((*it)->in_use <= 0) {
            engine_.free((*it)->model);
            resident_.erase(it);
        }
        // get_or_load keeps at most one entry per path, so the search can end at the first match.
        return;
    }
}

void LocalRunner::unload() {
    std::lock_guard guard(lock_);
    for (auto it = resident_.begin(); it != resident_.end();) {
        if ((*it)->in_use > 0) {
            ++it;
            continue;
        }
        engine_.free((*it)->model);
        // erase invalidates the iterator and returns the next one, so the loop header does not
        // advance it.
        it = resident_.erase(it);
    }
}

// Takes effect at the next choice. Models already resident stay loaded until evicted or unloaded.
void LocalRunner::set_model(const char* model_path) {
    std::lock_guard guard(lock_);
    set_model_path_ = model_path != nullptr ? model_path : "";
}

void LocalRunner::set_ram_budget_mb(int32_t mb) {
    std::lock_guard guard(lock_);
    // Widened before multiplying, since 2048 already gives 2147483648 bytes, one more than 32
    // signed bits hold.
    ram_budget_bytes_ = mb <= 0 ? -1 : static_cast<int64_t>(mb) * 1048576;
    // No path is exempt here, so every idle model may be freed.
    evict_to_budget(effective_budget_locked(), nullptr);
}

int32_t LocalRunner::active_count() {
    std::lock_guard guard(lock_);
    return static_cast<int32_t>(resident_.size());
}

// Entries are in load order, and positions shift when an earlier one is erased, so an index holds
// only until the next change to the list.
kstv_llm_model* LocalRunner::active_path_at(int32_t i, std::string& path) {
    std::lock_guard guard(lock_);
    if (i < 0 || static_cast<size_t>(i) >= resident_.size()) {
        path.clear();
        return nullptr;
    }
    path = resident_[static_cast<size_t>(i)]->path;
    return resident_[static_cast<size_t>(i)]->model;
}

std::string LocalRunner::active_model() {
    bool daemon = false;
    {
        std::lock_guard guard(lock_);
        std::string path = choose_locked();
        if (!path.empty()) return path;
        daemon = daemon_enabled() && set_model_path_.empty();
    }
    if (!daemon || !daemon_probe()) return {};
    const std::string name = daemon_model();
    // The scheme prefix marks the name as the daemon's, and generate_with strips it again, so the
    // result can be passed back as a model path.
    return name.empty() ? std::string() : kDaemonScheme + name;
}

bool LocalRunner::model_info(ModelFacts& facts) {
    bool daemon = false;
    {
        std::lock_guard guard(lock_);
        const std::string path = choose_locked();
        if (!path.empty()) {
            // The facts come from a loaded model, so this may load the file with the full run
            // context and evict others. The empty buffer discards the reason for a failure.
            const ResidentModel* entry = get_or_load(path, MessageBuffer{});
            if (entry == nullptr) return false;
            // Read while lock_ is held, because another thread could free the handle as soon as it
            // is released.
            facts.arch = engine_.arch(entry->model);
            facts.name = engine_.name(entry->model);
            facts.backend = engine_.backend_name(entry->model);
            facts.n_params_millions = engine_.n_params_millions(entry->model);
            return true;
        }
        daemon = daemon_enabled() && set_model_path_.empty();
    }
    if (!daemon || !daemon_probe()) return false;
    const std::string name = daemon_model();
    if (name.empty()) return false;
    // The daemon is asked for a name alone, so the architecture stays empty and the parameter
    // count 0.
    facts = ModelFacts{"", name, "ollama", 0};
    return true;
}

// The runner is built on first use, and the language makes that happen once even when several
// threads arrive together.
LocalRunner& local_runner() {
    // Never destroyed: a generation may still run on another thread while the process exits.
    static LocalRunner* runner = new LocalRunner();
    return *runner;
}

}  // namespace kestova::local
