// The launcher's test fixtures: a private home (documents, data, temporary and runtime folders)
// with English texts, the stand-in programs' argument logs, and a real Launcher window driven
// through the toolkit's test seam.
#pragma once

#include <SDL.h>
#include <glib.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kstv_platform/folders.hpp"
#include "kstv_runtime.h"
#include "kstv_task.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "launcher.hpp"
#include "support/build_paths.hpp"
#include "support/poll.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

namespace kestova::shell::test {

namespace fs = std::filesystem;
using kstv::test::poll_until;
using kstv::test::read_text;

inline void write_file(const std::string& path, const std::string& bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

inline std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline mode_t mode_of(const std::string& path) {
    struct stat st{};
    return ::lstat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// One run of a stand-in program: its name and its arguments.
struct StubRun {
    std::string program;
    std::vector<std::string> args;
};

// The home and data folder GLib sees, which take the trash: one for the whole test process,
// since GLib reads HOME and XDG_DATA_HOME once per process. Fixed here, before anything of GLib
// runs, while each test keeps a home of its own for everything else.
inline const std::string& data_home() {
    static const kstv::test::TempDir dir;
    static const std::string path = [] {
        const std::string saved = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
        ::setenv("HOME", dir.str().c_str(), 1);
        ::setenv("XDG_DATA_HOME", dir.str().c_str(), 1);
        g_get_home_dir();
        g_get_user_data_dir();
        ::setenv("HOME", saved.c_str(), 1);
        return dir.str();
    }();
    return path;
}

// A home folder of its own for each test, English texts, and the stand-ins' log folder.
class OfficeHome {
public:
    OfficeHome() {
        data_home();  // made while TMPDIR is still the test process's own
        for (const char* sub : {"Documents", "data", "tmp", "run", "stub", "Desktop"}) fs::create_directories(home_ / sub);
        ::chmod(at("run").c_str(), 0700);
        env_.set("HOME", home_.str())
            .unset("USERPROFILE")
            .set("LOCALAPPDATA", at("data"))
            .set("XDG_DOCUMENTS_DIR", at("Documents"))
            .set("XDG_DESKTOP_DIR", at("Desktop"))
            .set("TMPDIR", at("tmp"))
            .set("XDG_RUNTIME_DIR", at("run"))
            .set("XDG_DATA_HOME", data_home())
            .set("KESTOVA_LANG", "en")
            .set("KSTV_STUB_LOG_DIR", at("stub"))
            .unset("KSTV_STUB_HOLD_MS")
            .unset("KSTV_STUB_APPEND")
            .unset("KSTV_STUB_SAVE_AFTER_MS")
            .unset("KSTV_SHELL_VIEW");
    }
    std::string at(const std::string& sub) const { return home_.str() + "/" + sub; }
    std::string root() const { return at("Documents/Kestova"); }
    kstv::test::ScopedEnv& env() { return env_; }

    // The finished stand-in runs so far, in no fixed order.
    std::vector<StubRun> stub_runs() const {
        std::vector<StubRun> runs;
        for (const auto& name : names_in(at("stub"))) {
            if (name.size() < 5 || name.compare(name.size() - 5, 5, ".args") != 0) continue;
            StubRun run;
            run.program = name.substr(0, name.rfind('-'));
            const std::string text = read_text(at("stub") + "/" + name);
            std::size_t start = 0;
            while (start < text.size()) {
                const std::size_t nl = text.find('\n', start);
                run.args.push_back(text.substr(start, nl - start));
                start = nl + 1;
            }
            runs.push_back(run);
        }
        return runs;
    }
    std::vector<StubRun> wait_for_runs(std::size_t count) const {
        poll_until([&] { return stub_runs().size() >= count; }, std::chrono::milliseconds(10000));
        return stub_runs();
    }

private:
    kstv::test::TempDir home_;
    kstv::test::ScopedEnv env_;
};

// Key presses queued for the window that has the focus (a menu or dialog once it opens).
inline void queue_keys(std::initializer_list<SDL_Keycode> keys) {
    for (const SDL_Keycode k : keys) {
        kstv_ui_test_key(nullptr, k, 1, 0, 0);
        kstv_ui_test_key(nullptr, k, 0, 0, 0);
    }
}

// Children of this process that have ended but were not waited for.
inline int zombie_children() {
    int count = 0;
    const std::string self = std::to_string(::getpid());
    for (const auto& name : names_in("/proc")) {
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = read_text("/proc/" + name + "/stat");
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos || close + 4 >= stat.size()) continue;
        const char state = stat[close + 2];
        std::size_t ppid_start = close + 4;
        const std::string ppid = stat.substr(ppid_start, stat.find(' ', ppid_start) - ppid_start);
        if (state == 'Z' && ppid == self) ++count;
    }
    return count;
}

// Runtime and toolkit up, one Launcher created on the home, its messages recorded.
class LauncherTest : public ::testing::Test {
protected:
    void SetUp() override {
        home = std::make_unique<OfficeHome>();
        prepare();
        const kstv_init_options rt{"shell", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&rt, nullptr), 0);
        const kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), 0);
        // A display the 1440 x 920 window fits on.
        const kstv_ui_test_monitor monitor{0, 0, 1920, 1200, 0, 0, 1920, 1160, 1};
        kstv_ui_test_set_monitors(&monitor, 1);
        launcher = std::make_unique<Launcher>();
        launcher->program_dir = kstv::platform::executable_dir();
        launcher->resource_dir = kstv::test::source_resources();
        launcher->show_message = [this](const std::string& caption, const std::string& text, bool error) {
            messages.push_back(caption + "|" + text + (error ? "|error" : "|info"));
        };
        launcher->ask_yes_no = [this](const std::string& caption, const std::string& text) {
            questions.push_back(caption + "|" + text);
            return answer_yes;
        };
        before_create();
        ASSERT_TRUE(launcher->create("en"));
        frame();
    }
    void TearDown() override {
        if (launcher) launcher->shutdown();
        launcher.reset();
        kstv_ui_shutdown();
        while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
        kstv_ui_test_set_monitors(nullptr, 0);
        kstv_task_scheduler_shutdown();
        kstv_shutdown();
        home.reset();
    }
    // Runs before the launcher is created (fixtures on disk, environment).
    virtual void prepare() {}
    // Runs with the toolkit up, right before the launcher is created (answers to its first prompts).
    virtual void before_create() {}

    void frame() { kstv_ui_test_pump(40); }
    // Frames until the folder pass has ended and its outcome is in the notice line.
    bool wait_for_pass(std::chrono::milliseconds limit = std::chrono::milliseconds(60000)) {
        return poll_until([&] {
            launcher->repaint();
            frame();
            return !launcher->pass;
        }, limit);
    }
    // With KSTV_OFFICE_SHOT_DIR set, the window's last frame as <dir>/<name>.png, to look at.
    void shot(const std::string& name) {
        if (const char* dir = std::getenv("KSTV_OFFICE_SHOT_DIR"))
            kstv_ui_test_capture_png(launcher->window, (std::string(dir) + "/" + name + ".png").c_str());
    }
    void click(float x, float y) {
        static uint32_t clock = 10000;
        clock += 1000;
        const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
        kstv_ui_test_mouse_move(launcher->window, xi, yi, 0, 0);
        kstv_ui_test_mouse_button(launcher->window, KSTV_TEST_BUTTON_LEFT, 1, xi, yi, 0, clock);
        kstv_ui_test_mouse_button(launcher->window, KSTV_TEST_BUTTON_LEFT, 0, xi, yi, 0, clock + 1);
        frame();
    }
    void right_click(float x, float y) {
        const auto xi = static_cast<int32_t>(x), yi = static_cast<int32_t>(y);
        kstv_ui_test_mouse_button(launcher->window, KSTV_TEST_BUTTON_RIGHT, 1, xi, yi, 0, 0);
        kstv_ui_test_mouse_button(launcher->window, KSTV_TEST_BUTTON_RIGHT, 0, xi, yi, 0, 1);
    }
    static float mid_x(const HitRect& r) { return (r.left + r.right) / 2; }
    static float mid_y(const HitRect& r) { return (r.top + r.bottom) / 2; }
    int folder_index(const std::string& name) const {
        for (std::size_t i = 0; i < launcher->folders.records.size(); ++i)
            if (launcher->folders.records[i].name == name) return static_cast<int>(i);
        return -1;
    }

    std::unique_ptr<OfficeHome> home;
    std::unique_ptr<Launcher> launcher;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
    bool answer_yes = true;
};

