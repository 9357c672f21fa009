/*
 * Keeps decrypted copies in step with the encrypted documents they came from. A record beside each
 * copy holds the copy's state at the last match, and comparing it with the file's present state
 * decides whether there is anything to save. CopyWatcher runs one thread that sleeps in poll on an
 * eventfd, an inotify descriptor and one descriptor per program; a save leads to write_back, the
 * end of a program to finish, which also removes the folder. Entries and notices are shared under
 * lock_, while the encryption runs without it. After a restart, find_leftover_copies classifies
 * what remained by the same records.
 */
#include "open_copies.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <utility>

#include "documents.hpp"
#include "kstv_platform/percent.hpp"
#include "kstv_platform/posix_file.hpp"
#include "lists.hpp"

namespace kestova::shell {

// lstat does not follow a link, so a link put in the copy's place counts as no copy. Callers test
// for size below zero, which is what the default state returned here gives.
CopyState copy_state_of(const std::string& path) {
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    return {static_cast<uint64_t>(st.st_ino), static_cast<int64_t>(st.st_size),
            static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec};
}

namespace {

bool parse_u64(const std::string& text, uint64_t& out) {
    // strtoull alone would accept signs and leading blanks, so the digits are checked first.
    // Nineteen digits are at most 9999999999999999999, which fits in 64 bits, so the conversion
    // cannot overflow.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 19) return false;
    out = std::strtoull(text.c_str(), nullptr, 10);
    return true;
}

bool parse_i64(const std::string& text, int64_t& out) {
    // A default CopyState has -1 for size and time and is written out as such, so this one
    // negative value must read back.
    if (text == "-1") {
        out = -1;
        return true;
    }
    uint64_t v = 0;
    if (!parse_u64(text, v) || v > static_cast<uint64_t>(INT64_MAX)) return false;
    out = static_cast<int64_t>(v);
    return true;
}

// A plain name that stays inside its folder.
bool plain_file_name(const std::string& name) {
    // The name is appended to the folder path, so a slash or ".." would lead out of it. The
    // record's own name is refused because copy and record would then be one file.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name != kCopyRecordName;
}

}  // namespace

bool write_copy_record(const std::string& folder, const CopyRecord& r) {
    // read_copy_record splits this text at line feeds and at the first "=" of a line, so keys,
    // order of the three synced numbers and separators must change in both places together.
    const std::string text = "source=" + kstv::platform::percent_encode(r.source, "/") + "\n" +
                             "name=" + kstv::platform::percent_encode(r.name) + "\n" +
                             "pid=" + std::to_string(r.pid) + "\n" + "start=" + std::to_string(r.start_time) + "\n" +
                             "synced=" + std::to_string(r.synced.inode) + " " + std::to_string(r.synced.size) + " " +
                             std::to_string(r.synced.modified_ns) + "\n";
    // The record names a document in plain words: for this user alone, whatever was there before.
    auto file = kstv::platform::create_unique_file(folder + "/.kstv-copy", 0600);
    if (file.fd < 0) return false;
    if (!kstv::platform::write_all(file.fd, text.data(), text.size())) {
        ::close(file.fd);
        ::unlink(file.path.c_str());
        return false;
    }
    // The data is synced before the rename, so the final name does not come to stand for a
    // half-written record. If either step fails, the sibling is removed and an earlier record
    // stays as it was.
    if (!kstv::platform::sync_and_close(file.fd) ||
        !kstv::platform::replace_file(file.path, folder + "/" + kCopyRecordName)) {
        ::unlink(file.path.c_str());
        return false;
    }
    return true;
}

// Only source and name are required; the other keys keep their defaults when absent, and unknown
// keys or lines without "=" are skipped. If a key is repeated the last one counts. On false, r may
// be partly filled and must not be used.
bool read_copy_record(const std::string& folder, CopyRecord& r) {
    r = CopyRecord{};
    std::string text;
    const std::string path = folder + "/" + kCopyRecordName;
    struct stat st{};
    // The size limit is checked before reading, so a huge file under this name is not loaded into
    // memory.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 16384) return false;
    if (!read_text_file(path, text)) return false;
    bool have_source = false, have_name = false;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        start = end + 1;
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
        if (key == "source") {
            const auto decoded = kstv::platform::percent_decode(value);
            // A NUL inside the path would cut it short once it is passed on as a C string, so such
            // a record is refused as a whole.
            if (!decoded || decoded->empty() || (*decoded)[0] != '/' || decoded->find('\0') != std::string::npos)
                return false;
            r.source = *decoded;
            have_source = true;
        } else if (key == "name") {
            const auto decoded = kstv::platform::percent_decode(value);
            if (!decoded || !plain_file_name(*decoded) || decoded->find('\0') != std::string::npos) return false;
            r.name = *decoded;
            have_name = true;
        } else if (key == "pid") {
            uint64_t pid = 0;
            if (!parse_u64(value, pid) || pid > INT_MAX) return false;
            r.pid = static_cast<pid_t>(pid);
        } else if (key == "start") {
            if (!parse_u64(value, r.start_time)) return false;
        } else if (key == "synced") {
            // For "42 1000 5", a is 2 and b is 7, so the middle part has b - a - 1 = 4 characters,
            // "1000". With no space at all the second search starts at npos and finds nothing
            // either, and the next line refuses the value.
            const std::size_t a = value.find(' '), b = value.find(' ', a == std::string::npos ? a : a + 1);
            if (a == std::string::npos || b == std::string::npos) return false;
            if (!parse_u64(value.substr(0, a), r.synced.inode) || !parse_i64(value.substr(a + 1, b - a - 1), r.synced.size) ||
                !parse_i64(value.substr(b + 1), r.synced.modified_ns))
                return false;
        }
    }
    return have_source && have_name;
}

