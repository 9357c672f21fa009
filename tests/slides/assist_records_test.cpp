// The assistant's records: the streamed answer under the job's mutex, dropping a request,
// attachments, the contrast measures and the keyword counter.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include "assist_records.hpp"
#include "main_window.hpp"
#include "support/temp_dir.hpp"

namespace kestova::slides::test {
namespace {

TEST(AssistJob, StreamAppendsUnderTheMutex) {
    auto job = std::make_shared<AssistJob>();
    EXPECT_TRUE(job->spanish);
    // The worker holds its own shared pointer, so the job lives as long as the thread needs it.
    std::thread worker([job] {
        for (int i = 0; i < 1000; ++i) EXPECT_EQ(assistant::assist_stream_chunk("ab", job.get()), 1);
    });
    size_t seen = 0;
    // Polls like a reader of the stream: the lock is released on each pass so that the worker can
    // append. Clearing updated under the same lock loses nothing, because an append that comes
    // later sets it again. The loop ends at 1000 chunks of 2 bytes.
    while (seen < 2000) {
        std::lock_guard<std::mutex> lock(job->mutex);
        if (job->updated) {
            seen = job->answer.size();
            job->updated = false;
        }
    }
    worker.join();
    EXPECT_EQ(job->answer.size(), 2000u);
    // Null text and a null job are tolerated and still return 1; null text must not be read as a
    // string.
    EXPECT_EQ(assistant::assist_stream_chunk(nullptr, job.get()), 1);
    EXPECT_EQ(assistant::assist_stream_chunk("x", nullptr), 1);
}

TEST(AssistJob, CancelDropsTheJob) {
    MainWindow w;
    w.cancel_assist();  // neither task nor job
    auto job = std::make_shared<AssistJob>();
    w.assist_job = job;
    w.cancel_assist();
    EXPECT_EQ(w.assist_job, nullptr);
    // Only the test's own pointer is left, so the window has really let go of the job.
    EXPECT_EQ(job.use_count(), 1);
}

TEST(Attachments, SixDistinctRegularFiles) {
    kstv::test::TempDir dir;
    const auto file = [&](const std::string& name) {
        const std::string path = (dir.path() / name).string();
        std::ofstream(path) << "text of " << name;
        return path;
    };
    MainWindow w;
    const std::string notes = file("notes.txt");
    // Of these nine paths the repeated notes.txt and the folder are skipped. That leaves seven
    // files for six places, so "f" is the last one taken and "g" is dropped.
    for (const std::string& path : {notes, notes, file("Photo.PNG"), dir.str(), file("c.md"), file("d"), file("e"),
                                    file("f"), file("g")})
        w.add_attachment(path);
    ASSERT_EQ(w.assist_attachments.size(), kMaxAttachments);
    EXPECT_EQ(w.assist_attachments[0].name, "notes.txt");
    EXPECT_EQ(w.assist_attachments[0].text, "text of notes.txt");
    EXPECT_FALSE(w.assist_attachments[0].is_image);
    EXPECT_EQ(w.assist_attachments[1].name, "Photo.PNG");
    // The extension is recognised in capitals as well.
    EXPECT_TRUE(w.assist_attachments[1].is_image);
    EXPECT_EQ(w.assist_attachments[5].name, "f");
    const std::string h = file("h");
    const char* const paths[] = {h.c_str(), nullptr};
    // The list is already full and the second path is null: the drop opens the panel but adds
    // nothing.
    w.on_drop_files(paths, 2);
    EXPECT_TRUE(w.assist_panel_open);
    EXPECT_EQ(w.assist_attachments.size(), kMaxAttachments);
}

TEST(Contrast, MeasuresOfTheAccessibilityCheck) {
    // The conversion has two branches. 10/255 is about 0.0392 and takes the straight line, while
    // 11/255 is about 0.0431 and takes the curve, which lies slightly above that line.
    EXPECT_DOUBLE_EQ(srgb_to_linear(10), 10.0 / 255.0 / 12.92);
    EXPECT_GT(srgb_to_linear(11), 11.0 / 255.0 / 12.92);
    EXPECT_DOUBLE_EQ(relative_luminance(0xFFFFFFFF), 1.0);
    EXPECT_DOUBLE_EQ(relative_luminance(0xFF000000), 0.0);
    // The top byte, alpha, does not count towards luminance.
    EXPECT_DOUBLE_EQ(relative_luminance(0x00123456), relative_luminance(0xFF123456));
    // The ratio is (lighter + 0.05) / (darker + 0.05), so white on black gives 1.05 / 0.05 = 21.
    // The order of the two colours does not matter.
    EXPECT_NEAR(contrast_ratio(0xFFFFFFFF, 0xFF000000), 21.0, 1e-9);
    EXPECT_DOUBLE_EQ(contrast_ratio(0xFF336699, 0xFF336699), 1.0);
    EXPECT_DOUBLE_EQ(contrast_ratio(0xFF000000, 0xFFFFFFFF), contrast_ratio(0xFFFFFFFF, 0xFF000000));
    // These neighbouring greys lie on either side of 4.5, the WCAG AA minimum for normal text:
    // about 4.54 and 4.48.
    EXPECT_GE(contrast_ratio(0xFF767676, 0xFFFFFFFF), 4.5);
    EXPECT_LT(contrast_ratio(0xFF777777, 0xFFFFFFFF), 4.5);
}

TEST(CountWord, FirstSeenOrderAndShortWords) {
    std::vector<WordCount> counts;
    std::string word = "abc";
    // A word of three bytes is too short to count, but the buffer is emptied all the same, ready
    // for the next word.
    count_word(word, counts);
    EXPECT_TRUE(counts.empty());
    EXPECT_TRUE(word.empty());
    for (const char* w : {"slide", "deck", "slide", "a\xC3\xB1o"}) {
        word = w;
        count_word(word, counts);
    }
    // "año" has three letters but four bytes in UTF-8, so it passes the length limit, which is
    // measured in bytes. The repeated "slide" raises its count instead of adding an entry.
    ASSERT_EQ(counts.size(), 3u);
    EXPECT_EQ(counts[0].word, "slide");
    EXPECT_EQ(counts[0].count, 2);
    EXPECT_EQ(counts[2].word, "a\xC3\xB1o");
    const PhaseSpan span;
    EXPECT_EQ(span.first_start, 9999);
    EXPECT_FLOAT_EQ(LinearPosition{}(0), 0.05f);
    EXPECT_FLOAT_EQ(LinearPosition{}(2), 0.05f + 0.188f);
}

}  // namespace
}  // namespace kestova::slides::test
