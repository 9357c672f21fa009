// The zip reader and writer on archives the library writes itself.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kstv_io.h"
#include "support/temp_dir.hpp"
#include "zip_bytes.hpp"
#include "zip_support.hpp"

namespace fs = std::filesystem;
using namespace kstv::test;

namespace {

// Runs the zip writer and reader against each other: archives are saved through the library, read
// back through a reader handle, and in places parsed separately by central_directory. Saving tests
// hold the writer to one rule, that the target path changes only when close succeeds, so they
// compare the old bytes and look for leftover .kstv- files. Streamed entries go through begin,
// write and end in that order and must equal entries added whole. Each test has its own temporary
// folder. The sample text repeats markup with a running length inside, cut to exactly n bytes,
// possibly in mid-tag.
std::string sample_text(std::size_t n) {
    std::string s;
    while (s.size() < n) s += "<w:p><w:r><w:t>Kestova " + std::to_string(s.size()) + "</w:t></w:r></w:p>";
    s.resize(n);
    return s;
}

// rfind with position 0 can match only at the start, so this is a prefix test. The search does not
// enter subfolders, so pass the folder that holds the target itself.
bool has_temp_leftover(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.path().filename().string().rfind(".kstv-", 0) == 0) return true;
    return false;
}

}  // namespace

TEST(ZipWriter, LevelsReadBackWithTheirMethods) {
    TempDir dir;
    const std::string path = (dir / "pkg.zip").string();
    // Level 0 must come out as method 0 (stored) and the others as method 8 (deflate), including
    // 12, which is above zlib's highest level, and -1, the default.
    const struct {
        const char* name;
        int32_t level;
        uint32_t method;
    } cases[] = {
        {"word/document.xml", 6, 8}, {"media/raw.bin", 0, 0}, {"over/nine.xml", 12, 8}, {"default.xml", -1, 8},
        {"fast.xml", 1, 8},
    };
    std::vector<EntrySpec> specs;
    // specs.size() grows as the loop runs, so the entries are 20000, 20001, 20002 bytes and so on,
    // and a mix-up between them shows in the sizes.
    for (const auto& c : cases) specs.push_back({c.name, sample_text(20000 + specs.size()), c.level});
    write_archive(path, specs);

    const std::vector<CentralEntry> directory = central_directory(file_bytes(path));
    // Stops the test here if the counts differ, since the loop below indexes directory by case.
    ASSERT_EQ(directory.size(), std::size(cases));
    kstv_zip_reader* reader = nullptr;
    kstv_error e{};
    ASSERT_EQ(kstv_zip_reader_open(path.c_str(), &reader, &e), KSTV_OK) << e.message;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(directory[i].name, cases[i].name);
        EXPECT_EQ(directory[i].method, cases[i].method);
        // 1980-01-01 00:00 in both headers: day 1, month 1, year 0 (1980).
        EXPECT_EQ(directory[i].time, 0u);
        // A zip date packs year, month and day as (0 << 9) | (1 << 5) | 1 = 0x21.
        EXPECT_EQ(directory[i].date, 0x21u);
        // The local header's date sits in the high half and its time in the low half: 0x0021 above
        // 0x0000.
        EXPECT_EQ(directory[i].local_time_and_date, 0x210000u);
        EXPECT_EQ(directory[i].extra_length, 0u);
        EXPECT_EQ(directory[i].local_extra_length, 0u);
        EXPECT_EQ(directory[i].comment_length, 0u);
        EXPECT_EQ(kstv_zip_reader_entry_size(reader, cases[i].name), static_cast<int64_t>(specs[i].data.size()));
        const EntryRead got = read_entry(reader, cases[i].name);
        EXPECT_EQ(got.result, KSTV_OK) << got.message;
        // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of some 20000
        // bytes.
        EXPECT_TRUE(got.data == specs[i].data);
    }
    kstv_zip_reader_close(reader);
}

