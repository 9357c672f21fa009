/*
 * Keeps one language model for the whole process and runs prompts on it. The first request loads
 * the model under a once-flag, and later requests read the stored pointer, null included.
 * Generation is serialised by a mutex, while prompt building and the clean-up of the answer run
 * outside it.
 */
#include "shared_model.hpp"

#include <atomic>
#include <mutex>

#include "kstv_platform/folders.hpp"
#include "text_ops.hpp"

namespace kestova::ai {

namespace {

// Answers past this size stop the generation after the piece that reached it.
constexpr std::size_t kMaxAnswerBytes = 8192;
constexpr std::size_t kMinAnswerBytes = 12;

struct SharedModel {
    std::once_flag loaded;
    // Atomic because shared_model_loaded reads it without passing through the once-flag, possibly
    // while another thread is loading.
    std::atomic<kstv_llm_model*> model{nullptr};  // never freed or replaced once set
    std::mutex generation;                         // the engine takes no lock of its own
};

SharedModel& shared() {
    // Never deleted, so the mutex and the flag stay valid for threads still running during process
    // exit.
    static SharedModel* instance = new SharedModel;  // lives to the end of the process
    return *instance;
}

kstv_llm_model* load_from_environment() {
    const auto path = kstv::platform::env_nonempty("KSTV_LLM_MODEL");
    if (!path) return nullptr;
    kstv_llm_params params = kstv_llm_default_params();
    if (params.n_ctx <= 0) params.n_ctx = 4096;
    char message[256] = "";
    kstv_llm_model* model = kstv_llm_load(path->c_str(), &params, message, sizeof message);
    // A model that loads but has an unsupported architecture is freed here and counts as no model.
    if (model != nullptr && kstv_llm_arch_supported(model) == 0) {
        kstv_llm_free(model);
        model = nullptr;
    }
    return model;
}

// `user` is the answer string of local_generate. The size is tested after the append: a 5-byte
// piece on top of 8190 bytes is kept whole, giving 8195, and 0 is returned to stop.
uint8_t append_piece(const char* piece, void* user) {
    auto* answer = static_cast<std::string*>(user);
    answer->append(piece);
    return answer->size() < kMaxAnswerBytes ? 1 : 0;
}

}  // namespace

kstv_llm_model* ensure_shared_model() {
    SharedModel& s = shared();
    // Concurrent first callers wait here until the load ends, so none of them sees a null pointer
    // just because loading is under way.
    std::call_once(s.loaded, [&] { s.model.store(load_from_environment()); });
    return s.model.load();
}

bool shared_model_loaded() { return shared().model.load() != nullptr; }

std::string local_generate(std::string_view instruction, std::string_view context, int32_t max_new_tokens) {
    kstv_llm_model* model = ensure_shared_model();
    if (model == nullptr) return {};
    std::string prompt;
    if (!context.empty()) prompt.append(context).append("\n\n");
    prompt.append(instruction);

    kstv_llm_sampling sampling = kstv_llm_default_sampling();
    sampling.temperature = 0.5f;
    sampling.top_k = 40;
    sampling.top_p = 0.9f;
    sampling.repeat_penalty = 1.15f;
    sampling.max_tokens = max_new_tokens;

    std::string answer;
    char message[256] = "";
    int32_t result;
    {
        std::lock_guard lock(shared().generation);
        result = kstv_llm_generate(model, prompt.c_str(), &sampling, append_piece, &answer, message, sizeof message);
    }
    if (result != 0) return {};
    std::string collapsed = collapse_spaces(answer);
    std::size_t visible = 0;
    for (const char c : collapsed)
        if (!is_ascii_space(static_cast<unsigned char>(c))) ++visible;
    // Counts bytes, not letters: "Sí, claro." has 10 that are not white space, below 12, so the
    // caller gets an empty string and can use its fallback.
    return visible >= kMinAnswerBytes ? collapsed : std::string();
}

}  // namespace kestova::ai
