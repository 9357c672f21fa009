// Downloads share no state: several at once, each whole.
#include <gtest/gtest.h>

#include <thread>

#include "net_fixture.hpp"

using kstv::test::NetTest;
using kstv::test::pattern_bytes;
using kstv::test::Route;

namespace {

// Six threads fetch two routes into six separate files: even numbers take /a, 1048576 bytes with a
// length, and odd ones take /b, 700000 bytes in chunks. The files are compared with the expected
// pattern after the threads are joined.
TEST_F(NetTest, SeveralDownloadsAtOnce) {
    https->set_route("/a", Route::generated(1 << 20));
    Route chunked = Route::generated(700000);
    chunked.chunked = true;
    https->set_route("/b", chunked);
    std::vector<std::thread> threads;
    // Sized beforehand, so threads write separate elements without a lock; -1 marks a slot that no
    // download filled.
    std::vector<int32_t> results(6, -1);
    for (int i = 0; i < 6; ++i)
        threads.emplace_back([&, i] {
            char err[256];
            const std::string url = secure(i % 2 ? "/b" : "/a");
            results[i] = kstv_net_download(url.c_str(), file("d" + std::to_string(i)).c_str(), nullptr, nullptr, err,
                                           sizeof(err));
        });
    for (std::thread& t : threads) t.join();
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(results[i], 0);
        EXPECT_EQ(kstv::test::read_text(file("d" + std::to_string(i))), pattern_bytes(0, i % 2 ? 700000 : 1 << 20));
    }
}

}  // namespace
