// A private X server for one test: Xvfb on the first free display (it picks the number itself and
// reports it through -displayfd, so parallel tests never share one), or on the display number in
// KSTV_TEST_DISPLAY where the machine gives each user its own; stopped when the object goes.
#pragma once

#include <poll.h>
#include <stdlib.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace kstv::test {

class Xvfb {
public:
    Xvfb() {
        if (::access("/usr/bin/Xvfb", X_OK) != 0) return;
        int fds[2];
        if (::pipe(fds) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            // KSTV_TEST_DISPLAY pins the display number.
            const char* pinned = ::getenv("KSTV_TEST_DISPLAY");
            const std::string display = pinned != nullptr && *pinned != '\0' ? std::string(":") + pinned : "";
            if (!display.empty())
                ::execl("/usr/bin/Xvfb", "Xvfb", display.c_str(), "-displayfd", fd.c_str(), "-screen", "0",
                        "1600x1000x24", "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            else
                ::execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24",
                        "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (pid_ < 0) {
            ::close(fds[0]);
            return;
        }
        // The display number and a line feed once the server accepts connections.
        std::string number;
        pollfd p{fds[0], POLLIN, 0};
        while (::poll(&p, 1, 15000) == 1) {
            char c = 0;
            if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
            number.push_back(c);
        }
        ::close(fds[0]);
        if (!number.empty()) display_ = ":" + number;
    }
    ~Xvfb() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGTERM);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;

    // ":N", or "" when no server could be started.
    const std::string& display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

}  // namespace kstv::test
