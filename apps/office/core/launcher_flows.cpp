// The flows behind the folder menu, the sidebar's folder entries and encrypted document cards.
#include <openssl/crypto.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "app_shell/child_processes.hpp"
#include "app_shell/default_log.hpp"
#include "encryption.hpp"
#include "launcher.hpp"
#include "paste.hpp"
#include "trash.hpp"

namespace kestova::shell {

namespace {

// One line of text; nullopt when the prompt was cancelled (Escape, Cancel, the close box).
std::optional<std::string> prompt_line(kstv_ui_window* window, const std::string& title, const std::string& label,
                                       const std::string& initial) {
    // The buffer holds a name of up to 512 bytes. An accepted prompt that fails or returns no text
    // gives an empty string, not nullopt, so callers can tell an empty answer from a cancelled
    // one.
    std::vector<char> buffer(512, 0);
    int32_t length = 0, accepted = 0;
    const kstv_result r = kstv_ui_prompt_text_ex(window, title.c_str(), label.c_str(), initial.c_str(), buffer.data(),
                                                 static_cast<int32_t>(buffer.size()), &length, &accepted);
    // Cancelling is tested before the result code, so a cancelled prompt is nullopt whatever the
    // call returned.
    if (accepted == 0) return std::nullopt;
    if (r != KSTV_OK || length <= 0) return std::string();
    return std::string(buffer.data(), static_cast<std::size_t>(length));
}

// Lists of names in a message: the first few, then how many more.
constexpr std::size_t kNamesShown = 8;

// Joins at most kNamesShown names with commas and counts the rest: ten names give the first eight
// followed by ", ... (+2)", while exactly eight give no tail.
std::string name_list(const std::vector<std::string>& names) {
    std::string out;
    for (std::size_t i = 0; i < names.size() && i < kNamesShown; ++i) out += (i ? ", " : "") + names[i];
    if (names.size() > kNamesShown) out += ", ... (+" + std::to_string(names.size() - kNamesShown) + ")";
    return out;
}

}  // namespace

// Loops until the user cancels or gives a usable answer. `password` is assigned only just before
// returning true, so a caller's value stays untouched on cancel.
bool Launcher::ask_password(Text title, Text label, SecretText& password) {
    for (;;) {
        char buffer[256] = {};
        int32_t length = 0, accepted = 0;
        const kstv_result r = kstv_ui_prompt_password_ex(window, texts.get(title).c_str(), texts.get(label).c_str(),
                                                         buffer, sizeof buffer, &length, &accepted);
        if (accepted == 0) return false;
        // The length must stay below the buffer size: 255 bytes are accepted, 256 are refused as
        // too long. A result other than KSTV_OK takes the same path as an answer that is too long.
        const bool fits = r == KSTV_OK && length < static_cast<int32_t>(sizeof buffer);
        if (fits && length > 0) password = SecretText(std::string_view(buffer, static_cast<std::size_t>(length)));
        // The typed text is wiped before the return and before the message box, which would
        // otherwise keep it on the stack while it waits for the user. OPENSSL_cleanse is used
        // because a plain memset on a dying buffer may be optimised away.
        OPENSSL_cleanse(buffer, sizeof buffer);
        if (fits && length > 0) return true;
        message(texts.get(Text::password_caption), texts.get(fits ? Text::password_empty : Text::password_too_long),
                true);
    }
}

// Shared by ask_new_password, which asks again on `refused`, and finish_folder, which gives up on
// anything but `ok`. Both refusals have already shown their message when this returns, so callers
// add none.
Launcher::NewPassword Launcher::confirm_new_password(const SecretText& first) {
    // The limit counts characters as SecretText reports them. With the default of 8, a password of
    // seven characters is refused before the user is asked to repeat it.
    if (static_cast<int32_t>(first.characters()) < min_password_length) {
        message(texts.get(Text::password_caption),
                texts.format(Text::password_too_short, {{"min", std::to_string(min_password_length)}}), true);
        return NewPassword::refused;
    }
    SecretText second;
    if (!ask_password(Text::password_title_repeat, Text::password_label_repeat, second)) return NewPassword::cancelled;
    if (!first.same_as(second)) {
        message(texts.get(Text::password_caption), texts.get(Text::password_differ), true);
        return NewPassword::refused;
    }
    return NewPassword::ok;
}

// Each round starts with a fresh `first`, so a refused password is dropped and both entries are
// typed again. The result is moved out only after the repeat matched.
bool Launcher::ask_new_password(Text title, Text label, SecretText& password) {
    for (;;) {
        SecretText first;
        if (!ask_password(title, label, first)) return false;
        switch (confirm_new_password(first)) {
            case NewPassword::ok: password = std::move(first); return true;
            case NewPassword::refused: continue;
            case NewPassword::cancelled: return false;
        }
    }
}

// The prompt is prefilled with its own title as the suggested name. On success the new folder is
// opened at once, using the index that create_folder returned; a negative index means failure with
// the reason in errno.
void Launcher::new_folder() {
    const auto name = prompt_line(window, texts.get(Text::new_folder_title), texts.get(Text::new_folder_label),
                                  texts.get(Text::new_folder_title));
    if (!name) return;  // cancelled: nothing is made
    const int index = folders.create_folder(*name);
    if (index >= 0) {
        open_folder(index);
        return;
    }
    // errno is saved first because repaint and the message calls may overwrite it. EINVAL is shown
    // as an invalid name, and other values through their system text.
    const int err = errno;
    repaint();
    message(texts.get(Text::new_folder_title),
            err == EINVAL ? texts.get(Text::rename_invalid)
                          : texts.format(Text::new_folder_failed, {{"reason", std::strerror(err)}}),
            true);
}

// Refuses a bad index and a folder touched by a running pass before it asks anything. Cancelling,
// or leaving the name as it was, ends without a call to the store.
void Launcher::rename_folder(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(folders.records.size())) return;
    if (refuse_while_busy(folders.records[static_cast<std::size_t>(index)].path)) return;
    const std::string old_name = folders.shown_name(folders.records[static_cast<std::size_t>(index)]);
    const auto name = prompt_line(window, texts.get(Text::rename_title), texts.get(Text::rename_label), old_name);
    repaint();
    if (!name || *name == old_name) return;
    int error = 0;
    switch (folders.rename_folder(index, *name, &error)) {
        case RenameOutcome::ok:
            // The record list can be shorter after a rename, so an open index past its end falls
            // back to the permanent folder. The items are reloaded afterwards because they depend
            // on current_folder.
            if (current_folder >= static_cast<int32_t>(folders.records.size())) current_folder = folders.permanent_index();
            if (folder_open) reload_folder_items();
            return;
        case RenameOutcome::same: return;
        case RenameOutcome::empty: message(texts.get(Text::rename_caption), texts.get(Text::rename_empty), true); return;
        case RenameOutcome::invalid:
            message(texts.get(Text::rename_caption), texts.get(Text::rename_invalid), true);
            return;
        case RenameOutcome::taken:
            // The message shows the sanitized form of the name, since that can differ from what
            // was typed and is the one that collides.
            message(texts.get(Text::rename_caption),
                    texts.format(Text::rename_taken, {{"name", sanitize_folder_name(*name)}}), true);
            return;
        case RenameOutcome::failed:
            // A failure that left no error number is reported as EIO, so the message does not read
            // "Success".
            message(texts.get(Text::rename_caption),
                    texts.format(Text::rename_failed, {{"reason", std::strerror(error != 0 ? error : EIO)}}), true);
            return;
    }
}