// libzip marks a name as UTF-8 (bit 11) when it holds non-ASCII bytes; plain ASCII names, the
// same in every encoding, go without the bit.
TEST(ZipWriter, Utf8NamesCarryTheFlag) {
    TempDir dir;
    const std::string path = (dir / "names.zip").string();
    write_archive(path, {{"ascii.txt", "a"}, {"tabla_año.xml", "b"}, {"日本.txt", "c"}});
    const auto directory = central_directory(file_bytes(path));
    ASSERT_EQ(directory.size(), 3u);
    // 0x800 is 1 << 11, the UTF-8 bit.
    EXPECT_EQ(directory[0].flags & 0x800u, 0u);
    EXPECT_EQ(directory[1].flags & 0x800u, 0x800u);
    EXPECT_EQ(directory[2].flags & 0x800u, 0x800u);
    kstv_zip_reader* reader = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(path.c_str(), &reader, nullptr), KSTV_OK);
    // The names are passed as the same UTF-8 bytes they were written with.
    EXPECT_EQ(read_entry(reader, "tabla_año.xml").data, "b");
    EXPECT_EQ(read_entry(reader, "日本.txt").data, "c");
    kstv_zip_reader_close(reader);
}

// Follows the buffer contract step by step: ask for the size, come one byte short, fit exactly,
// then read an empty entry and names that are not there.
TEST(ZipReader, SizesBuffersAndNames) {
    TempDir dir;
    const std::string path = (dir / "doc.docx").string();
    write_archive(path, {{"word/document.xml", "<doc/>"}, {"empty", ""}, {"[Content_Types].xml", "<Types/>", 0}});
    kstv_zip_reader* reader = nullptr;
    kstv_error e{};
    ASSERT_EQ(kstv_zip_reader_open(path.c_str(), &reader, &e), KSTV_OK);

    size_t len = 0;
    // A null buffer is how a caller asks for the size. The call reports failure, yet len comes
    // back as 6, the length of "<doc/>". read_entry depends on this very code to go on to its
    // second call.
    EXPECT_EQ(kstv_zip_reader_read_entry(reader, "word/document.xml", nullptr, &len, &e), KSTV_ERR_FAILURE);
    EXPECT_STREQ(e.message, "buffer too small");
    EXPECT_EQ(len, 6u);
    uint8_t small[5];
    len = sizeof(small);
    EXPECT_EQ(kstv_zip_reader_read_entry(reader, "word/document.xml", small, &len, &e), KSTV_ERR_FAILURE);
    // len went in as 5 and comes back as the full size needed, not as the number of bytes that
    // fitted, so the caller can retry with it.
    EXPECT_EQ(len, 6u);
    uint8_t exact[6];
    len = sizeof(exact);
    // The refused calls left their message here; it is cleared so the checks below can tell
    // whether a successful call writes to the record.
    e = kstv_error{};
    EXPECT_EQ(kstv_zip_reader_read_entry(reader, "word/document.xml", exact, &len, &e), KSTV_OK);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(exact), len), "<doc/>");
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.message[0], '\0');  // success leaves the record alone

    EXPECT_EQ(kstv_zip_reader_entry_size(reader, "empty"), 0);
    uint8_t none[1];
    // len starts at 1 so that the 0 expected below must have been set by the call.
    len = 1;
    EXPECT_EQ(kstv_zip_reader_read_entry(reader, "empty", none, &len, &e), KSTV_OK);
    EXPECT_EQ(len, 0u);

    const struct {
        // Lookup is exact: different case, a missing last letter, a leading slash and an empty
        // name each count as another name.
        const char* name;
    } missing[] = {{"word/Document.xml"}, {"WORD/document.xml"}, {"word/document.xm"}, {"/word/document.xml"}, {""}};
    for (const auto& m : missing) {
        SCOPED_TRACE(m.name);
        EXPECT_EQ(kstv_zip_reader_entry_size(reader, m.name), -1);
        // The buffer is ample, so these failures can come only from the name.
        len = 100;
        uint8_t buffer[100];
        EXPECT_EQ(kstv_zip_reader_read_entry(reader, m.name, buffer, &len, &e), KSTV_ERR_NOT_FOUND);
        EXPECT_STREQ(e.message, "entry not found");
    }
    kstv_zip_reader_close(reader);
}

