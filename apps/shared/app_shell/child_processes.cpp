/*
 * Starts programs with posix_spawn and keeps the ids of children not yet seen to end in one list
 * under one mutex. A start first drops the ended children, then spawns and records the new id
 * under the same lock. reap_children makes that sweep on its own, and child_running checks a
 * single id. No wait blocks, so an ended child stays a zombie until one of these calls meets it.
 */
#include "app_shell/child_processes.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <mutex>

extern char** environ;

namespace kestova::app {

namespace {

std::mutex& children_mutex() {
    static std::mutex m;
    return m;
}

std::vector<pid_t>& children() {
    static std::vector<pid_t> list;
    return list;
}

// True when the child has ended (and is now reaped) or is no child of ours any more (someone
// else waited for it).
bool ended(pid_t pid) {
    pid_t r = 0;
    do {
        r = waitpid(pid, nullptr, WNOHANG);
    } while (r < 0 && errno == EINTR);
    // 0 means still running; the id means reaped just now, and -1 that it is no child to wait for.
    // The system may give a reaped id to a new process, so callers drop it from the list at once.
    return r != 0;
}

// The spawn settings every child gets: descriptors above 2 closed, no blocked signals and default
// signal dispositions (a handler or an ignored SIGPIPE of this process is not the child's).
class SpawnSettings {
public:
    SpawnSettings() {
        // Each init that succeeds sets its own flag, so that the destructor destroys only what was
        // set up when a later step fails.
        ok_ = posix_spawn_file_actions_init(&actions_) == 0;
        if (!ok_) return;
        actions_ready_ = true;
        ok_ = posix_spawn_file_actions_addclosefrom_np(&actions_, 3) == 0 && posix_spawnattr_init(&attr_) == 0;
        if (!ok_) return;
        attr_ready_ = true;
        sigset_t none, all;
        sigemptyset(&none);
        sigfillset(&all);
        // The mask and the default set take effect only through the two flags.
        ok_ = posix_spawnattr_setsigmask(&attr_, &none) == 0 && posix_spawnattr_setsigdefault(&attr_, &all) == 0 &&
              posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    }
    ~SpawnSettings() {
        if (attr_ready_) posix_spawnattr_destroy(&attr_);
        if (actions_ready_) posix_spawn_file_actions_destroy(&actions_);
    }
    SpawnSettings(const SpawnSettings&) = delete;
    SpawnSettings& operator=(const SpawnSettings&) = delete;

    bool ok() const { return ok_; }
    const posix_spawn_file_actions_t* actions() const { return &actions_; }
    const posix_spawnattr_t* attr() const { return &attr_; }

private:
    posix_spawn_file_actions_t actions_{};
    posix_spawnattr_t attr_{};
    bool actions_ready_ = false, attr_ready_ = false, ok_ = false;
};

using SpawnFn = int (*)(pid_t*, const char*, const posix_spawn_file_actions_t*, const posix_spawnattr_t*,
                        char* const[], char* const[]);

pid_t spawn(SpawnFn fn, const std::string& program, const std::vector<std::string>& args) {
    if (program.empty()) return -1;
    // argv points into these strings, so the list is complete before the pointers are taken and
    // lives until the spawn has returned.
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(owned.size() + 1);
    for (std::string& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    const SpawnSettings settings;
    if (!settings.ok()) return -1;
    std::lock_guard lock(children_mutex());
    std::erase_if(children(), ended);
    pid_t pid = -1;
    if (fn(&pid, program.c_str(), settings.actions(), settings.attr(), argv.data(), environ) != 0) return -1;
    children().push_back(pid);
    return pid;
}

}  // namespace

pid_t start_program(const std::string& path, const std::vector<std::string>& args) {
    return spawn(&posix_spawn, path, args);
}

pid_t start_program_on_path(const std::string& name, const std::vector<std::string>& args) {
    return spawn(&posix_spawnp, name, args);
}

void reap_children() {
    std::lock_guard lock(children_mutex());
    std::erase_if(children(), ended);
}

bool child_running(pid_t pid) {
    std::lock_guard lock(children_mutex());
    std::vector<pid_t>& list = children();
    const auto it = std::find(list.begin(), list.end(), pid);
    // An id not on the list gives false without a wait, so a child already reaped can be asked
    // about again.
    if (it == list.end()) return false;
    if (!ended(pid)) return true;
    list.erase(it);
    return false;
}

}  // namespace kestova::app
