// A driver's private home, temporary and data folders: one root "<prefix>-XXXXXX" in TMPDIR (a
// test binary's own root when a test starts the driver), with HOME, USERPROFILE, TMPDIR and
// XDG_DATA_HOME pointed inside it. The root goes in every ending of the driver: at a normal exit
// through the destructor, and otherwise (a signal, a timeout's kill, _exit, an abort) through a
// watcher process that waits on a pipe for the driver to end. Make it first in main, before any
// thread starts, so that the fork copies one thread.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kstv::test {

namespace driver_folders_detail {

// The watcher: blocks until every write end of the pipe is closed (the driver has ended, however),
// then removes the root. It never returns.
[[noreturn]] inline void watch_and_remove(int read_end, const std::string& root) {
    for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE}) ::signal(sig, SIG_IGN);
    // Its own process group, so that a kill of the driver's group leaves it to clean up. It holds
    // no descriptor but the pipe (as 3) and /dev/null for the standard streams, so that a reader
    // of the driver's output sees its end with the driver's.
    ::setpgid(0, 0);
    const int moved = ::fcntl(read_end, F_DUPFD, 3);
    if (moved < 0) ::_exit(1);
    if (const int null = ::open("/dev/null", O_RDWR); null >= 0) {
        for (int fd = 0; fd <= 2; ++fd) ::dup2(null, fd);
    }
    if (moved != 3 && ::dup2(moved, 3) < 0) ::_exit(1);
    ::close_range(4, ~0U, 0);
    char byte = 0;
    while (::read(3, &byte, 1) < 0 && errno == EINTR) {
    }
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
    ::_exit(0);
}

}  // namespace driver_folders_detail

class DriverFolders {
public:
    explicit DriverFolders(const char* prefix) {
        const char* base = ::getenv("TMPDIR");
        std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/" + prefix + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) return;
        root_ = pattern;
        start_watcher();
        for (const char* name : {"HOME", "TMPDIR", "XDG_DATA_HOME"}) {
            const std::string folder = root_ + "/" + name;
            std::error_code ec;
            std::filesystem::create_directories(folder, ec);
            ::setenv(name, folder.c_str(), 1);
        }
        ::setenv("USERPROFILE", (root_ + "/HOME").c_str(), 1);
    }
    ~DriverFolders() {
        std::error_code ec;
        if (!root_.empty()) std::filesystem::remove_all(root_, ec);
    }
    DriverFolders(const DriverFolders&) = delete;
    DriverFolders& operator=(const DriverFolders&) = delete;

    // Empty when the root could not be made (the driver then runs in the environment it got).
    const std::string& root() const { return root_; }

private:
    // Forks twice, so that the watcher is no child of the driver (nothing for the driver to reap
    // or wait for). The driver keeps the pipe's write end, closed at exec by the programs it starts.
    void start_watcher() {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0) return;
        const pid_t middle = ::fork();
        if (middle == 0) {
            ::close(ends[1]);
            if (::fork() == 0) driver_folders_detail::watch_and_remove(ends[0], root_);
            ::_exit(0);
        }
        ::close(ends[0]);
        if (middle < 0) {
            ::close(ends[1]);
            return;
        }
        int status = 0;
        while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
        }
        // ends[1] stays open for the driver's life.
    }

    std::string root_;
};

}  // namespace kstv::test
