// Encrypting and decrypting folder trees, interrupted passes, and private decrypted copies.
#include <openssl/sha.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <map>

#include "encryption.hpp"
#include "folder_store.hpp"
#include "kstv_crypto.h"
#include "office_support.hpp"

namespace kestova::shell::test {
namespace {

// Every regular file of a tree (links not followed) by relative path, with the SHA-256 of its bytes.
std::map<std::string, std::string> tree_digest(const std::string& top) {
    // The map sorts by path, so two digests compare equal whatever order the disk lists the files
    // in.
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(top); it != fs::recursive_directory_iterator(); ++it) {
        // The link test is needed as well, since `is_regular_file` looks through a link and would
        // count one that points at a file.
        if (it->is_symlink() || !it->is_regular_file()) continue;
        const std::string bytes = read_text(it->path().string());
        unsigned char md[SHA256_DIGEST_LENGTH];
        SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), md);
        // Holds the 32 raw bytes with their length given, because a digest may contain a zero
        // byte.
        out[fs::relative(it->path(), top).string()] = std::string(reinterpret_cast<char*>(md), sizeof md);
    }
    return out;
}

// The names come out sorted, with "." ahead of letters; the exact lists in the tests below depend
// on that order. Marker files are included, links are not.
std::vector<std::string> relative_files(const std::string& top) {
    std::vector<std::string> out;
    for (const auto& [name, digest] : tree_digest(top)) out.push_back(name);
    return out;
}

// Each test starts with three plain files in two folders: `a.docx` and `b.png` at the top and
// `inner.txt` in `sub`. The counts expected below are these three plus whatever the test adds.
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
    // The length is given because the text holds a zero byte, at which a string built from the
    // bare literal would stop.
    const std::string docx = std::string("PK\x03\x04 document bytes \0\xff", 21);
    const std::string png = "\x89PNG fake";
};

TEST_F(EncryptionTest, TreeRoundTripLeavesLinksAlone) {
    // A third folder level and a fourth file, which makes the expected count 3 + 1 = 4.
    write_file(work + "/sub/deeper/c.xlsx", "sheet");
    const std::string outside = home.at("outside.docx");
    write_file(outside, "outside, plain");
    fs::create_symlink(outside, work + "/link.docx");
    fs::create_directory_symlink(home.at("Desktop"), work + "/sub/desk");
    // Taken before any marker exists. Since markers are regular files, comparing with this later
    // also proves that decryption removed them.
    const auto before = tree_digest(work);

    const PassReport enc = encrypt_tree(work, "password1");
    EXPECT_TRUE(enc.listed);
    EXPECT_EQ(enc.done, 4);
    EXPECT_EQ(enc.total, 4);
    EXPECT_TRUE(enc.failures.empty());
    EXPECT_TRUE(enc.complete);
    // Links are reported by relative path and counted in neither `done` nor `total`.
    EXPECT_EQ(enc.links, (std::vector<std::string>{"link.docx", "sub/desk"}));
    // Seven files: four encrypted ones, and a marker in each of the three folders.
    EXPECT_EQ(relative_files(work),
              (std::vector<std::string>{".kestova-locked", "a.docx.kstenc", "b.png.kstenc", "sub/.kestova-locked",
                                        "sub/deeper/.kestova-locked", "sub/deeper/c.xlsx.kstenc", "sub/inner.txt.kstenc"}));
    for (const char* folder : {"", "/sub", "/sub/deeper"}) EXPECT_EQ(folder_mark(work + folder), FolderMark::complete);
    EXPECT_EQ(fs::read_symlink(work + "/link.docx"), outside);
    // Had the pass followed the link, this file outside the tree would have been encrypted too.
    EXPECT_EQ(read_text(outside), "outside, plain");
    // A blob is the plain size plus a fixed header, with no padding.
    EXPECT_EQ(fs::file_size(work + "/a.docx.kstenc"), docx.size() + KSTV_CRYPTO_HEADER_SIZE);

    const PassReport wrong = decrypt_tree(work, "not the one");
    EXPECT_TRUE(wrong.wrong_password);
    EXPECT_EQ(wrong.done, 0);
    // A wrong password leaves all seven files in place, markers included.
    EXPECT_EQ(relative_files(work).size(), 7u);

    const PassReport dec = decrypt_tree(work, "password1");
    EXPECT_FALSE(dec.wrong_password);
    EXPECT_EQ(dec.done, 4);
    EXPECT_TRUE(dec.complete);
    EXPECT_EQ(tree_digest(work), before);
    EXPECT_EQ(folder_mark(work), FolderMark::none);
    EXPECT_EQ(fs::read_symlink(work + "/link.docx"), outside);
}

