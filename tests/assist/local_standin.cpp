/*
 * Plays back a scripted model answer from file-level state. The script call replaces that state
 * and empties the prompt record. A later generation that finds the tier available records its
 * prompt, replays the pieces to the callback and, if so scripted, ends in failure. One mutex
 * guards the state.
 */
#include "local_standin.hpp"

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kstv_local.h"

namespace {

std::mutex lock;
bool available = false;
std::vector<std::string> pieces;
std::string failure;
bool fails = false;
std::vector<std::string> prompts;

void copy_out(const std::string& text, char* out, size_t out_len) {
    if (out == nullptr || out_len == 0) return;
    // Keeps one byte for the terminator: a 5-byte text with out_len 4 copies 3 bytes and ends at
    // out[3].
    const size_t n = text.size() < out_len - 1 ? text.size() : out_len - 1;
    std::memcpy(out, text.data(), n);
    out[n] = '\0';
}

}  // namespace

KSTV_API void kstv_local_standin_script(int32_t is_available, const char* const* texts, int32_t count,
                                        const char* fail_message) {
    std::lock_guard guard(lock);
    available = is_available != 0;
    // With null texts the range is empty whatever count says. The strings are copied, so the
    // caller's array need not outlive the call.
    pieces.assign(texts, texts + (texts == nullptr ? 0 : count));
    fails = fail_message != nullptr;
    failure = fails ? fail_message : "";
    prompts.clear();
}

KSTV_API int32_t kstv_local_standin_generations(void) {
    std::lock_guard guard(lock);
    return static_cast<int32_t>(prompts.size());
}

KSTV_API size_t kstv_local_standin_prompt(int32_t index, char* out, size_t out_len) {
    std::lock_guard guard(lock);
    if (index < 0 || static_cast<size_t>(index) >= prompts.size()) return 0;
    copy_out(prompts[static_cast<size_t>(index)], out, out_len);
    return prompts[static_cast<size_t>(index)].size();
}

KSTV_API int32_t kstv_local_available(void) {
    std::lock_guard guard(lock);
    return available ? 1 : 0;
}

KSTV_API int32_t kstv_local_generate(const char* prompt, kstv_text_fn on_text, void* user, char* err, size_t err_len) {
    std::vector<std::string> script;
    bool failing;
    std::string message;
    {
        // The script is copied under the lock and streamed after its release, so a callback may
        // call these functions without deadlocking on the non-recursive mutex.
        std::lock_guard guard(lock);
        if (!available) {
            copy_out("kstv_local: no runnable GGUF model found", err, err_len);
            return 1;
        }
        prompts.emplace_back(prompt == nullptr ? "" : prompt);
        script = pieces;
        failing = fails;
        message = failure;
    }
    for (const std::string& piece : script)
        if (on_text != nullptr && on_text(piece.c_str(), user) == 0) break;
    // A callback that stops the stream early still arrives here, so a scripted failure is reported
    // even then.
    if (!failing) return 0;
    copy_out(message, err, err_len);
    return 1;
}
