// Saves of one target from many threads, and zip handles used on many threads at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <mutex>
#include <thread>
#include <vector>

#include "kstv_io.h"
#include "kstv_runtime.h"
#include "kstv_task.h"
#include "support/runtime_env.hpp"
#include "support/poll.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kstv::test::read_text;
using kstv::test::TempDir;

// libzip converts entry times with mktime and localtime_r. With TZ unset, glibc's tzset frees and
// duplicates its zone name on every call, under a lock of its own that ThreadSanitizer cannot see.
extern "C" __attribute__((visibility("default"), used)) const char* __tsan_default_suppressions() {
    // The ThreadSanitizer runtime finds this function by its name, so it needs C linkage and must
    // stay visible in the binary. Each line is one rule of the form kind:pattern; this one drops
    // race reports that involve tzset_internal and leaves others in force.
    return "race:tzset_internal\n";
}

TEST(IoConcurrency, EightSavesOfOneTargetLeaveOneWholeWriter) {
    TempDir dir;
    const std::string target = (dir / "shared.docx").string();
    constexpr int kThreads = 8;
    std::vector<std::string> contents;
    // Each writer has its own letter and its own length, from 200000 bytes of A to 207000 bytes of
    // H. A mix of two writers or a cut-off file therefore equals none of the contents.
    for (int t = 0; t < kThreads; ++t) contents.push_back(std::string(200000 + t * 1000, static_cast<char>('A' + t)));

    for (int round = 0; round < 5; ++round) {
        // The threads spin on this flag until all of them have been started, so that the saves
        // overlap instead of running one after another.
        std::atomic<bool> go{false};
        std::vector<kstv_result> results(kThreads, -1);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                while (!go.load()) std::this_thread::yield();
                kstv_error e{};
                // Each thread writes only its own slot and the vector is never resized while they
                // run, so no lock is needed; the joins make the results visible to the main
                // thread.
                results[t] = kstv_io_write_atomic(target.c_str(), contents[t].data(), contents[t].size(), &e);
            });
        go = true;
        for (auto& th : threads) th.join();
        // A save that loses the race may report an I/O error. What must hold is the state of the
        // target afterwards, not that all eight succeed.
        for (kstv_result r : results) EXPECT_TRUE(r == KSTV_OK || r == KSTV_ERR_IO) << r;
        const std::string now = read_text(target);
        bool matches_one = false;
        for (const std::string& c : contents) matches_one = matches_one || now == c;
        EXPECT_TRUE(matches_one) << "size " << now.size();
        // Any other name in the folder would be a temporary file left behind by one of the
        // writers.
        for (const auto& entry : fs::directory_iterator(dir.path()))
            EXPECT_EQ(entry.path().filename().string(), "shared.docx");
    }
}

