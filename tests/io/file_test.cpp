// Whole-file reads, folder creation and atomic replace.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "kstv_io.h"
#include "support/poll.hpp"
#include "support/temp_dir.hpp"

namespace fs = std::filesystem;
using kstv::test::read_text;
using kstv::test::TempDir;

namespace {

// Opening the stream for output truncates, so a second call on the same path replaces the old
// text. The parent folder must already exist, because an ofstream that cannot open creates nothing
// and throws nothing here.
void write_text(const fs::path& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
}

// Names left in a folder that look like temporary files of an atomic write.
std::vector<std::string> temp_leftovers(const fs::path& folder) {
    // The prefix test is rfind at position 0, which means "starts with". Links are left out on
    // purpose: one case plants a link named .kstv-00000000 and expects it to be ignored, so
    // counting it would fail that case. The walk is recursive because a temporary file could also
    // sit in a folder the write itself created, such as a/b.
    std::vector<std::string> found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.path().filename().string().rfind(".kstv-", 0) == 0 &&
            !fs::is_symlink(entry.symlink_status()))
            found.push_back(entry.path().string());
    return found;
}

// Gives an error record that already holds a failure. Some tests use it to prove that a call
// overwrites old values, others to prove that a call leaves them alone, which a zeroed record
// could not show.
kstv_error dirty_record() {
    kstv_error e;
    e.code = 77;
    std::strcpy(e.message, "stale");
    return e;
}

// The mask 07777 keeps the set-user-id, set-group-id and sticky bits along with the nine
// permission bits. With 0777 instead, a file left at 04755 would read as 0755 and the set-user-id
// case could not fail.
mode_t mode_of(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// One row of the table in WriteAtomic.Cases. An empty before is allowed and skipped, but check is
// called without a test, so each row has to supply one. The length passed to the write comes from
// strlen, so data cannot hold a zero byte.
struct AtomicCase {
    const char* what;
    std::string target;                          // relative to the test folder
    std::function<void(const TempDir&)> before;  // plants what the case needs
    const char* data;                            // nullptr: zero bytes with a null pointer
    kstv_result expected;
    std::function<void(const TempDir&)> check;
};

}  // namespace

