// Closing the real window of each document program with unsaved changes asks first
// (tests/support/close_question_check.hpp). The three run one after the other on one display.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/close_question_check.hpp"

namespace {

using kstv::test::XSession;

const std::vector<std::string> kEnv = {"LSAN_OPTIONS=detect_leaks=0"};

#ifdef KSTV_CALC_PROGRAM
TEST(CloseWindow, AnUnsavedWorkbookAsksFirst) {
    kstv::test::check_close_question({KSTV_CALC_PROGRAM, "Kestova Calc",
                                      [](const XSession& x, const std::string& window) {
                                          EXPECT_TRUE(x.type(window, "unsaved"));
                                          EXPECT_TRUE(x.keys(window, "Return"));
                                      },
                                      kEnv});
}
#endif

#ifdef KSTV_WRITER_PROGRAM
TEST(CloseWindow, AnUnsavedDocumentAsksFirst) {
    kstv::test::check_close_question({KSTV_WRITER_PROGRAM, "Kestova Writer",
                                      [](const XSession& x, const std::string& window) { EXPECT_TRUE(x.type(window, "unsaved")); },
                                      kEnv});
}
#endif

#ifdef KSTV_SLIDES_PROGRAM
TEST(CloseWindow, AnUnsavedDeckAsksFirst) {
    // A click into the first slide's title placeholder, then text for it; the click is tested
    // against the boxes of the last paint.
    kstv::test::check_close_question({KSTV_SLIDES_PROGRAM, "Kestova Slides",
                                      [](const XSession& x, const std::string& window) {
                                          x.activate(window);
                                          std::this_thread::sleep_for(std::chrono::milliseconds(1500));
                                          x.xdotool("mousemove --window " + window + " 700 400 click 1");
                                          EXPECT_TRUE(x.type(window, "unsaved"));
                                      },
                                      kEnv});
}
#endif

}  // namespace