TEST_F(EncryptionTest, NothingToEncrypt) {
    // An unmarked folder without documents stays unmarked; a marked one keeps its mark.
    const std::string empty = home.at("Documents/Kestova/Empty");
    fs::create_directories(empty + "/sub");
    // With no documents and no mark, the pass reports itself as not complete although nothing
    // failed, and it must not leave a mark behind.
    PassReport r = encrypt_tree(empty, "password1");
    EXPECT_EQ(r.total, 0);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(folder_mark(empty), FolderMark::none);
    ASSERT_TRUE(encrypt_tree(work, "password1").complete);
    // The total counts files still to be encrypted, so a second pass finds 0. It is complete all
    // the same, because the folders are already marked.
    r = encrypt_tree(work, "password1");
    EXPECT_EQ(r.total, 0);
    EXPECT_TRUE(r.complete);
    EXPECT_EQ(read_text(work + "/.kestova-locked"), "1");
}

TEST_F(EncryptionTest, EmptyFileAndUpperCaseSuffix) {
    write_file(work + "/empty.txt", "");
    // The suffix is matched by case, so this name counts as a plain document and gets a second,
    // lower-case suffix.
    write_file(work + "/REPORT.DOCX.KSTENC", "plain");
    // The three files of the fixture plus the two written above.
    EXPECT_EQ(encrypt_tree(work, "pw").done, 5);
    // An empty document still gets its header, and the header is then the whole file.
    EXPECT_EQ(fs::file_size(work + "/empty.txt.kstenc"), static_cast<uintmax_t>(KSTV_CRYPTO_HEADER_SIZE));
    EXPECT_TRUE(fs::exists(work + "/REPORT.DOCX.KSTENC.kstenc"));
    EXPECT_EQ(decrypt_tree(work, "pw").done, 5);
    EXPECT_EQ(read_text(work + "/empty.txt"), "");
    EXPECT_EQ(read_text(work + "/REPORT.DOCX.KSTENC"), "plain");
}

TEST_F(EncryptionTest, TakenNamesKeepBothFilesWithTheReason) {
    // Occupies the name that `a.docx` would be encrypted to, with bytes that are no blob of this
    // password.
    write_file(work + "/a.docx.kstenc", "someone else's");
    const PassReport enc = encrypt_tree(work, "pw");
    EXPECT_EQ(enc.done, 2);  // b.png, sub/inner.txt
    ASSERT_EQ(enc.failures.size(), 1u);
    EXPECT_EQ(enc.failures[0].path, "a.docx");
    EXPECT_EQ(enc.failures[0].outcome, CryptoOutcome::target_taken);
    EXPECT_FALSE(enc.complete);
    // Marks are kept per folder: the failure at the top leaves that folder partial, while `sub`
    // has all its files done.
    EXPECT_EQ(folder_mark(work), FolderMark::partial);
    EXPECT_EQ(folder_mark(work + "/sub"), FolderMark::complete);
    EXPECT_EQ(read_text(work + "/a.docx"), docx);
    EXPECT_EQ(read_text(work + "/a.docx.kstenc"), "someone else's");

    // Decrypting onto a plain name that exists keeps both, and says which name is taken.
    fs::remove(work + "/a.docx.kstenc");
    // The first pass removed the plain `b.png`, so this is a new file on the name that decryption
    // wants back. `a.docx` was never encrypted and gives no failure here.
    write_file(work + "/b.png", "new plain");
    const PassReport dec = decrypt_tree(work, "pw");
    ASSERT_EQ(dec.failures.size(), 1u);
    EXPECT_EQ(dec.failures[0].path, "b.png.kstenc");
    EXPECT_EQ(dec.failures[0].outcome, CryptoOutcome::target_taken);
    EXPECT_EQ(read_text(work + "/b.png"), "new plain");
    EXPECT_TRUE(fs::exists(work + "/b.png.kstenc"));
    // The marker stays while an encrypted file remains in its folder; `sub` was emptied of them,
    // so its marker goes.
    EXPECT_TRUE(fs::exists(work + "/.kestova-locked"));
    EXPECT_FALSE(fs::exists(work + "/sub/.kestova-locked"));
    // Refused files must not leave the temporary siblings that a pass writes its results to.
    for (const auto& n : names_in(work)) EXPECT_EQ(n.find(".kstv-crypt"), std::string::npos) << n;
}

