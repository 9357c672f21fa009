/*
 * Stands in front of the engine's load, free and generate functions by defining them under the
 * same names, and records each call before passing it on to the next definition in the process.
 * When a test has scripted pieces, generate feeds those to the callback instead and the engine is
 * not asked. The record and the script are shared by all threads under one lock, which is released
 * before the engine or a callback runs.
 */
#include "llm_spy.hpp"

#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

namespace kstv::test::llm_spy {

namespace {

std::mutex lock;
Record record;                      // guarded by lock
std::vector<std::string> scripted;  // guarded by lock

// RTLD_NEXT searches the objects after this one, so it finds the engine's function and not the
// definition below, which would call itself forever. A missing symbol aborts at once rather than
// being called as null.
template <class Fn>
Fn engine(const char* name) {
    void* symbol = dlsym(RTLD_NEXT, name);
    if (symbol == nullptr) std::abort();
    return reinterpret_cast<Fn>(symbol);
}

using LoadFn = kstv_llm_model* (*)(const char*, const kstv_llm_params*, char*, size_t);
using FreeFn = void (*)(kstv_llm_model*);
using GenerateFn = int32_t (*)(kstv_llm_model*, const char*, const kstv_llm_sampling*, kstv_text_fn, void*, char*,
                               size_t);

}  // namespace

// Returns a copy, so the caller can read it while other threads go on recording.
Record seen() {
    std::lock_guard guard(lock);
    return record;
}

void reset() {
    std::lock_guard guard(lock);
    record = Record{};
    scripted.clear();
}

// The pieces serve every later generation until they are replaced or reset; an empty list brings
// the engine back.
void script(std::vector<std::string> pieces) {
    std::lock_guard guard(lock);
    scripted = std::move(pieces);
}

// Loads without being counted. The static makes the lookup happen once, even with several threads.
kstv_llm_model* real_load(const char* path, const kstv_llm_params* params, char* err, size_t err_len) {
    static const LoadFn load = engine<LoadFn>("kstv_llm_load");
    return load(path, params, err, err_len);
}

void real_free(kstv_llm_model* model) {
    static const FreeFn free_model = engine<FreeFn>("kstv_llm_free");
    free_model(model);
}

}  // namespace kstv::test::llm_spy

namespace spy = kstv::test::llm_spy;

KSTV_API kstv_llm_model* kstv_llm_load(const char* path, const kstv_llm_params* params, char* err, size_t err_len) {
    {
        std::lock_guard guard(spy::lock);
        ++spy::record.loads;
    }
    return spy::real_load(path, params, err, err_len);
}

KSTV_API void kstv_llm_free(kstv_llm_model* model) {
    {
        std::lock_guard guard(spy::lock);
        ++spy::record.frees;
    }
    spy::real_free(model);
}

KSTV_API int32_t kstv_llm_generate(kstv_llm_model* model, const char* prompt, const kstv_llm_sampling* sampling,
                                   kstv_text_fn on_piece, void* user, char* err, size_t err_len) {
    // A copy of the script, so the callback runs without the lock; the mutex is not recursive, and
    // a callback that calls seen() would otherwise block.
    std::vector<std::string> pieces;
    {
        std::lock_guard guard(spy::lock);
        ++spy::record.generations;
        spy::record.prompts.emplace_back(prompt == nullptr ? "" : prompt);
        // Null sampling is recorded as the defaults, so the list has one entry per generation.
        spy::record.samplings.push_back(sampling == nullptr ? kstv_llm_default_sampling() : *sampling);
        pieces = spy::scripted;
    }
    if (pieces.empty()) {
        static const spy::GenerateFn generate = spy::engine<spy::GenerateFn>("kstv_llm_generate");
        return generate(model, prompt, sampling, on_piece, user, err, err_len);
    }
    int taken = 0;
    for (const std::string& piece : pieces) {
        // Counted before the callback answers, so the piece that stops the run is included: a 0 on
        // the second of three pieces records 2. The result is 0 either way.
        ++taken;
        if (on_piece != nullptr && on_piece(piece.c_str(), user) == 0) break;
    }
    std::lock_guard guard(spy::lock);
    spy::record.pieces_taken.push_back(taken);
    return 0;
}
