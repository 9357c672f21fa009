// The close question of a program's main window, checked through a real window: the program runs
// on an X display with a window manager; after its document was changed, the window manager's
// close (Alt+F4) asks Save / Don't Save / Cancel; Cancel keeps the window, Don't Save ends the
// program; without changes the window closes at once.
#pragma once

#include <gtest/gtest.h>

#include <functional>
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
        x.keys(window, "alt+F4");
        EXPECT_TRUE(program.wait_exit(15000)) << x.windows();
        EXPECT_EQ(program.code(), 0);
    }
    SCOPED_TRACE("changed");
    XProgram program(x, check.program, env);
    ASSERT_TRUE(program.started());
    const std::string window = x.wait_window(check.title, 30000);
    ASSERT_FALSE(window.empty());
    check.change(x, window);
    x.keys(window, "alt+F4");
    std::string dialog = x.wait_window(question, 15000);
    ASSERT_FALSE(dialog.empty()) << "the question appears\n" << x.windows();
    x.keys(dialog, "Escape");  // Cancel
    EXPECT_TRUE(wait_for([&] { return x.window_named(question).empty(); }, 10000));
    EXPECT_FALSE(program.wait_exit(1500)) << "Cancel keeps the program (it ended with " << program.code() << ")\n"
                                          << x.windows();
    EXPECT_EQ(x.window_named(check.title), window);

    x.keys(window, "alt+F4");
    dialog = x.wait_window(question, 15000);
    ASSERT_FALSE(dialog.empty()) << "the question appears again\n" << x.windows();
    x.keys(dialog, "Down Return");  // Don't Save
    EXPECT_TRUE(program.wait_exit(15000)) << "Don't Save ends the program";
    EXPECT_EQ(program.code(), 0);
}

}  // namespace kstv::test