// Shows what the folder holds, asks, and only then deletes. The permanent folder is silently
// skipped, and a folder overlapping a running pass is refused with a message.
void Launcher::delete_folder(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(folders.records.size())) return;
    const FolderRecord record = folders.records[static_cast<std::size_t>(index)];
    if (record.permanent) return;
    if (refuse_while_busy(record.path)) return;
    const FolderContents contents = folder_contents(record.path);
    // Picks the singular or plural text: 1 uses `one` as it stands, while 0 or 3 goes through
    // `many` with the number filled in.
    const auto count = [&](uint64_t n, Text one, Text many) {
        return n == 1 ? texts.get(one) : texts.format(many, {{"n", std::to_string(n)}});
    };
    std::string text = texts.format(Text::delete_contents, {{"name", folders.shown_name(record)},
                                                            {"files", count(contents.files, Text::files_one, Text::files_many)},
                                                            {"folders", count(contents.folders, Text::folders_one, Text::folders_many)},
                                                            {"size", format_size(contents.bytes)}});
    if (record.encrypted) text += " " + texts.get(Text::delete_encrypted);
    bool yes = false;
    if (ask_yes_no) {
        yes = ask_yes_no(texts.get(Text::delete_caption), text);
    } else {
        // The toolkit has no question box: the facts first, then the choice with No preselected.
        kstv_ui_message_box(window, texts.get(Text::delete_caption).c_str(), text.c_str());
        const std::string question = texts.format(Text::delete_question, {{"name", folders.shown_name(record)}});
        const char* items[2] = {texts.get(Text::delete_no).c_str(), texts.get(Text::delete_yes).c_str()};
        // The dialog returns the index of the chosen row and row 0, No, is preselected. Only row 1
        // deletes, so closing the dialog or any other result counts as No.
        yes = kstv_ui_list_dialog(window, question.c_str(), items, 2, 0, nullptr) == 1;
    }
    if (!yes) return;
    std::string reason;
    if (folders.delete_folder(index, &reason)) {
        // Deleting the shown folder closes the view and selects the permanent one, so
        // current_folder does not point at a record that is gone.
        if (current_folder == index || current_folder >= static_cast<int32_t>(folders.records.size())) {
            current_folder = folders.permanent_index();
            folder_open = false;
        } else if (current_folder > index) {
            // For example, with five records, deleting index 1 while index 3 is current leaves the
            // same folder at index 2.
            --current_folder;  // the records after the deleted one moved up
        }
        reload_folder_items();
    } else {
        message(texts.get(Text::delete_caption), texts.format(Text::delete_failed, {{"reason", reason}}), true);
    }
    repaint();
}

