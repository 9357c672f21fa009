// A mutation fuzzer over the text extractor: seeds from the project's writer, from Cairo and
// hand-made files with object streams and CMaps, mutated with byte flips, PDF tokens, cuts
// and copies, for a fixed time (KSTV_PDF_FUZZ_SECONDS, 5 by default) with a fixed seed.
// Every input must give result 1, a consistent length and valid UTF-8.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "cairo_document.hpp"
#include "pdf_test_support.hpp"

namespace {

using kstv::test::build_pdf;
using kstv::test::deflate_bytes;
using kstv::test::stream_object;

// Builds the starting files that mutate() varies. The Cairo file is added only if Cairo could
// write it, so the result holds two or three entries and the test asserts three before it starts.
std::vector<std::string> seeds(const kstv::test::TempDir& dir) {
    std::vector<std::string> out;
    kstv_pdf* pdf = kstv_pdf_create(200, 200);
    kstv_pdf_begin_page(pdf);
    kstv_pdf_text(pdf, 5, 5, 10, 0, 0, "Hello (world) \xE2\x82\xAC caf\xC3\xA9");
    kstv_pdf_text(pdf, 5, 25, 10, 5, 0xFF, "second line");
    // The four pixels have the top bytes 0x80, 0xFF, 0xFF and 0x00, so the seed holds an image
    // with mixed values there and not one uniform block.
    const uint32_t px[4] = {0x80FFFFFF, 0xFF000000, 0xFF00FF00, 0x00000000};
    kstv_pdf_image(pdf, 0, 0, 10, 10, px, 2, 2);
    kstv_pdf_begin_page(pdf);
    kstv_pdf_text(pdf, 5, 5, 10, 3, 0, "page two");
    out.push_back(kstv::test::finish_bytes(pdf));
    kstv_pdf_destroy(pdf);

    const auto cairo = dir / "seed-cairo.pdf";
    if (kstv::test::write_cairo_pdf(cairo.string(), {{"Cairo seed caf\xC3\xA9 \xCE\xA9"}}))
        out.push_back(kstv::test::read_file(cairo));

    // Maps code 0001 to "A", 0002 to the surrogate pair D83D DE00 (one character, U+1F600) and
    // 0010 to 0020 onto the letters from "a", so 0011 gives "b". The content <000100020011> in
    // object 4 uses all three kinds.
    const std::string cmap =
        "begincmap 2 beginbfchar <0001> <0041> <0002> <D83DDE00> endbfchar "
        "1 beginbfrange <0010> <0020> <0061> endbfrange endcmap";
    // The page is object 3, which is missing from the list given to build_pdf: it lives only
    // inside object stream 8. The prefix "3 0 " says that object 3 starts at offset 0, and its
    // four bytes are why that stream has /First 4. Changing the prefix means changing /First as
    // well.
    const std::string page = "<< /Type /Page /Parent 2 0 R /Resources << /Font << /f-0-0 5 0 R /F2 9 0 R >> >> /Contents [4 0 R 10 0 R] >>";
    const std::string objstm_data = "3 0 " + page;
    out.push_back(build_pdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                             {2, "<< /Type /Pages /Count 1 /Kids [3 0 R] /Resources << >> >>"},
                             {4, stream_object("", "BT /f-0-0 12 Tf <000100020011> Tj T* [(a) -20 (b)] TJ ET")},
                             {5, "<< /Type /Font /Subtype /Type0 /BaseFont /ABCDEF+X /ToUnicode 6 0 R >>"},
                             {6, stream_object("", cmap)},
                             {8, stream_object("/Type /ObjStm /N 1 /First 4", objstm_data)},
                             {9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>"},
                             {10, stream_object("/Filter /FlateDecode", deflate_bytes("BT /F2 9 Tf (\\223zip\\224) ' ET"))}}));
    return out;
}

// Fragments that matter to a PDF or CMap parser: delimiters, keywords, references to the seeds'
// own objects, and numbers at the edges of 32-bit integers. The entry "\x00" looks like an empty C
// string, so mutate() has to treat it apart.
const char* const kTokens[] = {
    "obj", "endobj", " 0 obj\n", "stream\n", "\nendstream", "(", ")", "\\", "<", ">", "<<", ">>", "[", "]",
    "/Font", "/Page", "/Pages", "/Type", "/Parent 3 0 R", "/Resources 3 0 R", "/Contents 3 0 R", "/Contents [",
    " R", "/ToUnicode 6 0 R", "/Type0", "/ObjStm", "/N 99999999999", "/First -1", "/FlateDecode", "Tf", "Td",
    "T*", "'", "\"", "beginbfchar", "endbfchar", "beginbfrange", "endbfrange", "<0000> <FFFF> <D800>",
    "<FFFF>", "2147483647", "4294967296", "-", ".", "\r\n", "\xFF", "\x00", "/WinAnsiEncoding", "/BaseFont /ABCDEF+",
};