uint64_t process_start_time(pid_t pid) {
    if (pid <= 0) return 0;
    // Files of /proc report no size: read until the end.
    const int fd = ::open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    char buffer[1024];
    const ssize_t n = kstv::platform::read_full(fd, buffer, sizeof buffer - 1);
    ::close(fd);
    if (n <= 0) return 0;
    const std::string stat(buffer, static_cast<std::size_t>(n));
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so fields are counted
    // after the last ')'. The start time is field 22, the 20th after the name.
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return 0;
    const char state = stat[close + 2];
    // A zombie still has its /proc entry until its parent reaps it; it counts as ended here,
    // otherwise its copy would seem in use.
    if (state == 'Z' || state == 'X') return 0;
    std::size_t at = close + 2;
    // The position starts at the state, which is field 3, and each turn moves on one field, so 19
    // turns arrive at field 22.
    for (int field = 0; field < 19; ++field) {
        at = stat.find(' ', at);
        if (at == std::string::npos) return 0;
        ++at;
    }
    uint64_t start = 0;
    return parse_u64(stat.substr(at, stat.find(' ', at) - at), start) ? start : 0;
}

// Process ids are reused, so the id alone could match a stranger; the start time tells them apart.
// A start time of 0 means unknown and counts as not running.
bool program_runs(const CopyRecord& record) {
    return record.pid > 0 && record.start_time != 0 && process_start_time(record.pid) == record.start_time;
}

// Errors are swallowed: a folder that cannot be removed stays, and callers are not told.
void remove_copy_folder(const std::string& folder) {
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
}

