// The clipboard between programs under a real X server, with xclip as the other program: what
// this program puts on the clipboard reads back under each target, what xclip offers arrives as
// the item it stands for, large pictures go both ways in pieces, an owner that never answers
// or stops sending pieces costs a bounded wait, and the content goes to a clipboard manager at exit.
// gtest before Xlib, whose macros (None, Bool) would rename gtest's own names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "support/child_check.hpp"
#include "support/xvfb.hpp"

namespace {

using Bytes = std::string;

struct Ran {
    int code = -1;
    Bytes out;
};

// Runs the command with `input` on its stdin while the toolkit's events are pumped, so this
// program can answer it; its stdout when `capture` (a command that leaves a server process
// behind, as xclip -i does, gets /dev/null instead).
Ran run_pumping(const std::vector<std::string>& args, const Bytes& input, bool capture) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        if (capture) {
            ::dup2(out[1], 1);
        } else {
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
        }
        ::close(in[0]);
        ::close(in[1]);
        // Nothing else open: xclip's server process outlives the command.
        ::close_range(3, ~0u, 0);
        std::vector<char*> argv;
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::fcntl(in[1], F_SETFL, O_NONBLOCK);
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    Ran ran;
    size_t written = 0;
    bool in_open = true;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    bool exited = false;
    while (std::chrono::steady_clock::now() < end) {
        if (in_open && written < input.size()) {
            const ssize_t n = ::write(in[1], input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
        }
        if (in_open && written == input.size()) {
            ::close(in[1]);
            in_open = false;
        }
        char buf[65536];
        ssize_t n;
        while ((n = ::read(out[0], buf, sizeof buf)) > 0) ran.out.append(buf, static_cast<size_t>(n));
        if (exited) break;
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;  // one more read for what is left in the pipe
            continue;
        }
        kstv_ui_test_pump(5);
    }
    if (in_open) ::close(in[1]);
    ::close(out[0]);
    if (!exited) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return ran;
    }
    ran.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

Bytes xclip_out(const char* target) {
    const Ran r = run_pumping({"xclip", "-selection", "clipboard", "-t", target, "-o"}, "", true);
    return r.code == 0 ? r.out : "<xclip failed>";
}

// xclip's server process takes the clipboard a moment after the command ends: taken here first,
// the change shows.
void xclip_in(const char* target, const Bytes& data) {
    kstv_ui_clipboard_set_text("", 0);
    run_pumping({"xclip", "-selection", "clipboard", "-t", target, "-i"}, data, false);
    for (int i = 0; i < 500 && kstv_ui_clipboard_is_own() == 1; ++i) kstv_ui_test_pump(10);
}

Bytes item(const char* format, kstv_result* result = nullptr) {
    size_t length = 0;
    kstv_result r = kstv_ui_clipboard_get_data(format, nullptr, 0, &length);
    Bytes out(length, '\0');
    if (r == KSTV_OK && length > 0) r = kstv_ui_clipboard_get_data(format, out.data(), out.size(), &length);
    if (result != nullptr) *result = r;
    return r == KSTV_OK ? out : Bytes();
}

// A PNG of noise, so it does not compress: about 4 bytes a pixel.
Bytes noise_png(int32_t w, int32_t h) {
    std::vector<uint32_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h));
    std::mt19937 rng(7);
    for (uint32_t& p : pixels) p = rng() | 0xFF000000u;
    size_t length = 0;
    kstv_ui_image_encode_png(pixels.data(), w, h, 0, nullptr, &length);
    Bytes png(length, '\0');
    kstv_ui_image_encode_png(pixels.data(), w, h, 0, png.data(), &length);
    return png;
}

// A 2x2 24-bit bitmap: the 40-byte header and two padded rows.
Bytes small_dib() {
    Bytes d(40, '\0');
    d[0] = 40;
    d[4] = 2;
    d[8] = 2;
    d[12] = 1;
    d[14] = 24;
    d += Bytes("\x01\x02\x03\x04\x05\x06\0\0\x07\x08\x09\x0A\x0B\x0C\0\0", 16);
    return d;
}

Bytes bmp_file(const Bytes& dib) {
    Bytes f("BM", 2);
    const uint32_t size = static_cast<uint32_t>(14 + dib.size()), at = 54;
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>(size >> (8 * i)));
    f += Bytes(4, '\0');
    for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>(at >> (8 * i)));
    return f + dib;
}