// A pass killed after moving a result into place but before removing its source leaves both
// forms of one file; the next pass removes the source when the two hold the same content, and
// keeps both when they differ or the password does not open the encrypted one.
TEST_F(EncryptionTest, BothFormsOfOneFileAreFinishedWhenTheyHoldTheSameContent) {
    const std::string spare = home.at("spare");
    fs::create_directories(spare);
    // Encrypts in a separate folder and moves just the blob over, so that a plain file of the same
    // name in `work` stays untouched. This builds the state of a killed pass without having to
    // kill one.
    const auto encrypted_copy = [&](const std::string& name, const std::string& content, const char* password) {
        write_file(spare + "/" + name, content);
        ASSERT_EQ(encrypt_file(spare + "/" + name, password), CryptoOutcome::ok);
        fs::rename(spare + "/" + name + ".kstenc", work + "/" + name + ".kstenc");
    };
    // Each row pairs a plain file with a blob already on its target name. `password` is the one
    // the blob was made with, while the call under test uses "pw" throughout.
    const struct {
        const char* name;
        std::string plain, encrypted;
        const char* password;
        CryptoOutcome want;
    } encrypting[] = {
        {"same.txt", "same bytes", "same bytes", "pw", CryptoOutcome::ok},
        {"empty.txt", "", "", "pw", CryptoOutcome::ok},
        {"other.txt", "plain now", "plain before", "pw", CryptoOutcome::target_taken},
        {"foreign.txt", "same bytes", "same bytes", "another password", CryptoOutcome::target_taken},
    };
    for (const auto& c : encrypting) {
        write_file(work + "/" + c.name, c.plain);
        encrypted_copy(c.name, c.encrypted, c.password);
        EXPECT_EQ(encrypt_file(work + "/" + c.name, "pw"), c.want) << c.name;
        // The plain file may go only after the blob was shown to hold the same bytes. For
        // `foreign.txt` the bytes do match, but "pw" cannot open the blob to prove it, so both
        // stay.
        EXPECT_EQ(fs::exists(work + "/" + c.name), c.want != CryptoOutcome::ok) << c.name;
        EXPECT_TRUE(fs::exists(work + "/" + std::string(c.name) + ".kstenc")) << c.name;
    }
    // The same window of a decrypting pass: the plain result in place, the encrypted source left.
    encrypted_copy("back.txt", "back bytes", "pw");
    write_file(work + "/back.txt", "back bytes");
    // Here the encrypted file is the source, so it is the one removed and the plain file is kept.
    EXPECT_EQ(decrypt_file(work + "/back.txt.kstenc", "pw"), CryptoOutcome::ok);
    EXPECT_FALSE(fs::exists(work + "/back.txt.kstenc"));
    EXPECT_EQ(read_text(work + "/back.txt"), "back bytes");
    encrypted_copy("changed.txt", "old bytes", "pw");
    write_file(work + "/changed.txt", "edited since");
    // The plain file was edited after the blob was made; finishing the pass here would lose one of
    // the two contents.
    EXPECT_EQ(decrypt_file(work + "/changed.txt.kstenc", "pw"), CryptoOutcome::target_taken);
    EXPECT_EQ(read_text(work + "/changed.txt"), "edited since");
    EXPECT_TRUE(fs::exists(work + "/changed.txt.kstenc"));
}