// A handle is good until its close and is refused from then on, even while other archives are
// open.
TEST(ZipHandles, ClosedHandlesStayUnknown) {
    TempDir dir;
    const std::string path = (dir / "a.zip").string();
    write_archive(path, {{"x", "1"}});
    kstv_zip_reader* first = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(path.c_str(), &first, nullptr), KSTV_OK);
    kstv_zip_reader_close(first);
    kstv_zip_reader_close(first);  // a second close does nothing

    kstv_error e{};
    size_t len = 1;
    uint8_t byte;
    // The stale value is deliberately used after close; this relies on the library recognising it
    // as closed without touching what it once stood for.
    EXPECT_EQ(kstv_zip_reader_read_entry(first, "x", &byte, &len, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(e.message, "unknown reader");
    EXPECT_EQ(kstv_zip_reader_entry_size(first, "x"), -1);

    // New archives get new values: the stale handle never reaches them.
    std::vector<kstv_zip_reader*> later(8);
    // All eight stay open together, which gives a reused value more chances to turn up than
    // opening and closing one at a time would.
    for (auto& r : later) {
        ASSERT_EQ(kstv_zip_reader_open(path.c_str(), &r, nullptr), KSTV_OK);
        EXPECT_NE(r, first);
    }
    // Asked again now that other readers are open: the old handle must not lead to one of them,
    // though each holds an entry "x".
    EXPECT_EQ(kstv_zip_reader_read_entry(first, "x", &byte, &len, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(e.message, "unknown reader");
    for (auto* r : later) EXPECT_EQ(read_entry(r, "x").data, "1");
    for (auto* r : later) kstv_zip_reader_close(r);
    // A value that never was a reader is refused like a closed one, so the library cannot simply
    // follow the pointer.
    EXPECT_EQ(kstv_zip_reader_read_entry(reinterpret_cast<kstv_zip_reader*>(0x1234), "x", &byte, &len, &e),
              KSTV_ERR_NOT_FOUND);

    kstv_zip_writer* writer = nullptr;
    ASSERT_EQ(kstv_zip_writer_create((dir / "w.zip").c_str(), &writer, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_zip_writer_add_entry(writer, "a", "1", 1, 6, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_zip_writer_close(writer, nullptr), KSTV_OK);
    EXPECT_EQ(kstv_zip_writer_add_entry(writer, "b", "2", 1, 6, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(e.message, "unknown writer");
    // Closing a writer twice is reported as an error, unlike a reader's second close, which is
    // silent.
    EXPECT_EQ(kstv_zip_writer_close(writer, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(e.message, "unknown writer");
}

TEST(ZipHandles, NullArguments) {
    kstv_error e{};
    kstv_zip_reader* reader = nullptr;
    kstv_zip_writer* writer = nullptr;
    size_t len = 0;
    // The calls run while this table is being filled, and braces guarantee they run in the order
    // written. They share one error record, so each failure replaces the message of the one
    // before.
    const struct {
        const char* what;
        kstv_result got;
        kstv_result expected;
        const char* message;
    } cases[] = {
        {"open null path", kstv_zip_reader_open(nullptr, &reader, &e), KSTV_ERR_INVALID_ARG, "null arg"},
        {"open null out", kstv_zip_reader_open("x.zip", nullptr, &e), KSTV_ERR_INVALID_ARG, "null arg"},
        {"read null reader", kstv_zip_reader_read_entry(nullptr, "x", nullptr, &len, &e), KSTV_ERR_INVALID_ARG,
         "null arg"},
        {"create null path", kstv_zip_writer_create(nullptr, &writer, &e), KSTV_ERR_INVALID_ARG, "null arg"},
        {"add null writer", kstv_zip_writer_add_entry(nullptr, "a", "b", 1, 6, &e), KSTV_ERR_INVALID_ARG, "null arg"},
        {"close null writer", kstv_zip_writer_close(nullptr, &e), KSTV_ERR_INVALID_ARG, "null writer"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;
    // The last call in the table was the close, so its message is the one still in the record.
    EXPECT_STREQ(e.message, "null writer");
    // This call takes no error record; -1 is its only sign of failure, the same value as for a
    // missing entry.
    EXPECT_EQ(kstv_zip_reader_entry_size(nullptr, "x"), -1);
    // Closing a null reader must be harmless.
    kstv_zip_reader_close(nullptr);

    TempDir dir;
    ASSERT_EQ(kstv_zip_writer_create((dir / "n.zip").c_str(), &writer, &e), KSTV_OK);
    // Null data is refused when the length is 3 but accepted further down when it is 0, which
    // makes an empty entry.
    EXPECT_EQ(kstv_zip_writer_add_entry(writer, "a", nullptr, 3, 6, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_zip_writer_add_entry(writer, nullptr, "a", 1, 6, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_zip_writer_add_entry(writer, "empty", nullptr, 0, 6, &e), KSTV_OK);
    // The two refused adds did not spoil the archive: bad arguments are turned away and the writer
    // stays good, unlike a duplicate name, after which close fails.
    EXPECT_EQ(kstv_zip_writer_close(writer, &e), KSTV_OK);
}

TEST(ZipWriter, TargetIsUntouchedUntilClose) {
    TempDir dir;
    // Neither "deep" nor "er" exists yet; creating the writer has to make both.
    const fs::path target = dir / "deep/er/book.xlsx";
    kstv_zip_writer* writer = nullptr;
    kstv_error e{};
    ASSERT_EQ(kstv_zip_writer_create(target.c_str(), &writer, &e), KSTV_OK) << e.message;
    EXPECT_TRUE(fs::is_directory(target.parent_path()));
    EXPECT_FALSE(fs::exists(target));
    ASSERT_EQ(kstv_zip_writer_add_entry(writer, "xl/workbook.xml", "<wb/>", 5, 6, &e), KSTV_OK);
    // Adding an entry must not make the target appear either; only close does.
    EXPECT_FALSE(fs::exists(target));
    ASSERT_EQ(kstv_zip_writer_close(writer, &e), KSTV_OK) << e.message;
    EXPECT_TRUE(fs::is_regular_file(target));
    EXPECT_FALSE(has_temp_leftover(target.parent_path()));

    // A folder under the target's name is refused at create, before a caller spends work on
    // entries.
    fs::create_directories(dir / "folder.xlsx/inside");
    EXPECT_EQ(kstv_zip_writer_create((dir / "folder.xlsx").c_str(), &writer, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "writer_open_file: a folder has that name");
    // Here a plain file stands where the parent folder should be, and the system's own error text
    // follows the prefix.
    put_bytes(dir / "plain", "file");
    EXPECT_EQ(kstv_zip_writer_create((dir / "plain/x.zip").c_str(), &writer, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "writer_open_file: Not a directory");
}

// A save whose add was refused, or that is replaced, never damages or widens the previous file.
TEST(ZipWriter, FailedSaveKeepsThePreviousArchive) {
    TempDir dir;
    const fs::path target = dir / "report.docx";
    write_archive(target.string(), {{"word/document.xml", sample_text(5000)}});
    // Narrows the old file to owner read and write, so the check at the end can tell kept
    // permissions from default ones.
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    // Both failed saves below must leave exactly these bytes.
    const std::string before = file_bytes(target);

    const struct {
        const char* what;
        std::vector<std::string> names;  // added in order; the last add is refused
    } cases[] = {
        {"duplicate name", {"word/document.xml", "docProps/app.xml", "word/document.xml"}},
        {"duplicate first entry", {"a", "a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kstv_zip_writer* writer = nullptr;
        // Kept across all adds of the case, but read only after a call that fails.
        kstv_error e{};
        ASSERT_EQ(kstv_zip_writer_create(target.c_str(), &writer, &e), KSTV_OK);
        for (std::size_t i = 0; i < c.names.size(); ++i) {
            const std::string data = "new " + std::to_string(i);
            const kstv_result r =
                kstv_zip_writer_add_entry(writer, c.names[i].c_str(), data.data(), data.size(), 6, &e);
            // Only the last name repeats an earlier one: in the first case indexes 0 and 1 must be
            // accepted and index 2 refused.
            if (i + 1 < c.names.size()) {
                EXPECT_EQ(r, KSTV_OK);
            } else {
                EXPECT_EQ(r, KSTV_ERR_IO);
                EXPECT_EQ(std::string(e.message), "zip add_buffer '" + c.names[i] + "' failed");
            }
        }
        // A refused duplicate spoils the whole save: close fails too, so a package lacking an
        // entry does not replace the old one.
        EXPECT_EQ(kstv_zip_writer_close(writer, &e), KSTV_ERR_IO);
        EXPECT_STREQ(e.message, "writer_close failed");
        EXPECT_TRUE(file_bytes(target) == before);
        EXPECT_FALSE(has_temp_leftover(dir.path()));
    }

    // After two failed saves to the same path, an ordinary one must still go through.
    write_archive(target.string(), {{"word/document.xml", "replaced"}});
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // st_mode also holds the file type, so the mask keeps just the nine permission bits. The
    // replacement takes over the old file's 0600.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    kstv_zip_reader* reader = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(target.c_str(), &reader, nullptr), KSTV_OK);
    EXPECT_EQ(read_entry(reader, "word/document.xml").data, "replaced");
    kstv_zip_reader_close(reader);
}

TEST(ZipWriter, EmptyArchiveIsWritten) {
    TempDir dir;
    const fs::path target = dir / "empty.zip";
    write_archive(target.string(), {});
    // With no entries the file is the end record alone, which is 22 bytes without a comment.
    EXPECT_EQ(fs::file_size(target), 22u);
    kstv_zip_reader* reader = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(target.c_str(), &reader, nullptr), KSTV_OK);
    // The archive opens normally and the lookup simply finds nothing.
    EXPECT_EQ(kstv_zip_reader_entry_size(reader, "anything"), -1);
    kstv_zip_reader_close(reader);
}

TEST(ZipReader, OpenFailures) {
    TempDir dir;
    // Longer than an end record, so its size alone does not rule it out as an archive.
    put_bytes(dir / "text.zip", "this is not an archive at all, only some text");
    put_bytes(dir / "zero.zip", "");
    fs::create_directories(dir / "folder.zip");
    // A missing file, text, an empty file and a folder all get one code and one message; callers
    // cannot tell them apart by these.
    for (const char* name : {"missing.zip", "text.zip", "zero.zip", "folder.zip"}) {
        SCOPED_TRACE(name);
        kstv_zip_reader* reader = nullptr;
        kstv_error e{};
        EXPECT_EQ(kstv_zip_reader_open((dir / name).c_str(), &reader, &e), KSTV_ERR_NOT_FOUND);
        EXPECT_STREQ(e.message, "reader_open_file");
        // A failed open must leave the out pointer null, so there is nothing to close.
        EXPECT_EQ(reader, nullptr);
    }
}

// Names are keys: the reader never makes paths of them, and the writer stores them as given.
TEST(ZipNames, TraversalNamesArePlainEntries) {
    TempDir dir;
    // Two folders deep, so that "../../x" or "a/../../../y", if ever taken as a path from here,
    // would land inside the temporary folder, where the walk at the end would find it.
    const fs::path inner = dir / "a/b";
    fs::create_directories(inner);
    const std::string path = (inner / "evil.zip").string();
    const std::vector<EntrySpec> entries = {
        {"../../x", "up"}, {"/etc/passwd", "root"}, {"a/../../../y", "deep"}, {"C:\\z", "drive"}};
    write_archive(path, entries);
    kstv_zip_reader* reader = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(path.c_str(), &reader, nullptr), KSTV_OK);
    for (const EntrySpec& entry : entries) {
        SCOPED_TRACE(entry.name);
        EXPECT_EQ(read_entry(reader, entry.name).data, entry.data);
    }
    // The names are not tidied into shorter ones either: "x" and "etc/passwd" remain unknown.
    EXPECT_EQ(kstv_zip_reader_entry_size(reader, "x"), -1);
    EXPECT_EQ(kstv_zip_reader_entry_size(reader, "etc/passwd"), -1);
    kstv_zip_reader_close(reader);
    // Walks the whole temporary folder, subfolders included; the archive must be the only regular
    // file in it.
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
        if (entry.is_regular_file()) files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"evil.zip"});
}

TEST(ZipReader, EntryAboveTheCapIsRefused) {
    TempDir dir;
    RawEntry big = deflated_entry("huge.bin", std::string(4096, '\0'));
    // Only the declared size is raised; the data stays at 4096 zeros, so the refusal has to come
    // from the header and the test needs no large file.
    big.size = 600u * 1024 * 1024;
    RawEntry cap = deflated_entry("cap.bin", std::string(4096, '\0'));
    // Exactly 512 MiB is still accepted, so the limit itself is allowed and only sizes above it
    // are refused.
    cap.size = 512u * 1024 * 1024;
    put_bytes(dir / "big.zip", build_archive({big, cap}));
    kstv_zip_reader* reader = nullptr;
    ASSERT_EQ(kstv_zip_reader_open((dir / "big.zip").c_str(), &reader, nullptr), KSTV_OK);
    // Too large is told apart from missing.
    EXPECT_EQ(kstv_zip_reader_entry_size(reader, "huge.bin"), KSTV_ZIP_ENTRY_TOO_LARGE);
    EXPECT_EQ(kstv_zip_reader_entry_size(reader, "absent.bin"), -1);
    EXPECT_EQ(kstv_zip_reader_entry_size(reader, "cap.bin"), 512 * 1024 * 1024);
    kstv_error e{};
    size_t len = 0;
    // Even the size query is refused, and len stays 0, so a caller never gets 600 MiB as a size to
    // allocate.
    EXPECT_EQ(kstv_zip_reader_read_entry(reader, "huge.bin", nullptr, &len, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "entry too large");
    EXPECT_EQ(len, 0u);
    kstv_zip_reader_close(reader);
}

// More entries than the classic directory can count: libzip adds zip64 records, and the archive
// must still read back whole.
TEST(ZipWriter, ManyEntriesNeedZip64) {
    TempDir dir;
    const std::string path = (dir / "many.zip").string();
    kstv_zip_writer* writer = nullptr;
    ASSERT_EQ(kstv_zip_writer_create(path.c_str(), &writer, nullptr), KSTV_OK);
    // 65535 is the most a 16-bit count can hold; 65600 goes safely past it.
    constexpr int kEntries = 65600;
    for (int i = 0; i < kEntries; ++i) {
        const std::string name = "e" + std::to_string(i);
        // Each entry holds its own name as data, so reading the wrong one shows at once. Level 0
        // skips compression, which would gain nothing on such short data.
        ASSERT_EQ(kstv_zip_writer_add_entry(writer, name.c_str(), name.data(), name.size(), 0, nullptr), KSTV_OK);
    }
    ASSERT_EQ(kstv_zip_writer_close(writer, nullptr), KSTV_OK);
    // Dated by libzip itself here (the stamping pass leaves zip64 archives alone): still
    // 1980-01-01 00:00, time and date after the local header's signature, version, flags, method.
    const std::string bytes = file_bytes(path);
    // The first local header starts the file, so its time field is at 4 + 2 + 2 + 2 = 10.
    EXPECT_EQ(zip_detail::get32(bytes, 10), 0x210000u);
    kstv_zip_reader* reader = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(path.c_str(), &reader, nullptr), KSTV_OK);
    // The first two, the last, and the entries on both sides of where a 16-bit index would wrap to
    // 0.
    for (const int i : {0, 1, 65534, 65535, 65536, kEntries - 1})
        EXPECT_EQ(read_entry(reader, "e" + std::to_string(i)).data, "e" + std::to_string(i));
    kstv_zip_reader_close(reader);
}

// While a private package is being saved, its new bytes are never readable by others either.
TEST(ZipWriter, PrivateTargetStaysPrivateWhileSaving) {
    TempDir dir;
    const fs::path target = dir / "private.xlsx";
    write_archive(target.string(), {{"a", "old"}});
    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write);
    kstv_zip_writer* writer = nullptr;
    // The writer is left open through the loop below, which looks at the folder in the middle of a
    // save.
    ASSERT_EQ(kstv_zip_writer_create(target.c_str(), &writer, nullptr), KSTV_OK);
    int siblings = 0;
    for (const auto& entry : fs::directory_iterator(dir.path())) {
        if (entry.path() == target) continue;
        ++siblings;
        // The one other file must be the writer's temporary, known by its prefix.
        EXPECT_EQ(entry.path().filename().string().rfind(".kstv-", 0), 0u);
        struct stat st {};
        ASSERT_EQ(stat(entry.path().c_str(), &st), 0);
        // Already 0600 before the first entry is added, so there is no moment when new data lies
        // in a file with wider permissions.
        EXPECT_EQ(st.st_mode & 0777, 0600u);
    }
    // Without this count the loop would pass on an empty search, having checked no temporary file.
    EXPECT_EQ(siblings, 1);
    ASSERT_EQ(kstv_zip_writer_add_entry(writer, "a", "new", 3, 6, nullptr), KSTV_OK);
    ASSERT_EQ(kstv_zip_writer_close(writer, nullptr), KSTV_OK);
    struct stat st {};
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    // The mode has to survive publishing as well as the time spent in the temporary file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(has_temp_leftover(dir.path()));
}

namespace {

// Adds `text` through begin, write and end, cut into pieces of `piece` bytes (0: one write).
void stream_entry(kstv_zip_writer* writer, const std::string& name, const std::string& text, std::size_t piece,
                  int32_t level) {
    kstv_error e{};
    ASSERT_EQ(kstv_zip_writer_begin_entry(writer, name.c_str(), level, &e), KSTV_OK) << e.message;
    // One write takes the whole text. The minimum of 1 keeps the step above zero for empty text,
    // where the loop makes no write call and the entry is just begun and ended.
    const std::size_t step = piece == 0 ? std::max<std::size_t>(text.size(), 1) : piece;
    // The last piece is whatever remains: 10 bytes in pieces of 4 go out as 4, 4 and 2.
    for (std::size_t at = 0; at < text.size(); at += step)
        ASSERT_EQ(kstv_zip_writer_write_entry(writer, text.data() + at, std::min(step, text.size() - at), &e), KSTV_OK)
            << e.message;
    ASSERT_EQ(kstv_zip_writer_end_entry(writer, &e), KSTV_OK) << e.message;
}

// Text that deflates to many output blocks and spans many of the writer's pieces, with runs that
// cross every piece boundary.
std::string varied_text(std::size_t n) {
    std::string s;
    // A small generator with a fixed start; unsigned arithmetic wraps at 32 bits by definition, so
    // the text is the same on each run and platform.
    uint32_t x = 12345;
    while (s.size() < n) {
        x = x * 1103515245u + 12345u;
        s += "<c r=\"" + std::to_string(x % 100000) + "\"><v>" + std::to_string(x >> 7) + "</v></c>";
        // When x divides by 7, a run of up to 2999 equal letters follows, mixing highly
        // compressible stretches with the varied numbers.
        if (x % 7 == 0) s.append(x % 3000, static_cast<char>('a' + x % 26));
    }
    s.resize(n);
    return s;
}

}  // namespace

// An entry handed over in pieces gives the archive, byte for byte, that adding it whole gives, at
// every level and however it is cut; entries added whole around it keep their order.
TEST(ZipWriter, StreamedEntriesMatchWholeOnes) {
    TempDir dir;
    // The odd 17 bytes keep the length from being a multiple of the round piece sizes. Cut by
    // 100003, its 3145745 bytes make 31 full pieces and a last one of 45652.
    const std::string big = varied_text(3 * 1024 * 1024 + 17);
    const struct {
        const char* what;
        std::string text;
        int32_t level;
        std::size_t piece;
    } cases[] = {
        {"level 6 in odd pieces", big, 6, 100003},
        {"level 6 in one write", big, 6, 0},
        {"level 6 byte by byte", big.substr(0, 70000), 6, 1},
        {"level 1", big, 1, 65536},
        {"level 9", big.substr(0, 900000), 9, 262144},
        {"above nine", big.substr(0, 300000), 12, 4096},
        {"stored", big.substr(0, 500000), 0, 77777},
        {"library default", big.substr(0, 200000), -1, 5000},
        {"empty", "", 6, 0},
        {"one byte", "x", 6, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both files are reused, so from the second case on each save also replaces an earlier
        // archive.
        const std::string whole = (dir / "whole.zip").string(), streamed = (dir / "streamed.zip").string();
        // The first and last entries take the default level 6, the level given explicitly on the
        // streaming side; a different one there could change the bytes and fail the comparison.
        write_archive(whole, {{"first.xml", "<a/>"}, {"part.xml", c.text, c.level}, {"last.xml", "<b/>"}});
        kstv_zip_writer* writer = nullptr;
        kstv_error e{};
        ASSERT_EQ(kstv_zip_writer_create(streamed.c_str(), &writer, &e), KSTV_OK);
        ASSERT_EQ(kstv_zip_writer_add_entry(writer, "first.xml", "<a/>", 4, 6, &e), KSTV_OK);
        stream_entry(writer, "part.xml", c.text, c.piece, c.level);
        ASSERT_EQ(kstv_zip_writer_add_entry(writer, "last.xml", "<b/>", 4, 6, &e), KSTV_OK);
        ASSERT_EQ(kstv_zip_writer_close(writer, &e), KSTV_OK) << e.message;
        // Comparing whole files works because entries carry a fixed date; with the current time,
        // two saves could differ for that reason alone.
        EXPECT_TRUE(file_bytes(streamed) == file_bytes(whole));

        kstv_zip_reader* reader = nullptr;
        ASSERT_EQ(kstv_zip_reader_open(streamed.c_str(), &reader, &e), KSTV_OK);
        // Equal files could be wrong in the same way, so the content is read back as well.
        EXPECT_TRUE(read_entry(reader, "part.xml").data == c.text);
        kstv_zip_reader_close(reader);
    }
}

// Calls out of turn are refused with their messages; an entry never ended, or refused at its end,
// leaves the previous file as it was and nothing beside it.
TEST(ZipWriter, StreamedEntriesOutOfTurn) {
    TempDir dir;
    const fs::path target = dir / "book.xlsx";
    write_archive(target.string(), {{"xl/workbook.xml", "<old/>"}});
    const std::string before = file_bytes(target);

    kstv_zip_writer* writer = nullptr;
    kstv_error e{};
    ASSERT_EQ(kstv_zip_writer_create(target.c_str(), &writer, &e), KSTV_OK);
    // Write and end before any begin are refused, yet the writer remains usable: the begin further
    // down still succeeds.
    EXPECT_EQ(kstv_zip_writer_write_entry(writer, "x", 1, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "no entry open");
    EXPECT_EQ(kstv_zip_writer_end_entry(writer, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "no entry open");
    // A null name must be refused without opening an entry, or the next valid begin would find one
    // already open.
    EXPECT_EQ(kstv_zip_writer_begin_entry(writer, nullptr, 6, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_zip_writer_begin_entry(nullptr, "a", 6, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_zip_writer_write_entry(nullptr, "x", 1, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_zip_writer_end_entry(nullptr, &e), KSTV_ERR_INVALID_ARG);
    ASSERT_EQ(kstv_zip_writer_begin_entry(writer, "a.xml", 6, &e), KSTV_OK);
    // The refused begin does not disturb the open entry; the writes that follow still go to a.xml.
    EXPECT_EQ(kstv_zip_writer_begin_entry(writer, "b.xml", 6, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "an entry is already open");
    // The same rule as for adding whole: null data is an error with a length of 3 and fine with 0.
    EXPECT_EQ(kstv_zip_writer_write_entry(writer, nullptr, 3, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_EQ(kstv_zip_writer_write_entry(writer, nullptr, 0, &e), KSTV_OK);
    const std::string text = varied_text(600000);
    // Enough data is written that the failed close has real output to throw away, not just an
    // opened entry.
    ASSERT_EQ(kstv_zip_writer_write_entry(writer, text.data(), text.size(), &e), KSTV_OK);
    // Closed with the entry still open: nothing is published.
    EXPECT_EQ(kstv_zip_writer_close(writer, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "writer_close failed");
    EXPECT_TRUE(file_bytes(target) == before);
    EXPECT_FALSE(has_temp_leftover(dir.path()));
    // A close that fails still ends the handle. There is no ending the entry afterwards and trying
    // again; the save has to start over with a new writer.
    EXPECT_EQ(kstv_zip_writer_begin_entry(writer, "a.xml", 6, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_STREQ(e.message, "unknown writer");
    EXPECT_EQ(kstv_zip_writer_write_entry(writer, "x", 1, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_zip_writer_end_entry(writer, &e), KSTV_ERR_NOT_FOUND);

    // A streamed entry under a name already added is refused at its end and spoils the archive.
    for (const int32_t level : {6, 0}) {
        SCOPED_TRACE(level);
        ASSERT_EQ(kstv_zip_writer_create(target.c_str(), &writer, &e), KSTV_OK);
        ASSERT_EQ(kstv_zip_writer_add_entry(writer, "xl/workbook.xml", "<new/>", 6, 6, &e), KSTV_OK);
        // Begin accepts the repeated name, and so do the writes; the clash comes out only at end,
        // with the message a whole add would give.
        ASSERT_EQ(kstv_zip_writer_begin_entry(writer, "xl/workbook.xml", level, &e), KSTV_OK);
        ASSERT_EQ(kstv_zip_writer_write_entry(writer, text.data(), text.size(), &e), KSTV_OK);
        EXPECT_EQ(kstv_zip_writer_end_entry(writer, &e), KSTV_ERR_IO);
        EXPECT_STREQ(e.message, "zip add_buffer 'xl/workbook.xml' failed");
        // As with a refused whole add, close then fails and the old file stays.
        EXPECT_EQ(kstv_zip_writer_close(writer, &e), KSTV_ERR_IO);
        EXPECT_TRUE(file_bytes(target) == before);
        EXPECT_FALSE(has_temp_leftover(dir.path()));
    }
}

// A package can be saved under a name near the file system's limit: neither our temporary
// sibling nor libzip's own one beside it grows with the target's name.
TEST(ZipWriter, LongTargetNamesSave) {
    TempDir dir;
    // 250 + 5 makes a name of 255 bytes, the usual limit for one path component, so a temporary
    // name formed by appending to it could not be created.
    const fs::path target = dir / (std::string(250, 'n') + ".xlsx");
    write_archive(target.string(), {{"xl/workbook.xml", "<wb/>"}});
    kstv_zip_reader* reader = nullptr;
    ASSERT_EQ(kstv_zip_reader_open(target.c_str(), &reader, nullptr), KSTV_OK);
    // "<wb/>" is 5 bytes, which shows that the entry is found under the long name too.
    EXPECT_EQ(kstv_zip_reader_entry_size(reader, "xl/workbook.xml"), 5);
    kstv_zip_reader_close(reader);
    EXPECT_FALSE(has_temp_leftover(dir.path()));
}
