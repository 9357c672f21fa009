// The launcher's panel of language models (its AI Models tab): installed models with a checkbox
// that loads or unloads each, the catalogue's recommended models with a Download button each, a
// title with the number of resident models and a status line with a progress bar. The panel runs
// on the UI thread; a refresh of the models folder and a download run as tasks, each sharing a
// job record with the panel.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "kstv_task.h"
#include "kstv_ui.h"
#include "views.hpp"
#include "office_texts.hpp"

namespace kestova::shell {

class ModelPanel {
public:
    struct Row {
        int32_t kind = 0;  // 0 heading, 1 installed model, 2 recommended model
        std::string label;
        std::string path;        // kind 1
        std::string repo, file;  // kind 2
        std::string name;        // kind 2: catalogue name, else the file name
        bool active = false;
        bool supported = true;
        HitRect button;  // checkbox or Download button as last drawn
    };
    struct RefreshJob {
        kstv_ui_window* window = nullptr;
        std::mutex mutex;
        bool done = false, consumed = false;
    };
    // One download. The worker writes received, total, done, ok, path and error under the mutex.
    struct DlJob {
        std::string repo, file, name;
        bool is_spanish = false;
        kstv_ui_window* window = nullptr;
        std::mutex mutex;
        uint64_t received = 0, total = 0;
        bool done = false, ok = false, consumed = false;
        std::string path;
        std::string error;
        kstv_cancel_token* token = nullptr;  // the task's token while the transfer runs
    };

    // A download may take hours on a slow line: the limit its task gets in place of the
    // scheduler's own.
    static constexpr int32_t download_limit_ms = 6 * 60 * 60 * 1000;

    bool is_spanish;
    kstv_ui_window* window = nullptr;
    std::vector<Row> rows;
    float scroll = 0, content_height = 0, view_height = 0;
    HitRect list_rect;
    std::shared_ptr<RefreshJob> refresh_job;
    kstv_task* refresh_task = nullptr;
    std::shared_ptr<DlJob> download_job;
    kstv_task* download_task = nullptr;
    std::string status;
    float progress = 0;

    explicit ModelPanel(bool spanish);
    ~ModelPanel();
    ModelPanel(const ModelPanel&) = delete;
    ModelPanel& operator=(const ModelPanel&) = delete;

    void rebuild_rows();
    void paint(kstv_canvas* c, float x, float y, float w, float h, float s);
    bool on_mouse(int32_t kind, int32_t x, int32_t y);
    void on_scroll(int32_t notches, int32_t x, int32_t y);
    void toggle_active(Row& row);

    void start_refresh();
    void start_download(const Row& row);
    bool poll();
    void cancel_jobs();
    static int32_t run_refresh(kstv_cancel_token* token, void* user);
    static int32_t run_download(kstv_cancel_token* token, void* user);
    static int32_t on_download_progress(uint64_t received, uint64_t total, void* user);

private:
    void repaint() const;
    const char* text(const char* key) const { return ui_text_c(is_spanish, key); }
};

// "recommended", "weak" or "experimental" for a catalogue rating, in the UI language.
std::string tier_label(const std::string& rating, bool spanish);
// A byte count as "%.1f B", "KB", "MB" or "GB".
std::string format_size(uint64_t bytes);

}  // namespace kestova::shell
