// Toolkit state and the window registry: initialisation order, handles, unknown windows, close
// requests and the quit message.
#include <cstring>

#include "window_support.hpp"

namespace kstv::test {
namespace {

// Checks the toolkit's life cycle from outside, through result codes, error messages and the
// message pump. The first group of tests starts and stops the runtime and toolkit by hand, because
// it needs to see them before, between and after initialisation; the runtime goes up first and
// comes down last. The second group gets both from the fixture and follows window handles through
// showing, closing, destruction and shutdown. There the pump answers 1 while a quit message waits,
// and running the event loop takes that message and returns 0.
TEST(UiInit, ChecksOptionsVersionAndRuntimeInOrder) {
    LogRoot root;
    kstv_error err{};
    EXPECT_EQ(kstv_ui_init(nullptr, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "options is NULL");
    // Hosts built for 9 or 10 pass the version check; older and newer ones do not.
    const struct {
        int32_t host;
        kstv_result result;
        const char* message;
    } versions[] = {
        {8, KSTV_ERR_ABI_MISMATCH, "UI ABI mismatch host=8 dll=10"},
        {11, KSTV_ERR_ABI_MISMATCH, "UI ABI mismatch host=11 dll=10"},
        {9, KSTV_ERR_NOT_INITIALIZED, "kstv_runtime must be initialised first"},
        {KSTV_UI_ABI_VERSION, KSTV_ERR_NOT_INITIALIZED, "kstv_runtime must be initialised first"},
    };
    // No runtime is up in this test, so none of the four hosts could start. That 8 and 11 are
    // answered with the mismatch shows the version is compared before the runtime is looked for.
    for (const auto& v : versions) {
        const kstv_ui_options options{v.host, 0};
        EXPECT_EQ(kstv_ui_init(&options, &err), v.result) << v.host;
        EXPECT_STREQ(err.message, v.message);
    }
    // None of the refused calls above may leave the toolkit half started.
    EXPECT_EQ(kstv_ui_is_initialized(), 0);
    EXPECT_EQ(kstv_ui_abi_version(), 10);
    EXPECT_EQ(KSTV_UI_ABI_VERSION, 10);

    // Creating a window before the toolkit is initialised leaves *out alone.
    const kstv_ui_window_options o{"x", 100, 100, 0, 0};
    // A made-up non-null value tells "left alone" apart from "set to null". It is compared but not
    // dereferenced.
    kstv_ui_window* out = reinterpret_cast<kstv_ui_window*>(0x1234);
    EXPECT_EQ(kstv_ui_create_window(&o, &out, &err), KSTV_ERR_NOT_INITIALIZED);
    EXPECT_STREQ(err.message, "kstv_ui not initialised");
    EXPECT_EQ(out, reinterpret_cast<kstv_ui_window*>(0x1234));
}

// The version table shows that 9 gets past the version check; with a runtime running, the same
// host must also get all the way through.
TEST(UiInit, AVersionNineHostStarts) {
    LogRoot root;
    const kstv_init_options rt{"uitest", KSTV_RUNTIME_ABI_VERSION, 0};
    ASSERT_EQ(kstv_init(&rt, nullptr), 0);
    const kstv_ui_options nine{9, 0};
    EXPECT_EQ(kstv_ui_init(&nine, nullptr), 0);
    EXPECT_EQ(kstv_ui_is_initialized(), 1);
    kstv_ui_shutdown();
    kstv_shutdown();
}

TEST(UiInit, TwiceGivesSevenAndShutdownAllowsAnother) {
    LogRoot root;
    const kstv_init_options rt{"uitest", KSTV_RUNTIME_ABI_VERSION, 0};
    ASSERT_EQ(kstv_init(&rt, nullptr), 0);
    const kstv_ui_options ok{KSTV_UI_ABI_VERSION, 0};
    kstv_error err{};
    EXPECT_EQ(kstv_ui_init(&ok, &err), 0);
    EXPECT_EQ(kstv_ui_is_initialized(), 1);
    // The refused second call is not counted: the single shutdown below is enough to bring the
    // state back to 0.
    EXPECT_EQ(kstv_ui_init(&ok, &err), KSTV_ERR_ALREADY);
    EXPECT_STREQ(err.message, "kstv_ui_init called twice");
    kstv_ui_shutdown();
    EXPECT_EQ(kstv_ui_is_initialized(), 0);
    kstv_ui_shutdown();  // a second shutdown does nothing
    EXPECT_EQ(kstv_ui_init(&ok, &err), 0);
    kstv_ui_shutdown();
    kstv_shutdown();
}

using WindowRegistry = WindowTest;

TEST_F(WindowRegistry, UnknownWindowsAnswerSoftly) {
    kstv_ui_window* bogus = reinterpret_cast<kstv_ui_window*>(static_cast<uintptr_t>(0xdead0));
    // The cast gives both list elements the same type, which the braced list needs. Null and a
    // value that is no handle must get the same answers.
    for (kstv_ui_window* w : {static_cast<kstv_ui_window*>(nullptr), bogus}) {
        EXPECT_EQ(kstv_ui_show_window(w), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_set_chrome_visible(w, 0), KSTV_ERR_NOT_FOUND);
        // The answer for an unknown window is 1, so a loop that runs until its window should close
        // also ends when the window is already gone.
        EXPECT_EQ(kstv_ui_window_should_close(w), 1);
        EXPECT_EQ(kstv_ui_set_paint_callback(w, Recorder::on_paint, nullptr), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_set_char_callback(w, Recorder::on_char, nullptr), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_set_key_callback(w, Recorder::on_key, nullptr), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_set_command_callback(w, Recorder::on_command, nullptr), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_set_mouse_callback(w, Recorder::on_mouse, nullptr), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_set_context_callback(w, Recorder::on_context, nullptr), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_set_scroll_callback(w, Recorder::on_scroll, nullptr), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_set_drop_files_callback(w, Recorder::on_drop, nullptr), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_set_close_callback(w, Recorder::on_close, nullptr), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_set_fullscreen(w, 1), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_window_place(w, 0, 0), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_window_move(w, 0, 0, 100, 100), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_window_move(w, 0, 0, 0, 100), KSTV_ERR_INVALID_ARG);  // checked first
        EXPECT_EQ(kstv_ui_hide_window(w), KSTV_ERR_NOT_FOUND);
        EXPECT_EQ(kstv_ui_window_monitor(w), 0);
        const kstv_ui_menu_item item{"a", 1, 0};
        EXPECT_EQ(kstv_ui_show_context_menu(w, &item, 1, 0, 0), 0);
        // These three return nothing to compare; the check is that they come back at all for a
        // window that does not exist.
        kstv_ui_invalidate(w);
        kstv_ui_request_repaint(w);
        kstv_ui_destroy_window(w);
    }
    kstv_error err{};
    kstv_ui_window* out = nullptr;
    EXPECT_EQ(kstv_ui_create_window(nullptr, &out, &err), KSTV_ERR_INVALID_ARG);
    EXPECT_STREQ(err.message, "options/out_handle is NULL");
    const kstv_ui_window_options o{"x", 10, 10, 0, 0};
    EXPECT_EQ(kstv_ui_create_window(&o, nullptr, &err), KSTV_ERR_INVALID_ARG);
}

TEST_F(WindowRegistry, DestroyedHandleStaysUnknownAfterNewWindows) {
    kstv_ui_window* first = make_window();
    ASSERT_NE(first, nullptr);
    kstv_ui_destroy_window(first);
    // Objects of the same size are often allocated where the last one was; handles never repeat.
    std::vector<kstv_ui_window*> later;
    for (int i = 0; i < 3; ++i) later.push_back(make_window());
    for (kstv_ui_window* w : later) EXPECT_NE(w, first);
    EXPECT_EQ(kstv_ui_show_window(first), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_set_mouse_callback(first, Recorder::on_mouse, nullptr), KSTV_ERR_NOT_FOUND);
    EXPECT_EQ(kstv_ui_window_should_close(first), 1);
    for (kstv_ui_window* w : later) EXPECT_EQ(kstv_ui_window_should_close(w), 0);
    // The destroyed window posted its quit message.
    EXPECT_EQ(kstv_ui_test_pump(0), 1);
    EXPECT_EQ(kstv_ui_run_event_loop(), 0);
}

// The user pointer is the window itself, so the callback can name the window being painted.
void paint_and_request(kstv_canvas*, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    auto* w = static_cast<kstv_ui_window*>(user);
    // A window call from inside the paint that show runs under the registry lock.
    kstv_ui_request_repaint(w);
    EXPECT_EQ(kstv_ui_window_should_close(w), 0);
}

TEST_F(WindowRegistry, ShowPaintsBeforeReturning) {
    kstv_ui_window* w = make_window();
    Recorder rec;
    // No pump runs between show and the checks, so the one recorded paint must have happened
    // inside show.
    ASSERT_EQ(kstv_ui_set_paint_callback(w, Recorder::on_paint, &rec), 0);
    EXPECT_EQ(info(w).visible, 0);
    ASSERT_EQ(kstv_ui_show_window(w), 0);
    EXPECT_EQ(rec.paints.size(), 1u);
    EXPECT_EQ(info(w).visible, 1);
}

TEST_F(WindowRegistry, PaintInsideShowMayCallWindowCalls) {
    kstv_ui_window* w = make_window();
    ASSERT_EQ(kstv_ui_set_paint_callback(w, paint_and_request, w), 0);
    ASSERT_EQ(kstv_ui_show_window(w), 0);
    // The repaint requested during the paint does not nest: it waits for the pump, so show
    // accounts for exactly one.
    EXPECT_EQ(info(w).paint_count, 1);
    // Every paint asks for the next one: the pump still returns.
    EXPECT_EQ(kstv_ui_test_pump(0), 0);
    // Just a lower bound, because the number of self-requested paints one pump performs is not
    // fixed here.
    EXPECT_GT(info(w).paint_count, 1);
}

TEST_F(WindowRegistry, CloseWithoutCallbackDestroysTheNativeWindowOnly) {
    kstv_ui_window* w = make_window();
    kstv_ui_show_window(w);
    kstv_ui_test_close(w);
    EXPECT_EQ(kstv_ui_test_pump(0), 1);
    EXPECT_EQ(kstv_ui_window_should_close(w), 1);
    // Still registered: calls answer 0, not 5.
    EXPECT_EQ(kstv_ui_show_window(w), 0);
    EXPECT_EQ(kstv_ui_set_chrome_visible(w, 0), 0);
    // Fullscreen is the exception among these calls. It fails without a native window, yet the
    // code still differs from the not-found answer, so the handle was recognised.
    EXPECT_EQ(kstv_ui_set_fullscreen(w, 1), KSTV_ERR_FAILURE);
    EXPECT_EQ(info(w).native_exists, 0);
    // Takes the quit message that the close posted. Left queued, it would make the last pump
    // answer 1 and look like a second message from the destroy.
    EXPECT_EQ(kstv_ui_run_event_loop(), 0);
    // Destroying it now posts no second quit message.
    kstv_ui_destroy_window(w);
    EXPECT_EQ(kstv_ui_test_pump(0), 0);
}

// User data for both halves of the close test: with destroy off the callback just counts, with it
// on the callback also destroys the window.
struct CloseProbe {
    kstv_ui_window* window = nullptr;
    int32_t calls = 0;
    bool destroy = false;
};

void on_close_probe(void* user) {
    auto* p = static_cast<CloseProbe*>(user);
    ++p->calls;
    // This runs inside the window's own close callback, so the window disappears while its close
    // is still being handled.
    if (p->destroy) kstv_ui_destroy_window(p->window);
}

TEST_F(WindowRegistry, CloseCallbackRunsInsteadAndMayDestroyItsWindow) {
    CloseProbe probe;
    probe.window = make_window();
    kstv_ui_set_close_callback(probe.window, on_close_probe, &probe);
    kstv_ui_show_window(probe.window);
    kstv_ui_test_close(probe.window);
    // With a callback set, the close itself posts no quit and leaves the native window alone; the
    // decision belongs to the program.
    EXPECT_EQ(kstv_ui_test_pump(0), 0);
    EXPECT_EQ(probe.calls, 1);
    EXPECT_EQ(kstv_ui_window_should_close(probe.window), 0);
    EXPECT_EQ(info(probe.window).native_exists, 1);

    probe.destroy = true;
    kstv_ui_test_close(probe.window);
    // Now the quit comes from the destroy inside the callback. The count of 2 below shows one
    // callback call per close request.
    EXPECT_EQ(kstv_ui_test_pump(0), 1);
    EXPECT_EQ(probe.calls, 2);
    EXPECT_EQ(kstv_ui_run_event_loop(), 0);
    EXPECT_EQ(kstv_ui_show_window(probe.window), KSTV_ERR_NOT_FOUND);
}

TEST_F(WindowRegistry, ShutdownDestroysWindowsAndPostsQuit) {
    kstv_ui_window* a = make_window();
    // The handle is dropped on purpose, so this window is still open when shutdown has to destroy
    // it.
    make_window();
    kstv_ui_shutdown();
    EXPECT_EQ(kstv_ui_show_window(a), KSTV_ERR_NOT_FOUND);
    // The quit message outlives the toolkit that posted it, and the pump and event loop still work
    // after shutdown.
    EXPECT_EQ(kstv_ui_test_pump(0), 1);
    EXPECT_EQ(kstv_ui_run_event_loop(), 0);
    const kstv_ui_options ok{KSTV_UI_ABI_VERSION, 0};
    // The runtime was not restarted, so the toolkit alone can be brought up again; the fixture's
    // teardown shuts this one down.
    EXPECT_EQ(kstv_ui_init(&ok, nullptr), 0);
}

}  // namespace
}  // namespace kstv::test