// A launcher whose root holds the folder Work: a.docx, b.png and sub/inner.txt.
class WorkLauncherTest : public LauncherTest {
    void prepare() override {
        work = home->root() + "/Work";
        write_file(work + "/a.docx", "docx bytes");
        write_file(work + "/b.png", "png bytes");
        write_file(work + "/sub/inner.txt", "inner");
        prepare_more();
    }

protected:
    virtual void prepare_more() {}
    std::string work;
};

// Answers the next dialogs (prompts), one answer each, in order: a text is typed and Return
// pressed; "" presses Escape; kEmptyAnswer presses Return on an empty field.
class PromptAnswer {
public:
    static constexpr const char* kEmptyAnswer = "\x01";
    explicit PromptAnswer(std::vector<std::string> answers) : answers_(std::move(answers)) {
        if (!answers_.empty()) kstv_ui_test_on_next_dialog(&run, this);
    }
    PromptAnswer(std::initializer_list<std::string> answers) : PromptAnswer(std::vector<std::string>(answers)) {}
    explicit PromptAnswer(std::string text) : PromptAnswer(std::vector<std::string>{std::move(text)}) {}
    ~PromptAnswer() { kstv_ui_test_on_next_dialog(nullptr, nullptr); }
    int shown = 0;
    std::vector<std::string> titles;

private:
    static void run(kstv_ui_window* d, const char*, const char* title, void* user) {
        auto& self = *static_cast<PromptAnswer*>(user);
        const std::string text = self.answers_[static_cast<std::size_t>(self.shown)];
        ++self.shown;
        self.titles.emplace_back(title);
        if (static_cast<std::size_t>(self.shown) < self.answers_.size()) kstv_ui_test_on_next_dialog(&run, user);
        if (text.empty()) {
            kstv_ui_test_key(d, SDLK_ESCAPE, 1, 0, 0);
            kstv_ui_test_key(d, SDLK_ESCAPE, 0, 0, 0);
            return;
        }
        kstv_ui_test_key(d, SDLK_a, 1, KMOD_LCTRL, 0);
        kstv_ui_test_key(d, SDLK_a, 0, KMOD_LCTRL, 0);
        if (text != kEmptyAnswer) {
            for (std::size_t i = 0; i < text.size(); i += 31) kstv_ui_test_text(d, text.substr(i, 31).c_str(), 0);
        } else {
            kstv_ui_test_key(d, SDLK_DELETE, 1, 0, 0);  // the selected initial text goes
            kstv_ui_test_key(d, SDLK_DELETE, 0, 0, 0);
        }
        kstv_ui_test_key(d, SDLK_RETURN, 1, 0, 0);
        kstv_ui_test_key(d, SDLK_RETURN, 0, 0, 0);
    }
    std::vector<std::string> answers_;
};

}  // namespace kestova::shell::test