void put(const std::vector<std::pair<const char*, Bytes>>& items) {
    std::vector<kstv_ui_clipboard_item> list;
    for (const auto& [format, data] : items) list.push_back({format, data.data(), data.size()});
    CHILD_CHECK(kstv_ui_clipboard_set_data(list.data(), static_cast<int32_t>(list.size())) == KSTV_OK, "set");
}

// What this program puts, read by xclip under each target.
void check_outgoing() {
    const Bytes text = "caf\xC3\xA9 \xE2\x82\xAC";
    const Bytes png = noise_png(3, 2);
    const Bytes uris = "file:///tmp/Budget%202026.xlsx\r\n";
    const Bytes copied = "copy\nfile:///tmp/Budget%202026.xlsx";
    put({{KSTV_UI_CLIPBOARD_TEXT, text}, {"image/png", png}, {"text/uri-list", uris},
         {"x-special/gnome-copied-files", copied}, {"image/bmp", small_dib()}});
    const Bytes targets = xclip_out("TARGETS");
    for (const char* t : {"TARGETS", "TIMESTAMP", "image/png", "image/bmp", "text/uri-list",
                          "x-special/gnome-copied-files", "UTF8_STRING", "STRING", "text/plain"})
        CHILD_CHECK(targets.find(std::string(t) + "\n") != std::string::npos, "target %s in %s", t, targets.c_str());
    const struct {
        const char* target;
        Bytes expected;
    } cases[] = {
        {"UTF8_STRING", text},
        {"text/plain;charset=utf-8", text},
        {"STRING", "caf\xE9 ?"},
        {"image/png", png},
        {"text/uri-list", uris},
        {"x-special/gnome-copied-files", copied},
        {"image/bmp", bmp_file(small_dib())},
    };
    for (const auto& c : cases) CHILD_CHECK(xclip_out(c.target) == c.expected, "outgoing %s", c.target);
    CHILD_CHECK(xclip_out("image/jpeg") == "<xclip failed>", "an absent target is refused");
    // Larger than one request: it goes in pieces.
    const Bytes large = noise_png(800, 450);
    CHILD_CHECK(large.size() > (1u << 20), "the large picture is %zu bytes", large.size());
    put({{"image/png", large}});
    CHILD_CHECK(xclip_out("image/png") == large, "large outgoing picture");
    // The text stays when only typed items are replaced.
    CHILD_CHECK(xclip_out("UTF8_STRING") == text, "text kept beside new items");
    // Reading our own clipboard needs no round trip.
    CHILD_CHECK(item("image/png") == large, "own item");
}

// What xclip offers, read through the toolkit.
void check_incoming() {
    const Bytes large = noise_png(900, 400);
    struct Case {
        const char* target;   // what xclip offers
        Bytes data;
        const char* format;   // what is read
        Bytes expected;
    };
    const Case cases[] = {
        {"UTF8_STRING", "\xC3\x91" "and\xC3\xBA 5\xE2\x82\xAC", KSTV_UI_CLIPBOARD_TEXT, "\xC3\x91" "and\xC3\xBA 5\xE2\x82\xAC"},
        {"STRING", "caf\xE9", KSTV_UI_CLIPBOARD_TEXT, "caf\xC3\xA9"},
        {"image/png", large, "image/png", large},
        {"image/bmp", bmp_file(small_dib()), "image/bmp", small_dib()},
        {"text/uri-list", "file:///home/a/b.docx\r\n", "text/uri-list", "file:///home/a/b.docx\r\n"},
        {"x-special/gnome-copied-files", "cut\nfile:///home/a/b.docx", "x-special/gnome-copied-files",
         "cut\nfile:///home/a/b.docx"},
    };
    for (const Case& c : cases) {
        xclip_in(c.target, c.data);
        kstv_result r = KSTV_ERR_FAILURE;
        const Bytes got = item(c.format, &r);
        CHILD_CHECK(r == KSTV_OK && got == c.expected, "incoming %s as %s: result %d, %zu bytes", c.target, c.format,
                    static_cast<int>(r), got.size());
        if (std::string(c.format) == KSTV_UI_CLIPBOARD_TEXT) {
            char text[64] = "";
            CHILD_CHECK(kstv_ui_clipboard_get_text(text, sizeof text, nullptr) == KSTV_OK && Bytes(text) == c.expected,
                        "text of %s", c.target);
        }
        // What the owner does not offer is not found, and asked without a transfer.
        kstv_result none = KSTV_OK;
        item("image/jpeg", &none);
        CHILD_CHECK(none == KSTV_ERR_NOT_FOUND, "absent format beside %s: %d", c.target, static_cast<int>(none));
    }
}

