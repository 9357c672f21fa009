// SHA-256 of buffers and files: published answers, files against buffers around the read block,
// and files that cannot be read whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <string>

#include "blob_support.hpp"
#include "support/temp_dir.hpp"

using kstv::test::hex;
using kstv::test::TempDir;

namespace {

// Checks SHA-256 over memory and over files through the kstv_crypto C functions. The buffer
// function is first held against fixed hex digests, and the file test then uses it as its
// reference, so a failure in KnownAnswers also puts the file comparison in doubt. The later tests
// pin down the status codes and what a failed file read leaves in the output.
std::string buffer_digest(const std::string& bytes) {
    uint8_t out[32];
    EXPECT_EQ(kstv_crypto_sha256(bytes.data(), bytes.size(), out), KSTV_CRYPTO_OK);
    return hex(out, 32);
}

// The stream is a temporary, destroyed at the end of the statement, which flushes and closes the
// file before the caller hashes it. Opening truncates, so one path can be rewritten with a shorter
// text.
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(CryptoDigest, KnownAnswers) {
    struct Case {
        std::string input;
        const char* digest;
    };
    // The 56-byte message needs 65 bytes with its padding byte and 8-byte length, so the padding
    // spills into a second 64-byte block. The million bytes fill exactly 15625 blocks, and the
    // padding takes a block of its own.
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    // Prints the size rather than the input, which can be a million bytes long.
    for (const Case& c : cases) EXPECT_EQ(buffer_digest(c.input), c.digest) << c.input.size() << " bytes";
}

TEST(CryptoDigest, FileMatchesBufferAroundTheReadBlock) {
    TempDir dir;
    const size_t block = size_t{1} << 20;
    // Covers an empty file, a single byte, both sides of 1048576 bytes, and two full blocks with a
    // 7-byte tail.
    for (size_t size : {size_t{0}, size_t{1}, block - 1, block, block + 1, 2 * block + 7}) {
        std::string bytes(size, '\0');
        // 131 is odd, so 256 bytes in a row take each value once: 7, 138, 13 and so on.
        for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
        const std::string path = (dir / "f.bin").string();
        write_file(path, bytes);
        uint8_t out[32];
        ASSERT_EQ(kstv_crypto_sha256_file(path.c_str(), out), KSTV_CRYPTO_OK) << size;
        EXPECT_EQ(hex(out, 32), buffer_digest(bytes)) << size;
    }
}

TEST(CryptoDigest, UnreadableFilesAreErrorsNotEmptyDigests) {
    TempDir dir;
    const std::string fifo = (dir / "pipe").string();
    // A plain open of a pipe for reading blocks until a writer appears, and this test never opens
    // one.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string locked = (dir / "locked").string();
    // The content has to be written before the mode is cleared, since afterwards only root could
    // open the file for writing.
    write_file(locked, "secret");
    ::chmod(locked.c_str(), 0);
    const bool root = ::geteuid() == 0;  // root reads a mode-0 file

    struct Case {
        std::string path;
        kstv_crypto_status want;
    };
    const Case cases[] = {
        {(dir / "missing").string(), KSTV_CRYPTO_READ_FAILED},
        {dir.str(), KSTV_CRYPTO_READ_FAILED},  // a folder
        {fifo, KSTV_CRYPTO_READ_FAILED},       // nobody writes: must not wait
        {"/dev/zero", KSTV_CRYPTO_READ_FAILED},  // endless device
        {locked, root ? KSTV_CRYPTO_OK : KSTV_CRYPTO_READ_FAILED},
    };
    for (const Case& c : cases) {
        uint8_t out[32];
        // Fills the output with a non-zero byte, so zeros found after a failure were written by
        // the call itself.
        std::memset(out, 0xAB, sizeof out);
        EXPECT_EQ(kstv_crypto_sha256_file(c.path.c_str(), out), c.want) << c.path;
        if (c.want != KSTV_CRYPTO_OK) {
            EXPECT_EQ(hex(out, 32), std::string(64, '0')) << c.path;
        }
    }
}

TEST(CryptoDigest, BadArguments) {
    uint8_t out[32];
    EXPECT_EQ(kstv_crypto_sha256(nullptr, 1, out), KSTV_CRYPTO_INVALID_ARGUMENT);
    EXPECT_EQ(kstv_crypto_sha256("x", 1, nullptr), KSTV_CRYPTO_INVALID_ARGUMENT);
    // Null is refused with length 1 but accepted with length 0, as an empty container may hand out
    // a null pointer.
    EXPECT_EQ(kstv_crypto_sha256(nullptr, 0, out), KSTV_CRYPTO_OK);
    EXPECT_EQ(kstv_crypto_sha256_file(nullptr, out), KSTV_CRYPTO_INVALID_ARGUMENT);
    // The null output must be reported whether or not this file exists; a missing file alone gives
    // KSTV_CRYPTO_READ_FAILED.
    EXPECT_EQ(kstv_crypto_sha256_file("/etc/hostname", nullptr), KSTV_CRYPTO_INVALID_ARGUMENT);
}

}  // namespace
