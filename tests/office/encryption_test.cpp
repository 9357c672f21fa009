// Encrypting and decrypting the files of a folder, and private decrypted copies.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include "encryption.hpp"
#include "folder_store.hpp"
#include "kstv_crypto.h"
#include "office_support.hpp"

namespace kestova::shell::test {
namespace {

class EncryptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        work = home.at("Documents/Kestova/Work");
        write_file(work + "/a.docx", docx);
        write_file(work + "/b.png", png);
        write_file(work + "/sub/inner.txt", "inner");
    }
    OfficeHome home;
    std::string work;
    const std::string docx = std::string("PK\x03\x04 document bytes \0\xff", 21);
    const std::string png = "\x89PNG fake";
};

TEST_F(EncryptionTest, FolderRoundTrip) {
    const EncryptPass enc = encrypt_folder_files(work, "pw");
    EXPECT_EQ(enc.encrypted, 2);
    EXPECT_EQ(enc.failed, 0);
    EXPECT_TRUE(enc.marker_written);
    EXPECT_EQ(names_in(work), (std::vector<std::string>{".kestova-locked", "a.docx.kstenc", "b.png.kstenc", "sub"}));
    EXPECT_EQ(read_text(work + "/.kestova-locked"), "1");
    EXPECT_EQ(fs::file_size(work + "/a.docx.kstenc"), docx.size() + KSTV_CRYPTO_HEADER_SIZE);
    EXPECT_EQ(read_text(work + "/sub/inner.txt"), "inner");

    const DecryptPass wrong = decrypt_folder_files(work, "bad");
    EXPECT_TRUE(wrong.wrong_password);
    EXPECT_EQ(names_in(work), (std::vector<std::string>{".kestova-locked", "a.docx.kstenc", "b.png.kstenc", "sub"}));

    const DecryptPass right = decrypt_folder_files(work, "pw");
    EXPECT_FALSE(right.wrong_password);
    EXPECT_EQ(right.decrypted, 2);
    EXPECT_TRUE(right.marker_removed);
    EXPECT_EQ(names_in(work), (std::vector<std::string>{"a.docx", "b.png", "sub"}));
    EXPECT_EQ(read_text(work + "/a.docx"), docx);
    EXPECT_EQ(read_text(work + "/b.png"), png);
}

TEST_F(EncryptionTest, NothingToEncryptLeavesTheMarkerAlone) {
    ASSERT_EQ(encrypt_folder_files(work, "pw").encrypted, 2);
    const EncryptPass again = encrypt_folder_files(work, "pw");
    EXPECT_EQ(again.encrypted, 0);
    EXPECT_EQ(again.failed, 0);
    EXPECT_EQ(read_text(work + "/.kestova-locked"), "1");
}

TEST_F(EncryptionTest, EmptyFileAndUpperCaseSuffix) {
    write_file(work + "/empty.txt", "");
    write_file(work + "/REPORT.DOCX.KSTENC", "plain");
    EXPECT_EQ(encrypt_folder_files(work, "pw").encrypted, 4);
    EXPECT_EQ(fs::file_size(work + "/empty.txt.kstenc"), static_cast<uintmax_t>(KSTV_CRYPTO_HEADER_SIZE));
    EXPECT_TRUE(fs::exists(work + "/REPORT.DOCX.KSTENC.kstenc"));
    EXPECT_EQ(decrypt_folder_files(work, "pw").decrypted, 4);
    EXPECT_EQ(read_text(work + "/empty.txt"), "");
    EXPECT_EQ(read_text(work + "/REPORT.DOCX.KSTENC"), "plain");
}

TEST_F(EncryptionTest, TakenNamesKeepBothFiles) {
    write_file(work + "/a.docx.kstenc", "someone else's");
    const EncryptPass enc = encrypt_folder_files(work, "pw");
    EXPECT_EQ(enc.encrypted, 1);  // b.png
    EXPECT_EQ(enc.failed, 1);
    EXPECT_EQ(read_text(work + "/a.docx"), docx);
    EXPECT_EQ(read_text(work + "/a.docx.kstenc"), "someone else's");
    EXPECT_EQ(encrypt_file(work + "/a.docx", "pw"), CryptoOutcome::target_taken);

    // Decrypting onto a plain name that exists keeps both.
    write_file(work + "/b.png", "new plain");
    EXPECT_EQ(decrypt_file(work + "/b.png.kstenc", "pw"), CryptoOutcome::target_taken);
    EXPECT_EQ(read_text(work + "/b.png"), "new plain");
    EXPECT_TRUE(fs::exists(work + "/b.png.kstenc"));
    for (const auto& n : names_in(work)) EXPECT_EQ(n.find(".kstv-crypt"), std::string::npos) << n;
}

