// Text operations and chats from several threads at once: each gets its own result, whichever
// entry the shared caches hold at the time.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kstv_ai.h"

namespace {

// size goes in as the capacity and comes back as the length without the terminator. A failure
// becomes a text that no expected result equals, so it is counted as wrong.
std::string run(int32_t op, const std::string& text) {
    std::vector<char> out(text.size() * 3 + 32);
    size_t size = out.size();
    if (kstv_ai_text_op(op, text.c_str(), -1, out.data(), &size, nullptr) != KSTV_OK) return "<failed>";
    return std::string(out.data(), size);
}

}  // namespace

TEST(AiConcurrency, CachesServeEveryThreadItsOwnResult) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                // With fewer than 1000 rounds each number belongs to one thread and round: thread
                // 2 in round 5 has 2005. The upper-case result carries that number, so an answer
                // taken from another text's cache entry is noticed; the count and the chat reply
                // are the same for all texts.
                const std::string text = "uno dos " + std::to_string(t * 1000 + round);
                if (run(KSTV_AI_OP_UPPER, text) != "UNO DOS " + std::to_string(t * 1000 + round)) ++wrong;
                if (run(KSTV_AI_OP_WORD_COUNT, text) != "3") ++wrong;
                std::vector<char> out(64);
                size_t size = out.size();
                if (kstv_ai_chat("cuenta", text.c_str(), out.data(), &size, nullptr) != KSTV_OK ||
                    std::string(out.data(), size) != "Palabras: 3, oraciones: 1")
                    ++wrong;
            }
        });
    }
    // The counter is read after all threads have ended.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}
