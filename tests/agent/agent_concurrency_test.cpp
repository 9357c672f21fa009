// Resolves on several threads over one registry give the answers a single thread gives.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kstv_agent.h"

// Every agent is registered before the first thread starts and the registry is destroyed only
// after the last join, so the threads do nothing but resolve on it.
TEST(AgentConcurrency, ParallelResolvesAgree) {
    kstv_agent_registry* registry = kstv_agent_create();
    for (int i = 0; i < 40; ++i)
        kstv_agent_register(registry, ("cmd." + std::to_string(i)).c_str(),
                            ("palabra" + std::to_string(i) + ",formato " + std::to_string(i)).c_str(), nullptr);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 500; ++round) {
                // 7 and 40 share no factor, so each thread goes through all 40 agents, every one
                // in a different order position: thread 1 in round 6 asks for (42 + 1) % 40 = 3
                // and must get cmd.3.
                const int i = (round * 7 + t) % 40;
                const std::string request = "pon formato " + std::to_string(i) + " en A1";
                char command[64];
                char argument[64];
                double confidence = 0;
                if (kstv_agent_resolve(registry, request.c_str(), command, sizeof command, argument, sizeof argument,
                                       &confidence) != 1 ||
                    command != "cmd." + std::to_string(i) || std::string(argument) != "A1")
                    ++wrong;
            }
        });
    }
    // Joining first makes the count final and keeps the registry alive for the lambdas.
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
    kstv_agent_destroy(registry);
}
