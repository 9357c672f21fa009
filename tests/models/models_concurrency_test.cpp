// The catalogue mutex and the set of downloads in flight under threads: refreshes, reads and
// downloads of one file at the same time.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "hub_fixture.hpp"

using kstv::test::HubTest;
using kstv::test::sha256_hex;

namespace {

// Four threads download one file while a reader and a refresher keep using the catalogue. A
// download may succeed or be refused as already in progress; another error fails the test. A
// thread that starts after an earlier one has finished can succeed too, so the split is left open:
// at least one success, four outcomes in total.
TEST_F(HubTest, RefreshesReadsAndDownloadsTogether) {
    write((models / "a.gguf").string(), "not a model");
    const std::string bytes(300000, 'm');
    publish("Org/R", "m.gguf", bytes, sha256_hex(bytes));
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop) {
            const int32_t n = kstv_models_installed_count();
            kstv_model_installed r;
            // The last i is one past the count just read, and a refresh may change the count in
            // between.
            for (int32_t i = 0; i <= n; ++i) kstv_models_installed_at(i, &r);
        }
    });
    std::thread refresher([&] {
        while (!stop) kstv_models_refresh();
    });
    std::vector<std::thread> downloads;
    std::atomic<int> ok{0}, refused{0};
    for (int i = 0; i < 4; ++i)
        downloads.emplace_back([&] {
            char err[256];
            const int32_t r = kstv_models_download("Org/R", "m.gguf", nullptr, 0, nullptr, nullptr, err, sizeof(err));
            if (r == 0) ++ok;
            else if (std::string(err) == "kstv_models: download of this file already in progress") ++refused;
            else ADD_FAILURE() << "download failed: " << err;
        });
    for (std::thread& t : downloads) t.join();
    // Set after the downloads are joined, so reads and refreshes go on beside them.
    stop = true;
    reader.join();
    refresher.join();
    EXPECT_GE(ok.load(), 1);
    EXPECT_EQ(ok + refused, 4);
    EXPECT_EQ(kstv::test::read_text((models / "m.gguf").string()), bytes);
    // a.gguf and m.gguf: the file that is not a model is counted as well.
    EXPECT_EQ(kstv_models_refresh(), 2);
}

}  // namespace
