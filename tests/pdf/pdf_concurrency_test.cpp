// Writers on different threads and extractions running side by side share nothing.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "pdf_test_support.hpp"

namespace {

// The id appears in the text of each page, so bytes that strayed from one writer into another
// would change the output.
std::string document(int id) {
    kstv_pdf* pdf = kstv_pdf_create(612, 792);
    for (int page = 0; page < 20; ++page) {
        kstv_pdf_begin_page(pdf);
        kstv_pdf_text(pdf, 10, 10, 12, page % 4, 0, ("Writer " + std::to_string(id) + " page " + std::to_string(page)).c_str());
        kstv_pdf_rect(pdf, 10, 40, 100, 20, 1, 0xFF0000, 1, 0, 1);
    }
    std::string bytes = kstv::test::finish_bytes(pdf);
    kstv_pdf_destroy(pdf);
    return bytes;
}

TEST(PdfConcurrency, WritersAndExtractionsOnManyThreads) {
    kstv::test::TempDir dir;
    const auto path = dir / "shared.pdf";
    kstv::test::write_file(path, document(99));
    const std::string expected = kstv::test::extract_path(path.string()).text;
    ASSERT_NE(expected.find("Writer 99 page 19"), std::string::npos);

    constexpr int kThreads = 6;
    // Sized before the threads start, so each thread writes only its own element and no lock is
    // needed.
    std::vector<std::string> made(kThreads), read(kThreads);
    std::vector<std::thread> threads;
    // The index is captured by value, because the loop changes it while the threads run.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            made[t] = document(t);
            for (int i = 0; i < 5; ++i) read[t] = kstv::test::extract_path(path.string()).text;
        });
    // The results may be read only after all threads have ended.
    for (auto& thread : threads) thread.join();
    for (int t = 0; t < kThreads; ++t) {
        // Writes the same document again on this thread, so the check relies on equal calls giving
        // equal bytes.
        EXPECT_EQ(made[t], document(t));
        EXPECT_EQ(read[t], expected);
    }
}

}  // namespace
