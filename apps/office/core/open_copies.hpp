// Decrypted copies of encrypted documents handed to a document program, and how their edits get
// back. Each copy lies alone in a private folder "kst-<32 hex>" with a record ".kstv-copy" (0600):
// the encrypted document it came from, the program's process id and start time, and the state of
// the copy when it last matched the encrypted document. While the program runs, its password
// stays in the secure heap, a watch on the folder sees each save (programs save by writing a
// sibling and renaming it onto the name) and the copy is encrypted over its document again; when
// the program ends, a last check does the same and the folder goes. A copy whose edits could not
// be written back stays, with its record, and is reported.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "encryption.hpp"
#include "secret_text.hpp"

namespace kestova::shell {

inline constexpr const char* kCopyRecordName = ".kstv-copy";

// What a copy looked like: inode, size and modification time in nanoseconds.
struct CopyState {
    uint64_t inode = 0;
    int64_t size = -1;
    int64_t modified_ns = -1;
    bool operator==(const CopyState&) const = default;
};
// The state of the file at `path`; size -1 when it cannot be read.
CopyState copy_state_of(const std::string& path);

struct CopyRecord {
    std::string source;  // the encrypted document
    std::string name;    // the copy's file name in its folder
    pid_t pid = 0;
    uint64_t start_time = 0;  // the program's start, in clock ticks after boot
    CopyState synced;         // the copy as it last matched the source
};

// Writes the record into `folder` (0600, through a sibling renamed over it). False on failure.
bool write_copy_record(const std::string& folder, const CopyRecord& record);
// Reads it; false when it is missing or not a record (paths of it are percent-coded).
bool read_copy_record(const std::string& folder, CopyRecord& record);

// The start of a running process in clock ticks after boot; 0 when there is none (or it has ended
// and waits to be reaped).
uint64_t process_start_time(pid_t pid);
// True while the record's program runs (the same process id and start time).
bool program_runs(const CopyRecord& record);

// What the launcher finds in the copy root at start.
struct LeftoverCopy {
    enum Kind {
        unchanged,  // matches its source: to be removed
        changed,    // edited after its last write-back: to be saved or kept
        running,    // its program still runs: kept
        empty,      // no copy left in the folder: to be removed
    } kind = unchanged;
    std::string folder;
    std::string copy;
    CopyRecord record;
};
// The copy folders of `root` that hold a record (others are left alone), each classified.
std::vector<LeftoverCopy> find_leftover_copies(const std::string& root);

// Removes a copy folder with everything in it.
void remove_copy_folder(const std::string& folder);

class CopyWatcher {
public:
    struct Notice {
        enum Kind { write_failed, kept } kind = write_failed;
        std::string name;    // the document's plain name
        std::string copy;    // where the copy is
        CryptoOutcome outcome = CryptoOutcome::failed;
    };

    // `wake` is called from the watcher's thread when a notice is waiting (a repaint request).
    explicit CopyWatcher(std::function<void()> wake);
    // Checks every copy once more and stops; copies whose programs still run stay with their
    // records, for the next start.
    ~CopyWatcher();
    CopyWatcher(const CopyWatcher&) = delete;
    CopyWatcher& operator=(const CopyWatcher&) = delete;

    // Watches the copy in `folder` (its record written already) until `pid` ends. False when the
    // folder cannot be watched; the copy then stays as a leftover for the next start.
    bool watch(const std::string& folder, CopyRecord record, SecretText password);

    std::vector<Notice> take_notices();
    // The encrypted documents whose copies are watched.
    std::vector<std::string> sources() const;
    std::size_t watched() const;

private:
    struct Entry {
        std::string folder;
        CopyRecord record;
        SecretText password;
        int watch_descriptor = -1;
        int process_fd = -1;  // readable once the program has ended; -1 where the system has none
        bool failed = false;  // the last write-back failed
    };

    void run();
    void write_back(Entry& entry);
    void finish(Entry& entry);
    void note(Notice notice);

    std::function<void()> wake_;
    int inotify_fd_ = -1;
    int event_fd_ = -1;
    mutable std::mutex lock_;
    std::vector<std::unique_ptr<Entry>> entries_;
    std::vector<Notice> notices_;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace kestova::shell
