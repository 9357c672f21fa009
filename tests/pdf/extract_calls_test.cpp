// The two calls of a caller (size, then copy) and what the first keeps for the second: the
// copy gives the text of the file as it is at that moment, whatever happened in between.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "cairo_document.hpp"
#include "pdf_test_support.hpp"

namespace {

using kstv::test::build_pdf;
using kstv::test::stream_object;

// One page showing `text` in Helvetica; texts of equal length give files of equal size.
std::string one_page(const std::string& text) {
    return build_pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                      {2, "<< /Type /Pages /Count 1 /Kids [3 0 R] >>"},
                      {3, "<< /Type /Page /Parent 2 0 R /Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>"},
                      {4, stream_object("", "BT /F1 12 Tf (" + text + ") Tj ET")},
                      {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"}});
}

size_t size_call(const std::string& path) {
    size_t len = 0;
    EXPECT_EQ(kstv_pdf_extract_text_file(path.c_str(), nullptr, &len), 1);
    return len;
}

// The copying call with `capacity` bytes: the text as copied and the length reported.
std::pair<std::string, size_t> copy_call(const std::string& path, size_t capacity) {
    std::string buf(capacity, '\x7f');
    size_t len = capacity;
    EXPECT_EQ(kstv_pdf_extract_text_file(path.c_str(), buf.data(), &len), 1);
    buf.resize(buf.find('\0'));
    return {buf, len};
}

timespec mtime_of(const std::string& path) {
    struct stat info {};
    stat(path.c_str(), &info);
    return info.st_mtim;
}

TEST(PdfExtractCalls, CopyAfterARewriteGivesTheNewText) {
    struct Rewrite {
        const char* label;
        std::string text;  // the text of the new file
        bool same_inode;   // rewritten in place (else replaced through a rename)
        bool keep_mtime;   // the rewrite falls within one tick of the file system's clock
    };
    const Rewrite rewrites[] = {
        {"in place, same size and modification time", "Omega page text", true, true},
        {"in place, longer", "Omega page text, now longer than before", true, false},
        {"replaced by rename, same size", "Sigma page text", false, false},
        {"in place, no longer a PDF", "", true, false},
    };
    kstv::test::TempDir dir;
    for (const Rewrite& r : rewrites) {
        SCOPED_TRACE(r.label);
        const std::string path = (dir / "doc.pdf").string();
        kstv::test::write_file(path, one_page("Alpha page text"));
        const timespec before = mtime_of(path);
        const size_t len = size_call(path);
        ASSERT_EQ(len, std::string("Alpha page text").size() + 1);

        const std::string bytes = r.text.empty() ? std::string("plain words") : one_page(r.text);
        if (r.same_inode) {
            kstv::test::write_file(path, bytes);
        } else {
            kstv::test::write_file(dir / "next.pdf", bytes);
            std::filesystem::rename(dir / "next.pdf", path);
        }
        if (r.keep_mtime) {
            const timespec times[2] = {before, before};
            ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
            ASSERT_EQ(std::filesystem::file_size(path), one_page("Alpha page text").size());
        }

        const auto [text, reported] = copy_call(path, len);
        EXPECT_EQ(reported, r.text.size() + 1);
        EXPECT_EQ(text, r.text.substr(0, len - 1));
    }
}

TEST(PdfExtractCalls, EveryOrderOfCallsGivesTheSameText) {
    kstv::test::TempDir dir;
    const std::string cairo = (dir / "cairo.pdf").string(), own = (dir / "own.pdf").string();
    ASSERT_TRUE(kstv::test::write_cairo_pdf(cairo, {{"First page, first line", "caf\xC3\xA9 and \xE2\x82\xAC"},
                                                    {"Second page"},
                                                    {},
                                                    {"Fourth page after an empty one"}}));
    kstv::test::write_file(own, one_page("Own writer text"));

    for (const std::string& path : {cairo, own}) {
        // The reference: one copying call into a buffer large enough, nothing asked before.
        const auto [expected, expected_len] = copy_call(path, 4096);
        ASSERT_EQ(expected_len, expected.size() + 1);
        ASSERT_GT(expected.size(), 10u);

        const size_t len = size_call(path);
        EXPECT_EQ(len, expected_len);
        // A short copy first: its cut, then the whole text still comes from the same size call.
        const auto [cut, cut_len] = copy_call(path, 10);
        EXPECT_EQ(cut, expected.substr(0, 9));
        EXPECT_EQ(cut_len, expected_len);
        EXPECT_EQ(copy_call(path, len).first, expected);
        // Asked again after the whole copy.
        EXPECT_EQ(size_call(path), expected_len);
        EXPECT_EQ(copy_call(path, len).first, expected);
    }

    // Only the last size call is kept: another file's size call in between costs a reading,
    // not the right text.
    const size_t cairo_len = size_call(cairo);
    size_call(own);
    EXPECT_EQ(copy_call(cairo, cairo_len), copy_call(cairo, 4096));
}

TEST(PdfExtractCalls, EmptyAndBrokenFilesAnswerAlikeOnBothCalls) {
    const std::string good = one_page("Kept words");
    const struct {
        const char* label;
        std::string bytes;
        const char* text;
    } cases[] = {
        {"0 bytes", "", ""},
        {"not a PDF", "Kept words", ""},
        {"the header alone", "%PDF-1.7\n", ""},
        {"cut inside the content stream", good.substr(0, good.find("Tj")), "Kept words"},
        {"cut before the content", good.substr(0, good.find("4 0 obj")), ""},
    };
    kstv::test::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const std::string path = (dir / "case.pdf").string();
        kstv::test::write_file(path, c.bytes);
        const size_t len = size_call(path);
        EXPECT_EQ(len, std::string(c.text).size() + 1);
        const auto [text, reported] = copy_call(path, len);
        EXPECT_EQ(reported, len);
        EXPECT_EQ(text, c.text);
    }
    size_t len = 7;
    EXPECT_EQ(kstv_pdf_extract_text_file((dir / "missing.pdf").c_str(), nullptr, &len), 0);
    EXPECT_EQ(len, 7u);
}

}  // namespace