// Pastes into the folder or subfolder on screen; an empty path means there is none and nothing
// happens. Pasting can partly succeed, so the view is refreshed for what was created before the
// failures are reported.
void Launcher::paste_into_open_folder() {
    const std::string folder = shown_folder_path();
    if (folder.empty()) return;
    const PasteResult result = paste_into_folder(folder);
    if (result.created > 0) {
        folders.reload();
        reload_folder_items();
        repaint();
    }
    if (result.failures.empty()) return;
    // Indexed by the numeric value of the failure's `why`, so the order here must follow that
    // enum. A new reason needs an entry at the same position, or the wrong text is shown or the
    // read runs past the end.
    static const Text reasons[] = {Text::paste_into_itself, Text::paste_link,    Text::paste_missing,
                                   Text::paste_too_long,    Text::paste_no_name, Text::paste_copy_failed,
                                   Text::paste_image_bad};
    const std::size_t n = result.failures.size();
    std::string text = texts.format(Text::paste_failed, {{"count", n == 1 ? texts.get(Text::items_one)
                                                                          : texts.format(Text::items_many, {{"n", std::to_string(n)}})}});
    for (std::size_t i = 0; i < n && i < kNamesShown; ++i)
        text += "\n" + result.failures[i].name + ": " + texts.get(reasons[static_cast<int>(result.failures[i].why)]);
    message(texts.get(Text::paste_caption), text, true);
}

