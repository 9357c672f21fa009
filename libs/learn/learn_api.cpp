// The exported C functions of kstv_learn: null checks, conversions, and no exception let through.
#include <new>

#include "kstv_learn.h"
#include "kstv_platform/text_copy.hpp"
#include "store.hpp"

namespace learn = kestova::learn;

// Holds the store by value, so the handle and everything learned live and die together.
struct kstv_learn {
    learn::LearnStore store;
};

namespace {

// Every call reports nothing: a failure (an allocation, say) leaves the store as it was.
template <class Result, class Body>
Result guarded(Result fallback, Body body) noexcept {
    // The functions above this layer have C linkage in mind, so an exception stops here and the
    // caller sees only the fallback.
    try {
        return body();
    } catch (...) {
        return fallback;
    }
}

// With no result to fall back on, a failure is simply dropped; the bool that save() returns is
// discarded by its lambda too.
template <class Body>
void guarded_void(Body body) noexcept {
    try {
        body();
    } catch (...) {
    }
}

// Returns 1 after filling the outputs, or 0 with both left untouched, so a caller must check the
// result before reading them. The float confidence widens exactly: 0.6f arrives as about
// 0.60000002.
int32_t give_match(const std::optional<learn::Match>& match, char* out, size_t capacity, double* confidence) {
    if (!match) return 0;
    kstv::platform::copy_truncated(match->text, out, capacity);
    if (confidence != nullptr) *confidence = match->confidence;
    return 1;
}

}  // namespace

// A null path becomes an empty one, since std::string cannot be built from null. Nothing is read
// here; loading is a separate call. The caller owns the handle and ends it with
// kstv_learn_destroy.
KSTV_API kstv_learn* kstv_learn_create(const char* path) {
    try {
        return new kstv_learn{learn::LearnStore(path == nullptr ? std::string() : std::string(path))};
    } catch (...) {
        return nullptr;
    }
}

// Null is fine for delete. Nothing is written on the way out, so what must last has to be saved
// first.
KSTV_API void kstv_learn_destroy(kstv_learn* store) { delete store; }

// Counts taught examples, not remembered answers.
KSTV_API uint64_t kstv_learn_examples(const kstv_learn* store) {
    return store == nullptr ? 0 : store->store.example_count();
}

KSTV_API void kstv_learn_load(kstv_learn* store) {
    if (store == nullptr) return;
    guarded_void([&] { store->store.load(); });
}

KSTV_API void kstv_learn_save(const kstv_learn* store) {
    if (store == nullptr) return;
    guarded_void([&] { store->store.save(); });
}

// The null checks come before the call because the pointers convert to std::string_view, which has
// to measure a real string.
KSTV_API void kstv_learn_teach_command(kstv_learn* store, const char* phrase, const char* command) {
    if (store == nullptr || phrase == nullptr || command == nullptr) return;
    guarded_void([&] { store->store.teach(phrase, command); });
}

KSTV_API int32_t kstv_learn_predict_command(const kstv_learn* store, const char* phrase, char* command,
                                            size_t capacity, double* confidence) {
    if (store == nullptr || phrase == nullptr) return 0;
    // The type of the fallback fixes the template's Result, and a failure reads the same as no
    // match.
    return guarded(int32_t{0},
                   [&] { return give_match(store->store.predict(phrase), command, capacity, confidence); });
}

KSTV_API void kstv_learn_remember_answer(kstv_learn* store, const char* question, const char* answer) {
    if (store == nullptr || question == nullptr || answer == nullptr) return;
    guarded_void([&] { store->store.remember(question, answer); });
}

// The confidence here is a cosine similarity, not the probability that a predicted command
// carries.
KSTV_API int32_t kstv_learn_recall_answer(const kstv_learn* store, const char* question, char* answer,
                                          size_t capacity, double* confidence) {
    if (store == nullptr || question == nullptr) return 0;
    return guarded(int32_t{0},
                   [&] { return give_match(store->store.recall(question), answer, capacity, confidence); });
}
