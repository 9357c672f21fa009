// The close question of a program's main window, checked through a real window: the program runs
// on an X display with a window manager; after its document was changed, the window manager's
// close (Alt+F4) asks Save / Don't Save / Cancel; Cancel keeps the window, Don't Save ends the
// program; without changes the window closes at once.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "support/temp_dir.hpp"
#include "support/x_session.hpp"

namespace kstv::test {

struct CloseCheck {
    std::string program;                                    // the executable
    std::string title;                                      // its main window's title
    std::function<void(const XSession&, const std::string& window)> change;  // changes the document
    std::vector<std::string> env;                           // more NAME=VALUE words
};

// Sends the window manager's close (Alt+F4) to `window` until `done` holds, a few times: a key
// press can go missing while the window manager is starting or busy, and one more close request
// before the program has answered the first changes nothing.
inline bool request_close(const XSession& x, const std::string& window, const std::function<bool()>& done) {
    for (int attempt = 0; attempt < 4; ++attempt) {
        x.keys(window, "alt+F4");
        if (wait_for(done, 6000)) return true;
    }
    return false;
}

inline void check_close_question(const CloseCheck& check) {
    XSession x;
    if (x.display().empty()) GTEST_SKIP() << "no X server (Xvfb, openbox, xdotool)";
    TempDir home;
    std::vector<std::string> env = check.env;
    env.push_back("HOME=" + home.str());
    env.push_back("LOCALAPPDATA=" + home.str());
    env.push_back("KESTOVA_LANG=en");
    const std::string question = "Close: unsaved changes";

    {
        SCOPED_TRACE("unchanged: closes without a question");
        XProgram program(x, check.program, env);
        ASSERT_TRUE(program.started());
        const std::string window = x.wait_window(check.title, 30000);
        ASSERT_FALSE(window.empty());
        EXPECT_TRUE(request_close(x, window, [&] { return program.exited(); })) << x.windows();
        EXPECT_EQ(program.code(), 0);
    }
    SCOPED_TRACE("changed");
    const std::string log = (home / "stderr.txt").string();
    XProgram program(x, check.program, env, log);
    // What the program said, for a failure message.
    const auto said = [&] {
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return "the program's standard error:\n" + text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    };
    ASSERT_TRUE(program.started());
    const std::string window = x.wait_window(check.title, 30000);
    ASSERT_FALSE(window.empty());
    check.change(x, window);
    const auto asked = [&] { return !x.window_named(question).empty() || program.exited(); };
    ASSERT_TRUE(request_close(x, window, asked)) << x.windows();
    std::string dialog = x.wait_window(question, 5000);
    ASSERT_FALSE(dialog.empty()) << "the question appears (the program " << (program.exited() ? "ended" : "runs")
                                 << ")\n" << x.windows() << said();
    ASSERT_TRUE(x.keys(dialog, "Escape")) << x.windows();  // Cancel
    EXPECT_TRUE(wait_for([&] { return x.xdotool("getwindowname " + dialog).empty(); }, 10000)) << "the question goes";
    EXPECT_FALSE(program.wait_exit(1500)) << "Cancel keeps the program (it ended with " << program.code() << ")\n"
                                          << x.windows();
    EXPECT_EQ(x.window_named(check.title), window);

    ASSERT_TRUE(request_close(x, window, asked)) << x.windows();
    dialog = x.wait_window(question, 5000);
    ASSERT_FALSE(dialog.empty()) << "the question appears again (the program "
                                 << (program.exited() ? "ended with " + std::to_string(program.code()) : "runs")
                                 << ")\n" << x.windows() << said();
    ASSERT_TRUE(x.keys(dialog, "Down Return")) << x.windows();  // Don't Save
    EXPECT_TRUE(program.wait_exit(15000)) << "Don't Save ends the program";
    EXPECT_EQ(program.code(), 0);
}

}  // namespace kstv::test