// Damaged and foreign ".kstenc" files: each is named with its reason and kept as it was, and they
// never make the right password look wrong.
TEST_F(EncryptionTest, HostileEncryptedFilesAreKept) {
    ASSERT_TRUE(encrypt_tree(work, "password1").complete);
    // A real blob under the right password, from which the damaged ones are made. They differ from
    // it by a few bytes at most.
    const std::string blob = read_text(work + "/a.docx.kstenc");
    std::string flipped = blob;
    // Flips one bit. With a header of 52 bytes, the figure used by the size-limit test below, the
    // blob of the 21-byte document has 73 bytes and index 60 lies in its last 21.
    flipped[60] = static_cast<char>(flipped[60] ^ 0x01);
    // The digits at the front put these names in table order and ahead of `a.docx.kstenc`, so
    // failure number i can be compared with row i. A blob that is recognised but does not open
    // reports `wrong_password`, as damage and a wrong password look alike for a single file.
    const struct {
        const char* name;
        std::string bytes;
        CryptoOutcome outcome;
    } cases[] = {
        {"0-empty.txt.kstenc", "", CryptoOutcome::bad_format},
        {"1-short.txt.kstenc", "KSTVC1", CryptoOutcome::bad_format},
        {"2-foreign.txt.kstenc", "PK\x03\x04 just a zip, not a blob, and rather long for one" + std::string(40, 'z'),
         CryptoOutcome::bad_format},
        {"3-cut.txt.kstenc", blob.substr(0, blob.size() - 3), CryptoOutcome::wrong_password},
        {"4-flipped.txt.kstenc", flipped, CryptoOutcome::wrong_password},
    };
    for (const auto& c : cases) write_file(work + "/" + c.name, c.bytes);
    const PassReport pass = decrypt_tree(work, "password1");
    // The flag speaks for the whole pass: the three intact files opened, so the password is right
    // despite two failures with that outcome.
    EXPECT_FALSE(pass.wrong_password);
    EXPECT_EQ(pass.done, 3);
    ASSERT_EQ(pass.failures.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(pass.failures[i].path, cases[i].name);
        EXPECT_EQ(pass.failures[i].outcome, cases[i].outcome) << cases[i].name;
        // A failed file must keep its bytes, not merely its name.
        EXPECT_EQ(read_text(work + "/" + cases[i].name), cases[i].bytes) << cases[i].name;
    }
    EXPECT_FALSE(pass.complete);
    EXPECT_TRUE(fs::exists(work + "/.kestova-locked"));
    EXPECT_EQ(read_text(work + "/a.docx"), docx);
}

TEST_F(EncryptionTest, FilesUnderTwoPasswords) {
    // Encrypting file by file is what allows two passwords in one folder.
    ASSERT_EQ(encrypt_file(work + "/a.docx", "one"), CryptoOutcome::ok);
    ASSERT_EQ(encrypt_file(work + "/b.png", "two"), CryptoOutcome::ok);
    fs::remove(work + "/sub/inner.txt");
    // Written by hand so that the checks below can tell when `decrypt_tree` keeps the marker and
    // when it removes it.
    write_file(work + "/.kestova-locked", "1");
    const PassReport pass = decrypt_tree(work, "one");
    // "one" opens `a.docx` and not `b.png`. One success is enough for the password not to count as
    // wrong for the pass, and the other file is listed as a failure.
    EXPECT_EQ(pass.done, 1);
    ASSERT_EQ(pass.failures.size(), 1u);
    EXPECT_EQ(pass.failures[0].outcome, CryptoOutcome::wrong_password);
    EXPECT_TRUE(fs::exists(work + "/.kestova-locked"));
    // "three" opens nothing, which is what sets the flag for the whole pass.
    EXPECT_TRUE(decrypt_tree(work, "three").wrong_password);
    EXPECT_EQ(check_tree_password(work, "three"), CryptoOutcome::wrong_password);
    // The first pass has already decrypted `a.docx`, so `b.png.kstenc` is the one blob left to
    // try, and "two" opens it.
    EXPECT_EQ(check_tree_password(work, "two"), CryptoOutcome::ok);
    const PassReport rest = decrypt_tree(work, "two");
    EXPECT_EQ(rest.done, 1);
    // The last encrypted file is gone now, and the marker goes with it.
    EXPECT_FALSE(fs::exists(work + "/.kestova-locked"));
    EXPECT_EQ(check_tree_password(work, "two"), CryptoOutcome::bad_format);  // nothing left to try
}