// Expects a valid index, as it is not checked here. The flows it calls get the index again and do
// their own checks, so the greyed items are a convenience and not the guard.
void Launcher::folder_menu(int32_t index, int32_t x, int32_t y) {
    const FolderRecord record = folders.records[static_cast<std::size_t>(index)];
    // While a pass runs, its folder takes no other change, and no second pass starts.
    const bool busy = pass && path_inside(record.path, pass->folder);
    // The two flags differ in reach: `change` locks just the folder the pass works on, while
    // `crypt` locks encryption and decryption on every folder, since one pass runs at a time.
    const uint32_t change = busy ? KSTV_MENU_DISABLED : 0u;
    const uint32_t crypt = pass ? KSTV_MENU_DISABLED : 0u;
    std::vector<kstv_ui_menu_item> items = {
        {texts.get(Text::menu_cut).c_str(), 5, change},
        {texts.get(Text::menu_copy).c_str(), 6, change},
        {texts.get(Text::menu_shortcut).c_str(), 7, change},
        {nullptr, 0, KSTV_MENU_SEPARATOR},
        {texts.get(Text::menu_rename).c_str(), 1, change}};
    // A partly encrypted folder can go either way: finish encrypting it or decrypt what is already
    // done. This test comes before `encrypted`, so `partial` wins when both are set.
    if (record.partial) {
        items.push_back({texts.get(Text::menu_finish).c_str(), 9, crypt});
        items.push_back({texts.get(Text::menu_decrypt).c_str(), 3, crypt});
    } else if (record.encrypted) {
        items.push_back({texts.get(Text::menu_decrypt).c_str(), 3, crypt});
    } else {
        items.push_back({texts.get(Text::menu_encrypt).c_str(), 2, crypt});
    }
    // Delete is greyed for the permanent folder as well as for a busy one, matching the early
    // returns in delete_folder.
    items.push_back({texts.get(Text::menu_delete).c_str(), 4, record.permanent || busy ? KSTV_MENU_DISABLED : 0u});
    items.push_back({nullptr, 0, KSTV_MENU_SEPARATOR});
    items.push_back({texts.get(Text::menu_properties).c_str(), 8, 0});
    // The number in each item is the id handled below, independent of its place in the menu. An id
    // and its case must change together; a dismissed menu matches no case and does nothing.
    switch (kstv_ui_show_context_menu(window, items.data(), static_cast<int32_t>(items.size()), x, y)) {
        case 5: copy_path_to_clipboard(record.path, true); break;
        case 6: copy_path_to_clipboard(record.path, false); break;
        case 7: create_desktop_shortcut(record.path, record.name); break;
        case 1: rename_folder(index); break;
        case 2: encrypt_folder(index); break;
        case 9: finish_folder(index); break;
        case 3: decrypt_folder(index); break;
        case 4: delete_folder(index); break;
        case 8: show_properties(record.path); break;
        default: break;
    }
}

// ---- Encryption passes ------------------------------------------------------------------------

std::vector<std::string> Launcher::open_documents_in(const std::string& folder) {
    // Gathers names from two sources: programs started here that still run, and the originals of
    // opened encrypted documents. may_start_pass refuses to start a pass while this list has
    // entries.
    std::vector<std::string> names;
    // Entries whose program has ended are dropped first, so a document closed earlier does not
    // block a pass.
    std::erase_if(running_documents, [](const RunningDocument& d) { return !app::child_running(d.pid); });
    for (const auto& d : running_documents)
        if (path_inside(d.path, folder)) names.push_back(file_name_of(d.path));
    // Watched documents are matched by the encrypted original, because the program has a copy
    // elsewhere open. They are listed under their plain names.
    if (copies)
        for (const auto& source : copies->sources())
            if (path_inside(source, folder)) names.push_back(plain_name_of(source));
    return names;
}

// Overlap is tested in both directions. A pass on /a/b refuses changes to /a, which would move or
// remove the tree under it, and to /a/b/c, which lies within its work.
bool Launcher::refuse_while_busy(const std::string& folder) {
    if (!pass || !(path_inside(folder, pass->folder) || path_inside(pass->folder, folder))) return false;
    message(texts.get(pass->kind == FolderPass::encrypt ? Text::encrypt_caption : Text::decrypt_caption),
            texts.get(Text::pass_running), true);
    return true;
}

// Tests the running pass first, then the open documents. The callers ask for a password only after
// this returns true, so nobody types one for a pass that could not start.
bool Launcher::may_start_pass(const FolderRecord& record, const std::string& caption) {
    if (pass) {
        message(caption, texts.get(Text::pass_running), true);
        return false;
    }
    if (const auto open = open_documents_in(record.path); !open.empty()) {
        message(caption, texts.format(Text::pass_open_documents, {{"folder", folders.shown_name(record)}, {"names", name_list(open)}}),
                true);
        return false;
    }
    return true;
}