// Takes the bytes by value, so the corpus entry stays as it was, and applies one to four random
// changes one after the other. Each draw comes from the caller's generator, which keeps the series
// of inputs repeatable.
std::string mutate(std::string bytes, std::mt19937& random) {
    const int steps = 1 + static_cast<int>(random() % 4);
    for (int s = 0; s < steps; ++s) {
        // Read again in each step, because the step before may have changed the length or emptied
        // the string. For an empty string the position is 0, which avoids a modulo by zero;
        // otherwise it lies below the size.
        const size_t size = bytes.size();
        const size_t at = size == 0 ? 0 : random() % size;
        switch (random() % 6) {
            case 0:  // flip a byte
                if (size > 0) bytes[at] = static_cast<char>(random());
                break;
            case 1: {  // insert a token
                const char* token = kTokens[random() % (sizeof kTokens / sizeof *kTokens)];
                // A std::string made from a char pointer stops at the first zero, so the zero byte
                // has to be built with an explicit count or nothing would be inserted.
                bytes.insert(at, token[0] == '\0' ? std::string(1, '\0') : std::string(token));
                break;
            }
            case 2:  // delete a range
                // erase() stops at the end of the string, so a count that reaches past it is
                // harmless, and position 0 is valid even when the string is empty.
                bytes.erase(at, random() % 64);
                break;
            case 3: {  // copy a range elsewhere
                const size_t len = std::min<size_t>(random() % 256, size - at);
                const std::string piece = bytes.substr(at, len);
                bytes.insert(size == 0 ? 0 : random() % size, piece);
                break;
            }
            case 4:  // cut the tail
                bytes.resize(at);
                break;
            default:  // repeat a short range many times
                if (size > 0) {
                    const std::string piece = bytes.substr(at, 1 + random() % 8);
                    std::string run;
                    // The repeat count is drawn once, in the loop's initialiser. At most 1999
                    // repeats of 8 bytes add 15,992 bytes per step.
                    for (int i = 0, n = static_cast<int>(random() % 2000); i < n; ++i) run += piece;
                    bytes.insert(at, run);
                }
        }
    }
    return bytes;
}

TEST(PdfExtractFuzz, MutatedFilesStaySound) {
    kstv::test::TempDir dir;
    const std::vector<std::string> corpus = seeds(dir);
    ASSERT_EQ(corpus.size(), 3u);
    const char* env = std::getenv("KSTV_PDF_FUZZ_SECONDS");
    const double seconds = env != nullptr ? std::atof(env) : 5.0;
    // The buffer capacities below are drawn from this generator too, so with the same seed files a
    // given run number always means the same input and capacity. The time limit only decides how
    // many runs are reached.
    std::mt19937 random(20261215);
    const auto path = dir / "fuzz.pdf";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long runs = 0;
    std::string buf;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string input = mutate(corpus[random() % corpus.size()], random);
        kstv::test::write_file(path, input);
        const kstv::test::Extracted e = kstv::test::extract_path(path.string());
        ASSERT_EQ(e.rc, 1) << "run " << runs;
        // The reported length counts the closing zero, so it is one more than the text.
        ASSERT_EQ(e.len, e.text.size() + 1) << "run " << runs;
        ASSERT_TRUE(kstv::test::is_valid_utf8(e.text)) << "run " << runs;
        // A short buffer gets a prefix and a zero, never more than its capacity.
        const size_t capacity = 1 + random() % 8;
        // On the way in this is the buffer's capacity, from 1 to 8; on the way out it is the size
        // the whole text needs, whatever was copied.
        size_t len = capacity;
        // Refilled for each run so that an untouched byte can be recognised. With 16 bytes, the
        // one just past the largest capacity, at index 8, is still inside the buffer.
        buf.assign(16, '#');
        ASSERT_EQ(kstv_pdf_extract_text_file(path.c_str(), buf.data(), &len), 1);
        ASSERT_EQ(len, e.len);
        // One byte of the capacity goes to the zero: "Hello" with capacity 3 must leave "He", a
        // zero and then "#". The prefix is counted in bytes, so it may end inside a multi-byte
        // character; only the full text is checked as UTF-8.
        const size_t kept = std::min(e.text.size(), capacity - 1);
        ASSERT_EQ(buf.substr(0, kept), e.text.substr(0, kept));
        ASSERT_EQ(buf[kept], '\0');
        ASSERT_EQ(buf[capacity], '#');
        ++runs;
    }
    std::printf("pdf fuzz: %ld inputs in %.0f s\n", runs, seconds);
}

}  // namespace
