// Password encryption of the documents in a folder, and private decrypted copies for opening one.
// An encrypted file is "<name>.kstenc" beside where the plain file was, holding one kstv_crypto
// blob; a folder whose files were encrypted holds the marker ".kestova-locked" ("1"). Every result
// is written to a private sibling, synced, and moved onto its name only when that name is free;
// the source is removed only after that. Passwords are never stored.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>

namespace kestova::shell {

enum class CryptoOutcome {
    ok,
    unreadable,     // the source could not be read
    wrong_password, // the blob did not open (wrong password, or altered)
    bad_format,     // not a blob
    target_taken,   // the name to write exists already: nothing written, source kept
    write_failed,   // the result could not be written completely: nothing left behind, source kept
    source_kept,    // the result was written but the source could not be removed: result withdrawn
    failed,         // the cipher failed
};

// "<path>.kstenc" from `path`, the plain file removed.
CryptoOutcome encrypt_file(const std::string& path, const std::string& password);
// The plain file (the path without its final ".kstenc", exact) from `path`, which is removed.
CryptoOutcome decrypt_file(const std::string& path, const std::string& password);

struct EncryptPass {
    bool listed = false;  // the folder could be read
    int encrypted = 0;
    int failed = 0;       // files left plain
    bool marker_written = false;
};
// Encrypts every regular file directly in `folder` except the marker and names ending in
// ".kstenc" (exact); writes the marker when at least one file was encrypted.
EncryptPass encrypt_folder_files(const std::string& folder, const std::string& password);

struct DecryptPass {
    bool listed = false;
    int decrypted = 0;
    int failed = 0;            // files left encrypted
    bool wrong_password = false;  // nothing opened and nothing changed
    bool marker_removed = false;
};
// Decrypts every regular file directly in `folder` whose name ends in ".kstenc" (exact). When no
// file opens, nothing changes and `wrong_password` is set (if any file was there); a file that
// does not open while others do is left encrypted and counted. The marker goes only when every
// file was decrypted and the folder could be listed.
DecryptPass decrypt_folder_files(const std::string& folder, const std::string& password);

// The root of private copies: "$XDG_RUNTIME_DIR/Kestova" when XDG_RUNTIME_DIR is the user's own
// folder with mode 0700, else "<temp>/Kestova-<uid>". Created 0700; "" when it is not a folder of
// this user (a link, another owner, wider access).
std::string private_copy_root();

// True for "kst-" followed by 32 lower-case hexadecimal digits.
bool is_copy_folder_name(const std::string& name);

// Decrypts `path` into a new "<root>/kst-<32 hex>/<plain name>" (folder 0700, file 0600, both
// created exclusively) and names it in `out_path`. Before that, removes each copy folder of the
// root for which `may_remove` (given the folder's path) answers true. False on any failure, with
// nothing left behind.
bool decrypt_to_temp_copy(const std::string& path, const std::string& password, std::string& out_path,
                          const std::function<bool(const std::string&)>& may_remove);

// Overwrites the text's bytes before it is released.
void wipe(std::string& secret);

}  // namespace kestova::shell