// Callers must have passed may_start_pass, since a pass still held here would be replaced. The
// password is moved into the pass, and the old notice is cleared so an earlier outcome is not
// taken for this one's.
void Launcher::start_pass(FolderPass::Kind kind, const FolderRecord& record, SecretText password) {
    notice = {};
    pass = std::make_unique<FolderPass>(kind, record.path, folders.shown_name(record), std::move(password), window);
    pass->start();
    repaint();
}

// A partly encrypted folder is handed to finish_folder, which checks the existing password instead
// of choosing a new one. Other folders ask for a new password twice.
void Launcher::encrypt_folder(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(folders.records.size())) return;
    const FolderRecord record = folders.records[static_cast<std::size_t>(index)];
    const std::string& caption = texts.get(Text::encrypt_caption);
    if (!may_start_pass(record, caption)) return;
    if (record.partial) {
        finish_folder(index);
        return;
    }
    SecretText password;
    if (!ask_new_password(Text::encrypt_prompt_title, Text::encrypt_prompt_label, password)) return;
    start_pass(FolderPass::encrypt, record, std::move(password));
}

// Continues an interrupted encryption. The password is typed once and checked against files
// already encrypted; the repeat is asked only when that check cannot decide. It then starts an
// ordinary encryption pass.
void Launcher::finish_folder(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(folders.records.size())) return;
    const FolderRecord record = folders.records[static_cast<std::size_t>(index)];
    const std::string& caption = texts.get(Text::encrypt_caption);
    if (!may_start_pass(record, caption)) return;
    SecretText password;
    if (!ask_password(Text::finish_prompt_title, Text::finish_prompt_label, password)) return;
    // The files already encrypted decide the password: a second one would leave the folder
    // needing two.
    switch (check_tree_password(record.path, password.c_str())) {
        case CryptoOutcome::ok: break;
        case CryptoOutcome::wrong_password: message(caption, texts.get(Text::finish_wrong_password), true); return;
        default:
            // Nothing encrypted yet to check against: the password is a new one, asked twice.
            if (confirm_new_password(password) != NewPassword::ok) return;
    }
    start_pass(FolderPass::encrypt, record, std::move(password));
}

// Checks the password before starting, so a wrong one is reported at once. Other outcomes of the
// check do not stop it: the pass runs and its report names the files it could not decrypt.
void Launcher::decrypt_folder(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(folders.records.size())) return;
    const FolderRecord record = folders.records[static_cast<std::size_t>(index)];
    const std::string& caption = texts.get(Text::decrypt_caption);
    if (!may_start_pass(record, caption)) return;
    SecretText password;
    if (!ask_password(Text::decrypt_prompt_title, Text::password_label, password)) return;
    if (check_tree_password(record.path, password.c_str()) == CryptoOutcome::wrong_password) {
        message(caption, texts.get(Text::wrong_password), true);
        return;
    }
    start_pass(FolderPass::decrypt, record, std::move(password));
}

// Turns an outcome into a sentence for the notice line. `target` is used only when that name is
// already taken, and `folder` only chooses the wording for something unreadable. Outcomes without
// a text of their own get the general failure text.
std::string Launcher::outcome_reason(CryptoOutcome outcome, const std::string& target, bool folder) const {
    switch (outcome) {
        case CryptoOutcome::target_taken: return texts.format(Text::reason_taken, {{"name", target}});
        case CryptoOutcome::wrong_password: return texts.get(Text::reason_wrong_password);
        case CryptoOutcome::bad_format: return texts.get(Text::reason_bad_format);
        case CryptoOutcome::unreadable: return texts.get(folder ? Text::reason_folder_unreadable : Text::reason_unreadable);
        case CryptoOutcome::too_large: return texts.get(Text::reason_too_large);
        case CryptoOutcome::write_failed: return texts.get(Text::reason_write_failed);
        case CryptoOutcome::source_kept: return texts.get(Text::reason_source_kept);
        case CryptoOutcome::ok:
        case CryptoOutcome::failed: break;
    }
    return texts.get(Text::reason_failed);
}