std::vector<LeftoverCopy> find_leftover_copies(const std::string& root) {
    std::vector<LeftoverCopy> found;
    if (root.empty()) return found;
    DIR* dir = ::opendir(root.c_str());
    if (dir == nullptr) return found;
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir)) names.emplace_back(entry->d_name);
    ::closedir(dir);
    // readdir gives names in no fixed order; sorting makes the result the same from run to run.
    std::sort(names.begin(), names.end());
    for (const auto& name : names) {
        if (!is_copy_folder_name(name)) continue;
        LeftoverCopy left;
        left.folder = root + "/" + name;
        struct stat st{};
        if (::lstat(left.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (!read_copy_record(left.folder, left.record)) continue;
        left.copy = left.folder + "/" + left.record.name;
        const CopyState now = copy_state_of(left.copy);
        // Running is tested first, since a program may be between removing the old file and
        // renaming the new one into place; such a copy must not be taken for empty.
        if (program_runs(left.record)) left.kind = LeftoverCopy::running;
        else if (now.size < 0) left.kind = LeftoverCopy::empty;
        else if (now == left.record.synced) left.kind = LeftoverCopy::unchanged;
        else left.kind = LeftoverCopy::changed;
        found.push_back(std::move(left));
    }
    return found;
}

// ---- The watcher -------------------------------------------------------------------------------

namespace {

int open_process_fd(pid_t pid) {
#ifdef SYS_pidfd_open
    // The descriptor becomes readable when the process ends, so poll can wait for it. A failure
    // gives -1, and run then looks at the process at intervals instead.
    const long fd = ::syscall(SYS_pidfd_open, pid, 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

// Without a process descriptor the watcher looks at the process this often.
constexpr int kProcessLookMs = 1000;

}  // namespace

CopyWatcher::CopyWatcher(std::function<void()> wake) : wake_(std::move(wake)) {
    inotify_fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    event_fd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    // Without both descriptors no thread is started, and watch then refuses every copy because
    // thread_ is not joinable.
    if (inotify_fd_ >= 0 && event_fd_ >= 0) thread_ = std::thread([this] { run(); });
}

CopyWatcher::~CopyWatcher() {
    {
        // The flag must be set before the eventfd is written: the thread checks it only at the top
        // of a turn and would otherwise go back to sleep. After the join no lock is needed for the
        // entries.
        std::lock_guard guard(lock_);
        stopping_ = true;
    }
    if (event_fd_ >= 0) {
        const uint64_t one = 1;
        (void)!::write(event_fd_, &one, sizeof one);
    }
    if (thread_.joinable()) thread_.join();
    for (auto& entry : entries_) {
        // A failed write here can still call wake_, now on the destroying thread, so whatever
        // wake_ uses must outlive the watcher. Folders are not removed at this point, even when
        // the write succeeds.
        write_back(*entry);
        if (entry->process_fd >= 0) ::close(entry->process_fd);
    }
    if (inotify_fd_ >= 0) ::close(inotify_fd_);
    if (event_fd_ >= 0) ::close(event_fd_);
}

bool CopyWatcher::watch(const std::string& folder, CopyRecord record, SecretText password) {
    if (!thread_.joinable()) return false;
    auto entry = std::make_unique<Entry>();
    entry->folder = folder;
    entry->record = std::move(record);
    entry->password = std::move(password);
    // A save by rename arrives as IN_MOVED_TO, one written in place as IN_CLOSE_WRITE.
    entry->watch_descriptor = ::inotify_add_watch(inotify_fd_, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    if (entry->watch_descriptor < 0) return false;
    entry->process_fd = open_process_fd(entry->record.pid);
    {
        std::lock_guard guard(lock_);
        entries_.push_back(std::move(entry));
    }
    // The thread may be asleep in poll with a descriptor list built before this entry existed; the
    // write makes it start a new turn and include the new process descriptor.
    const uint64_t one = 1;
    (void)!::write(event_fd_, &one, sizeof one);
    return true;
}

std::vector<CopyWatcher::Notice> CopyWatcher::take_notices() {
    std::lock_guard guard(lock_);
    // Swapping in an empty list hands out each notice once.
    return std::exchange(notices_, {});
}

std::vector<std::string> CopyWatcher::sources() const {
    std::lock_guard guard(lock_);
    std::vector<std::string> out;
    for (const auto& e : entries_) out.push_back(e->record.source);
    return out;
}

std::size_t CopyWatcher::watched() const {
    std::lock_guard guard(lock_);
    return entries_.size();
}

void CopyWatcher::note(Notice notice) {
    {
        std::lock_guard guard(lock_);
        notices_.push_back(std::move(notice));
    }
    // Called after the lock is released, because wake_ may call take_notices, and lock_ cannot be
    // taken twice by one thread. For the same reason write_back and finish must be called without
    // holding lock_.
    if (wake_) wake_();
}

void CopyWatcher::write_back(Entry& entry) {
    const std::string copy = entry.folder + "/" + entry.record.name;
    // The state is taken before encrypting. If the program saves again meanwhile, the file differs
    // from this state and the next comparison sees the newer edits.
    const CopyState now = copy_state_of(copy);
    // Several events for one save, or the check at the end, cost nothing when the copy already
    // matches.
    if (now.size < 0 || now == entry.record.synced) return;
    const CryptoOutcome outcome = encrypt_over(copy, entry.record.source, entry.password.c_str());
    if (outcome != CryptoOutcome::ok) {
        // Reported once per run of failures; a later save that succeeds clears it.
        if (!entry.failed) note({Notice::write_failed, entry.record.name, copy, outcome});
        entry.failed = true;
        return;
    }
    entry.failed = false;
    entry.record.synced = now;
    // Brings the record on disk up to date too; otherwise a later start would class this saved
    // copy as changed.
    write_copy_record(entry.folder, entry.record);
}

void CopyWatcher::finish(Entry& entry) {
    write_back(entry);
    inotify_rm_watch(inotify_fd_, entry.watch_descriptor);
    const std::string copy = entry.folder + "/" + entry.record.name;
    // Looked at afresh, so it catches both a failed write-back and a save made during it. A copy
    // that no longer exists has nothing to keep, and its folder goes.
    const CopyState now = copy_state_of(copy);
    if (now.size >= 0 && !(now == entry.record.synced)) {
        // The folder and its record stay: the next start offers to save the edits again.
        note({Notice::kept, entry.record.name, copy, CryptoOutcome::write_failed});
        return;
    }
    remove_copy_folder(entry.folder);
}

void CopyWatcher::run() {
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        // Rebuilt each turn because entries come and go. Slots 0 and 1 are fixed and process
        // descriptors follow in the order of by_process, so by_process[i] belongs to fds[i + 2].
        std::vector<pollfd> fds = {{event_fd_, POLLIN, 0}, {inotify_fd_, POLLIN, 0}};
        std::vector<Entry*> by_process;
        bool look_at_processes = false;
        {
            std::lock_guard guard(lock_);
            // Saves not yet handled are left to the destructor, which compares every entry once
            // more after the join.
            if (stopping_) return;
            for (auto& e : entries_) {
                if (e->process_fd >= 0) {
                    fds.push_back({e->process_fd, POLLIN, 0});
                    by_process.push_back(e.get());
                } else {
                    look_at_processes = true;
                }
            }
        }
        const int ready = ::poll(fds.data(), fds.size(), look_at_processes ? kProcessLookMs : -1);
        if (ready < 0 && errno != EINTR) return;
        if (fds[0].revents & POLLIN) {
            // Reading resets the counter; otherwise poll would return at once on every turn.
            uint64_t count = 0;
            (void)!::read(event_fd_, &count, sizeof count);
        }
        std::vector<Entry*> saved, ended;
        if (fds[1].revents & POLLIN) {
            // The descriptor is non-blocking, so this empties the queue and stops when read has
            // nothing more to give.
            for (;;) {
                const ssize_t n = ::read(inotify_fd_, buffer.data(), buffer.size());
                if (n <= 0) break;
                for (ssize_t at = 0; at < n;) {
                    const auto* event = reinterpret_cast<const inotify_event*>(buffer.data() + at);
                    // Events vary in length: a fixed header, then len bytes of padded name.
                    at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                    if (event->len == 0) continue;
                    std::lock_guard guard(lock_);
                    // Only the document's own name counts. The program's temporary files are
                    // passed over, and so is the record that write_back renames into this same
                    // folder, which would otherwise set off another round. An entry is listed once
                    // however many events it had.
                    for (auto& e : entries_)
                        if (e->watch_descriptor == event->wd && e->record.name == event->name &&
                            std::find(saved.begin(), saved.end(), e.get()) == saved.end())
                            saved.push_back(e.get());
                }
            }
        }
        for (std::size_t i = 0; i < by_process.size(); ++i)
            if (fds[i + 2].revents != 0) ended.push_back(by_process[i]);
        if (look_at_processes) {
            std::lock_guard guard(lock_);
            for (auto& e : entries_)
                if (e->process_fd < 0 && !program_runs(e->record)) ended.push_back(e.get());
        }
        // Entries are removed only here, so the pointers stay valid without the lock while the
        // slow work (a key derivation per save) runs.
        for (Entry* e : saved)
            if (std::find(ended.begin(), ended.end(), e) == ended.end()) write_back(*e);
        // An entry that was both saved and ended is handled only here, since finish writes back
        // itself. Erasing it frees the Entry, so e must not be used afterwards.
        for (Entry* e : ended) {
            finish(*e);
            std::lock_guard guard(lock_);
            if (e->process_fd >= 0) ::close(e->process_fd);
            std::erase_if(entries_, [&](const auto& p) { return p.get() == e; });
        }
    }
}

}  // namespace kestova::shell
