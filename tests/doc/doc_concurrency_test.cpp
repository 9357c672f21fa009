// The handle table under several threads: own documents edited in parallel, stale handles,
// and a document destroyed while another thread still reads it.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "kstv_doc.h"

// Runs the document functions from several threads against the handle lookup they share. Eight
// threads each edit documents of their own while probing handles destroyed beforehand; the second
// test destroys a document that another thread is reading. Workers count failures in an atomic,
// which is checked after the joins.
TEST(DocConcurrency, ThreadsEditTheirOwnDocumentsWhileHandlesComeAndGo) {
    // Filled before the threads start and only read by them, so it needs no lock. If a handle
    // value were reused, a stale one could reach another thread's live document.
    std::vector<kstv_text_document*> stale;
    for (int i = 0; i < 16; ++i) {
        kstv_text_document* d = kstv_text_document_create();
        stale.push_back(d);
        kstv_text_document_destroy(d);
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // t is captured by value because the loop changes it; the references stay valid until the
        // joins below.
        threads.emplace_back([&, t] {
            for (int round = 0; round < 50; ++round) {
                kstv_text_document* d = kstv_text_document_create();
                const std::string word = "t" + std::to_string(t);
                for (int i = 0; i < 20; ++i) {
                    if (kstv_text_document_insert(d, 0, 0, word.data(), static_cast<int32_t>(word.size()), nullptr) != 0)
                        failures.fetch_add(1);
                }
                // Each word is two bytes, such as "t3", so this splits the 40 bytes after the
                // first word.
                kstv_text_document_split_paragraph(d, 0, 2, nullptr);
                // Takes back the split and the 20 inserts, which fits in the 200-step history, so
                // the paragraph ends empty.
                while (kstv_text_document_undo(d) == KSTV_OK) {
                }
                if (kstv_text_document_paragraph_size(d, 0) != 0) failures.fetch_add(1);
                for (kstv_text_document* s : stale) {
                    if (kstv_text_document_paragraph_count(s) != 0) failures.fetch_add(1);
                }
                kstv_text_document_destroy(d);
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

TEST(DocConcurrency, DestroyDuringReadsOnAnotherThreadIsSafe) {
    for (int round = 0; round < 20; ++round) {
        kstv_text_document* d = kstv_text_document_create();
        kstv_text_document_insert(d, 0, 0, "abcdef", 6, nullptr);
        std::atomic<bool> started{false};
        std::thread reader([&] {
            started.store(true);
            for (int i = 0; i < 2000; ++i) {
                const int32_t size = kstv_text_document_paragraph_size(d, 0);
                // 6 is the size before the destroy and -1 the answer for an unknown handle;
                // another value would mean a half-destroyed document was read.
                EXPECT_TRUE(size == 6 || size == -1);
            }
        });
        while (!started.load()) std::this_thread::yield();
        kstv_text_document_destroy(d);
        reader.join();
        EXPECT_EQ(kstv_text_document_paragraph_count(d), 0);
    }
}