// The tests run from the most general failure to the most detailed: a folder that could not be
// listed or marked, a wrong password, a cancel, and then the result by file. `error` starts true,
// and only the complete and nothing-to-encrypt cases clear it.
std::string Launcher::pass_outcome_text(const FolderPass& p, const PassReport& r, bool& error) const {
    const bool encrypting = p.kind == FolderPass::encrypt;
    error = true;
    if (!r.listed || r.mark_failed) return texts.get(Text::folder_unreadable);
    if (r.wrong_password) return texts.get(Text::wrong_password);
    if (r.cancelled)
        return texts.format(encrypting ? Text::encrypt_cancelled : Text::decrypt_cancelled, {{"folder", p.name}});
    std::string text;
    if (r.complete) {
        error = false;
        // An encryption pass that found no files and had no failures is not an error, even though
        // it is not reported as complete.
        text = texts.get(encrypting ? Text::encrypt_done : Text::decrypt_done);
    } else if (encrypting && r.total == 0 && r.failures.empty()) {
        error = false;
        text = texts.get(Text::encrypt_nothing);
    } else {
        const std::size_t n = r.failures.size();
        const std::string count =
            n == 1 ? texts.get(Text::files_one) : texts.format(Text::files_many, {{"n", std::to_string(n)}});
        text = texts.format(encrypting ? Text::encrypt_left_plain : Text::decrypt_left_encrypted, {{"count", count}});
        for (std::size_t i = 0; i < n && i < kNamesShown; ++i) {
            const PassFailure& f = r.failures[i];
            // The name that would have been written: encrypting adds the suffix to the file's
            // name, decrypting takes the plain name. It is needed for the "name taken" reason.
            const std::string target = encrypting ? file_name_of(f.path) + kEncryptedSuffix : plain_name_of(f.path);
            text += "\n" + f.path + ": " + outcome_reason(f.outcome, target, f.folder);
        }
        if (n > kNamesShown) text += "\n... (+" + std::to_string(n - kNamesShown) + ")";
    }
    // Links are listed after success and failure alike, but not after the early returns above.
    if (!r.links.empty()) text += "\n" + texts.format(Text::encrypt_links, {{"names", name_list(r.links)}});
    return text;
}

// Runs once the pass is done. The report and the text are taken while the pass still exists, as
// both the text and the log line read its fields.
void Launcher::finish_pass() {
    const PassReport report = pass->report();
    bool error = false;
    notice.text = pass_outcome_text(*pass, report, error);
    notice.error = error;
    app::default_log().info("folder pass on {}: {} of {} files, {} failed, {} links, {} leftovers removed{}",
                            pass->name, report.done, report.total, report.failures.size(), report.links.size(),
                            report.leftovers_removed, report.complete ? "" : " (incomplete)");
    // The pass is released before the reload and repaint, so from here the menu and the busy
    // checks treat the folder as free. The folder records are reloaded before the items drawn from
    // them.
    pass.reset();
    folders.reload();
    reload_folder_items();
    repaint();
}

// Brings results of background work to the UI thread. It returns cheaply when nothing is pending,
// so it can be called repeatedly.
void Launcher::poll_background() {
    if (pass && pass->done()) finish_pass();
    if (!copies) return;
    for (const auto& n : copies->take_notices()) {
        const std::string reason = outcome_reason(n.outcome, n.name, false);
        // A kept copy is reported with its path alone, while a failed write also gives the reason.
        // Both are shown as errors, because the edits are still only in the copy.
        notice.text = n.kind == CopyWatcher::Notice::kept
                          ? texts.format(Text::copy_kept, {{"name", n.name}, {"path", n.copy}})
                          : texts.format(Text::copy_write_failed, {{"name", n.name}, {"reason", reason}, {"path", n.copy}});
        notice.error = true;
    }
}

// ---- Encrypted documents ----------------------------------------------------------------------

