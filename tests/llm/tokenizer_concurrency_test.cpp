// The process-wide byte tables are built once, whichever threads ask first; separate
// tokenizers encode on separate threads at the same time.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tokenizer.hpp"

using namespace kstv_llm;

TEST(TokenizerConcurrency, ByteTablesAndSeparateTokenizersAcrossThreads) {
    std::vector<std::thread> threads;
    std::vector<int> ok(8, 0);
    for (int k = 0; k < 8; ++k) {
        threads.emplace_back([k, &ok] {
            // First use of both tables may happen on any of these threads.
            const bool table = byte_of_symbol(byte_alphabet()[0x20]) == 0x20;
            Tokenizer t;
            const bool ready = t.init(byte_alphabet(), {}, {}, "gpt2");
            const std::string text = "thread " + std::to_string(k) + " says h\xC3\xA9llo";
            ok[static_cast<size_t>(k)] = table && ready && t.detokenize(t.encode(text)) == text;
        });
    }
    for (auto& t : threads) t.join();
    for (int v : ok) EXPECT_EQ(v, 1);
}