TEST_F(EncryptionTest, UnreadableFolders) {
    ASSERT_TRUE(encrypt_tree(work, "pw").complete);
    // A folder that cannot be listed is told apart from one with nothing to do through `listed`.
    EXPECT_FALSE(decrypt_tree(work + "/missing", "pw").listed);
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    ::chmod(work.c_str(), 0300);  // writable, not listable
    // The mode is put back straight after the call, before the checks, because these need to read
    // the folder themselves.
    const PassReport hidden = decrypt_tree(work, "pw");
    ::chmod(work.c_str(), 0700);
    EXPECT_FALSE(hidden.listed);
    // Not being able to list the folder must not be taken for finding it empty, which would drop
    // the marker from files that are still encrypted.
    EXPECT_TRUE(fs::exists(work + "/.kestova-locked"));
    // A subfolder that cannot be read keeps its folder from counting as done.
    ASSERT_TRUE(decrypt_tree(work, "pw").complete);
    ::chmod((work + "/sub").c_str(), 0);
    const PassReport enc = encrypt_tree(work, "pw");
    ::chmod((work + "/sub").c_str(), 0700);
    // The two files at the top are encrypted without trouble; the single failure is the folder
    // itself, named by its path and flagged as a folder.
    ASSERT_EQ(enc.failures.size(), 1u);
    EXPECT_TRUE(enc.failures[0].folder);
    EXPECT_EQ(enc.failures[0].path, "sub");
    EXPECT_FALSE(enc.complete);
    EXPECT_EQ(folder_mark(work), FolderMark::partial);
}

