// Archives made to hurt: cut directories, lying sizes and checksums, bombs, corrupt streams.
// Buffers are sized exactly, so AddressSanitizer catches any byte written past them.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kstv_io.h"
#include "support/temp_dir.hpp"
#include "zip_bytes.hpp"
#include "zip_support.hpp"

using namespace kstv::test;

namespace {

// Feeds the reader archives that contradict themselves and checks that it answers with error
// codes. Each test builds bytes with build_archive, damages the entry beforehand or the finished
// bytes afterwards, writes them to a temporary folder and opens them through the kstv_zip_reader
// calls. A broken directory has to fail at open; a broken entry has to fail at read, after an open
// that succeeds. The sample text draws on eight letters from a seeded generator, so it is the same
// on each run and compresses well.
std::string text_of(std::size_t n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::string s(n, ' ');
    for (char& c : s) c = static_cast<char>('a' + rng() % 8);
    return s;
}

// Damage may show when the entry is opened or when its bytes are read, so either message will do.
// A missing entry would not pass for a failure here, as it has another code.
bool is_entry_failure(const EntryRead& got) {
    return got.result == KSTV_ERR_IO && (got.message == "entry_read failed" || got.message == "entry_open failed");
}

}  // namespace

TEST(ZipHostile, CutArchivesDoNotOpen) {
    const std::string whole = build_archive(
        {stored_entry("a.xml", text_of(300, 1)), deflated_entry("b.xml", text_of(5000, 2)), stored_entry("c.xml", "c")});
    const std::size_t directory_start = whole.find("PK\x01\x02");
    // build_archive writes no archive comment, so the end record is the last 22 bytes.
    const std::size_t end_record = whole.size() - 22;
    ASSERT_NE(directory_start, std::string::npos);

    std::string count_lies = whole;  // the end record promises more entries than there are
    // These are the low bytes of the two entry counts. Both go from 3 to 64, so they still agree
    // with each other and just the directory contradicts them.
    count_lies[end_record + 8] = count_lies[end_record + 10] = '\x40';
    std::string offset_lies = whole;  // the directory offset points past the file
    // Byte 19 is the top byte of the little-endian offset field at 16, which moves the directory
    // to 0x7f000000 or beyond.
    offset_lies[end_record + 19] = '\x7f';
    std::string directory_cut = whole;  // bytes cut out of the middle of the directory
    // The first directory entry takes 46 + 5 = 51 bytes, so bytes 20 to 49 all come out of it,
    // while the end record keeps the old size and offset.
    directory_cut.erase(directory_start + 20, 30);

    // A zip64 end record (with its locator and a classic end record pointing at it) that claims
    // 2^40 entries in a directory of 2^40 bytes.
    std::string vast;
    {
        using namespace zip_detail;
        const auto put64 = [&](uint64_t v) {
            put32(vast, static_cast<uint32_t>(v));
            put32(vast, static_cast<uint32_t>(v >> 32));
        };
        put32(vast, 0x06064b50);
        // Length of the rest of this record: 2 + 2 + 4 + 4 bytes and four 64-bit fields make 44.
        put64(44);
        put16(vast, 45);
        put16(vast, 45);
        put32(vast, 0);
        put32(vast, 0);
        put64(uint64_t{1} << 40);
        put64(uint64_t{1} << 40);
        put64(uint64_t{1} << 40);
        put64(0);
        put32(vast, 0x07064b50);
        put32(vast, 0);
        // The locator points at offset 0, since the zip64 record is the first thing in the file.
        put64(0);
        put32(vast, 1);
        put32(vast, 0x06054b50);
        // Fields filled with ones tell a reader to take the real values from the zip64 record.
        for (int i = 0; i < 4; ++i) put16(vast, 0xFFFF);
        put32(vast, 0xFFFFFFFF);
        put32(vast, 0xFFFFFFFF);
        put16(vast, 0);
    }

    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"zip64 record claiming a vast directory", vast},
        {"cut inside the directory", whole.substr(0, directory_start + 40)},
        {"cut inside the end record", whole.substr(0, end_record + 10)},
        {"only the local headers", whole.substr(0, directory_start)},
        {"first bytes only", whole.substr(0, 4)},
        {"entry count lies", count_lies},
        {"directory offset lies", offset_lies},
        {"directory shortened", directory_cut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        put_bytes(dir / "cut.zip", c.bytes);
        kstv_zip_reader* reader = nullptr;
        kstv_error e{};
        // An unreadable archive gets the same code and message as a file that is absent.
        EXPECT_EQ(kstv_zip_reader_open((dir / "cut.zip").c_str(), &reader, &e), KSTV_ERR_NOT_FOUND);
        EXPECT_STREQ(e.message, "reader_open_file");
        // The expectations above do not stop the test, so a reader that did open is still closed.
        if (reader != nullptr) kstv_zip_reader_close(reader);
    }
}

