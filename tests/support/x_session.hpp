// A real X display for tests that need the window manager's part: an Xvfb server with the openbox
// window manager, or the display named by KSTV_TEST_DISPLAY (which must run a window manager), a
// program started on it as a process, and xdotool to find its windows and type into them.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kstv::test {

// Waits until `done` holds, up to `ms`.
inline bool wait_for(const std::function<bool()>& done, int ms) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return true;
}

inline pid_t spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, int stdout_fd = -1,
                   int stderr_fd = -1) {
    std::vector<char*> args, envp;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : env) envp.push_back(const_cast<char*>(e.c_str()));
    for (char** e = environ; *e != nullptr; ++e) envp.push_back(*e);
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const int quiet = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, stdout_fd >= 0 ? stdout_fd : quiet, 1);
    posix_spawn_file_actions_adddup2(&actions, stderr_fd >= 0 ? stderr_fd : quiet, 2);
    pid_t pid = -1;
    if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(quiet);
    return pid;
}

inline bool have_program(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

class XSession {
public:
    XSession() {
        if (const char* given = std::getenv("KSTV_TEST_DISPLAY"); given != nullptr && *given != '\0') {
            // Without its window manager the display is of no use here.
            if (run_text("DISPLAY='" + std::string(given) + "' xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null")
                    .find("window id") != std::string::npos)
                display_ = given;
            return;
        }
        if (have_program("Xvfb") && have_program("openbox") && have_program("xdotool") && have_program("xprop"))
            start_server();
    }
    ~XSession() {
        for (pid_t pid : {window_manager_, server_})
            if (pid > 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
    }
    XSession(const XSession&) = delete;
    XSession& operator=(const XSession&) = delete;

    // "" when no display could be had (no Xvfb, openbox, xdotool or xprop; a KSTV_TEST_DISPLAY
    // without a window manager).
    const std::string& display() const { return display_; }

    // xdotool with its arguments on this display; its standard output.
    std::string xdotool(const std::string& args) const {
        return run_text("DISPLAY='" + display_ + "' xdotool " + args + " 2>/dev/null");
    }
    // The first window whose name is exactly `name`, "" when none.
    std::string window_named(const std::string& name) const {
        std::string ids = xdotool("search --name '^" + name + "$'");
        const size_t end = ids.find('\n');
        return end == std::string::npos ? ids : ids.substr(0, end);
    }
    std::string wait_window(const std::string& name, int ms) const {
        std::string id;
        wait_for([&] { return !(id = window_named(name)).empty(); }, ms);
        return id;
    }
    // Gives the window the keyboard (once the window manager has it) and sends it keys (xdotool
    // key names) or text; false when the window could not be given the keyboard (the keys went
    // nowhere).
    bool keys(const std::string& window, const std::string& keys) const {
        if (!activate(window)) return false;
        xdotool("key --delay 60 " + keys);
        return true;
    }
    bool type(const std::string& window, const std::string& text) const {
        if (!activate(window)) return false;
        xdotool("type --delay 60 '" + text + "'");
        return true;
    }
    // The window manager's active window and the X input focus both on `window`.
    bool activate(const std::string& window) const {
        auto first_line = [](const std::string& text) { return text.substr(0, text.find('\n')); };
        return wait_for(
            [&] {
                xdotool("windowactivate --sync " + window);
                xdotool("windowfocus --sync " + window);
                return first_line(xdotool("getactivewindow")) == window &&
                       first_line(xdotool("getwindowfocus")) == window;
            },
            10000);
    }
    // The windows of the display with their names, one a line (for failure messages).
    std::string windows() const {
        std::string out;
        const std::string ids = xdotool("search --name .");
        for (size_t at = 0, end = 0; (end = ids.find('\n', at)) != std::string::npos; at = end + 1) {
            const std::string id = ids.substr(at, end - at);
            out += id + " " + xdotool("getwindowname " + id);
        }
        return out + "focus " + xdotool("getwindowfocus") + "active " + xdotool("getactivewindow");
    }

private:
    // Xvfb picks a free display and writes its number to the descriptor given with -displayfd: a
    // shell hands it the pipe's writing end as descriptor 3.
    void start_server() {
        int fds[2];
        if (::pipe(fds) != 0) return;
        const std::string script = "exec Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>&" +
                                   std::to_string(fds[1]);
        server_ = spawn({"sh", "-c", script}, {}, -1);
        ::close(fds[1]);
        std::string number;
        char c = 0;
        while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(fds[0]);
        if (number.empty()) return;
        display_ = ":" + number;
        window_manager_ = spawn({"openbox"}, {"DISPLAY=" + display_}, -1);
        // A window mapped before the manager runs stays unmanaged: wait for its mark on the root.
        const std::string probe = "DISPLAY='" + display_ + "' xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null";
        wait_for([&] { return run_text(probe).find("window id") != std::string::npos; }, 10000);
    }

    static std::string run_text(const std::string& command) {
        std::string out;
        if (FILE* pipe = popen(command.c_str(), "r")) {
            char buf[4096];
            size_t n = 0;
            while ((n = fread(buf, 1, sizeof buf, pipe)) > 0) out.append(buf, n);
            pclose(pipe);
        }
        return out;
    }

    std::string display_;
    pid_t server_ = -1, window_manager_ = -1;
};

// A program on the session's display, killed at the end unless it exited.
class XProgram {
public:
    // The program's standard error goes to `error_log` when one is named.
    XProgram(const XSession& x, const std::string& program, const std::vector<std::string>& env,
             const std::string& error_log = "") {
        std::vector<std::string> full = env;
        full.push_back("DISPLAY=" + x.display());
        full.push_back("SDL_VIDEODRIVER=x11");
        const int log = error_log.empty() ? -1 : ::open(error_log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        pid_ = spawn({program}, full, -1, log);
        if (log >= 0) ::close(log);
    }
    ~XProgram() {
        if (pid_ > 0 && !exited()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    XProgram(const XProgram&) = delete;
    XProgram& operator=(const XProgram&) = delete;

    bool started() const { return pid_ > 0; }
    // True once the process has ended; its exit code (or -1 when killed) is in code().
    bool exited() {
        if (done_) return true;
        int status = 0;
        if (pid_ <= 0 || ::waitpid(pid_, &status, WNOHANG) != pid_) return false;
        done_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return true;
    }
    bool wait_exit(int ms) {
        return wait_for([this] { return exited(); }, ms);
    }
    int code() const { return code_; }

private:
    pid_t pid_ = -1;
    bool done_ = false;
    int code_ = -1;
};

}  // namespace kstv::test