TEST(IoConcurrency, ZipHandlesOnManyThreads) {
    TempDir dir;
    constexpr int kThreads = 6;
    std::mutex failures_lock;
    std::vector<std::string> failures;
    // Failures are collected as text under the lock and checked on the main thread after the
    // joins. The message is copied because each thread's record is used again by its next call.
    auto fail = [&](const char* step, const kstv_error& err) {
        std::lock_guard lock(failures_lock);
        failures.push_back(std::string(step) + ": " + err.message);
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Each thread has an archive of its own, so the threads share no file, only whatever
            // the library keeps between handles. Later rounds write over the archive of the round
            // before.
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
                    // There is no reader to use or close after a failed open, so the rest of the
                    // round is skipped.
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
    // One slot for each thread instead of a shared list, so no lock is needed. An empty string
    // means success, and a later failing round overwrites an earlier one.
    std::vector<std::string> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            const std::string path = (dir / ("s" + std::to_string(t) + ".zip")).string();
            // The row numbers depend on the thread, so an archive holding another thread's data
            // would not match. For t = 0 the first row has 0 and is 12 bytes long, so the next one
            // has 12 * 3 = 36.
            std::string data;
            while (data.size() < 1500000) data += "<row r=\"" + std::to_string(data.size() * (t + 3)) + "\"/>";
            for (int round = 0; round < 3; ++round) {
                kstv_error err{};
                kstv_zip_writer* w = nullptr;
                bool ok = kstv_zip_writer_create(path.c_str(), &w, &err) == KSTV_OK &&
                          kstv_zip_writer_begin_entry(w, "sheet.xml", 6, &err) == KSTV_OK;
                // Pieces of 70000 bytes make 22 writes for about 1.5 million bytes, the last one
                // shorter. Once ok is false no further step of the chain runs, so err still holds
                // the message of the first failure.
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

namespace {

// Text with numbers, markup and long letter runs, so that deflate finds matches across the cuts
// between pieces and chunks.
std::string row_text(std::size_t n) {
    std::string s;
    // A fixed seed and unsigned arithmetic that wraps at 32 bits give the same text on each run,
    // so a failure can be repeated.
    uint32_t x = 987654;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += "<c r=\"C" + std::to_string(x % 100000) + "\"><v>" + std::to_string(x >> 9) + "</v></c>";
        // About one row in eleven is followed by up to 4999 copies of one letter, which gives
        // deflate long matches among the less regular numbers.
        if (x % 11 == 0) s.append(x % 5000, static_cast<char>('a' + x % 26));
    }
    // The loop stops only after passing n, so the surplus is cut off here, possibly in the middle
    // of a tag. Callers get exactly n bytes.
    s.resize(n);
    return s;
}

// Reports trouble through marker strings and err rather than through test assertions, as it is
// called from worker threads. The markers cannot equal the generated text, so the caller's
// comparison fails as it should.
std::string read_back(const std::string& path, const char* name, kstv_error& err) {
    kstv_zip_reader* r = nullptr;
    if (kstv_zip_reader_open(path.c_str(), &r, &err) != KSTV_OK) return "(no archive)";
    // A negative size is raised to 0 first; cast directly to an unsigned type it would ask for an
    // enormous string.
    std::string back(static_cast<std::size_t>(std::max<int64_t>(kstv_zip_reader_entry_size(r, name), 0)), '\0');
    size_t len = back.size();
    if (kstv_zip_reader_read_entry(r, name, reinterpret_cast<uint8_t*>(back.data()), &len, &err) != KSTV_OK)
        back = "(unreadable)";
    kstv_zip_reader_close(r);
    return back;
}

}  // namespace

// With the task scheduler running, a large streamed entry is deflated in chunks on its workers: the
// archive passes unzip's test and Python's zipfile (which checks each entry's checksum) reads every
// entry back as written, at each level and however the pieces are cut; an entry within one chunk
// is still the bytes adding it whole gives. Four writers stream at once, sharing the workers.
TEST(IoConcurrency, ChunkedDeflateOnTaskWorkers) {
    TempDir dir;
    kstv::test::LogRoot root;
    const kstv_init_options runtime{"iotest", KSTV_RUNTIME_ABI_VERSION, 0};
    // The runtime is started before the scheduler, and the two are shut down in the reverse order
    // at the end, after the writers have been closed.
    ASSERT_EQ(kstv_init(&runtime, nullptr), KSTV_OK);
    const kstv_task_scheduler_options tasks{KSTV_TASK_ABI_VERSION, 3, 30000};
    ASSERT_EQ(kstv_task_scheduler_init(&tasks, nullptr), KSTV_OK);

    // 5 MiB and 4099 bytes, so the text does not end on a 1 MiB boundary and the last chunk is a
    // short one.
    const std::string big = row_text(5 * 1024 * 1024 + 4099);
    // The lengths are chosen around a chunk of 1 MiB: one byte more than a chunk, exactly three
    // chunks, and 700000 bytes that stay within one. A piece of 0 stands for a single write of the
    // whole text.
    const struct {
        const char* what;
        std::size_t length;
        int32_t level;
        std::size_t piece;
    } cases[] = {
        {"level 6 in odd pieces", big.size(), 6, 100003},
        {"level 6 in one write", big.size(), 6, 0},
        {"level 1, a chunk and a byte", 1024 * 1024 + 1, 1, 65536},
        {"level 9, whole chunks", 3 * 1024 * 1024, 9, 262144},
        {"within one chunk", 700000, 6, 4096},
    };
    std::vector<std::string> failures(std::size(cases));
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < std::size(cases); ++i)
        threads.emplace_back([&, i] {
            const auto& c = cases[i];
            const std::string text = big.substr(0, c.length);
            const std::string path = (dir / ("c" + std::to_string(i) + ".zip")).string();
            kstv_error err{};
            kstv_zip_writer* w = nullptr;
            // Small entries go in before and after the streamed one, so the archive is valid only
            // if the streamed entry's recorded size and position are right.
            bool ok = kstv_zip_writer_create(path.c_str(), &w, &err) == KSTV_OK &&
                      kstv_zip_writer_add_entry(w, "first.xml", "<a/>", 4, 6, &err) == KSTV_OK &&
                      kstv_zip_writer_begin_entry(w, "sheet.xml", c.level, &err) == KSTV_OK;
            // With piece 0 the step is the whole length, so the loop below runs once; a step of 0
            // would never advance.
            const std::size_t step = c.piece == 0 ? text.size() : c.piece;
            for (std::size_t at = 0; ok && at < text.size(); at += step)
                ok = kstv_zip_writer_write_entry(w, text.data() + at, std::min(step, text.size() - at), &err) == KSTV_OK;
            ok = ok && kstv_zip_writer_end_entry(w, &err) == KSTV_OK &&
                 kstv_zip_writer_add_entry(w, "last.xml", "<b/>", 4, 6, &err) == KSTV_OK &&
                 kstv_zip_writer_close(w, &err) == KSTV_OK;
            if (!ok) failures[i] = std::string(c.what) + ": " + err.message;
            else if (read_back(path, "sheet.xml", err) != text) failures[i] = std::string(c.what) + ": read back differs";
        });
    for (auto& th : threads) th.join();
    for (const std::string& f : failures) EXPECT_EQ(f, "");

    // The entry within one chunk, against the same text added whole.
    kstv_zip_writer* w = nullptr;
    // This must repeat the steps of the case at index 4, which wrote c4.zip: same entry names,
    // order, level 6 and 700000 bytes. Reordering or changing the cases means changing this part
    // too.
    const std::string whole = (dir / "whole.zip").string();
    ASSERT_EQ(kstv_zip_writer_create(whole.c_str(), &w, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_zip_writer_add_entry(w, "first.xml", "<a/>", 4, 6, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_zip_writer_add_entry(w, "sheet.xml", big.data(), 700000, 6, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_zip_writer_add_entry(w, "last.xml", "<b/>", 4, 6, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_zip_writer_close(w, nullptr), KSTV_OK);
    // Compares the complete archives, headers and directory included. EXPECT_TRUE on the
    // comparison keeps a mismatch from printing both binary files.
    EXPECT_TRUE(read_text(dir / "whole.zip") == read_text(dir / "c4.zip"));

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const std::string path = (dir / ("c" + std::to_string(i) + ".zip")).string();
        const std::string expected = (dir / ("e" + std::to_string(i) + ".txt")).string();
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before Python opens the file.
        std::ofstream(expected, std::ios::binary) << big.substr(0, cases[i].length);
        EXPECT_EQ(std::system(("unzip -tqq '" + path + "' >/dev/null").c_str()), 0);
        // testzip returns None when no entry is damaged. The script also compares the content with
        // the expected file and the names in order, and any difference gives exit status 1.
        const std::string check = "/usr/bin/python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                                  "sys.exit(0 if z.testzip() is None and z.read('sheet.xml') == open(sys.argv[2], 'rb')"
                                  ".read() and z.namelist() == ['first.xml', 'sheet.xml', 'last.xml'] else 1)\" '" +
                                  path + "' '" + expected + "'";
        EXPECT_EQ(std::system(check.c_str()), 0);
    }
    kstv_task_scheduler_shutdown();
    kstv_shutdown();
}
