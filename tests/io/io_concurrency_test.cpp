// Saves of one target from many threads, and zip handles used on many threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "kstv_io.h"
#include "support/poll.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kstv::test::read_text;
using kstv::test::TempDir;

// libzip converts entry times with mktime and localtime_r. With TZ unset, glibc's tzset frees and
// duplicates its zone name on every call, under a lock of its own that ThreadSanitizer cannot see.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
    return "race:tzset_internal\n";
}

TEST(IoConcurrency, EightSavesOfOneTargetLeaveOneWholeWriter) {
    TempDir dir;
    const std::string target = (dir / "shared.docx").string();
    constexpr int kThreads = 8;
    std::vector<std::string> contents;
    for (int t = 0; t < kThreads; ++t) contents.push_back(std::string(200000 + t * 1000, static_cast<char>('A' + t)));

    for (int round = 0; round < 5; ++round) {
        std::atomic<bool> go{false};
        std::vector<kstv_result> results(kThreads, -1);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                kstv_error e{};
                results[t] = kstv_io_write_atomic(target.c_str(), contents[t].data(), contents[t].size(), &e);
            });
        go = true;
        for (auto& th : threads) th.join();
        for (kstv_result r : results) EXPECT_TRUE(r == KSTV_OK || r == KSTV_ERR_IO) << r;
        const std::string now = read_text(target);
        bool matches_one = false;
        for (const std::string& c : contents) matches_one = matches_one || now == c;
        EXPECT_TRUE(matches_one) << "size " << now.size();
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string(), "shared.docx");
    }
}

TEST(IoConcurrency, ZipHandlesOnManyThreads) {
    TempDir dir;
    constexpr int kThreads = 6;
    std::mutex failures_lock;
    std::vector<std::string> failures;
    auto fail = [&](const char* step, const kstv_error& err) {
        std::lock_guard lock(failures_lock);
        failures.push_back(std::string(step) + ": " + err.message);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string path = (dir / ("t" + std::to_string(t) + ".zip")).string();
            const std::string data(5000, static_cast<char>('a' + t));
            for (int round = 0; round < 10; ++round) {
                kstv_error err{};
                kstv_zip_writer* w = nullptr;
                if (kstv_zip_writer_create(path.c_str(), &w, &err) != KSTV_OK) fail("create", err);
                if (kstv_zip_writer_add_entry(w, "part.xml", data.data(), data.size(), 6, &err) != KSTV_OK)
                    fail("add", err);
                if (kstv_zip_writer_close(w, &err) != KSTV_OK) fail("close", err);
                kstv_zip_reader* r = nullptr;
                if (kstv_zip_reader_open(path.c_str(), &r, &err) != KSTV_OK) {
                    fail("open", err);
                    continue;
                }
                std::string back(data.size(), '\0');
                size_t len = back.size();
                if (kstv_zip_reader_read_entry(r, "part.xml", reinterpret_cast<uint8_t*>(back.data()), &len, &err) !=
                        KSTV_OK ||
                    back != data)
                    fail("read", err);
                kstv_zip_reader_close(r);
                kstv_zip_reader_close(r);  // a stale close racing other threads' opens does nothing
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_TRUE(failures.empty()) << failures.size() << " failures, first: " << (failures.empty() ? "" : failures[0]);
}

// Writers streaming entries on several threads at once, each entry deflated on a thread of its own:
// every archive reads back whole.
TEST(IoConcurrency, StreamedEntriesOnManyThreads) {
    TempDir dir;
    constexpr int kThreads = 4;
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string path = (dir / ("s" + std::to_string(t) + ".zip")).string();
            std::string data;
            while (data.size() < 1500000) data += "<row r=\"" + std::to_string(data.size() * (t + 3)) + "\"/>";
            for (int round = 0; round < 3; ++round) {
                kstv_error err{};
                kstv_zip_writer* w = nullptr;
                bool ok = kstv_zip_writer_create(path.c_str(), &w, &err) == KSTV_OK &&
                          kstv_zip_writer_begin_entry(w, "sheet.xml", 6, &err) == KSTV_OK;
                for (std::size_t at = 0; ok && at < data.size(); at += 70000)
                    ok = kstv_zip_writer_write_entry(w, data.data() + at, std::min<std::size_t>(70000, data.size() - at),
                                                     &err) == KSTV_OK;
                ok = ok && kstv_zip_writer_end_entry(w, &err) == KSTV_OK && kstv_zip_writer_close(w, &err) == KSTV_OK;
                kstv_zip_reader* r = nullptr;
                ok = ok && kstv_zip_reader_open(path.c_str(), &r, &err) == KSTV_OK;
                std::string back(data.size(), '\0');
                size_t len = back.size();
                ok = ok && kstv_zip_reader_read_entry(r, "sheet.xml", reinterpret_cast<uint8_t*>(back.data()), &len,
                                                      &err) == KSTV_OK;
                kstv_zip_reader_close(r);
                if (!ok || back != data) failures[t] = std::string("round ") + std::to_string(round) + ": " + err.message;
            }
        });
    for (auto& th : threads) th.join();
    for (const std::string& f : failures) EXPECT_EQ(f, "");
}
