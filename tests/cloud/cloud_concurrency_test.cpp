// Generations from several threads at once: each gets its own whole answer.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kstv_cloud.h"
#include "kstv_cloud_test.h"
#include "support/fake_https_server.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace {

// Four threads each run three generations against one loopback server whose reply echoes the
// request's text, so an answer that reached the wrong caller shows as a mismatch. The callback
// copies the piece into a string local to the calling thread. The loopback setting is made before
// the first thread starts and taken back after the last is joined.
uint8_t keep(const char* piece, void* user) {
    *static_cast<std::string*>(user) = piece;
    return 1;
}

}  // namespace

TEST(CloudConcurrency, ParallelGenerations) {
    kstv::test::TempDir dir;
    kstv::test::FakeHttpsServer server(dir.str());
    // The answer repeats the request's text, so each thread can check it got its own.
    server.reply_with([](const kstv::test::EndpointRequest& request) {
        // The 8 is the length of the searched mark, both quotes, the colon and the opening quote
        // included. Prompts such as p2-1 hold no quote or backslash, so the next quote ends the
        // text.
        const std::size_t at = request.body.find("\"text\":\"");
        const std::string text = request.body.substr(at + 8, request.body.find('"', at + 8) - at - 8);
        return kstv::test::EndpointReply{200, "{\"text\":\"echo " + text + "\"}"};
    });
    kstv::test::ScopedEnv env;
    env.set("KESTOVA_CLOUD_AI_KEY", "k");
    kstv_cloud_test_use_loopback(server.port(), server.ca_file().c_str());
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value because the loop goes on changing it.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 3; ++round) {
                const std::string prompt = "p" + std::to_string(t) + "-" + std::to_string(round);
                std::string answer;
                char err[256] = "";
                if (kstv_cloud_generate(prompt.c_str(), nullptr, keep, &answer, err, sizeof err) != 0 ||
                    answer != "echo " + prompt)
                    ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    kstv_cloud_test_use_loopback(0, nullptr);
    EXPECT_EQ(wrong.load(), 0);
    // 4 threads times 3 rounds make 12 requests.
    EXPECT_EQ(server.requests().size(), 12u);
}
