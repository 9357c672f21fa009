// The Kestova-Office launcher window: the whole state of the window, its creation, the adapters
// the toolkit's callbacks call, painting, input, and the flows behind the folder menu (folders,
// paste, encryption). Everything runs on the UI thread; the recent-list save is the only job.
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
#include "folder_store.hpp"
#include "home_screen.hpp"
#include "kstv_ui.h"
#include "lists.hpp"
#include "model_panel.hpp"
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
    std::vector<FolderItem> folder_items;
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
    // Private copies of encrypted documents handed to a program, and that program's child id.
    std::map<std::string, pid_t> open_copies;
    // The message boxes of the flows (caption, text, error icon); the toolkit's message box unless
    // replaced.
    std::function<void(const std::string&, const std::string&, bool)> show_message;
    // A Yes/No question; true for Yes.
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
    void decrypt_folder(int32_t index);
    void open_encrypted_file(const std::string& path, FileKind kind);

private:
    bool recents_changed = false;
    bool ask_password(const char* title, const char* label, std::string& password);
    void message(const std::string& caption, const std::string& text, bool error);
};

// Draws a program glyph (0 Writer, 1 Calc, 2 Slides, else a ring).
void draw_app_icon(kstv_canvas* c, int32_t kind, float x, float y, float w, float h, uint32_t colour);

}  // namespace kestova::shell
