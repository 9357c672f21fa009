// The file tests' fixture: a private home and temporary folder, the runtime, the toolkit and a
// real main window; every dialog the window opens answered in order by a queue of scripts (a
// message box with Return when the queue is empty), with the class and title of each recorded;
// a stub xdg-open first on PATH that logs its arguments; and packages rewritten through libzip.
#pragma once

#include <SDL.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <zip.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "file_support.hpp"
#include "kstv_runtime.h"
#include "kstv_task.h"
#include "kstv_ui.h"
#include "kstv_ui_test.h"
#include "main_window.hpp"
#include "slides/slides_support.hpp"
#include "support/poll.hpp"
#include "support/runtime_env.hpp"
#include "support/xdg_stub.hpp"
#include "support/temp_dir.hpp"

namespace kestova::slides::test {

namespace fs = std::filesystem;

inline void press(kstv_ui_window* w, SDL_Keycode key, uint16_t mods = 0) {
    kstv_ui_test_key(w, key, 1, mods, 0);
    kstv_ui_test_key(w, key, 0, mods, 0);
}

inline void type_text(kstv_ui_window* w, const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        size_t n = std::min<size_t>(31, text.size() - i);
        while (n > 0 && i + n < text.size() && (static_cast<unsigned char>(text[i + n]) & 0xC0) == 0x80) --n;
        kstv_ui_test_text(w, text.substr(i, n).c_str(), 0);
        i += n;
    }
}

using Answer = std::function<void(kstv_ui_window*)>;

// Replaces the field's text and accepts (prompts and file dialogs).
inline Answer type_and_enter(const std::string& text) {
    return [text](kstv_ui_window* d) {
        press(d, SDLK_a, KMOD_LCTRL);
        type_text(d, text);
        press(d, SDLK_RETURN);
    };
}
// Item `index` of a list dialog.
inline Answer pick(int index) {
    return [index](kstv_ui_window* d) {
        for (int i = 0; i < index; ++i) press(d, SDLK_DOWN);
        press(d, SDLK_RETURN);
    };
}
inline Answer escape() {
    return [](kstv_ui_window* d) { press(d, SDLK_ESCAPE); };
}
inline Answer enter() {
    return [](kstv_ui_window* d) { press(d, SDLK_RETURN); };
}

struct SeenDialog {
    std::string cls, title;
};

class Dialogs {
public:
    Dialogs() { arm(); }
    ~Dialogs() { kstv_ui_test_on_next_dialog(nullptr, nullptr); }
    Dialogs(const Dialogs&) = delete;
    Dialogs& operator=(const Dialogs&) = delete;

    void queue(Answer a) { answers_.push_back(std::move(a)); }
    const std::vector<SeenDialog>& seen() const { return seen_; }
    std::vector<std::string> titles() const {
        std::vector<std::string> t;
        for (const SeenDialog& d : seen_) t.push_back(d.title);
        return t;
    }
    void clear() { seen_.clear(); }

private:
    void arm() { kstv_ui_test_on_next_dialog(&Dialogs::run, this); }
    static void run(kstv_ui_window* d, const char* cls, const char* title, void* user) {
        auto& self = *static_cast<Dialogs*>(user);
        self.seen_.push_back({cls != nullptr ? cls : "", title != nullptr ? title : ""});
        self.arm();
        if (self.next_ < self.answers_.size()) self.answers_[self.next_++](d);
        else press(d, SDLK_RETURN);
    }
    std::vector<Answer> answers_;
    size_t next_ = 0;
    std::vector<SeenDialog> seen_;
};

inline std::string read_bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void write_bytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every entry of a zip archive by name, through libzip.
inline std::map<std::string, std::string> zip_entries(const std::string& path) {
    std::map<std::string, std::string> out;
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_RDONLY, &err);
    if (z == nullptr) return out;
    const zip_int64_t n = zip_get_num_entries(z, 0);
    for (zip_int64_t i = 0; i < n; ++i) {
        zip_stat_t st;
        if (zip_stat_index(z, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        std::string data(static_cast<size_t>(st.size), '\0');
        zip_file_t* f = zip_fopen_index(z, static_cast<zip_uint64_t>(i), 0);
        if (f == nullptr) continue;
        zip_fread(f, data.data(), st.size);
        zip_fclose(f);
        out[st.name] = std::move(data);
    }
    zip_discard(z);
    return out;
}

// A new archive of the entries (deflated), through libzip.
inline bool write_zip(const std::string& path, const std::map<std::string, std::string>& entries) {
    fs::remove(path);
    int err = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (z == nullptr) return false;
    for (const auto& [name, data] : entries) {
        zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
        const zip_int64_t at = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
        if (at < 0) {
            zip_source_free(src);
            zip_discard(z);
            return false;
        }
        zip_set_file_compression(z, static_cast<zip_uint64_t>(at), ZIP_CM_DEFLATE, 9);
    }
    return zip_close(z) == 0;
}

// A home and temporary folder of its own, the runtime, the toolkit and a created main window.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(home.path() / "tmp");
        fs::create_directories(home.path() / "bin");
        setenv("HOME", home.str().c_str(), 1);
        unsetenv("USERPROFILE");
        setenv("TMPDIR", (home.path() / "tmp").c_str(), 1);
        setenv("KESTOVA_LANG", "en", 1);
        old_path = getenv("PATH") != nullptr ? getenv("PATH") : "/usr/bin:/bin";
        setenv("PATH", ((home.path() / "bin").string() + ":" + old_path).c_str(), 1);
        kstv_init_options options{"slides", KSTV_RUNTIME_ABI_VERSION, 0};
        ASSERT_EQ(kstv_init(&options, nullptr), KSTV_OK);
        kstv_ui_options ui{KSTV_UI_ABI_VERSION, 0};
        ASSERT_EQ(kstv_ui_init(&ui, nullptr), KSTV_OK);
        // An earlier test's shutdown leaves a quit message queued per window, which would end
        // every dialog of this one; the event loop takes each at once.
        while (kstv_ui_test_pump(0) == 1) kstv_ui_run_event_loop();
        ASSERT_TRUE(w.create("en", false, source_resources()));
        kstv_ui_test_pump(10);
    }
    void TearDown() override {
        w.finish_saves(true);
        set_print_function({});
        set_destination_lister({});
        set_pptx_write_fault({});
        kstv_ui_test_set_monitors(nullptr, 0);
        kstv_task_scheduler_shutdown();
        kstv_ui_shutdown();
        kstv_shutdown();
        // A test skipped before SetUp never changed PATH: nothing to put back.
        if (!old_path.empty()) setenv("PATH", old_path.c_str(), 1);
        unsetenv("TMPDIR");
    }

    std::string at(const std::string& name) const { return (home.path() / name).string(); }
    std::string temp_folder() const { return at("tmp"); }

    // A stub xdg-open in home/bin (first on PATH) that records each run's arguments.
    void install_xdg_stub() { kstv::test::install_xdg_stub(home.str()); }
    std::vector<std::vector<std::string>> xdg_runs(size_t wait_for = 0) const {
        return kstv::test::xdg_stub_runs(home.str(), wait_for);
    }

    kstv::test::LogRoot logs;
    kstv::test::TempDir home;
    std::string old_path;
    MainWindow w;
};

}  // namespace kestova::slides::test