TEST_F(EncryptionTest, DamagedFirstFileDoesNotStopThePass) {
    ASSERT_EQ(encrypt_folder_files(work, "pw").encrypted, 2);
    // A truncated blob and a foreign file beside the good ones.
    std::string blob = read_text(work + "/a.docx.kstenc");
    write_file(work + "/0-cut.txt.kstenc", blob.substr(0, blob.size() - 3));
    write_file(work + "/1-foreign.txt.kstenc", "not a blob");
    const DecryptPass pass = decrypt_folder_files(work, "pw");
    EXPECT_FALSE(pass.wrong_password);
    EXPECT_EQ(pass.decrypted, 2);
    EXPECT_EQ(pass.failed, 2);
    EXPECT_FALSE(pass.marker_removed);
    EXPECT_TRUE(fs::exists(work + "/.kestova-locked"));
    EXPECT_EQ(read_text(work + "/a.docx"), docx);
    EXPECT_TRUE(fs::exists(work + "/0-cut.txt.kstenc"));
}

TEST_F(EncryptionTest, FilesUnderTwoPasswords) {
    ASSERT_EQ(encrypt_file(work + "/a.docx", "one"), CryptoOutcome::ok);
    ASSERT_EQ(encrypt_file(work + "/b.png", "two"), CryptoOutcome::ok);
    write_file(work + "/.kestova-locked", "1");
    const DecryptPass pass = decrypt_folder_files(work, "one");
    EXPECT_EQ(pass.decrypted, 1);
    EXPECT_EQ(pass.failed, 1);
    EXPECT_TRUE(fs::exists(work + "/.kestova-locked"));
    EXPECT_TRUE(decrypt_folder_files(work, "three").wrong_password);
    const DecryptPass rest = decrypt_folder_files(work, "two");
    EXPECT_EQ(rest.decrypted, 1);
    EXPECT_FALSE(fs::exists(work + "/.kestova-locked"));
}

TEST_F(EncryptionTest, UnlistableFolderKeepsItsMarker) {
    ASSERT_EQ(encrypt_folder_files(work, "pw").encrypted, 2);
    const DecryptPass pass = decrypt_folder_files(work + "/missing", "pw");
    EXPECT_FALSE(pass.listed);
    EXPECT_FALSE(pass.marker_removed);
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    ::chmod(work.c_str(), 0300);  // writable, not listable
    const DecryptPass hidden = decrypt_folder_files(work, "pw");
    ::chmod(work.c_str(), 0700);
    EXPECT_FALSE(hidden.listed);
    EXPECT_TRUE(fs::exists(work + "/.kestova-locked"));
}