void Launcher::open_encrypted_file(const std::string& path, FileKind kind) {
    // The document is decrypted into a private folder, its program is started on that copy, and
    // the watcher then carries edits back. The steps build on each other, and a failure up to the
    // launch removes the copy folder.
    SecretText password;
    if (!ask_password(Text::open_prompt_title, Text::password_label, password)) return;
    const std::string& caption = texts.get(Text::open_caption);
    const std::string folder = new_copy_folder(private_copy_root());
    CopyRecord record;
    record.source = path;
    record.name = plain_name_of(path);
    // The record comes before the plain copy, so a crash at any point leaves a copy the next start
    // knows the source of.
    std::string copy;
    // The conditions are evaluated left to right, so nothing is decrypted unless the folder exists
    // and its record was written. A wrong password ends here too, under the same general message.
    if (folder.empty() || !write_copy_record(folder, record) ||
        !decrypt_to_copy(path, password.c_str(), folder, copy)) {
        if (!folder.empty()) remove_copy_folder(folder);
        message(caption, texts.get(Text::open_failed), true);
        return;
    }
    // The state is taken before the program starts, so that later edits show up as a difference
    // from it.
    record.synced = copy_state_of(copy);
    const pid_t pid = launch_program(program_exe_for_kind(kind), copy);
    record.pid = pid > 0 ? pid : 0;
    // The start time is kept with the process id because the system reuses ids: a later process
    // with the same number can then be told from this one.
    record.start_time = pid > 0 ? process_start_time(pid) : 0;
    // The record is written again now that the synced state and process are known; the first
    // version held only the source and name. A later run reads this to tell unchanged, changed and
    // running copies apart.
    write_copy_record(folder, record);
    if (pid <= 0) {
        remove_copy_folder(folder);
        return;
    }
    // The watcher takes over the password, as it must encrypt the edits again. Without a watcher
    // the document stays open, and handle_leftover_copies deals with changes on the next start.
    if (!copies || !copies->watch(folder, record, std::move(password)))
        app::default_log().warn("the copy of {} is not watched; its edits wait for the next start", record.name);
}

// Sorts what an earlier run left behind. Only changed copies reach the user; of these, one is
// deleted only after its edits were saved, and otherwise it stays with its path shown.
void Launcher::handle_leftover_copies() {
    for (const LeftoverCopy& left : find_leftover_copies(private_copy_root())) {
        switch (left.kind) {
            case LeftoverCopy::running: continue;  // the next start looks again
            case LeftoverCopy::unchanged:
            case LeftoverCopy::empty: remove_copy_folder(left.folder); continue;
            case LeftoverCopy::changed: break;
        }
        const std::string& name = left.record.name;
        const std::string& caption = texts.get(Text::copy_prompt_title);
        // With the encrypted original gone there is nothing to check a password against or write
        // into, so the copy is kept and both paths are shown.
        if (!exists_any(left.record.source)) {
            message(caption, texts.format(Text::copy_source_gone, {{"source", left.record.source}, {"path", left.copy}}),
                    true);
            continue;
        }
        bool saved = false;
        // Up to three tries. An empty or wrong password uses one up, while cancelling or a failed
        // write ends the loop at once, since typing again would not help there.
        for (int attempt = 0; attempt < 3 && !saved; ++attempt) {
            char buffer[256] = {};
            int32_t length = 0, accepted = 0;
            const std::string label = texts.format(Text::copy_ask_label, {{"name", name}});
            kstv_ui_prompt_password_ex(window, caption.c_str(), label.c_str(), buffer, sizeof buffer, &length, &accepted);
            const SecretText password(std::string_view(buffer, static_cast<std::size_t>(std::max(length, 0))));
            OPENSSL_cleanse(buffer, sizeof buffer);
            if (accepted == 0) break;
            // The edits go back under the document's own password, never a new one.
            if (password.empty() || check_password(left.record.source, password.c_str()) != CryptoOutcome::ok) {
                message(caption, texts.get(Text::wrong_password), true);
                continue;
            }
            // Reached only after the password opened the original, so the document keeps its
            // password and only its contents change.
            saved = encrypt_over(left.copy, left.record.source, password.c_str()) == CryptoOutcome::ok;
            if (!saved) break;
        }
        // This follows every way out of the loop. Cancelling, three wrong passwords and a failed
        // write all end in the same "kept" message.
        if (saved) {
            remove_copy_folder(left.folder);
            message(caption, texts.format(Text::copy_saved, {{"name", name}}), false);
        } else {
            message(caption, texts.format(Text::copy_kept, {{"name", name}, {"path", left.copy}}), true);
        }
    }
}

}  // namespace kestova::shell
