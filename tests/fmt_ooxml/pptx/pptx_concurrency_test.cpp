// Presentations written and read on many threads at once, each thread with its own armed slots.
#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <thread>
#include <vector>

#include "pptx_deck.hpp"
#include "pptx_fixture.hpp"

// libzip converts entry times with mktime and localtime_r. With TZ unset, glibc's tzset frees and
// duplicates its zone name on every call, under a lock of its own that ThreadSanitizer cannot see.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
    return "race:tzset_internal\n";
}

namespace kstv::test::pptx {
namespace {

TEST(PptxThreads, ExportsAndImportsOnManyThreadsKeepTheirOwnSlots) {
    spdlog::default_logger();  // the shared registry exists before the threads log
    TempDir dir;
    std::vector<std::thread> threads;
    std::vector<int> ok(6, 0);
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&, t] {
            Deck deck;
            const std::string path = (dir / ("t" + std::to_string(t) + ".pptx")).string();
            // Half the threads arm different animations; none may see another's.
            if (t % 2 == 0) deck.anims[0].effect = 100 + t;
            for (int round = 0; round < 3; ++round) {
                if (deck.write(path, nullptr) != KSTV_OK) return;
                Capture c;
                if (import_geom(path, c).code != KSTV_OK) return;
                const bool same = c.anims.size() == 3 && c.anims[0].effect == (t % 2 == 0 ? 100 + t : 4) &&
                                  c.tables.size() == 1 && c.exts.size() == 4 && c.bodies.size() == 3 &&
                                  c.shows.size() == 2;
                if (!same) return;
            }
            // Slots disarmed on this thread: a plain import sees nothing of them.
            Capture plain;
            int slides = 0;
            if (kstv_fmt_import_pptx_v3(path.c_str(), Capture::on_box, Capture::on_shape, &plain, &slides, nullptr) !=
                KSTV_OK)
                return;
            ok[static_cast<std::size_t>(t)] = plain.anims.empty() && plain.exts.empty() && plain.boxes.size() == 3;
        });
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(ok, std::vector<int>(6, 1));
}

}  // namespace
}  // namespace kstv::test::pptx