// Runs the pass in a child whose file-size limit is below the blob size: every write then fails
// with EFBIG (SIGXFSZ ignored), and all plain files must stay with nothing left beside them.
TEST_F(EncryptionTest, FailedWritesKeepEveryPlainFile) {
    write_file(work + "/big.txt", std::string(4096, 'x'));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit{};
        limit.rlim_cur = limit.rlim_max = 40;  // below 52 + any plain size
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const EncryptPass pass = encrypt_folder_files(work, "pw");
        ::_exit(pass.encrypted == 0 && pass.failed == 3 && !pass.marker_written ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(names_in(work), (std::vector<std::string>{"a.docx", "b.png", "big.txt", "sub"}));
    EXPECT_EQ(read_text(work + "/a.docx"), docx);
    EXPECT_EQ(fs::file_size(work + "/big.txt"), 4096u);
}

TEST_F(EncryptionTest, PrivateCopyIsTheUsersOwn) {
    write_file(work + "/notes.txt", "secret notes");
    ASSERT_EQ(encrypt_file(work + "/notes.txt", "pw"), CryptoOutcome::ok);
    std::string copy;
    ASSERT_TRUE(decrypt_to_temp_copy(work + "/notes.txt.kstenc", "pw", copy, {}));
    const std::string root = home.at("run/Kestova");
    EXPECT_EQ(parent_of(parent_of(copy)), root);
    EXPECT_TRUE(is_copy_folder_name(file_name_of(parent_of(copy)))) << copy;
    EXPECT_EQ(file_name_of(copy), "notes.txt");
    EXPECT_EQ(read_text(copy), "secret notes");
    EXPECT_EQ(mode_of(copy), 0600u);
    EXPECT_EQ(mode_of(parent_of(copy)), 0700u);
    EXPECT_EQ(mode_of(root), 0700u);
    EXPECT_TRUE(fs::exists(work + "/notes.txt.kstenc"));

    std::string again;
    EXPECT_FALSE(decrypt_to_temp_copy(work + "/notes.txt.kstenc", "bad", again, {}));
    EXPECT_TRUE(again.empty());

    // A file named ".kstenc" alone opens as "document".
    ASSERT_EQ(encrypt_file(work + "/sub/inner.txt", "pw"), CryptoOutcome::ok);
    fs::rename(work + "/sub/inner.txt.kstenc", work + "/sub/.kstenc");
    ASSERT_TRUE(decrypt_to_temp_copy(work + "/sub/.kstenc", "pw", again, {}));
    EXPECT_EQ(file_name_of(again), "document");
}

TEST_F(EncryptionTest, CleanUpRemovesOnlyReleasedCopyFolders) {
    write_file(work + "/notes.txt", "n");
    ASSERT_EQ(encrypt_file(work + "/notes.txt", "pw"), CryptoOutcome::ok);
    std::string first, second;
    ASSERT_TRUE(decrypt_to_temp_copy(work + "/notes.txt.kstenc", "pw", first, {}));
    const std::string root = home.at("run/Kestova");
    fs::create_directories(root + "/kst-user-folder");
    fs::create_directories(root + "/kst-0123456789ABCDEF0123456789abcdef");
    std::vector<std::string> asked;
    ASSERT_TRUE(decrypt_to_temp_copy(work + "/notes.txt.kstenc", "pw", second, [&](const std::string& f) {
        asked.push_back(f);
        return true;
    }));
    EXPECT_EQ(asked, std::vector<std::string>{parent_of(first)});
    EXPECT_FALSE(fs::exists(first));
    EXPECT_TRUE(fs::exists(root + "/kst-user-folder"));
    EXPECT_TRUE(fs::exists(root + "/kst-0123456789ABCDEF0123456789abcdef"));
    std::string third;
    ASSERT_TRUE(decrypt_to_temp_copy(work + "/notes.txt.kstenc", "pw", third, [](const std::string&) { return false; }));
    EXPECT_TRUE(fs::exists(second));
}

TEST_F(EncryptionTest, UnsafeCopyRootsAreRefused) {
    write_file(work + "/notes.txt", "n");
    ASSERT_EQ(encrypt_file(work + "/notes.txt", "pw"), CryptoOutcome::ok);
    const std::string elsewhere = home.at("elsewhere");
    fs::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    // The root is a link (to a folder that would otherwise pass).
    fs::create_directory_symlink(elsewhere, home.at("run/Kestova"));
    std::string copy;
    EXPECT_FALSE(decrypt_to_temp_copy(work + "/notes.txt.kstenc", "pw", copy, {}));
    EXPECT_TRUE(names_in(elsewhere).empty());
    // Readable by others.
    fs::remove(home.at("run/Kestova"));
    fs::create_directories(home.at("run/Kestova"));
    ::chmod(home.at("run/Kestova").c_str(), 0755);
    EXPECT_FALSE(decrypt_to_temp_copy(work + "/notes.txt.kstenc", "pw", copy, {}));
    EXPECT_TRUE(names_in(home.at("run/Kestova")).empty());
    // Without a private runtime folder the copies go to a folder of the user's own in Temp.
    ::chmod(home.at("run").c_str(), 0755);
    ASSERT_TRUE(decrypt_to_temp_copy(work + "/notes.txt.kstenc", "pw", copy, {}));
    EXPECT_EQ(parent_of(parent_of(copy)), home.at("tmp/Kestova-" + std::to_string(::getuid())));
}

}  // namespace
}  // namespace kestova::shell::test
