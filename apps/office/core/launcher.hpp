// The Kestova-Office launcher window: the whole state of the window, its creation, the adapters
// the toolkit's callbacks call, painting, input, and the flows behind the folder menu (folders,
// paste, encryption). Everything runs on the UI thread except three kinds of background work: the
// recent-list save, a folder's encryption or decryption pass, and the watcher that writes the
// edits of opened encrypted documents back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "chat_window.hpp"
#include "documents.hpp"
#include "folder_pass.hpp"
#include "folder_store.hpp"
#include "home_screen.hpp"
#include "kstv_ui.h"
#include "launcher_texts.hpp"
#include "lists.hpp"
#include "model_panel.hpp"
#include "open_copies.hpp"
#include "secret_text.hpp"
#include "views.hpp"

namespace kestova::shell {

struct AppEntry {
    const char* name;
    const char* subtitle;
    const char* exe;
    uint32_t colour;
    int32_t kind;
    HitRect rect;
};

class Launcher {
public:
    kstv_ui_window* window = nullptr;
    bool spanish = true;
    int32_t view = 0;  // 0 home and folders, 1 chat
    std::vector<AppEntry> apps;
    std::vector<RecentEntry> recents;
    HomeScreen home;
    FolderStore folders;
    SidebarView sidebar;
    FolderView folder_view;
    bool folder_open = false;
    int32_t current_folder = -1;
    // The subfolder of the open folder that is shown, relative to it ("" for the folder itself).
    std::string current_subfolder;
    std::vector<FolderItem> folder_items;  // with the way up first when a subfolder is shown
    bool folder_readable = true;
    int folder_error = 0;
    int32_t hovered_item = -1;
    float home_scroll = 0;
    int32_t home_tab = 0;
    std::set<int32_t> favourites;
    int32_t current_program = 0;
    int32_t hovered_app = -1;
    int32_t hovered_card = -1;
    bool open_hovered = false;
    HitRect open_button_rect;
    HitRect model_panel_rect;
    HitRect assistant_rect;
    bool assistant_hovered = false;
    HitRect sidebar_rect;
    HitRect content_rect;
    float pointer_x = -1, pointer_y = -1;

    // Where the three programs lie: the launcher's own folder unless set before create().
    std::string program_dir;
    // Where i18n/ lies: the launcher's own folder unless set before create().
    std::string resource_dir;
    LauncherTexts texts;
    int32_t min_password_length = 8;
    // Documents handed to a program this launcher started, while it may still run.
    struct RunningDocument {
        std::string path;
        pid_t pid = -1;
    };
    std::vector<RunningDocument> running_documents;
    // The encryption or decryption pass that runs, if any (one at a time).
    std::unique_ptr<FolderPass> pass;
    // Opened encrypted documents, whose edits go back into them.
    std::unique_ptr<CopyWatcher> copies;
    // The line at the top of the content area: a pass's progress, or the last pass's outcome.
    struct Notice {
        std::string text;
        bool error = false;
    } notice;
    HitRect notice_rect, notice_close_rect;
    // A scroll bar's thumb being dragged, and where it was taken.
    ScrollRange* dragging = nullptr;
    float drag_grab = 0;
    // The message boxes of the flows (caption, text, error icon); the toolkit's message box unless
    // replaced.
    std::function<void(const std::string&, const std::string&, bool)> show_message;
    // A Yes/No question (caption, text); true for Yes. The toolkit's dialogs, No preselected,
    // unless replaced.
    std::function<bool(const std::string&, const std::string&)> ask_yes_no;

    std::unique_ptr<ChatWindow> chat;
    std::unique_ptr<ModelPanel> model_panel;

    Launcher();
    ~Launcher() = default;
    Launcher(const Launcher&) = delete;
    Launcher& operator=(const Launcher&) = delete;

    bool create(const std::string& language);
    void shutdown();

    // Documents and programs.
    pid_t launch_program(const char* exe, const std::string& document);
    void open_file_dialog();
    void open_document(const std::string& path);
    void open_recent(const RecentEntry& entry);

    // Lists.
    void load_favorites();
    void save_favorites();
    void toggle_favorite(int32_t key);
    void load_recents();
    void save_recents();
    void add_recent(const std::string& path);

    // Painting.
    void on_paint(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float s);
    void paint(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float s);
    void paint_header(kstv_canvas* c, float x, float y, float w, float h, float s);

    // Input.
    void on_mouse(int32_t kind, int32_t x, int32_t y);
    void on_scroll(int32_t notches, int32_t x, int32_t y);
    void on_key(int32_t key, int32_t ctrl, int32_t shift);
    void on_char(uint32_t unit);
    void on_context_menu(int32_t x, int32_t y);
    void on_drop_files(const char* const* paths, int32_t count);
    void open_folder(int32_t index);
    void open_subfolder(const std::string& name);
    void go_up();
    // The path of what the folder view shows: the open folder or one of its subfolders.
    std::string shown_folder_path() const;
    void close_folder();
    void show_home();
    void reload_folder_items();
    void repaint();

    // Folder flows.
    void new_folder();
    void rename_folder(int32_t index);
    void delete_folder(int32_t index);
    void paste_into_open_folder();
    void folder_menu(int32_t index, int32_t x, int32_t y);
    void encrypt_folder(int32_t index);
    void finish_folder(int32_t index);
    void decrypt_folder(int32_t index);
    void open_encrypted_file(const std::string& path, FileKind kind);
    // Copies of encrypted documents left by an earlier run: removed when unchanged, saved back (with
    // the password) or kept and reported when changed, left alone while their program runs.
    void handle_leftover_copies();
    // Takes a finished pass's report and the watcher's notices into the notice line.
    void poll_background();
    // Names of documents in the tree below `folder` that a program started here has open.
    std::vector<std::string> open_documents_in(const std::string& folder);

    // Asks for a password once; false when cancelled. An empty answer is refused with a message.
    bool ask_password(Text title, Text label, SecretText& password);
    // Asks for a new password twice, refusing empty, short and differing answers with a message
    // and asking again; false when cancelled.
    bool ask_new_password(Text title, Text label, SecretText& password);
    // A new password once typed: long enough, and the same when typed again.
    enum class NewPassword { ok, refused, cancelled };
    NewPassword confirm_new_password(const SecretText& first);

private:
    bool recents_changed = false;
    void message(const std::string& caption, const std::string& text, bool error);
    // No pass runs and no document of the folder is open; otherwise says why not.
    bool may_start_pass(const FolderRecord& record, const std::string& caption);
    void start_pass(FolderPass::Kind kind, const FolderRecord& record, SecretText password);
    void finish_pass();
    bool refuse_while_busy(const std::string& folder);
    std::string pass_outcome_text(const FolderPass& pass, const PassReport& report, bool& error) const;
    // Why a file was left as it was; `target` names the file that would have been written.
    std::string outcome_reason(CryptoOutcome outcome, const std::string& target, bool folder) const;
    void paint_notice(kstv_canvas* c, float x, float y, float w, float s);
    bool scroll_key(int32_t key);
    ScrollRange* scroll_at(float x, float y);
};

// Draws a program glyph (0 Writer, 1 Calc, 2 Slides, else a ring).
void draw_app_icon(kstv_canvas* c, int32_t kind, float x, float y, float w, float h, uint32_t colour);

}  // namespace kestova::shell