// An owner that never answers: the read gives up in bounded time and the clipboard still works.
void check_silent_owner(const std::string& display) {
    Display* d = XOpenDisplay(display.c_str());
    CHILD_CHECK(d != nullptr, "display");
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(d, XInternAtom(d, "CLIPBOARD", False), w, CurrentTime);
    XSync(d, False);
    const auto start = std::chrono::steady_clock::now();
    kstv_result r = KSTV_OK;
    item("image/png", &r);
    const auto took = std::chrono::steady_clock::now() - start;
    CHILD_CHECK(r == KSTV_ERR_FAILURE, "silent owner gives %d", static_cast<int>(r));
    CHILD_CHECK(took < std::chrono::seconds(10), "the wait is bounded");
    CHILD_CHECK(kstv_ui_clipboard_set_text("again", -1) == KSTV_OK, "taking the clipboard back");
    CHILD_CHECK(xclip_out("UTF8_STRING") == "again", "served after the silent owner");
    XCloseDisplay(d);
}

// An owner in a process of its own that lists image/png, starts sending it in pieces and then
// stops: the read gives up once a piece is overdue and nothing partial is handed out.
void check_stalled_pieces(const std::string& display) {
    int ready[2];
    CHILD_CHECK(::pipe(ready) == 0, "pipe");
    const pid_t owner = ::fork();
    if (owner == 0) {
        Display* d = XOpenDisplay(display.c_str());
        if (d == nullptr) ::_exit(2);
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
        const Atom clipboard = XInternAtom(d, "CLIPBOARD", False), png = XInternAtom(d, "image/png", False);
        XSetSelectionOwner(d, clipboard, w, CurrentTime);
        XSync(d, False);
        if (::write(ready[1], "r", 1) != 1) ::_exit(2);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            XEvent e;
            if (!XCheckTypedEvent(d, SelectionRequest, &e)) {
                pollfd p{ConnectionNumber(d), POLLIN, 0};
                ::poll(&p, 1, 50);
                continue;
            }
            const XSelectionRequestEvent& req = e.xselectionrequest;
            if (req.target == XInternAtom(d, "TARGETS", False)) {
                const long list[] = {static_cast<long>(png)};
                XChangeProperty(d, req.requestor, req.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list), 1);
            } else {
                const long size = 1 << 20;  // announced, never sent
                XChangeProperty(d, req.requestor, req.property, XInternAtom(d, "INCR", False), 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(&size), 1);
            }
            XEvent r{};
            r.xselection.type = SelectionNotify;
            r.xselection.requestor = req.requestor;
            r.xselection.selection = req.selection;
            r.xselection.target = req.target;
            r.xselection.property = req.property;
            r.xselection.time = req.time;
            XSendEvent(d, req.requestor, False, NoEventMask, &r);
            XFlush(d);
        }
        ::_exit(0);
    }
    char c = 0;
    CHILD_CHECK(::read(ready[0], &c, 1) == 1, "stalling owner ready");
    const auto start = std::chrono::steady_clock::now();
    size_t length = 1;
    const kstv_result r = kstv_ui_clipboard_get_data("image/png", nullptr, 0, &length);
    CHILD_CHECK(r == KSTV_ERR_FAILURE && length == 0, "stalled pieces give %d with %zu bytes", static_cast<int>(r), length);
    CHILD_CHECK(std::chrono::steady_clock::now() - start < std::chrono::seconds(10), "the wait is bounded");
    ::kill(owner, SIGKILL);
    ::waitpid(owner, nullptr, 0);
}

