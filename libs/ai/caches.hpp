// The process-wide one-entry caches of the text operations and the chat, under one lock. Each
// keeps the last computed result so the second call of the size-then-copy protocol is a copy.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace kestova::ai {

class ResultCaches {
public:
    std::optional<std::string> find_text_op(int32_t op, std::string_view input) const;
    void store_text_op(int32_t op, std::string_view input, const std::string& result);

    std::optional<std::string> find_chat(std::string_view message, std::string_view selection) const;
    void store_chat(std::string_view message, std::string_view selection, const std::string& reply);

private:
    mutable std::mutex lock_;  // held only to read or replace an entry, never while computing
    struct TextOpCache {
        bool valid = false;
        int32_t op = 0;
        std::string input;
        std::string result;
    } text_op_;
    struct ChatCache {
        bool valid = false;
        std::string message;
        std::string selection;
        std::string reply;
    } chat_;
};

ResultCaches& result_caches();

}  // namespace kestova::ai
