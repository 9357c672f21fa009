// The runner's locks: generations on different models run side by side, generations on one model
// one after the other, and no runner call waits for a generation or for the daemon.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <thread>

#include "runner_fixture.hpp"
#include "support/fake_daemon.hpp"

using kestova::local::LocalRunner;
using kstv::test::RunnerTest;
using kstv::test::recording_engine;
using kstv::test::test_ram;

namespace {

using Clock = std::chrono::steady_clock;

// Generations that report their first piece and then wait until released.
struct Gate {
    // Guards all the fields below, which the generation threads and the test thread share.
    std::mutex lock;
    std::condition_variable changed;
    int started = 0;
    // inside counts the generations now held in the callback and most_inside keeps its highest
    // value: 2 proves that two overlapped, 1 that they took turns.
    int inside = 0, most_inside = 0;
    bool release = false;

    struct Ticket {
        Gate* gate;
        // Set at the ticket's first piece, so one generation is counted as started once.
        bool seen = false;
    };
    static uint8_t piece(const char*, void* user) {
        auto* t = static_cast<Ticket*>(user);
        Gate& g = *t->gate;
        std::unique_lock guard(g.lock);
        if (!t->seen) {
            t->seen = true;
            ++g.started;
            ++g.inside;
            g.most_inside = std::max(g.most_inside, g.inside);
            g.changed.notify_all();
        }
        // Waiting gives up the lock, so a second generation can enter and go() can run. The 20
        // second limit keeps a failing test from hanging.
        g.changed.wait_for(guard, std::chrono::seconds(20), [&] { return g.release; });
        --g.inside;
        // Answers stop, so the generation ends with its first piece.
        return 0;
    }
    // Returns false when the limit passes first. The tests use both answers: true shows that n
    // generations have begun, false that one is still held back.
    bool wait_started(int n, std::chrono::milliseconds limit) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, limit, [&] { return started >= n; });
    }
    void go() {
        std::lock_guard guard(lock);
        // Stays set for good, so a generation that starts later passes the gate without waiting.
        release = true;
        changed.notify_all();
    }
};

TEST_F(RunnerTest, DifferentModelsGenerateSideBySide) {
    const std::string a = write_model("a.gguf"), b = write_model("b.gguf");
    LocalRunner runner(recording_engine(), test_ram);
    Gate gate;
    Gate::Ticket ta{&gate}, tb{&gate};
    char ea[256], eb[256];
    std::thread first([&] { runner.generate_with(a.c_str(), "abc", Gate::piece, &ta, buffer(ea)); });
    std::thread second([&] { runner.generate_with(b.c_str(), "abc", Gate::piece, &tb, buffer(eb)); });
    // The answer is kept and checked only after both joins, because leaving the test with a thread
    // still joinable would end the process.
    const bool both = gate.wait_started(2, std::chrono::seconds(30));
    gate.go();
    first.join();
    second.join();
    EXPECT_TRUE(both);
    EXPECT_EQ(gate.most_inside, 2);
}

TEST_F(RunnerTest, OneModelGeneratesOneAtATime) {
    const std::string a = write_model("a.gguf");
    LocalRunner runner(recording_engine(), test_ram);
    char err[256];
    // Activated before either thread starts, so it is the one active model that active_count
    // reports further down.
    ASSERT_EQ(runner.activate(a.c_str(), buffer(err)), 0);
    Gate gate;
    Gate::Ticket t1{&gate}, t2{&gate};
    char e1[256], e2[256];
    std::thread first([&] { runner.generate_with(a.c_str(), "abc", Gate::piece, &t1, buffer(e1)); });
    ASSERT_TRUE(gate.wait_started(1, std::chrono::seconds(30)));
    std::thread second([&] { runner.generate_with(a.c_str(), "abc", Gate::piece, &t2, buffer(e2)); });
    // The second waits for the model's generation lock; the runner itself stays free.
    EXPECT_FALSE(gate.wait_started(2, std::chrono::milliseconds(300)));
    const auto start = Clock::now();
    EXPECT_EQ(runner.active_count(), 1);
    const std::string other = write_model("other.gguf");
    EXPECT_EQ(runner.activate(other.c_str(), buffer(err)), 0) << err;
    EXPECT_FALSE(runner.choose_model().empty());
    runner.set_ram_budget_mb(1);
    // A call that waited for the held generation would be stuck until the gate's 20 second limit,
    // well past these 10 seconds, which still leave time for loading the other model.
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
    gate.go();
    first.join();
    second.join();
    EXPECT_EQ(gate.most_inside, 1);
    // The second generation was only delayed: it ran once the first had finished.
    EXPECT_EQ(gate.started, 2);
}

// While the daemon is slow to answer, the runner's other calls do not wait for it.
TEST_F(RunnerTest, DaemonContactHoldsNoRunnerLock) {
    allow_daemon();
    kstv::test::FakeDaemon daemon;
    daemon.set_models({"m1"});
    // With 400 ms between pieces the generation is still running while the calls below are made.
    daemon.set_pieces({"a", "b", "c"}, 400);
    std::atomic<bool> done{false};
    std::thread generation([&] {
        char err[256];
        kstv_local_generate("hi", nullptr, nullptr, err, sizeof(err));
        done = true;
    });
    while (daemon.requests_for("/api/generate").empty() && !done) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const auto start = Clock::now();
    // A generation by the daemon does not count as an active model.
    EXPECT_EQ(kstv_local_active_count(), 0);
    kstv_local_set_ram_budget_mb(64);
    kstv_local_unload();
    // Less than a single 400 ms pause, so waiting for even one more piece would be likely to
    // exceed it.
    EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(300));
    // The timing above means something only if the generation was still under way during those
    // calls.
    EXPECT_FALSE(done.load());
    generation.join();
}

}  // namespace