// A clipboard manager in a process of its own: it takes CLIPBOARD_MANAGER, and on SAVE_TARGETS
// copies the text from the clipboard's owner, writes it to `fd` and answers.
void run_manager(const std::string& display, int ready, int fd) {
    Display* d = XOpenDisplay(display.c_str());
    if (d == nullptr) ::_exit(2);
    const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 1, 1, 0, 0, 0);
    const Atom manager = XInternAtom(d, "CLIPBOARD_MANAGER", False);
    XSetSelectionOwner(d, manager, w, CurrentTime);
    XSync(d, False);
    if (::write(ready, "r", 1) != 1) ::_exit(2);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    auto next = [&](int type, XEvent& e) {
        while (std::chrono::steady_clock::now() < end) {
            if (XCheckTypedEvent(d, type, &e)) return true;
            pollfd p{ConnectionNumber(d), POLLIN, 0};
            ::poll(&p, 1, 50);
        }
        return false;
    };
    XEvent e;
    if (!next(SelectionRequest, e) || e.xselectionrequest.target != XInternAtom(d, "SAVE_TARGETS", False)) ::_exit(3);
    const XSelectionRequestEvent req = e.xselectionrequest;
    const Atom prop = XInternAtom(d, "SAVED", False);
    XConvertSelection(d, XInternAtom(d, "CLIPBOARD", False), XInternAtom(d, "UTF8_STRING", False), prop, w, CurrentTime);
    XFlush(d);
    if (!next(SelectionNotify, e) || e.xselection.property == None) ::_exit(4);
    Atom type;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    XGetWindowProperty(d, w, prop, 0, 1 << 20, True, AnyPropertyType, &type, &format, &count, &after, &data);
    if (data != nullptr) {
        if (::write(fd, data, count) != static_cast<ssize_t>(count)) ::_exit(5);
        XFree(data);
    }
    XEvent r{};
    r.xselection.type = SelectionNotify;
    r.xselection.requestor = req.requestor;
    r.xselection.selection = req.selection;
    r.xselection.target = req.target;
    r.xselection.property = req.property;
    r.xselection.time = req.time;
    XSendEvent(d, req.requestor, False, NoEventMask, &r);
    XSync(d, False);
    XCloseDisplay(d);
    ::_exit(0);
}

TEST(XClipboard, FormatsCrossToOtherProgramsAndBack) {
    if (::access("/usr/bin/xclip", X_OK) != 0) GTEST_SKIP() << "no xclip";
    kstv::test::Xvfb server;
    if (server.display().empty()) GTEST_SKIP() << "no X server";
    int saved[2];
    ASSERT_EQ(::pipe(saved), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(saved[0]);
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        const kstv_init_options rt{"xclip", KSTV_RUNTIME_ABI_VERSION, 0};
        CHILD_CHECK(kstv_init(&rt, nullptr) == KSTV_OK, "runtime");
        const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        CHILD_CHECK(kstv_ui_init(&ui, nullptr) == KSTV_OK, "toolkit");
        kstv_ui_window_options options{};
        options.title = "clip";
        options.width = 200;
        options.height = 100;
        kstv_ui_window* window = nullptr;
        CHILD_CHECK(kstv_ui_create_window(&options, &window, nullptr) == KSTV_OK, "window");
        kstv_ui_show_window(window);
        kstv_ui_test_pump(50);
        check_outgoing();
        check_incoming();
        check_silent_owner(server.display());
        check_stalled_pieces(server.display());
        CHILD_CHECK(kstv_ui_clipboard_set_text("after", -1) == KSTV_OK && xclip_out("UTF8_STRING") == "after",
                    "served after the stalled owner");
        // At exit the content goes to the manager.
        int ready[2];
        CHILD_CHECK(::pipe(ready) == 0, "pipe");
        const pid_t manager = ::fork();
        if (manager == 0) run_manager(server.display(), ready[1], saved[1]);
        char c = 0;
        CHILD_CHECK(::read(ready[0], &c, 1) == 1, "manager ready");
        CHILD_CHECK(kstv_ui_clipboard_set_text("kept after exit", -1) == KSTV_OK, "text for the manager");
        kstv_ui_shutdown();
        int status = 0;
        CHILD_CHECK(::waitpid(manager, &status, 0) == manager && WIFEXITED(status) && WEXITSTATUS(status) == 0,
                    "manager ended with %d", WEXITSTATUS(status));
        kstv_shutdown();
        ::_exit(0);
    }
    ::close(saved[1]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::string got;
    char buf[256];
    ssize_t n;
    while ((n = ::read(saved[0], buf, sizeof buf)) > 0) got.append(buf, static_cast<size_t>(n));
    ::close(saved[0]);
    EXPECT_EQ(got, "kept after exit");
}

}  // namespace
