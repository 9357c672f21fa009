// The launcher's assistant chat: one conversation of user messages and model replies, a composer
// with up to six attachments, earlier conversations kept in memory while the launcher runs, and at
// most one background generation that streams a local model's reply into the last message.
// Everything runs on the UI thread except run_gen_job and on_gen_text, which run on a task worker
// and touch only their own GenJob.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "assistant/attachments.hpp"
#include "kstv_task.h"
#include "kstv_ui.h"
#include "views.hpp"
#include "office_texts.hpp"

namespace kestova::shell {

using assistant::Attachment;

class ChatWindow {
public:
    struct Message {
        bool from_user = false;
        std::string text;     // what the list shows
        std::string context;  // attachment blocks sent with a user message, never shown
    };
    struct Conversation {
        std::string title;
        std::vector<Message> messages;
        float row_top = 0, row_bottom = 0;  // its sidebar row as last drawn
    };
    // One generation, shared by the chat and its task. The worker writes pending, done, ok and
    // error under the mutex; the UI thread takes them in poll.
    struct GenJob {
        std::string model_path;
        std::string prompt;
        kstv_ui_window* window = nullptr;
        std::mutex mutex;
        std::string pending;
        bool done = false, ok = false, consumed = false;
        int32_t code = 0;  // the generation's result
        std::string error;
        kstv_cancel_token* token = nullptr;  // the task's token while its generation runs
    };

    bool is_spanish;
    kstv_ui_window* window = nullptr;
    // Shown when the model's file changed under a generation (the reply so far is kept); the
    // engine's own text when empty.
    std::string model_changed_text;
    void (*on_home)(void* user, int32_t kind, int32_t x, int32_t y) = nullptr;
    void* home_user = nullptr;
    std::vector<Message> messages;
    std::vector<Conversation> conversations;  // newest first
    std::vector<Attachment> attachments;
    std::string input;
    std::string selected_model;
    bool focused = true;
    bool busy = false;
    bool sidebar_expanded = true;
    float scroll = 0, content_height = 0, view_height = 0;
    HitRect send_rect, model_chip_rect, composer_rect, list_rect, new_chat_rect, settings_rect, home_rect,
        toggle_rect, attach_doc_rect, attach_image_rect;
    std::vector<HitRect> chip_close_rects;
    std::shared_ptr<GenJob> job;
    kstv_task* task = nullptr;
    // A high surrogate waiting for its low half (characters arrive as UTF-16 units).
    uint32_t pending_high_surrogate = 0;

    // A generation may run for minutes on a CPU: the limit its task gets in place of the
    // scheduler's own.
    static constexpr int32_t generation_limit_ms = 10 * 60 * 1000;

    explicit ChatWindow(bool spanish);
    ~ChatWindow();
    ChatWindow(const ChatWindow&) = delete;
    ChatWindow& operator=(const ChatWindow&) = delete;

    // Conversations and generation.
    void send();
    bool poll();
    void cancel_job();
    void new_chat();
    void archive_current();
    void open_conversation(std::size_t index);
    void add_attachment(const std::string& path);
    std::string build_transcript() const;
    static int32_t run_gen_job(kstv_cancel_token* token, void* user);
    static uint8_t on_gen_text(const char* piece, void* user);

    // Models.
    std::string current_model() const;
    void collect_models(std::vector<std::string>& paths, std::vector<std::string>& labels) const;
    std::string model_label(const std::string& path) const;
    // The model menu, hanging from the button that opens it.
    void show_model_menu(const HitRect& button);

    // Painting.
    void paint(kstv_canvas* c, float x, float y, float w, float h, float s);

    // Input.
    bool on_mouse(int32_t kind, int32_t x, int32_t y);
    bool on_key(int32_t key, int32_t ctrl, int32_t shift);
    bool on_char(uint32_t code);
    void on_scroll(int32_t notches, int32_t x, int32_t y);
    void on_drop_files(const char* const* paths, int32_t count);
    int32_t pick_attachment(int32_t kind);

private:
    // Each message's wrapped lines as last painted, reused while its text and width stay.
    struct WrappedMessage {
        std::string text;
        float width = -1, size = -1;
        std::vector<std::string> lines;
        float widest = 0;
    };
    std::vector<WrappedMessage> wrapped_;

    void repaint() const;
    const char* text(const char* key) const { return ui_text_c(is_spanish, key); }
};

// The text after the last '/' or '\', less its last extension when a '.' stands at index 1 or
// later.
std::string path_display_name(const std::string& path);
// Byte-for-byte equality after folding ASCII letters to lower case and '\' to '/'.
bool paths_equal(const std::string& a, const std::string& b);

}  // namespace kestova::shell
