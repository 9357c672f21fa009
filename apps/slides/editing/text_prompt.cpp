/*
 * Runs the toolkit's text prompt with a buffer that grows when the answer needs it, and hands the
 * text over only when it was accepted and fitted; otherwise `answer` is left untouched.
 */
#include "text_prompt.hpp"

#include <algorithm>
#include <vector>

namespace kestova::slides {

namespace {

constexpr int kPromptRounds = 4;

}  // namespace

bool prompt_whole_text(kstv_ui_window* window, const char* title, const char* label, const std::string& initial,
                       size_t capacity, std::string& answer) {
    std::vector<char> buffer(std::max(capacity, initial.size() + 1));
    int32_t length = 0, accepted = 0;
    kstv_result rc = KSTV_OK;
    for (int round = 0; round < kPromptRounds; ++round) {
        rc = kstv_ui_prompt_text_ex(window, title, label, initial.c_str(), buffer.data(),
                                    static_cast<int32_t>(buffer.size()), &length, &accepted);
        // Only an accepted answer reported as too long goes round again: 5000 bytes against a
        // 4096-byte buffer makes the next one 5000.
        if (rc != KSTV_ERR_INVALID_ARG || accepted == 0 || length <= static_cast<int32_t>(buffer.size())) break;
        buffer.assign(static_cast<size_t>(length), '\0');
    }
    if (rc != KSTV_OK || accepted == 0) return false;
    answer.assign(buffer.data(), static_cast<size_t>(std::max(length, 0)));
    return true;
}

}  // namespace kestova::slides
