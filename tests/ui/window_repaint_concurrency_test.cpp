// Repaint requests from worker threads: any number made before the UI thread paints give one
// paint, and requests racing a window's destruction are harmless.
#include <atomic>
#include <thread>
#include <vector>

#include "window_support.hpp"

namespace kstv::test {
namespace {

using RepaintRequests = WindowTest;

// Counts paints on the UI thread while worker threads ask for them, first with all requests
// finished before the pump runs, then with a worker still asking while its window is destroyed.
void count_paint(kstv_canvas*, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    ++*static_cast<int*>(user);
}

TEST_F(RepaintRequests, ManyWorkerRequestsMergeIntoOnePaint) {
    kstv_ui_window* w = make_window("r", 200, 200);
    int paints = 0;
    kstv_ui_set_paint_callback(w, count_paint, &paints);
    kstv_ui_show_window(w);
    kstv_ui_test_pump(0);
    // Showing has already painted, so the count restarts here.
    paints = 0;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([w] {
            // Four workers make 4 × 250 = 1000 requests, all before the next pump.
            for (int i = 0; i < 250; ++i) kstv_ui_request_repaint(w);
        });
    for (std::thread& t : workers) t.join();
    kstv_ui_test_pump(0);
    EXPECT_EQ(paints, 1);
    kstv_ui_test_pump(0);
    EXPECT_EQ(paints, 1);
}

TEST_F(RepaintRequests, RequestsRacingDestruction) {
    for (int round = 0; round < 20; ++round) {
        kstv_ui_window* w = make_window("r", 100, 100);
        kstv_ui_show_window(w);
        std::atomic<bool> stop{false};
        std::thread worker([&] {
            while (!stop.load()) kstv_ui_request_repaint(w);
        });
        kstv_ui_test_pump(0);
        // The worker is still running, so its requests can fall before, during and after the
        // destruction. It must be joined before w and stop, captured by reference, go out of
        // scope.
        kstv_ui_destroy_window(w);
        stop.store(true);
        worker.join();
        drain_quits();
    }
}

}  // namespace
}  // namespace kstv::test
