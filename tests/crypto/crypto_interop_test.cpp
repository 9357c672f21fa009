// Blobs made by an independent implementation of the layout open here, and the other way round.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "blob_support.hpp"
#include "support/temp_dir.hpp"

using kstv::test::Bytes;
using kstv::test::bytes_of;
using kstv::test::hex;

namespace {

// UTF-8 password with non-ASCII letters: it must be used byte for byte.
const char* const kInteropPassword = "contrase\xc3\xb1" "a \xe2\x9c\x93";

// Without KSTV_SOURCE_DIR the path is relative, so the test must then start in the source root.
std::string script_path() {
    const char* root = std::getenv("KSTV_SOURCE_DIR");
    return std::string(root != nullptr ? root : ".") + "/tests/crypto/blob_interop.py";
}

void write_file(const std::filesystem::path& path, const Bytes& data) {
    // The stream closes on return, so the data is written out before the script opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

Bytes read_file(const std::filesystem::path& path) {
    // A file that cannot be opened reads as empty bytes, which the callers' comparisons then
    // catch.
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the script and returns its exit code.
int run_script(const std::string& command, const char* password, const std::filesystem::path& from,
               const std::filesystem::path& to) {
    // The password travels as hex so that the shell cannot alter its spaces or non-ASCII bytes.
    const std::string line = "/usr/bin/python3 '" + script_path() + "' " + command + " " +
                             hex(reinterpret_cast<const uint8_t*>(password), std::strlen(password)) + " '" +
                             from.string() + "' '" + to.string() + "'";
    const int status = std::system(line.c_str());
    // system returns a wait status, not the exit code; a script ended by a signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(CryptoInterop, BlobsFromTheReferenceScriptOpenAndOurBlobsOpenThere) {
    kstv::test::TempDir dir;
    Bytes plain = bytes_of("Interop check \xe2\x82\xac ");
    // The values run from 0 to 255 and then 0 to 43. With the 18 bytes of text that makes 318, so
    // the last block holds 14 bytes.
    for (int i = 0; i < 300; ++i) plain.push_back(static_cast<uint8_t>(i));  // crosses GCM's 16-byte blocks
    write_file(dir / "plain.bin", plain);

    ASSERT_EQ(run_script("seal", kInteropPassword, dir / "plain.bin", dir / "theirs.kstenc"), 0)
        << "needs python3 with python3-cryptography";
    const Bytes theirs = read_file(dir / "theirs.kstenc");
    ASSERT_EQ(theirs.size(), plain.size() + 52);
    const kstv::test::CryptoResult opened = kstv::test::decrypt(theirs, kInteropPassword);
    ASSERT_EQ(opened.status, KSTV_CRYPTO_OK);
    EXPECT_EQ(opened.bytes, plain);
    // A plain n replaces the ñ; the password must not be folded to ASCII.
    EXPECT_EQ(kstv::test::decrypt(theirs, "contrasena \xe2\x9c\x93").status, KSTV_CRYPTO_AUTH_FAILED);

    const kstv::test::CryptoResult ours = kstv::test::encrypt(plain, kInteropPassword);
    ASSERT_EQ(ours.status, KSTV_CRYPTO_OK);
    write_file(dir / "ours.kstenc", ours.bytes);
    ASSERT_EQ(run_script("open", kInteropPassword, dir / "ours.kstenc", dir / "back.bin"), 0);
    EXPECT_EQ(read_file(dir / "back.bin"), plain);
    // The exact code 3 matters: a Python script that dies of an uncaught exception exits with 1
    // and must not pass for a refusal.
    EXPECT_EQ(run_script("open", "wrong", dir / "ours.kstenc", dir / "never.bin"), 3);
}

}  // namespace