TEST(WriteAtomic, Cases) {
    const std::vector<AtomicCase> cases = {
        {"missing folders are created", "a/b/c.txt", nullptr, "hello", KSTV_OK,
         [](const TempDir& d) { EXPECT_EQ(read_text((d / "a/b/c.txt").string()), "hello"); }},
        {"zero bytes with a null pointer give an empty file", "empty.txt",
         [](const TempDir& d) { write_text(d / "empty.txt", "old content"); }, nullptr, KSTV_OK,
         [](const TempDir& d) {
             // The file held "old content" beforehand, so a size of 0 shows that it was really
             // replaced and not just left in place because there was nothing to write.
             EXPECT_TRUE(fs::is_regular_file(d / "empty.txt"));
             EXPECT_EQ(fs::file_size(d / "empty.txt"), 0u);
         }},
        {"a non-empty folder as target stays intact", "dir",
         [](const TempDir& d) {
             // The file inside lets the check tell an untouched folder from one that was removed
             // and made again.
             fs::create_directories(d / "dir");
             write_text(d / "dir/inside.txt", "keep");
         },
         "x", KSTV_ERR_IO,
         [](const TempDir& d) {
             EXPECT_TRUE(fs::is_directory(d / "dir"));
             EXPECT_EQ(read_text((d / "dir/inside.txt").string()), "keep");
         }},
        {"links planted where temporary files go are not followed", "doc.txt",
         [](const TempDir& d) {
             write_text(d / "victim.txt", "victim");
             // Both links point at victim.txt under names a temporary file might use. If the write
             // opened either name and followed it, "new" would end up in victim.txt, which the
             // check would see.
             fs::create_symlink(d / "victim.txt", d / "doc.txt.kstv-tmp");
             fs::create_symlink(d / "victim.txt", d / ".kstv-00000000");
         },
         "new", KSTV_OK,
         [](const TempDir& d) {
             EXPECT_EQ(read_text((d / "victim.txt").string()), "victim");
             EXPECT_EQ(read_text((d / "doc.txt").string()), "new");
         }},
        {"a private file stays private", "secret.txt",
         [](const TempDir& d) {
             write_text(d / "secret.txt", "old");
             // This is mode 0600. An atomic write puts a new file in place of the old one, so the
             // mode has to be carried over; a file created with 0666 under a umask of 022 would
             // come out as 0644, readable by others.
             fs::permissions(d / "secret.txt", fs::perms::owner_read | fs::perms::owner_write);
         },
         "new secret", KSTV_OK,
         [](const TempDir& d) {
             EXPECT_EQ(read_text((d / "secret.txt").string()), "new secret");
             EXPECT_EQ(mode_of(d / "secret.txt"), 0600u);
         }},
        {"an executable keeps its bits", "run.sh",
         [](const TempDir& d) {
             write_text(d / "run.sh", "old");
             // owner_all is 0700 and group_read is 0040, which gives the 0740 expected after the
             // write.
             fs::permissions(d / "run.sh", fs::perms::owner_all | fs::perms::group_read);
         },
         "#!/bin/sh\n", KSTV_OK, [](const TempDir& d) { EXPECT_EQ(mode_of(d / "run.sh"), 0740u); }},
        {"set-user-id is not carried over to new content", "tool",
         [](const TempDir& d) {
             write_text(d / "tool", "old");
             // The mode is set after the text is written, since Linux may clear the set-user-id
             // bit when a file is written to. The expected 0755 is 04755 without the 04000 bit.
             chmod((d / "tool").c_str(), 04755);
         },
         "new", KSTV_OK, [](const TempDir& d) { EXPECT_EQ(mode_of(d / "tool"), 0755u); }},
        {"a file where a folder is needed gives mkdir failure", "plain/x.txt",
         [](const TempDir& d) { write_text(d / "plain", "file"); }, "x", KSTV_ERR_IO,
         [](const TempDir& d) { EXPECT_EQ(read_text((d / "plain").string()), "file"); }},
    };
    for (const AtomicCase& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir dir;
        // Calling an empty std::function throws, hence the test for rows that need nothing
        // planted.
        if (c.before) c.before(dir);
        // Starting from code 77 and "stale" means the checks below pass only if the call fills in
        // the record on success as well as on failure.
        kstv_error e = dirty_record();
        const std::string path = (dir / c.target).string();
        // strlen must not be given a null pointer, so the null row gets its length of 0 here.
        const size_t length = c.data == nullptr ? 0 : std::strlen(c.data);
        EXPECT_EQ(kstv_io_write_atomic(path.c_str(), c.data, length, &e), c.expected) << e.message;
        EXPECT_EQ(e.code, c.expected);
        if (c.expected == KSTV_OK) {
            EXPECT_STREQ(e.message, "");
        }
        c.check(dir);
        // Runs after failing rows too: a write that gives up must also remove its temporary file.
        EXPECT_TRUE(temp_leftovers(dir.path()).empty());
    }
}