TEST(ZipHostile, LyingEntriesFailToRead) {
    const std::string content = text_of(20000, 3);
    const std::string zeros(10 * 1000 * 1000, '\0');
    const struct {
        const char* what;
        // Entries are made when their case runs. The lambdas hold references to content and zeros,
        // which outlive the loop.
        std::function<RawEntry()> make;
    } cases[] = {
        {"deflated, declared size larger than the data",
         [&] {
             RawEntry e = deflated_entry("e", content);
             e.size += 100;
             return e;
         }},
        {"deflated, declared size smaller than the data",
         [&] {
             RawEntry e = deflated_entry("e", content);
             e.size -= 100;
             return e;
         }},
        {"stored, declared sizes smaller than the data",
         [&] {
             RawEntry e = stored_entry("e", content);
             e.size -= 10;
             // Both sizes shrink together, as a stored entry needs them equal. The checksum still
             // covers all 20000 bytes, not the 19990 that are declared.
             e.compressed_size -= 10;
             return e;
         }},
        {"stored, declared sizes larger than the data",
         [&] {
             RawEntry e = stored_entry("e", content);
             e.size += 40;
             // The claimed range now runs over the whole next entry (30 bytes of header, 4 of
             // name, 4 of data) and 2 bytes into the directory.
             e.compressed_size += 40;
             return e;
         }},
        {"wrong checksum, deflated",
         [&] {
             RawEntry e = deflated_entry("e", content);
             e.crc ^= 1;
             return e;
         }},
        {"wrong checksum, stored",
         [&] {
             RawEntry e = stored_entry("e", content);
             e.crc ^= 0x80000000u;
             return e;
         }},
        {"compressed stream cut short",
         [&] {
             RawEntry e = deflated_entry("e", content);
             e.stored.resize(e.stored.size() / 2);
             // The compressed size follows the cut, so the headers match the bytes present and it
             // is the stream itself that lacks its end.
             e.compressed_size = static_cast<uint32_t>(e.stored.size());
             return e;
         }},
        {"garbage instead of a deflate stream",
         [&] {
             RawEntry e = deflated_entry("e", content);
             // The very first byte is hit: 0xFF there selects the reserved block type 3, which no
             // deflate stream may use.
             for (std::size_t i = 0; i < e.stored.size(); i += 3) e.stored[i] = static_cast<char>(0xFF);
             return e;
         }},
        {"marked as encrypted",
         [&] {
             RawEntry e = stored_entry("e", content);
             // Bit 0 of the flags marks encryption; the data itself stays plain.
             e.flags = 1;
             return e;
         }},
        {"unknown compression method",
         [&] {
             RawEntry e = deflated_entry("e", content);
             e.method = 77;  // (99 would mean AES, which libzip refuses at open without its extra field)
             return e;
         }},
        {"bomb: ten million zeros declared as 1 KiB",
         [&] {
             RawEntry e = deflated_entry("e", zeros);
             e.size = 1024;
             return e;
         }},
        {"bomb with a checksum that fits the first 1 KiB",
         [&] {
             RawEntry e = deflated_entry("e", zeros);
             e.size = 1024;
             // With the checksum satisfied by the first 1024 zeros, what gives the entry away is
             // that its stream goes on after them.
             e.crc = crc_of(zeros.substr(0, 1024));
             return e;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        const RawEntry entry = c.make();
        // A good entry after the bad one shows the archive stays usable.
        put_bytes(dir / "bad.zip", build_archive({entry, stored_entry("good", "fine")}));
        kstv_zip_reader* reader = nullptr;
        kstv_error e{};
        ASSERT_EQ(kstv_zip_reader_open((dir / "bad.zip").c_str(), &reader, &e), KSTV_OK) << e.message;
        // The size reported is the declared one, lies included: 1024 for the bombs. read_entry
        // sizes its buffer by what the reader says, which is what makes a small claim dangerous.
        EXPECT_EQ(kstv_zip_reader_entry_size(reader, "e"), static_cast<int64_t>(entry.size));
        const EntryRead got = read_entry(reader, "e");
        EXPECT_TRUE(is_entry_failure(got)) << got.result << " " << got.message;
        // Read through the same handle, so a failed read must not spoil the reader.
        EXPECT_EQ(read_entry(reader, "good").data, "fine");
        kstv_zip_reader_close(reader);
    }
}

TEST(ZipHostile, RawTraversalNamesAreKeysOnly) {
    TempDir dir;
    put_bytes(dir / "names.zip", build_archive({stored_entry("../../x", "1"), stored_entry("/etc/passwd", "2"),
                                                stored_entry("dir/", "")}));
    kstv_zip_reader* reader = nullptr;
    ASSERT_EQ(kstv_zip_reader_open((dir / "names.zip").c_str(), &reader, nullptr), KSTV_OK);
    EXPECT_EQ(read_entry(reader, "../../x").data, "1");
    EXPECT_EQ(read_entry(reader, "/etc/passwd").data, "2");
    EXPECT_EQ(kstv_zip_reader_entry_size(reader, "dir/"), 0);
    kstv_zip_reader_close(reader);
}

TEST(ZipHostile, RandomDamageNeverCrashes) {
    const std::string whole = build_archive({deflated_entry("a", text_of(3000, 5)), stored_entry("b", text_of(500, 6)),
                                             deflated_entry("c", text_of(9000, 7))});
    // The fixed seed repeats the same 200 damaged archives on each run.
    std::mt19937 rng(11);
    TempDir dir;
    const std::string path = (dir / "damaged.zip").string();
    for (int round = 0; round < 200; ++round) {
        std::string bytes = whole;
        // One to six bytes are overwritten; a position may come up twice, and a new byte may equal
        // the old one.
        const int flips = 1 + static_cast<int>(rng() % 6);
        for (int f = 0; f < flips; ++f) bytes[rng() % bytes.size()] = static_cast<char>(rng());
        put_bytes(path, bytes);
        kstv_zip_reader* reader = nullptr;
        // Refusing the archive is a fair outcome, and then there is no reader to close.
        if (kstv_zip_reader_open(path.c_str(), &reader, nullptr) != KSTV_OK) continue;
        for (const char* name : {"a", "b", "c"}) {
            const int64_t size = kstv_zip_reader_entry_size(reader, name);
            const EntryRead got = read_entry(reader, name);
            // A read may fail, but one that succeeds must give as many bytes as the reader
            // announced.
            if (got.result == KSTV_OK) {
                EXPECT_EQ(static_cast<int64_t>(got.data.size()), size);
            }
        }
        kstv_zip_reader_close(reader);
    }
}
