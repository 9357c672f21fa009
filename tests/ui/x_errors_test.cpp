// X protocol errors under a real X server: a request naming a window that is gone is logged and
// the program goes on, as when a dialog closes while an event for it is still on its way.
// gtest before Xlib, whose macros (None, Bool) would rename gtest's own names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "kstv_runtime.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "support/child_check.hpp"
#include "support/poll.hpp"
#include "support/runtime_env.hpp"
#include "support/xvfb.hpp"

namespace {

// The requests that fail on a window the server no longer knows, the event send of the report
// among them.
void provoke_errors(Display* d, Window gone) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = gone;
    event.xclient.format = 32;
    XSendEvent(d, gone, False, NoEventMask, &event);
    XMapWindow(d, gone);
    XDestroyWindow(d, gone);
    XSync(d, False);
}

TEST(XErrors, AGoneWindowIsLoggedAndTheProgramGoesOn) {
    kstv::test::Xvfb server;
    if (server.display().empty()) GTEST_SKIP() << "no X server";
    kstv::test::LogRoot logs;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::setenv("DISPLAY", server.display().c_str(), 1);
        ::setenv("SDL_VIDEODRIVER", "x11", 1);
        const kstv_init_options rt{"xerr", KSTV_RUNTIME_ABI_VERSION, 0};
        CHILD_CHECK(kstv_init(&rt, nullptr) == KSTV_OK, "runtime");
        const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        CHILD_CHECK(kstv_ui_init(&ui, nullptr) == KSTV_OK, "toolkit");
        kstv_ui_window_options options{};
        options.title = "x";
        options.width = 200;
        options.height = 100;
        kstv_ui_window* window = nullptr;
        CHILD_CHECK(kstv_ui_create_window(&options, &window, nullptr) == KSTV_OK, "window");
        kstv_ui_show_window(window);
        kstv_ui_test_pump(50);
        Display* d = XOpenDisplay(server.display().c_str());
        CHILD_CHECK(d != nullptr, "display");
        // A window made and destroyed on this connection: its id is free again.
        const Window w = XCreateSimpleWindow(d, DefaultRootWindow(d), 0, 0, 10, 10, 0, 0, 0);
        XDestroyWindow(d, w);
        XSync(d, False);
        for (int round = 0; round < 200; ++round) provoke_errors(d, w);
        XCloseDisplay(d);
        // The toolkit's own connection still works.
        kstv_ui_request_repaint(window);
        kstv_ui_test_pump(50);
        kstv_ui_destroy_window(window);
        kstv_ui_shutdown();
        kstv_shutdown();
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(kstv::test::read_text(logs.log_file("xerr")).find("X error 1 ignored: BadWindow"), std::string::npos);
}

}  // namespace