// One record is shared by the calls, so each message check belongs to the call directly before it;
// keep the pairs together when adding more.
TEST(WriteAtomic, FailureMessages) {
    TempDir dir;
    kstv_error e{};
    EXPECT_EQ(kstv_io_write_atomic(nullptr, "x", 1, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(e.message, "null arg");
    // A null pointer is refused only when bytes are promised: length 3 fails here, while the table
    // above accepts null with length 0. The refusal must come before anything is created at the
    // target.
    EXPECT_EQ(kstv_io_write_atomic((dir / "x").c_str(), nullptr, 3, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_FALSE(fs::exists(dir / "x"));

    fs::create_directories(dir / "d/sub");
    EXPECT_EQ(kstv_io_write_atomic((dir / "d").c_str(), "x", 1, &e), KSTV_ERR_IO);
    // Renaming a file onto a folder gives EISDIR. The expected text is built from the system's own
    // message, so it does not depend on the C library's wording.
    EXPECT_EQ(std::string(e.message), "rename failed: " + std::system_category().message(EISDIR));

    write_text(dir / "f", "file");
    EXPECT_EQ(kstv_io_write_atomic((dir / "f/g/x.txt").c_str(), "x", 1, &e), KSTV_ERR_IO);
    // Only the start of the message is compared, leaving the system's reason open. The folder
    // named is f/g, the target's parent, although the obstacle is the plain file f above it.
    EXPECT_EQ(std::string(e.message).rfind("mkdir " + (dir / "f/g").string() + " failed: ", 0), 0u) << e.message;

    // The error record is optional, and the missing parent folder is still created without one.
    EXPECT_EQ(kstv_io_write_atomic((dir / "missing/deeper").c_str(), "x", 1, nullptr), KSTV_OK);
}

// A disk that fills up mid-write: the write fails, the old file stays and nothing is left over.
TEST(WriteAtomic, FullDiskKeepsTheOldFile) {
    TempDir dir;
    const fs::path target = dir / "book.xlsx";
    write_text(target, "previous good file");
    // 1 MiB against the 64 KiB limit set below, so the write is certain to be cut off partway.
    const std::string big(1 << 20, 'z');

    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    // Passing the file size limit raises SIGXFSZ, which ends the process by default. Ignored, it
    // lets the write call return an error instead, which is what a full disk looks like to the
    // code under test.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // Only the soft limit is lowered. The hard limit stays as it was, so an unprivileged process
    // can raise the soft one again afterwards.
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    kstv_error e{};
    const kstv_result r = kstv_io_write_atomic(target.c_str(), big.data(), big.size(), &e);
    // The limit applies to the whole process, so it is lifted before the checks, which may
    // themselves write output to a file.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, old_handler);

    EXPECT_EQ(r, KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "write to temp failed");
    EXPECT_EQ(read_text(target.string()), "previous good file");
    EXPECT_TRUE(temp_leftovers(dir.path()).empty());
}

TEST(WriteAtomic, BareNameLandsInTheCurrentFolder) {
    TempDir dir;
    const fs::path before = fs::current_path();
    // The current folder is shared by the whole process, so it is put back right after the call
    // and the result is checked later. A bare name has no parent part, so this covers a target for
    // which no folder needs creating.
    fs::current_path(dir.path());
    const kstv_result r = kstv_io_write_atomic("bare.txt", "abc", 3, nullptr);
    fs::current_path(before);
    EXPECT_EQ(r, KSTV_OK);
    EXPECT_EQ(read_text((dir / "bare.txt").string()), "abc");
    EXPECT_TRUE(temp_leftovers(dir.path()).empty());
}

// On Linux only the slash separates folders. If the backslash were treated as a separator, a
// folder "a" holding b.txt would appear, which the last check rules out.
TEST(WriteAtomic, BackslashIsAPlainByte) {
    TempDir dir;
    const std::string path = (dir / "a\\b.txt").string();
    EXPECT_EQ(kstv_io_write_atomic(path.c_str(), "x", 1, nullptr), KSTV_OK);
    EXPECT_TRUE(fs::is_regular_file(path));
    EXPECT_FALSE(fs::exists(dir / "a"));
}

TEST(ReadFile, SizeThenBytes) {
    TempDir dir;
    std::string content(1000, '\0');
    // Multiplying by 7 and keeping the low byte goes through all 256 byte values in each run of
    // 256, so zero bytes and line ends are included and any text handling would change the
    // content.
    for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 7);
    write_text(dir / "k.bin", content);
    const std::string path = (dir / "k.bin").string();

    kstv_error e{};
    // len works both ways: the buffer's capacity going in, the file's size coming out. A null
    // buffer asks for the size, and that answer comes with KSTV_ERR_FAILURE, so callers must read
    // len despite the error.
    size_t len = 0;
    EXPECT_EQ(kstv_io_read_file(path.c_str(), nullptr, &len, &e), KSTV_ERR_FAILURE);
    EXPECT_STREQ(e.message, "buffer too small");
    EXPECT_EQ(len, 1000u);

    // One byte short is enough to be refused, and len again reports the full 1000 rather than the
    // 999 offered.
    std::vector<uint8_t> small(999);
    len = small.size();
    EXPECT_EQ(kstv_io_read_file(path.c_str(), small.data(), &len, nullptr), KSTV_ERR_FAILURE);
    EXPECT_EQ(len, 1000u);

    std::vector<uint8_t> buffer(1000);
    e = kstv_error{};
    len = buffer.size();
    EXPECT_EQ(kstv_io_read_file(path.c_str(), buffer.data(), &len, &e), KSTV_OK);
    EXPECT_EQ(len, 1000u);
    EXPECT_EQ(std::string(buffer.begin(), buffer.end()), content);
    EXPECT_EQ(e.code, 0);
    EXPECT_STREQ(e.message, "");
}

TEST(ReadFile, EmptyMissingAndBadArguments) {
    TempDir dir;
    write_text(dir / "empty", "");
    const std::string empty = (dir / "empty").string();
    size_t len = 0;
    // The size query fails in the same way for an empty file, so a caller cannot take 0 in len as
    // a finished read. With a real buffer, as below, the read succeeds and len goes from 1 to 0.
    EXPECT_EQ(kstv_io_read_file(empty.c_str(), nullptr, &len, nullptr), KSTV_ERR_FAILURE);
    EXPECT_EQ(len, 0u);
    uint8_t byte = 0;
    len = 1;
    EXPECT_EQ(kstv_io_read_file(empty.c_str(), &byte, &len, nullptr), KSTV_OK);
    EXPECT_EQ(len, 0u);

    kstv_error e{};
    len = 10;
    EXPECT_EQ(kstv_io_read_file((dir / "missing").c_str(), &byte, &len, &e), KSTV_ERR_NOT_FOUND);
    EXPECT_STRNE(e.message, "");
    EXPECT_EQ(kstv_io_read_file(nullptr, &byte, &len, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(e.message, "null arg");
    EXPECT_EQ(kstv_io_read_file(empty.c_str(), &byte, nullptr, &e), KSTV_ERR_INVALID_ARG);
}

// Files whose reported size is more than they hold (as a file that shrank after its size was
// taken) must not come back as a whole read.
TEST(ReadFile, FewerBytesThanTheSizeIsAFailure) {
    const char* path = "/sys/kernel/mm/transparent_hugepage/enabled";
    struct stat st {};
    // sysfs usually reports a whole page as the size while the text is much shorter. Systems
    // without this file skip the test.
    if (stat(path, &st) != 0 || st.st_size <= 0) GTEST_SKIP() << "no sysfs file with a padded size";
    // The buffer is as large as the reported size, so the "buffer too small" answer is ruled out
    // and the failure has to come from the short read.
    std::vector<uint8_t> buffer(static_cast<size_t>(st.st_size));
    size_t len = buffer.size();
    kstv_error e{};
    EXPECT_EQ(kstv_io_read_file(path, buffer.data(), &len, &e), KSTV_ERR_IO);
    EXPECT_STREQ(e.message, "read failed");
}

TEST(FileExists, FollowsLinks) {
    TempDir dir;
    write_text(dir / "file", "x");
    fs::create_directories(dir / "folder");
    fs::create_symlink(dir / "file", dir / "good-link");
    // The link itself exists but its target does not. The expected 0 shows that the answer is
    // about the target, so a check that looked at the link would give 1.
    fs::create_symlink(dir / "gone", dir / "dangling-link");
    const struct {
        const char* name;
        int32_t expected;
    } cases[] = {{"file", 1}, {"folder", 1}, {"good-link", 1}, {"dangling-link", 0}, {"absent", 0}};
    for (const auto& c : cases) EXPECT_EQ(kstv_io_file_exists((dir / c.name).c_str()), c.expected) << c.name;
    EXPECT_EQ(kstv_io_file_exists(nullptr), 0);
}

TEST(MakeDirectories, CreatesAndLeavesTheRecordAlone) {
    TempDir dir;
    kstv_error e{};
    EXPECT_EQ(kstv_io_make_directories((dir / "x/y/z").c_str(), &e), KSTV_OK);
    EXPECT_TRUE(fs::is_directory(dir / "x/y/z"));
    EXPECT_EQ(kstv_io_make_directories((dir / "x/y/z").c_str(), &e), KSTV_OK);
    EXPECT_EQ(e.code, 0);
    EXPECT_EQ(e.message[0], '\0');

    kstv_error dirty = dirty_record();
    // Success leaves the 77 in place here, whereas a successful kstv_io_write_atomic resets the
    // record. Callers of this function must therefore go by the return value.
    EXPECT_EQ(kstv_io_make_directories(dir.path().c_str(), &dirty), KSTV_OK);
    EXPECT_EQ(dirty.code, 77);

    write_text(dir / "file", "x");
    EXPECT_EQ(kstv_io_make_directories((dir / "file/sub").c_str(), &e), KSTV_ERR_IO);
    EXPECT_STRNE(e.message, "");
    EXPECT_EQ(std::string(e.message).find("mkdir"), std::string::npos);  // the system's text alone
    EXPECT_EQ(kstv_io_make_directories(nullptr, &e), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(e.message, "null path");
}

TEST(Io, AbiVersion) { EXPECT_EQ(kstv_io_abi_version(), 1); }

// What is not a regular file is refused at once: a FIFO nobody writes to would block a plain
// open for good, a device would stream without end, a folder has no bytes.
TEST(ReadFile, NotARegularFileIsRefusedWithoutBlocking) {
    TempDir dir;
    const std::string fifo = (dir / "pipe").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", dir / "zero-link");
    // The link to the device is listed besides the device itself, to show that the type of the
    // target decides and not that of the link.
    const std::string cases[] = {fifo, "/dev/zero", (dir / "zero-link").string(), dir.str()};
    for (const std::string& path : cases) {
        for (const bool ask_size : {true, false}) {
            // The read runs on its own thread so that a blocked open can be noticed after five
            // seconds instead of hanging the whole run.
            auto read = std::async(std::launch::async, [&] {
                std::vector<uint8_t> buffer(64);
                size_t len = ask_size ? 0 : buffer.size();
                kstv_error e{};
                const kstv_result r = kstv_io_read_file(path.c_str(), ask_size ? nullptr : buffer.data(), &len, &e);
                return std::make_pair(r, std::string(e.message));
            });
            if (read.wait_for(std::chrono::seconds(5)) != std::future_status::ready) {
                // FAIL returns from the test, and the destructor of a future from std::async waits
                // for its thread. Without a writer to release the FIFO, that wait would never end.
                std::ofstream release(fifo);  // a writer ends the wait, so the test can finish
                FAIL() << "kstv_io_read_file blocked on " << path;
            }
            const auto [result, message] = read.get();
            EXPECT_EQ(result, KSTV_ERR_IO) << path;
            EXPECT_EQ(message, "not a regular file") << path;
        }
    }
}

TEST(ReadFile, ALinkToAFileIsRead) {
    TempDir dir;
    write_text(dir / "real", "linked bytes");
    fs::create_symlink(dir / "real", dir / "link");
    std::vector<uint8_t> buffer(32);
    size_t len = buffer.size();
    ASSERT_EQ(kstv_io_read_file((dir / "link").c_str(), buffer.data(), &len, nullptr), KSTV_OK);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<long>(len)), "linked bytes");
    kstv_error e{};
    fs::create_symlink(dir / "gone", dir / "dangling");
    EXPECT_EQ(kstv_io_read_file((dir / "dangling").c_str(), buffer.data(), &len, &e), KSTV_ERR_NOT_FOUND);
    // A path that goes through a regular file counts as not found, the same as a missing name, not
    // as an I/O error.
    EXPECT_EQ(kstv_io_read_file((dir / "real/below").c_str(), buffer.data(), &len, &e), KSTV_ERR_NOT_FOUND);
}

// Names up to the file system's limit can be saved (the temporary sibling's name is short), and
// one past it fails with the system's reason.
TEST(WriteAtomic, LongNamesUpToTheLimit) {
    TempDir dir;
    // 255 bytes is the usual limit for one name on Linux. The name below has 245 + 5 = 250, so a
    // temporary name made by adding a suffix such as .kstv-tmp (9 bytes) would reach 259 and fail
    // although the target is valid.
    const std::string longest = (dir / std::string(255, 'n')).string();
    EXPECT_EQ(kstv_io_write_atomic((dir / (std::string(245, 'n') + ".xlsx")).c_str(), "x", 1, nullptr), KSTV_OK);
    EXPECT_EQ(kstv_io_write_atomic(longest.c_str(), "x", 1, nullptr), KSTV_OK);
    EXPECT_EQ(read_text(longest), "x");
    kstv_error e{};
    EXPECT_EQ(kstv_io_write_atomic((dir / std::string(256, 'n')).c_str(), "x", 1, &e), KSTV_ERR_IO);
    EXPECT_NE(std::string(e.message).find("File name too long"), std::string::npos) << e.message;
    EXPECT_TRUE(temp_leftovers(dir.path()).empty());
}
