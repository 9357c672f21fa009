// Password encryption of the documents in a folder tree, and private decrypted copies for opening
// one. An encrypted file is "<name>.kstenc" beside where the plain file was, holding one kstv_crypto
// blob. Every folder a pass works on holds the marker ".kestova-locked": "partial" while a pass is
// under way or when files stayed plain, "1" once every file below it is encrypted. Every result is
// written to a private sibling ".kstv-crypt.*", synced, and moved onto its name; the source is
// removed only after that, and siblings a killed pass left behind are removed by the next pass.
// Passwords are never stored.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace kestova::shell {

enum class CryptoOutcome {
    ok,
    unreadable,      // the source could not be read
    too_large,       // the source is 2 GiB or larger
    wrong_password,  // the blob did not open (wrong password, or altered)
    bad_format,      // not a blob
    target_taken,    // the name to write exists already: nothing written, source kept
    write_failed,    // the result could not be written completely: nothing left behind, source kept
    source_kept,     // the result was written but the source could not be removed: result withdrawn
    failed,          // the cipher failed
};

// Called with the bytes of a file read or written so far in the current step, for progress lines.
using ByteProgress = std::function<void(uint64_t bytes)>;

// "<path>.kstenc" from `path`, the plain file removed. Where the other form's name is taken by a
// file of the same content (a pass killed before it removed its source), the source is removed
// and the outcome is ok; a different file there gives target_taken and both stay.
CryptoOutcome encrypt_file(const std::string& path, const char* password, const ByteProgress& progress = {});
// The plain file (the path without its final ".kstenc", exact) from `path`, which is removed.
CryptoOutcome decrypt_file(const std::string& path, const char* password, const ByteProgress& progress = {});
// Whether the password opens the encrypted file (nothing is written).
CryptoOutcome check_password(const std::string& path, const char* password);
// Encrypts the plain file `copy` under `password` into `target`, replacing what `target` held;
// `copy` stays. The way edits of an opened copy go back into its encrypted document.
CryptoOutcome encrypt_over(const std::string& copy, const std::string& target, const char* password);

// The marker of a folder: none, "1" (complete) or anything else (partial).
enum class FolderMark { none, partial, complete };
inline constexpr const char* kMarkComplete = "1";
inline constexpr const char* kMarkPartial = "partial";
inline constexpr const char* kCryptLeftoverPrefix = ".kstv-crypt.";
FolderMark folder_mark(const std::string& folder);

struct PassProgress {
    int files_done = 0;
    int files_total = 0;
    double fraction = 0;  // of the bytes to read and write, 0 to 1
    std::string current;  // the file being worked on, relative to the top folder
};

struct PassWatch {
    std::function<void(const PassProgress&)> progress;  // after each step; may be empty
    std::function<bool()> cancelled;                    // polled between files; may be empty
};

struct PassFailure {
    std::string path;  // relative to the top folder
    CryptoOutcome outcome = CryptoOutcome::failed;
    bool folder = false;  // a folder that could not be read
};

struct PassReport {
    bool listed = false;     // the top folder could be read
    int done = 0;            // files encrypted or decrypted
    int total = 0;           // files there were to do
    std::vector<PassFailure> failures;  // files left as they were, each with its reason
    std::vector<std::string> links;     // links and special files, relative, never followed nor changed
    bool wrong_password = false;  // the password opens none of the encrypted files: nothing was changed
    bool mark_failed = false;     // the top folder could not be marked: nothing was changed
    bool cancelled = false;       // stopped between two files
    bool complete = false;        // encryption: nothing stays plain; decryption: nothing stays encrypted
    int leftovers_removed = 0;    // ".kstv-crypt.*" siblings of an interrupted pass
};

// Encrypts every regular file of the tree below `folder` (links are neither followed nor
// replaced) except the markers, files ending in ".kstenc" (exact) and the pass's own siblings.
// Every folder is marked "partial" before the first file, and "1" once nothing below it stays
// plain. A tree with nothing to encrypt is left as it was, except that marks of an earlier pass
// are completed.
PassReport encrypt_tree(const std::string& folder, const char* password, const PassWatch& watch = {});

// Decrypts every regular file of the tree ending in ".kstenc" (exact). The password is first tried
// on the smallest encrypted files: when it opens none of them, nothing is changed (`wrong_password`).
// The marked folders are marked "partial" first; a folder's marker goes once nothing below it
// stays encrypted.
PassReport decrypt_tree(const std::string& folder, const char* password, const PassWatch& watch = {});

// Whether `password` opens the encrypted files already in the tree, tried on the smallest ones (a
// damaged blob refuses every password, so up to three are tried): ok, wrong_password, or
// bad_format when there is no blob to try.
CryptoOutcome check_tree_password(const std::string& folder, const char* password);

// The root of private copies: "$XDG_RUNTIME_DIR/Kestova" when XDG_RUNTIME_DIR is the user's own
// folder with mode 0700, else "<temp>/Kestova-<uid>". Created 0700; "" when it is not a folder of
// this user (a link, another owner, wider access).
std::string private_copy_root();

// True for "kst-" followed by 32 lower-case hexadecimal digits.
bool is_copy_folder_name(const std::string& name);

// Creates a new "<root>/kst-<32 hex>" (0700). "" on failure.
std::string new_copy_folder(const std::string& root);

// Decrypts `path` into `copy_folder`/<plain name> (0600, created exclusively) and names it in
// `out_path`. False on any failure, with nothing written.
bool decrypt_to_copy(const std::string& path, const char* password, const std::string& copy_folder,
                     std::string& out_path);

// The plain name of an encrypted file: the name without its final ".kstenc", "document" when
// nothing is left.
std::string plain_name_of(const std::string& encrypted_path);

// Overwrites the text's bytes before it is released.
void wipe(std::string& secret);

}  // namespace kestova::shell