// Runs the pass in a child whose file-size limit is below the blob size: every write then fails
// with EFBIG (SIGXFSZ ignored), and all plain files must stay with nothing left beside them.
TEST_F(EncryptionTest, FailedWritesKeepEveryPlainFile) {
    // The fourth plain file, which is why the child expects 4 failures.
    write_file(work + "/big.txt", std::string(4096, 'x'));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The limit cannot be raised again once lowered, so it is set in a child process. The child
    // reports through its exit code, and `_exit` keeps it from running the test's own teardown on
    // the shared folder.
    if (child == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit{};
        // At 40 bytes even the blob of the five-byte `inner.txt` is too large, while the one-byte
        // marker can still be written.
        limit.rlim_cur = limit.rlim_max = 40;  // below 52 + any plain size, above the marker
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const PassReport pass = encrypt_tree(work, "pw");
        ::_exit(pass.done == 0 && pass.failures.size() == 4 && !pass.complete ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    // The four plain files and two markers, with no encrypted file and no half-written sibling.
    EXPECT_EQ(relative_files(work), (std::vector<std::string>{".kestova-locked", "a.docx", "b.png", "big.txt",
                                                              "sub/.kestova-locked", "sub/inner.txt"}));
    // The mark is there although no file was encrypted, so it does not wait for the first success.
    // A pass that dies early therefore still shows.
    EXPECT_EQ(folder_mark(work), FolderMark::partial);
    EXPECT_EQ(read_text(work + "/a.docx"), docx);
    EXPECT_EQ(fs::file_size(work + "/big.txt"), 4096u);
}

TEST_F(EncryptionTest, ProgressAndCancelBetweenFiles) {
    // Four files of 1000 to 4000 bytes; with the three of the fixture the total is 7.
    for (int i = 0; i < 4; ++i) write_file(work + "/f" + std::to_string(i) + ".txt", std::string(1000 * (i + 1), 'q'));
    std::vector<PassProgress> seen;
    PassWatch watch;
    watch.progress = [&](const PassProgress& p) { seen.push_back(p); };
    // Decides from the last progress report, so it turns true once two files are done. The empty
    // check comes first because `back()` needs an element.
    watch.cancelled = [&] { return !seen.empty() && seen.back().files_done >= 2; };
    const PassReport r = encrypt_tree(work, "pw", watch);
    EXPECT_TRUE(r.cancelled);
    // The cancel is honoured before a third file is finished, and the two already done stay
    // encrypted.
    EXPECT_EQ(r.done, 2);
    EXPECT_FALSE(r.complete);
    EXPECT_EQ(folder_mark(work), FolderMark::partial);
    // The subfolder carries a mark as well, so a cancelled pass shows at both levels.
    EXPECT_EQ(folder_mark(work + "/sub"), FolderMark::partial);
    ASSERT_FALSE(seen.empty());
    // The fraction may stand still between reports but must not fall.
    for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_GE(seen[i].fraction, seen[i - 1].fraction);
    // The total covers the whole tree from the count made for the pass, not just the files reached
    // before the cancel.
    EXPECT_EQ(seen.back().files_total, 7);
    EXPECT_FALSE(seen.back().current.empty());
}

// A pass killed part of the way: the folder shows as partly encrypted, the siblings it was writing
// go at the next pass, and the next pass takes only the password already used.
TEST_F(EncryptionTest, KilledPassIsFinishedWithItsOwnPassword) {
    for (int i = 0; i < 6; ++i) write_file(work + "/doc" + std::to_string(i) + ".txt", std::string(20000, 'd'));
    // Eight MiB in one file give the pass enough work for the kill to arrive before it ends.
    write_file(work + "/big.bin", std::string(8 << 20, 'b'));
    const auto before = tree_digest(work);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        encrypt_tree(work, "right password");
        ::_exit(0);
    }
    // Killed once some files are done, while others remain.
    EXPECT_TRUE(poll_until([&] {
        int done = 0;
        // The suffix has 7 characters. Testing the length first keeps `size() - 7` from wrapping
        // around on short names and leaves out a bare ".kstenc".
        for (const auto& n : names_in(work)) done += n.size() > 7 && n.compare(n.size() - 7, 7, ".kstenc") == 0;
        return done >= 2;
    }, std::chrono::milliseconds(60000)));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // What a killed write leaves: a sibling named by the pass's prefix.
    write_file(work + "/.kstv-crypt.deadbeef", std::string(4096, 'x'));
    // One leftover in each folder, so the cleanup has to reach subfolders too.
    write_file(work + "/sub/.kstv-crypt.cafe", "y");
    EXPECT_EQ(folder_mark(work), FolderMark::partial);
    // Asked before resuming: finishing with another password would leave one tree under two of
    // them.
    EXPECT_EQ(check_tree_password(work, "another password"), CryptoOutcome::wrong_password);
    EXPECT_EQ(check_tree_password(work, "right password"), CryptoOutcome::ok);

    const PassReport finish = encrypt_tree(work, "right password");
    // At least 2, not exactly 2, because the killed child may have left a sibling of its own.
    EXPECT_GE(finish.leftovers_removed, 2);
    EXPECT_TRUE(finish.complete);
    for (const auto& n : relative_files(work)) {
        EXPECT_EQ(n.find(".kstv-crypt"), std::string::npos) << n;
        // After the resumed pass each file must be a marker or encrypted; a plain document left
        // over would fail here.
        EXPECT_TRUE(n.find(".kestova-locked") != std::string::npos || n.find(".kstenc") != std::string::npos) << n;
    }
    EXPECT_EQ(folder_mark(work), FolderMark::complete);
    EXPECT_TRUE(decrypt_tree(work, "right password").complete);
    // The digest predates the kill and the planted leftovers, so equality shows that no content
    // was lost and nothing extra remains.
    EXPECT_EQ(tree_digest(work), before);
}

TEST_F(EncryptionTest, PrivateCopyIsTheUsersOwn) {
    write_file(work + "/notes.txt", "secret notes");
    ASSERT_EQ(encrypt_file(work + "/notes.txt", "pw"), CryptoOutcome::ok);
    const std::string root = private_copy_root();
    EXPECT_EQ(root, home.at("run/Kestova"));
    // Each call is expected to give a folder of its own below the root, which lets copies of equal
    // name exist side by side.
    const std::string folder = new_copy_folder(root);
    ASSERT_FALSE(folder.empty());
    // The name must be one that `is_copy_folder_name` recognises, so that copy folders can be told
    // from other entries.
    EXPECT_TRUE(is_copy_folder_name(file_name_of(folder))) << folder;
    std::string copy;
    ASSERT_TRUE(decrypt_to_copy(work + "/notes.txt.kstenc", "pw", folder, copy));
    EXPECT_EQ(parent_of(copy), folder);
    EXPECT_EQ(file_name_of(copy), "notes.txt");
    EXPECT_EQ(read_text(copy), "secret notes");
    // The file and both folders above it are open to their owner and nobody else, since the copy
    // holds the decrypted text.
    EXPECT_EQ(mode_of(copy), 0600u);
    EXPECT_EQ(mode_of(folder), 0700u);
    EXPECT_EQ(mode_of(root), 0700u);
    // Unlike `decrypt_file`, making a copy leaves the encrypted document where it is.
    EXPECT_TRUE(fs::exists(work + "/notes.txt.kstenc"));

    std::string again;
    // Uses a fresh folder, so the refusal comes from the password and not from `notes.txt` being
    // taken already.
    EXPECT_FALSE(decrypt_to_copy(work + "/notes.txt.kstenc", "bad", new_copy_folder(root), again));
    EXPECT_TRUE(again.empty());
    // The same name twice in one folder is never overwritten.
    EXPECT_FALSE(decrypt_to_copy(work + "/notes.txt.kstenc", "pw", folder, again));
    EXPECT_EQ(plain_name_of(work + "/sub/.kstenc"), "document");
    EXPECT_EQ(plain_name_of("/x/a.docx.kstenc"), "a.docx");
    EXPECT_EQ(plain_name_of("/x/A.DOCX.KSTENC"), "A.DOCX.KSTENC");
}

TEST_F(EncryptionTest, EditsGoBackOverTheEncryptedDocument) {
    write_file(work + "/notes.txt", "first");
    ASSERT_EQ(encrypt_file(work + "/notes.txt", "pw"), CryptoOutcome::ok);
    ::chmod((work + "/notes.txt.kstenc").c_str(), 0640);
    const std::string folder = new_copy_folder(private_copy_root());
    std::string copy;
    ASSERT_TRUE(decrypt_to_copy(work + "/notes.txt.kstenc", "pw", folder, copy));
    write_file(copy, "first, then edited");
    // Replaces the encrypted document with the edited text. The target is expected to exist here,
    // where `encrypt_file` would report a taken name.
    EXPECT_EQ(encrypt_over(copy, work + "/notes.txt.kstenc", "pw"), CryptoOutcome::ok);
    // The replaced document keeps the mode it had, 0640, and does not take on the 0600 of the
    // private copy.
    EXPECT_EQ(mode_of(work + "/notes.txt.kstenc"), 0640u);
    EXPECT_EQ(read_text(copy), "first, then edited");
    // Opening it with the same password shows that the edit, and not the first text, is what was
    // stored.
    EXPECT_EQ(decrypt_file(work + "/notes.txt.kstenc", "pw"), CryptoOutcome::ok);
    EXPECT_EQ(read_text(work + "/notes.txt"), "first, then edited");
    // With no source to read, the call must not create a target either.
    EXPECT_EQ(encrypt_over(work + "/missing", work + "/x.kstenc", "pw"), CryptoOutcome::unreadable);
    EXPECT_FALSE(fs::exists(work + "/x.kstenc"));
}

TEST_F(EncryptionTest, UnsafeCopyRootsAreRefused) {
    const std::string elsewhere = home.at("elsewhere");
    // Made private on the next line, so that being reached through a link is the one thing wrong
    // with it.
    fs::create_directories(elsewhere);
    ::chmod(elsewhere.c_str(), 0700);
    // The root is a link (to a folder that would otherwise pass).
    fs::create_directory_symlink(elsewhere, home.at("run/Kestova"));
    EXPECT_EQ(private_copy_root(), "");
    EXPECT_EQ(new_copy_folder(private_copy_root()), "");
    // Nothing may have been created behind the link, not even an empty folder.
    EXPECT_TRUE(names_in(elsewhere).empty());
    // Readable by others.
    fs::remove(home.at("run/Kestova"));
    fs::create_directories(home.at("run/Kestova"));
    ::chmod(home.at("run/Kestova").c_str(), 0755);
    // A root with the wrong mode is refused; its mode is not quietly corrected.
    EXPECT_EQ(private_copy_root(), "");
    // Without a private runtime folder the copies go to a folder of the user's own in Temp.
    ::chmod(home.at("run").c_str(), 0755);
    // Now the folder above the root is open to others, which leads to another place rather than a
    // refusal. The user id in the name keeps users who share a Temp folder apart.
    EXPECT_EQ(private_copy_root(), home.at("tmp/Kestova-" + std::to_string(::getuid())));
}

}  // namespace
}  // namespace kestova::shell::test
