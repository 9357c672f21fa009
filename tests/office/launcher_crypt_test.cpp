// The launcher's encryption flows for real: passwords, folder passes in the background, open
// documents, interrupted passes, encrypted documents whose edits go back, and copies left by an
// earlier run.
#include "app_shell/child_processes.hpp"
#include "encryption.hpp"
#include "office_support.hpp"
#include "open_copies.hpp"
#include "settings.hpp"

namespace kestova::shell::test {
namespace {

// Decrypts into a fresh folder under the private copy root and reads the text from there. After a
// successful read the folder is removed again, so later checks with copy_folders do not count it.
// A failure comes back as a marker text, which then shows up in the failed comparison.
std::string decrypted_text(const std::string& encrypted, const char* password) {
    const std::string folder = new_copy_folder(private_copy_root());
    std::string copy;
    if (folder.empty() || !decrypt_to_copy(encrypted, password, folder, copy)) return "(does not open)";
    const std::string text = read_text(copy);
    remove_copy_folder(folder);
    return text;
}

// Counts only entries whose names have the form of a copy folder, so anything else in the
// launcher's runtime folder does not disturb the checks.
std::vector<std::string> copy_folders(const OfficeHome& home) {
    std::vector<std::string> out;
    for (const auto& n : names_in(home.at("run/Kestova")))
        if (is_copy_folder_name(n)) out.push_back(n);
    return out;
}

TEST_F(WorkLauncherTest, NewPasswordsAreAskedTwiceWithAMinimum) {
    const int index = folder_index("Work");
    {
        // Cancelling ends the flow quietly: one prompt, no message and no pass.
        PromptAnswer cancelled("");
        launcher->encrypt_folder(index);
        EXPECT_EQ(cancelled.shown, 1);
    }
    EXPECT_TRUE(messages.empty());
    EXPECT_FALSE(launcher->pass);
    {
        // The six answers match the six titles below. The empty one and "x" fail at once, without
        // a repeat prompt. "password1" and "password2" differ, which leads back to the first
        // prompt, and the last two agree.
        PromptAnswer answers{PromptAnswer::kEmptyAnswer, "x", "password1", "password2", "password1", "password1"};
        launcher->encrypt_folder(index);
        EXPECT_EQ(answers.titles, (std::vector<std::string>{"Encrypt folder (AES-256)", "Encrypt folder (AES-256)",
                                                            "Encrypt folder (AES-256)", "Repeat the password",
                                                            "Encrypt folder (AES-256)", "Repeat the password"}));
    }
    EXPECT_EQ(messages, (std::vector<std::string>{"Password|The password cannot be empty.|error",
                                                  "Password|The password must have at least 8 characters.|error",
                                                  "Password|The two passwords differ. Type them again.|error"}));
    // The pass runs in the background, so the notice and the files may only be checked after this
    // wait.
    ASSERT_TRUE(wait_for_pass());
    EXPECT_EQ(launcher->notice.text, "Folder encrypted with AES-256-GCM.");
    EXPECT_FALSE(launcher->notice.error);
    // The notice alone proves little; opening the result with the accepted password shows that the
    // right one was used.
    EXPECT_EQ(decrypted_text(work + "/a.docx.kstenc", "password1"), "docx bytes");
}

class ShortMinimumTest : public WorkLauncherTest {
    // The setting has to be on disk before the launcher is created, which is why it is written in
    // this hook and not in the test body.
    void prepare_more() override { write_file(home->at("data/Kestova/launcher.cfg"), "password_min_length=12\n"); }
};

TEST_F(ShortMinimumTest, TheMinimumIsALauncherSetting) {
    EXPECT_EQ(launcher->min_password_length, 12);
    // "password1" has 9 characters: enough for the default of 8, too few for 12. "twelve chars"
    // has exactly 12, so the minimum itself is accepted.
    PromptAnswer answers{"password1", "twelve chars", "twelve chars"};
    launcher->encrypt_folder(folder_index("Work"));
    EXPECT_EQ(messages, std::vector<std::string>{"Password|The password must have at least 12 characters.|error"});
    ASSERT_TRUE(wait_for_pass());
    EXPECT_EQ(decrypted_text(work + "/a.docx.kstenc", "twelve chars"), "docx bytes");
}

TEST(LauncherSettingsTest, ValuesOutOfRangeKeepTheDefault) {
    // A value that is not a plain number in range gives the default of 8, not the nearest limit:
    // 0, 256, a negative number, one that overflows, and one with a leading blank. A Windows line
    // ending, an unknown key before it and a missing final newline do no harm.
    const struct {
        const char* text;
        int expected;
    } cases[] = {{"", 8},
                 {"password_min_length=12\n", 12},
                 {"password_min_length=1\r\n", 1},
                 {"password_min_length=0\n", 8},
                 {"password_min_length=256\n", 8},
                 {"password_min_length=-3\n", 8},
                 {"password_min_length=99999999999999999999\n", 8},
                 {"password_min_length= 9\n", 8},
                 {"other=1\npassword_min_length=10", 10}};
    for (const auto& c : cases) EXPECT_EQ(parse_launcher_settings(c.text).min_password_length, c.expected) << c.text;
}

TEST_F(WorkLauncherTest, TheWholeTreeIsEncryptedAndLinksAreNamed) {
    const std::string outside = home->at("outside.docx");
    write_file(outside, "outside");
    // The target lies outside the folder. Following the link would encrypt a file the user did not
    // choose.
    fs::create_symlink(outside, work + "/link.docx");
    write_file(work + "/sub/b.xlsx", "sheet");
    {
        PromptAnswer answers{"password1", "password1"};
        launcher->encrypt_folder(folder_index("Work"));
    }
    // The pass exists as soon as encrypt_folder returns, so the call starts the work and does not
    // wait for it.
    ASSERT_TRUE(launcher->pass);
    ASSERT_TRUE(wait_for_pass());
    EXPECT_EQ(launcher->notice.text,
              "Folder encrypted with AES-256-GCM.\nLinks are never followed and were left as they are: link.docx");
    // The subfolder gets a marker file of its own, and the files in it are encrypted like those at
    // the top.
    EXPECT_EQ(names_in(work + "/sub"), (std::vector<std::string>{".kestova-locked", "b.xlsx.kstenc", "inner.txt.kstenc"}));
    // The link still points to the same path, so it was neither replaced by an encrypted file nor
    // rewritten.
    EXPECT_EQ(fs::read_symlink(work + "/link.docx"), outside);
    const FolderRecord& record = launcher->folders.records[static_cast<std::size_t>(folder_index("Work"))];
    // The two flags are separate: encrypted says that the folder is locked, partial that a pass
    // did not reach its end. A finished pass leaves only the first set.
    EXPECT_TRUE(record.encrypted);
    EXPECT_FALSE(record.partial);

    {
        // A wrong password is found before any pass starts, so it costs a message and no file is
        // touched.
        PromptAnswer wrong("password2");
        launcher->decrypt_folder(folder_index("Work"));
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Decrypt|Wrong password.|error"});
    EXPECT_FALSE(launcher->pass);
    {
        PromptAnswer right("password1");
        launcher->decrypt_folder(folder_index("Work"));
    }
    ASSERT_TRUE(wait_for_pass());
    EXPECT_EQ(launcher->notice.text,
              "Folder decrypted.\nLinks are never followed and were left as they are: link.docx");
    // Together with the plain text in a.docx this completes the round trip, at the top and in the
    // subfolder.
    EXPECT_EQ(read_text(work + "/sub/b.xlsx"), "sheet");
    EXPECT_EQ(read_text(work + "/a.docx"), "docx bytes");
    EXPECT_FALSE(launcher->folders.records[static_cast<std::size_t>(folder_index("Work"))].encrypted);
}

TEST_F(WorkLauncherTest, AFolderWithAnOpenDocumentIsRefused) {
    write_file(work + "/sub/budget.xlsx", "sheet");
    home->env().set("KSTV_STUB_HOLD_MS", "3000");
    launcher->open_document(work + "/sub/budget.xlsx");
    // Waiting for the program's run makes sure it is up before the folder is tried; otherwise the
    // refusal would depend on timing.
    ASSERT_EQ(home->wait_for_runs(1).size(), 1u);
    {
        PromptAnswer never("password1");
        launcher->encrypt_folder(folder_index("Work"));
        // The open document is noticed before the password is asked for, so the user does not type
        // one in vain. An answer is ready only so that an unwanted prompt would be counted.
        EXPECT_EQ(never.shown, 0);
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Encrypt|Work cannot be changed while documents in it are open: "
                                                 "budget.xlsx. Close them and try again.|error"});
    // The refusal covers the whole folder: a.docx, which nobody has open, stays plain as well.
    EXPECT_FALSE(fs::exists(work + "/a.docx.kstenc"));
    // Once the program has ended the folder is the user's to encrypt.
    ASSERT_TRUE(poll_until([&] { return launcher->open_documents_in(work).empty(); }, std::chrono::milliseconds(10000)));
    PromptAnswer answers{"password1", "password1"};
    launcher->encrypt_folder(folder_index("Work"));
    ASSERT_TRUE(wait_for_pass());
    EXPECT_TRUE(fs::exists(work + "/sub/budget.xlsx.kstenc"));
}

TEST_F(WorkLauncherTest, DecryptFailuresGiveTheirReason) {
    {
        PromptAnswer answers{"password1", "password1"};
        launcher->encrypt_folder(folder_index("Work"));
    }
    ASSERT_TRUE(wait_for_pass());
    // This plain file holds the name that decrypting a.docx.kstenc would write to. The pass must
    // keep both files, since either may have content the other lacks.
    write_file(work + "/a.docx", "a plain one saved meanwhile");
    // The second failure is of another kind, a file that is no encrypted document, and it lies in
    // a subfolder to check the path in the notice.
    write_file(work + "/sub/broken.txt.kstenc", "not a blob");
    {
        PromptAnswer answer("password1");
        launcher->decrypt_folder(folder_index("Work"));
    }
    ASSERT_TRUE(wait_for_pass());
    EXPECT_TRUE(launcher->notice.error);
    // Each file that failed gets a line with its path relative to the folder and its own reason,
    // below a first line with the count.
    EXPECT_EQ(launcher->notice.text, "2 files stay encrypted:\na.docx.kstenc: a.docx exists already\n"
                                     "sub/broken.txt.kstenc: not an encrypted file, or damaged");
    EXPECT_EQ(read_text(work + "/a.docx"), "a plain one saved meanwhile");
    EXPECT_TRUE(fs::exists(work + "/a.docx.kstenc"));
    // One failure does not stop the pass: b.png is decrypted all the same.
    EXPECT_EQ(read_text(work + "/b.png"), "png bytes");
    // The folder still counts as encrypted while encrypted files remain in it, so the user can try
    // decrypting again.
    EXPECT_TRUE(launcher->folders.records[static_cast<std::size_t>(folder_index("Work"))].encrypted);
}

// A pass killed part of the way, as the next start finds it.
class InterruptedPassTest : public WorkLauncherTest {
    // Sets up the state in the middle of a pass: a.docx is done, b.png is still plain, the marker
    // says partial, and a half-written temporary file lies beside them.
    void prepare_more() override {
        ASSERT_EQ(encrypt_file(work + "/a.docx", "password1"), CryptoOutcome::ok);
        write_file(work + "/.kestova-locked", "partial");
        write_file(work + "/.kstv-crypt.0123abcd", std::string(5000, 'x'));
    }
};

TEST_F(InterruptedPassTest, ShownPartlyEncryptedAndFinishedWithTheFirstPassword) {
    const FolderRecord& record = launcher->folders.records[static_cast<std::size_t>(folder_index("Work"))];
    EXPECT_TRUE(record.encrypted);
    EXPECT_TRUE(record.partial);
    {
        PromptAnswer other("password2");
        // The password is tried on the files already encrypted before the pass goes on. Without
        // that check, one folder would end up with files under two passwords, and neither would
        // open them all.
        launcher->finish_folder(folder_index("Work"));
    }
    EXPECT_EQ(messages, std::vector<std::string>{"Encrypt|This password does not open the files already encrypted in "
                                                 "this folder. Use the password of the first encryption.|error"});
    EXPECT_FALSE(launcher->pass);
    // The refused password has encrypted nothing.
    EXPECT_EQ(read_text(work + "/b.png"), "png bytes");
    {
        PromptAnswer right("password1");
        launcher->finish_folder(folder_index("Work"));
    }
    ASSERT_TRUE(wait_for_pass());
    EXPECT_EQ(launcher->notice.text, "Folder encrypted with AES-256-GCM.");
    // Finishing adds the missing files, does not encrypt a.docx a second time, and clears away the
    // leftover temporary file.
    EXPECT_EQ(names_in(work), (std::vector<std::string>{".kestova-locked", "a.docx.kstenc", "b.png.kstenc", "sub"}));
    // The marker changes from "partial" to "1" when the pass is complete; the next start tells the
    // two states apart by it.
    EXPECT_EQ(read_text(work + "/.kestova-locked"), "1");
    EXPECT_FALSE(launcher->folders.records[static_cast<std::size_t>(folder_index("Work"))].partial);
    EXPECT_EQ(decrypted_text(work + "/b.png.kstenc", "password1"), "png bytes");
}

TEST_F(InterruptedPassTest, DecryptTakesBackWhatWasDone) {
    PromptAnswer right("password1");
    // A partly encrypted folder can be decrypted without being finished first. Files the pass had
    // not reached are simply left plain.
    launcher->decrypt_folder(folder_index("Work"));
    ASSERT_TRUE(wait_for_pass());
    // names_in lists dot files too, so this also shows that the marker and the temporary file are
    // gone.
    EXPECT_EQ(names_in(work), (std::vector<std::string>{"a.docx", "b.png", "sub"}));
    EXPECT_EQ(read_text(work + "/a.docx"), "docx bytes");
}

TEST_F(WorkLauncherTest, TheProgressLineMovesWhileAPassRuns) {
    // 96 << 20 is 100,663,296 bytes, or 96 MiB, meant to keep the pass busy beyond the half second
    // between the two captures.
    write_file(work + "/big.bin", std::string(96 << 20, 'b'));
    {
        PromptAnswer answers{"password1", "password1"};
        launcher->encrypt_folder(folder_index("Work"));
    }
    kstv_ui_test_window_state info{};
    ASSERT_EQ(kstv_ui_test_window_info(launcher->window, &info), KSTV_OK);
    // The capture needs one 32-bit value per pixel, so both buffers hold width times height of the
    // client area.
    const std::size_t n = static_cast<std::size_t>(info.client_width) * static_cast<std::size_t>(info.client_height);
    std::vector<uint32_t> first(n), second(n);
    frame();
    ASSERT_EQ(kstv_ui_test_capture_pixels(launcher->window, first.data(), n, nullptr, nullptr), KSTV_OK);
    // Frames are drawn throughout the half second and not just slept through, so the second
    // capture shows a current picture.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (std::chrono::steady_clock::now() < until) frame();
    ASSERT_EQ(kstv_ui_test_capture_pixels(launcher->window, second.data(), n, nullptr, nullptr), KSTV_OK);
    // Taken before the screenshot, so that the time spent on saving the picture cannot make the
    // pass look finished too early.
    const bool running = static_cast<bool>(launcher->pass);
    shot("pass-running");
    EXPECT_TRUE(running) << "the pass ended before the second frame; the test needs a larger file";
    // Different pixels count as progress only because the check above shows that the pass was
    // still running.
    EXPECT_NE(first, second);
    // The folder's menu offers nothing that would change it meanwhile.
    ASSERT_TRUE(wait_for_pass());
    EXPECT_EQ(launcher->notice.text, "Folder encrypted with AES-256-GCM.");
}

// Damaged and foreign encrypted documents: a message each, and the file stays.
TEST_F(WorkLauncherTest, HostileEncryptedDocumentsGiveAMessageAndStay) {
    write_file(work + "/good.txt", "fine");
    ASSERT_EQ(encrypt_file(work + "/good.txt", "password1"), CryptoOutcome::ok);
    // A genuine encrypted document serves as raw material, so the cut case differs from a good
    // file only by its last five bytes.
    const std::string blob = read_text(work + "/good.txt.kstenc");
    // The password given is the right one for the cut document, so its failure comes from the
    // damage. The empty file and the foreign format fail with the same message.
    const std::pair<const char*, std::string> cases[] = {
        {"empty.docx.kstenc", ""},
        {"cut.docx.kstenc", blob.substr(0, blob.size() - 5)},
        {"foreign.docx.kstenc", "PK\x03\x04 a zip that was renamed, nothing of ours"},
    };
    for (const auto& [name, bytes] : cases) {
        write_file(work + "/" + name, bytes);
        // Without clearing, messages from the earlier cases would pile up and the comparison with
        // a single one would fail.
        messages.clear();
        PromptAnswer answer("password1");
        launcher->open_encrypted_file(work + "/" + name, 0);
        EXPECT_EQ(messages, std::vector<std::string>{"Open encrypted|Wrong password or corrupt file.|error"}) << name;
        EXPECT_EQ(read_text(work + "/" + name), bytes) << name;
        // A failed decryption must not leave its copy folder behind.
        EXPECT_TRUE(copy_folders(*home).empty()) << name;
    }
    // No program is started for a document that did not open.
    EXPECT_TRUE(home->stub_runs().empty());
}

TEST_F(WorkLauncherTest, EditsOfAnOpenedDocumentGoBackIntoIt) {
    write_file(work + "/notes.txt", "my notes");
    ASSERT_EQ(encrypt_file(work + "/notes.txt", "password1"), CryptoOutcome::ok);
    // The program appends its text and then stays open for three seconds, which leaves time to see
    // the write-back happen before it ends.
    home->env().set("KSTV_STUB_APPEND", " EDITED").set("KSTV_STUB_HOLD_MS", "3000");
    launcher->open_folder(folder_index("Work"));
    frame();
    // The card is searched for by its shown name, which lacks the .kstenc ending. The -1 remains
    // if the listing does not have it.
    int card = -1;
    for (std::size_t i = 0; i < launcher->folder_items.size(); ++i)
        if (launcher->folder_items[i].name == "notes.txt") card = static_cast<int>(i);
    ASSERT_GE(card, 0);
    // item_rects begins at the first item drawn, not at item 0. With first_item at 3, for example,
    // card 5 has its rectangle at position 2.
    const HitRect rect = launcher->folder_view.item_rects[static_cast<std::size_t>(card - launcher->folder_view.first_item)];
    {
        PromptAnswer answer("password1");
        click(mid_x(rect), mid_y(rect));
        EXPECT_EQ(answer.titles, std::vector<std::string>{"Open encrypted file"});
    }
    const auto runs = home->wait_for_runs(1);
    ASSERT_EQ(runs.size(), 1u);
    const std::string copy = runs[0].args.at(0);
    // The copy sits in a folder of its own directly under the runtime folder, hence two steps up
    // from the file.
    EXPECT_EQ(parent_of(parent_of(copy)), home->at("run/Kestova"));
    // The record next to the copy is readable and writable by its owner only.
    EXPECT_EQ(mode_of(parent_of(copy) + "/.kstv-copy"), 0600u);
    EXPECT_TRUE(launcher->recents.empty());  // the copy is no recent document
    // The program holds the copy, yet the encrypted document counts as open in its own folder.
    // That lets the launcher refuse to change the folder meanwhile.
    EXPECT_EQ(launcher->open_documents_in(work), std::vector<std::string>{"notes.txt"});
    // The save reached the encrypted document while the program still ran.
    EXPECT_TRUE(poll_until([&] { return decrypted_text(work + "/notes.txt.kstenc", "password1") == "my notes EDITED"; },
                           std::chrono::milliseconds(10000)));
    // Once it ends, the copy goes.
    EXPECT_TRUE(poll_until([&] { return copy_folders(*home).empty(); }, std::chrono::milliseconds(10000)));
    // Removing the copy also ends the watch on it.
    EXPECT_EQ(launcher->copies->watched(), 0u);
    // Checked again after the end, because the last write-back and the clean-up must not undo the
    // saved edit.
    EXPECT_EQ(decrypted_text(work + "/notes.txt.kstenc", "password1"), "my notes EDITED");
    EXPECT_TRUE(messages.empty());
    // A write-back that works is silent: no message and no notice.
    EXPECT_TRUE(launcher->notice.text.empty());
}

TEST_F(WorkLauncherTest, AWriteBackThatFailsIsReportedAndTheCopyKept) {
    write_file(work + "/notes.txt", "my notes");
    ASSERT_EQ(encrypt_file(work + "/notes.txt", "password1"), CryptoOutcome::ok);
    // The save comes 600 ms after the start and the end at 1200 ms. The test has to swap the
    // encrypted document for a folder within the first 600 ms.
    home->env().set("KSTV_STUB_APPEND", " EDITED").set("KSTV_STUB_SAVE_AFTER_MS", "600").set("KSTV_STUB_HOLD_MS", "1200");
    {
        PromptAnswer answer("password1");
        launcher->open_encrypted_file(work + "/notes.txt.kstenc", 0);
    }
    // at(0) throws if no run arrived, which ends the test here and avoids reading past an empty
    // list.
    const std::string copy = home->wait_for_runs(1).at(0).args.at(0);
    // The encrypted document's name is taken by a folder before the save: nothing can go over it.
    fs::rename(work + "/notes.txt.kstenc", work + "/notes.moved");
    // The folder has an entry in it, so it can be neither replaced by a file nor removed as an
    // empty one.
    fs::create_directories(work + "/notes.txt.kstenc/blocker");
    // Each try asks for a repaint and draws a frame, so the launcher gets its turn before the
    // notice is looked at.
    EXPECT_TRUE(poll_until([&] {
        launcher->repaint();
        frame();
        return launcher->notice.text.find("The changed copy") != std::string::npos;
    }, std::chrono::milliseconds(15000))) << launcher->notice.text;
    EXPECT_TRUE(launcher->notice.error);
    EXPECT_EQ(launcher->notice.text, "The changed copy of notes.txt was kept at " + copy + ".");
    // The kept copy holds the edit, which at this point exists nowhere else.
    EXPECT_EQ(read_text(copy), "my notes EDITED");
    CopyRecord record;
    // The record stays beside the copy and still names the original path, so the edits can be
    // matched to their document later.
    ASSERT_TRUE(read_copy_record(parent_of(copy), record));
    EXPECT_EQ(record.source, work + "/notes.txt.kstenc");
}

// Copies left by a launcher that was killed: one edited after its last write-back, one unchanged,
// one whose program still runs, and a folder of the copy root without a record.
class LeftoverCopiesTest : public WorkLauncherTest {
protected:
    // The document must be encrypted before the copies are made, since make_copy decrypts it for
    // each of them.
    void prepare_more() override {
        write_file(work + "/notes.txt", "my notes");
        ASSERT_EQ(encrypt_file(work + "/notes.txt", "password1"), CryptoOutcome::ok);
        const std::string root = private_copy_root();
        changed = make_copy(root, "edited later");
        unchanged = make_copy(root, "");
        running = make_copy(root, " and more");
        CopyRecord r;
        ASSERT_TRUE(read_copy_record(running, r));
        // The number and start time of the test's own process make this copy look in use. The
        // start time is needed as well, because the system may give an old process number to a new
        // process.
        r.pid = ::getpid();  // this test runs on
        r.start_time = process_start_time(r.pid);
        ASSERT_TRUE(write_copy_record(running, r));
        foreign = root + "/kst-00000000000000000000000000000000";
        // Only a note lies in this folder and no record, so nothing tells which document it would
        // belong to.
        write_file(foreign + "/note.txt", "not ours to judge");
    }
    // A copy as the launcher makes one, then `edit` appended after the record was taken.
    std::string make_copy(const std::string& root, const std::string& edit) {
        const std::string folder = new_copy_folder(root);
        std::string copy;
        EXPECT_TRUE(decrypt_to_copy(work + "/notes.txt.kstenc", "password1", folder, copy));
        CopyRecord r;
        r.source = work + "/notes.txt.kstenc";
        r.name = "notes.txt";
        // Stands for a program that has ended. Should a process with this number exist, its start
        // time would hardly match.
        r.pid = 999999;
        r.start_time = 12345;
        // The state is taken before the edit. A copy that differs from it later has changes that
        // are not yet in the encrypted document.
        r.synced = copy_state_of(copy);
        EXPECT_TRUE(write_copy_record(folder, r));
        if (!edit.empty()) {
            // The short wait keeps the edit's file time apart from the recorded one.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            write_file(copy, "my notes " + edit);
        }
        return folder;
    }
    // These are the copy folders, not the files in them; the copy itself is notes.txt inside.
    std::string changed, unchanged, running, foreign;
};

class SavedLeftoverTest : public LeftoverCopiesTest {
    // The launcher deals with leftover copies while it starts, so the answers must be in place
    // before it is created. The pointer lets them begin here and last until the test body reads
    // them.
    void before_create() override { answers = std::make_unique<PromptAnswer>(std::vector<std::string>{"wrong one", "password1"}); }

protected:
    std::unique_ptr<PromptAnswer> answers;
};

TEST_F(SavedLeftoverTest, TheEditedCopyIsSavedWithItsPassword) {
    // Both prompts belong to the edited copy: "wrong one" is refused and the question comes again.
    // The unchanged, running and foreign folders lead to no prompt.
    ASSERT_EQ(answers->shown, 2);
    EXPECT_EQ(answers->titles[0], "Unsaved changes to an encrypted document");
    EXPECT_EQ(messages, (std::vector<std::string>{
                            "Unsaved changes to an encrypted document|Wrong password.|error",
                            "Unsaved changes to an encrypted document|The changes to notes.txt were saved into the "
                            "encrypted document.|info"}));
    EXPECT_EQ(decrypted_text(work + "/notes.txt.kstenc", "password1"), "my notes edited later");
    // The edited copy goes only once its text is in the encrypted document. The unchanged one goes
    // without a question, since it holds nothing new.
    EXPECT_FALSE(fs::exists(changed));
    EXPECT_FALSE(fs::exists(unchanged));
    // A copy whose program still runs has to stay, as the user may save into it again. The folder
    // without a record is left alone too.
    EXPECT_TRUE(fs::exists(running));
    EXPECT_TRUE(fs::exists(foreign));
}

class DeclinedLeftoverTest : public LeftoverCopiesTest {
    void before_create() override { answer = std::make_unique<PromptAnswer>(""); }

protected:
    std::unique_ptr<PromptAnswer> answer;
};

TEST_F(DeclinedLeftoverTest, TheEditedCopyIsKeptAndNamed) {
    // Declining is final for this start: the question is not repeated as it is after a wrong
    // password.
    EXPECT_EQ(answer->shown, 1);
    EXPECT_EQ(messages, std::vector<std::string>{"Unsaved changes to an encrypted document|The changed copy of "
                                                 "notes.txt was kept at " + changed + "/notes.txt.|error"});
    // The edit lives on in the copy while the encrypted document keeps its old text, so declining
    // loses neither.
    EXPECT_EQ(read_text(changed + "/notes.txt"), "my notes edited later");
    EXPECT_EQ(decrypted_text(work + "/notes.txt.kstenc", "password1"), "my notes");
    // The unchanged copy is cleared away whatever the user answers about the other one.
    EXPECT_FALSE(fs::exists(unchanged));
}

TEST(CopyRecordTest, HostileRecordsAreRefused) {
    OfficeHome home;
    const std::string folder = home.at("run/k");
    // Only source and name are required, as the second case shows. Values are decoded before they
    // are checked: "x%2Fy" becomes "x/y" and is refused as a name, and "%00" yields a zero byte.
    // The name .kstv-copy would collide with the record itself, 99999999999 does not fit a 32-bit
    // number, and synced needs exactly three numbers.
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"source=%2Fa%2Fb.kstenc\nname=b\npid=5\nstart=9\nsynced=1 2 3\n", true},
        {"source=/a/b c.kstenc\nname=b%20c\n", true},
        {"name=b\n", false},                                   // no source
        {"source=relative.kstenc\nname=b\n", false},           // not absolute
        {"source=/a.kstenc\nname=..\n", false},                // leaves its folder
        {"source=/a.kstenc\nname=x%2Fy\n", false},
        {"source=/a.kstenc\nname=.kstv-copy\n", false},
        {"source=/a%00b.kstenc\nname=b\n", false},
        {"source=/a.kstenc\nname=b\npid=-1\n", false},
        {"source=/a.kstenc\nname=b\npid=99999999999\n", false},
        {"source=/a.kstenc\nname=b\nsynced=1 2\n", false},
        {"source=/a.kstenc\nname=b\nsynced=x y z\n", false},
        {"source=%zz\nname=b\n", false},
    };
    for (const auto& c : cases) {
        write_file(folder + "/.kstv-copy", c.text);
        // A fresh record for each case, so that no field carries over from the one before.
        CopyRecord r;
        EXPECT_EQ(read_copy_record(folder, r), c.ok) << c.text;
    }
    CopyRecord r;
    // A raw line break would end the value early, so writing has to encode it and reading has to
    // bring it back unchanged.
    r.source = "/docs/line\nbreak.kstenc";
    r.name = "line\nbreak";
    r.pid = 7;
    r.synced = {1, 2, 3};
    ASSERT_TRUE(write_copy_record(folder, r));
    CopyRecord back;
    ASSERT_TRUE(read_copy_record(folder, back));
    EXPECT_EQ(back.source, r.source);
    EXPECT_EQ(back.name, r.name);
    EXPECT_EQ(back.synced, r.synced);
    // The loop above had already made this file, so the narrow mode must hold for an overwritten
    // record as well as for a new one.
    EXPECT_EQ(mode_of(folder + "/.kstv-copy"), 0600u);
    // Zero means that no start time is known, so a real process must give something else.
    EXPECT_EQ(process_start_time(0), 0u);
    EXPECT_NE(process_start_time(::getpid()), 0u);
}

}  // namespace
}  // namespace kestova::shell::test
