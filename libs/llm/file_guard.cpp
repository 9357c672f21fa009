#include "file_guard.hpp"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace kstv_llm {

namespace {

// A lease's state as the signal handler sees it, in memory that lives as long as the process, so
// the handler never touches a guard that is being destroyed.
enum UseState : int { idle = 0, in_use = 1, let_go = 2 };

struct LeaseSlot {
    std::atomic<int> fd{-1};
    std::atomic<int> state{idle};
    std::atomic<bool> broken{false};
};

constexpr int kSlots = 256;
LeaseSlot slots[kSlots];
std::mutex slots_lock;  // taking and freeing slots; the handler never takes it

int lease_signal() { return SIGRTMIN + 6; }

struct sigaction earlier_action{};  // what handled the signal before, called after this

// A writer opened a leased file. An idle lease is given up at once so the writer need not wait;
// one in use is only marked, and the use gives it up at its next check. The signal goes on to
// whatever handled it before (another copy of this engine in the process, or another user of the
// signal).
void on_lease_break(int signal, siginfo_t* info, void* context) {
    const int saved = errno;
    if (info != nullptr && info->si_code == POLL_MSG) {
        for (LeaseSlot& s : slots) {
            if (s.fd.load() != info->si_fd) continue;
            s.broken.store(true);
            int expected = idle;
            if (s.state.compare_exchange_strong(expected, let_go)) ::fcntl(info->si_fd, F_SETLEASE, F_UNLCK);
        }
    }
    errno = saved;
    if ((earlier_action.sa_flags & SA_SIGINFO) != 0) {
        if (earlier_action.sa_sigaction != nullptr) earlier_action.sa_sigaction(signal, info, context);
    } else if (earlier_action.sa_handler != SIG_DFL && earlier_action.sa_handler != SIG_IGN) {
        earlier_action.sa_handler(signal);
    }
}

// The handler for the lease signal, installed once per copy of the engine.
bool lease_handler_ready() {
    static const bool ready = [] {
        struct sigaction action{};
        action.sa_sigaction = on_lease_break;
        action.sa_flags = SA_SIGINFO | SA_RESTART;
        sigemptyset(&action.sa_mask);
        return ::sigaction(lease_signal(), &action, &earlier_action) == 0;
    }();
    return ready;
}

void give_up_lease(LeaseSlot& s, int fd) {
    int expected = idle;
    if (s.state.compare_exchange_strong(expected, let_go)) ::fcntl(fd, F_SETLEASE, F_UNLCK);
}

}  // namespace

bool identity_of(int fd, FileIdentity& out) {
    struct stat st{};
    if (::fstat(fd, &st) != 0) return false;
    out = {st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size), st.st_mtim};
    return true;
}

bool identity_of(const std::string& path, FileIdentity& out) {
    struct stat st{};
    if (::stat(path.c_str(), &st) != 0) return false;
    out = {st.st_dev, st.st_ino, static_cast<int64_t>(st.st_size), st.st_mtim};
    return true;
}

bool FileGuard::watch(int fd, const std::string& path) {
    release();
    if (!identity_of(fd, identity_)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    path_ = path;
    seen_changed_ = false;
    if (!lease_handler_ready()) return true;
    std::lock_guard guard(slots_lock);
    for (int i = 0; i < kSlots; ++i) {
        LeaseSlot& s = slots[i];
        if (s.fd.load() != -1) continue;
        s.state.store(idle);
        s.broken.store(false);
        s.fd.store(fd);
        // The lease's signal carries the descriptor, which names the slot. A file opened for
        // writing somewhere, one of another user or a file system without leases gives none:
        // the identity check alone then guards the mapping.
        if (::fcntl(fd, F_SETSIG, lease_signal()) == 0 && ::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) {
            slot_ = i;
        } else {
            s.fd.store(-1);
        }
        break;
    }
    return true;
}

bool FileGuard::begin_use() {
    if (fd_ < 0 || seen_changed_) return false;
    if (slot_ >= 0) {
        int expected = idle;
        if (!slots[slot_].state.compare_exchange_strong(expected, in_use)) {
            seen_changed_ = true;  // let go by the handler: a writer has the file
            return false;
        }
    }
    if (!unchanged()) {
        end_use();
        return false;
    }
    return true;
}

bool FileGuard::unchanged() {
    if (fd_ < 0 || seen_changed_) return false;
    FileIdentity open_now, at_path;
    const bool same = !(slot_ >= 0 && slots[slot_].broken.load()) && identity_of(fd_, open_now) &&
                      open_now == identity_ && identity_of(path_, at_path) && at_path == identity_;
    if (!same) seen_changed_ = true;
    return same;
}

void FileGuard::end_use() {
    if (slot_ < 0) return;
    LeaseSlot& s = slots[slot_];
    int expected = in_use;
    s.state.compare_exchange_strong(expected, idle);
    if (s.broken.load()) {
        seen_changed_ = true;
        give_up_lease(s, fd_);
    }
}

bool FileGuard::changed() const { return seen_changed_ || (slot_ >= 0 && slots[slot_].broken.load()); }

bool FileGuard::leased() const { return slot_ >= 0 && slots[slot_].state.load() != let_go; }

void FileGuard::release() {
    if (slot_ >= 0) {
        LeaseSlot& s = slots[slot_];
        // A use has ended before the guard goes: the lease is idle or already let go.
        give_up_lease(s, fd_);
        std::lock_guard guard(slots_lock);
        s.fd.store(-1);
        slot_ = -1;
    }
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace kstv_llm
