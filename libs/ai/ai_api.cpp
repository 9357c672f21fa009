// The exported C functions of kstv_ai: argument checks, the output convention, the caches, and
// no exception let through.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "caches.hpp"
#include "cascade.hpp"
#include "chat.hpp"
#include "kstv_ai.h"
#include "kstv_platform/error.hpp"
#include "kstv_platform/folders.hpp"
#include "operations.hpp"
#include "shared_model.hpp"

namespace ai = kestova::ai;
using kstv::platform::set_error;

namespace {

// Set by a successful init and cleared by shutdown; atomic so both may be called from different
// threads.
std::atomic<uint8_t> initialized{0};

// Text with its terminating zero: the capacity comes in through io_len, the length goes out.
kstv_result give_text(const std::string& text, char* out, size_t* io_len, kstv_error* err) {
    if (io_len == nullptr) return set_error(err, KSTV_ERR_INVALID_ARG, "null size");
    // A null buffer works as a size query. For "hola" it reports 5, including the zero, along with
    // a failure code; the following successful copy reports 4.
    if (out == nullptr || *io_len < text.size() + 1) {
        *io_len = text.size() + 1;
        return set_error(err, KSTV_ERR_FAILURE, "buffer too small");
    }
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    *io_len = text.size();
    return KSTV_OK;
}

// Runs the body of an exported call and turns exceptions into an error result, because they must
// not cross the C boundary. The result of the body is passed through unchanged.
template <class Body>
kstv_result guarded(kstv_error* err, Body body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        return set_error(err, KSTV_ERR_FAILURE, e.what());
    } catch (...) {
        return set_error(err, KSTV_ERR_FAILURE, "unknown failure");
    }
}

bool is_readable_file(const std::string& path) {
    // Opening the file tests the read permission itself. O_NONBLOCK keeps a named pipe without a
    // writer from blocking the call, and O_NOCTTY keeps a terminal from becoming the controlling
    // one.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st {};
    // Directories can be opened read-only too, so the type is checked. Asking the descriptor
    // rather than the path makes the answer concern the file just opened.
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    ::close(fd);
    return regular;
}

}  // namespace

KSTV_API int32_t kstv_ai_abi_version(void) { return KSTV_AI_ABI_VERSION; }

KSTV_API kstv_result kstv_ai_init(const kstv_ai_options* options, kstv_error* err) {
    if (options == nullptr) return set_error(err, KSTV_ERR_INVALID_ARG, "null options");
    // The version is compared before the flag is set, so a mismatched caller leaves the state as
    // it was. Repeating a successful init changes nothing.
    if (options->abi_version != KSTV_AI_ABI_VERSION) return set_error(err, KSTV_ERR_ABI_MISMATCH, "ai ABI mismatch");
    initialized.store(1);
    return KSTV_OK;
}

KSTV_API int32_t kstv_ai_is_initialized(void) { return initialized.load() != 0 ? 1 : 0; }

// The exchange reads and clears in one step, so of two simultaneous shutdowns only one returns 1.
KSTV_API int32_t kstv_ai_shutdown(void) { return initialized.exchange(0) != 0 ? 1 : 0; }

KSTV_API int32_t kstv_ai_has_local_llm(void) {
    try {
        // A model already in memory settles the answer without looking at the environment or the
        // disk. Otherwise a readable regular file is enough; it is not loaded or parsed here.
        if (ai::shared_model_loaded()) return 1;
        const auto path = kstv::platform::env_nonempty("KSTV_LLM_MODEL");
        return path && is_readable_file(*path) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

KSTV_API kstv_result kstv_ai_text_op(kstv_ai_text_op_kind op, const char* text, int32_t len, char* out,
                                     size_t* io_len, kstv_error* err) {
    if (text == nullptr) return set_error(err, KSTV_ERR_INVALID_ARG, "null input");
    return guarded(err, [&] {
        // A negative length means the text ends at its zero byte; otherwise exactly that many
        // bytes are taken and no terminator is needed.
        const std::string_view input(text, len < 0 ? std::strlen(text) : static_cast<size_t>(len));
        ai::ResultCaches& caches = ai::result_caches();
        if (const auto cached = caches.find_text_op(op, input)) return give_text(*cached, out, io_len, err);
        const std::optional<std::string> result = ai::compute_text_op(op, input);
        if (!result) return set_error(err, KSTV_ERR_INVALID_ARG, "unknown op");
        // Stored before the copy out, so a size query that ends in "buffer too small" still leaves
        // the result for the next call. An unknown operation has returned by now and is never
        // cached.
        caches.store_text_op(op, input, *result);
        return give_text(*result, out, io_len, err);
    });
}

KSTV_API kstv_result kstv_ai_chat(const char* message, const char* selection, char* out, size_t* io_len,
                                  kstv_error* err) {
    return guarded(err, [&] {
        // Null and empty text are treated alike and therefore share a cache entry.
        const std::string_view said = message == nullptr ? "" : message;
        const std::string_view selected = selection == nullptr ? "" : selection;
        ai::ResultCaches& caches = ai::result_caches();
        if (const auto cached = caches.find_chat(said, selected)) return give_text(*cached, out, io_len, err);
        const std::string reply = ai::chat_reply(said, selected);
        // The follow-up call then copies the very reply whose size was reported, unless another
        // chat has replaced the entry in between.
        caches.store_chat(said, selected, reply);
        return give_text(reply, out, io_len, err);
    });
}

KSTV_API kstv_ai_tier kstv_ai_cascade_decide(const kstv_ai_cascade_input* input, double* out_confidence) {
    // Cleared up front because cascade_order writes a confidence only when some tier is chosen.
    if (out_confidence != nullptr) *out_confidence = 0.0;
    if (input == nullptr) return KSTV_AI_TIER_NONE;
    int32_t tiers[4];
    // The array is uninitialized, so its first element is read only when at least one tier was
    // written.
    return ai::cascade_order(*input, tiers, out_confidence) > 0 ? tiers[0] : KSTV_AI_TIER_NONE;
}

KSTV_API int32_t kstv_ai_cascade_order(const kstv_ai_cascade_input* input, int32_t tiers[4]) {
    if (input == nullptr || tiers == nullptr) return 0;
    return ai::cascade_order(*input, tiers, nullptr);
}

KSTV_API const char* kstv_ai_tier_name(int32_t tier) { return ai::tier_name(tier); }
