/*
 * Remembers the latest text operation and the latest chat reply, each keyed by its complete input.
 * Callers look up first, compute without the lock on a miss, and then store. Two threads that miss
 * together both compute, and the later store wins.
 */
#include "caches.hpp"

namespace kestova::ai {

std::optional<std::string> ResultCaches::find_text_op(int32_t op, std::string_view input) const {
    std::lock_guard guard(lock_);
    // Returns a copy made under the lock, so a later store cannot change what the caller holds.
    if (text_op_.valid && text_op_.op == op && text_op_.input == input) return text_op_.result;
    return std::nullopt;
}

void ResultCaches::store_text_op(int32_t op, std::string_view input, const std::string& result) {
    TextOpCache entry{true, op, std::string(input), result};  // copied outside the lock
    std::lock_guard guard(lock_);
    // The old strings move into the local entry, which is destroyed after the guard, so they are
    // freed once the lock is released.
    std::swap(text_op_, entry);
}

std::optional<std::string> ResultCaches::find_chat(std::string_view message, std::string_view selection) const {
    std::lock_guard guard(lock_);
    if (chat_.valid && chat_.message == message && chat_.selection == selection) return chat_.reply;
    return std::nullopt;
}

void ResultCaches::store_chat(std::string_view message, std::string_view selection, const std::string& reply) {
    ChatCache entry{true, std::string(message), std::string(selection), reply};
    std::lock_guard guard(lock_);
    std::swap(chat_, entry);
}

ResultCaches& result_caches() {
    // Never deleted, so calls made during process exit still find it intact.
    static ResultCaches* caches = new ResultCaches;  // lives to the end of the process
    return *caches;
}

}  // namespace kestova::ai
