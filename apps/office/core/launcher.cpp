/*
 * Runs the launcher window: it builds the state, turns window events into actions and starts the
 * document programs as separate processes. The window calls free functions that pass each event to
 * the Launcher behind their user pointer. Handlers compare the pointer with rectangles kept from
 * layout, change the state and request a repaint instead of drawing. While view is 1, mouse,
 * scroll and key input goes to the chat. create() has to succeed before events arrive, and
 * shutdown() ends the background work and writes the recent list if it changed.
 */
#include "launcher.hpp"

#include <cstring>
#include <exception>

#include "app_shell/child_processes.hpp"
#include "app_shell/default_log.hpp"
#include "app_shell/startup.hpp"
#include "assistant/task_payloads.hpp"
#include "encryption.hpp"
#include "kstv_platform/folders.hpp"
#include "kstv_task.h"
#include "paste.hpp"
#include "settings.hpp"
#include "office_texts.hpp"

namespace kestova::shell {

namespace {

// The user pointer is the Launcher registered in create(), so that object must neither move nor be
// destroyed while the window can still call back.
void paint_cb(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float s, void* user) {
    static_cast<Launcher*>(user)->on_paint(c, x, y, w, h, s);
}
void mouse_cb(kstv_mouse_event kind, int32_t x, int32_t y, uint32_t, void* user) {
    static_cast<Launcher*>(user)->on_mouse(static_cast<int32_t>(kind), x, y);
}
void scroll_cb(int32_t, int32_t vertical, int32_t x, int32_t y, void* user) {
    static_cast<Launcher*>(user)->on_scroll(vertical, x, y);
}
void char_cb(uint32_t unit, void* user) { static_cast<Launcher*>(user)->on_char(unit); }
void key_cb(int32_t key, int32_t ctrl, int32_t shift, void* user) { static_cast<Launcher*>(user)->on_key(key, ctrl, shift); }
void context_cb(int32_t x, int32_t y, void* user) { static_cast<Launcher*>(user)->on_context_menu(x, y); }
void drop_cb(const char* const* paths, int32_t count, int32_t, int32_t, void* user) {
    static_cast<Launcher*>(user)->on_drop_files(paths, count);
}
void chat_home(void* user, int32_t, int32_t, int32_t) { static_cast<Launcher*>(user)->show_home(); }

}  // namespace

Launcher::Launcher() = default;

// Does nothing without a window, so state changes may call it before create() or after a failed
// one.
void Launcher::repaint() {
    if (window != nullptr) kstv_ui_request_repaint(window);
}

// The hook, when set, takes over completely. The fallback box has no place for the error flag and
// drops it.
void Launcher::message(const std::string& caption, const std::string& text, bool error) {
    if (show_message) show_message(caption, text, error);
    else kstv_ui_message_box(nullptr, caption.c_str(), text.c_str());
}

bool Launcher::create(const std::string& language) {
    spanish = language == "es";
    kstv_ui_window_options options{};
    options.title = "Kestova Office";
    options.width = 1440;
    options.height = 920;
    options.dark = 1;
    options.centered = 1;
    kstv_error err{};
    // The pointer is set back to null on failure, which keeps repaint() harmless afterwards.
    if (kstv_ui_create_window(&options, &window, &err) != KSTV_OK || window == nullptr) {
        app::default_log().error("kstv_ui_create_window: {}", err.message);
        window = nullptr;
        return false;
    }
    kstv_ui_set_chrome_visible(window, 0);
    // Comes before the loading below because save_recents() hands its work to a task.
    app::start_task_scheduler();
    // The order is fixed: the home screen's program number is used directly as an index into this
    // list, and the number in each entry repeats its position.
    apps = {{"Writer", ui_text_c(spanish, "app_writer"), "Kestova-Writer", 0xff2b579a, 0, {}},
            {"Calc", ui_text_c(spanish, "app_calc"), "Kestova-Calc", 0xff217346, 1, {}},
            {"Slides", ui_text_c(spanish, "app_slides"), "Kestova-Slides", 0xffb7472a, 2, {}}};
    // A directory set before create() is kept; an empty one becomes the executable's own.
    if (program_dir.empty()) program_dir = kstv::platform::executable_dir();
    if (resource_dir.empty()) resource_dir = kstv::platform::executable_dir();
    // Must come before the texts.get() calls below, which copy strings into the folder view and
    // the chat.
    texts.load(resource_dir, spanish ? "es" : "en");
    folder_view.empty_folder_title = texts.get(Text::folder_empty_title);
    folder_view.empty_folder_detail = texts.get(Text::folder_empty_detail);
    min_password_length = load_launcher_settings(launcher_settings_path()).min_password_length;
    // The callback captures the window pointer by value, so it reads no member of the launcher
    // when it runs.
    kstv_ui_window* const repaint_target = window;
    copies = std::make_unique<CopyWatcher>([repaint_target] { kstv_ui_request_repaint(repaint_target); });
    load_recents();
    // The order matters: permanent_index() looks at the records that init() sets up.
    folders.init(documents_root(), spanish);
    current_folder = folders.permanent_index();
    folder_open = false;
    load_favorites();
    chat = std::make_unique<ChatWindow>(spanish);
    chat->window = window;
    chat->model_changed_text = texts.get(Text::model_changed);
    chat->on_home = chat_home;
    chat->home_user = this;
    // The first letter decides, in either case: "chat" starts in the chat view, while "home" or an
    // empty value changes nothing.
    if (auto v = kstv::platform::env("KSTV_SHELL_VIEW"); v && !v->empty() && (v->front() == 'C' || v->front() == 'c'))
        view = 1;
    model_panel = std::make_unique<ModelPanel>(spanish);
    model_panel->window = window;
    model_panel->start_refresh();
    // Registered after the chat, the panel and the lists exist and before the window is shown, so
    // the first paint and the first input find them in place.
    kstv_ui_set_paint_callback(window, paint_cb, this);
    kstv_ui_set_mouse_callback(window, mouse_cb, this);
    kstv_ui_set_scroll_callback(window, scroll_cb, this);
    kstv_ui_set_char_callback(window, char_cb, this);
    kstv_ui_set_key_callback(window, key_cb, this);
    kstv_ui_set_context_callback(window, context_cb, this);
    kstv_ui_set_drop_files_callback(window, drop_cb, this);
    kstv_ui_show_window(window);
    handle_leftover_copies();
    return true;
}

// Also works after a failed create(): the pointers are tested or simply reset, and an unchanged
// recent list is not written.
void Launcher::shutdown() {
    if (chat) chat->cancel_job();
    if (model_panel) model_panel->cancel_jobs();
    // A pass stops after its current file (the marks say how far it got); the watcher writes
    // back what was saved and leaves the copies of programs still running to the next start.
    pass.reset();
    copies.reset();
    // A save still queued when the scheduler stops would be dropped: write the last list here
    // (a background save of it that finishes later sees it is not newer and writes nothing).
    if (recents_changed) save_recents_job(nullptr, new_recents_save(recents_path(), format_recents(recents)));
}

// Stops exceptions here so that none passes through the window library that called. The frame may
// stay half drawn, and the next repaint starts over.
void Launcher::on_paint(kstv_canvas* c, int32_t x, int32_t y, int32_t w, int32_t h, float s) {
    try {
        paint(c, x, y, w, h, s);
    } catch (const std::exception& e) {
        app::default_log().critical("shell: paint() threw (suppressed): {}", e.what());
    } catch (...) {
        app::default_log().critical("shell: paint() threw a non-std exception (suppressed)");
    }
}

// ---- Documents and programs ------------------------------------------------------------------

pid_t Launcher::launch_program(const char* exe, const std::string& document) {
    const std::string dir = program_dir.empty() ? kstv::platform::executable_dir() : program_dir;
    std::vector<std::string> args;
    if (!document.empty()) args.push_back(document);
    const pid_t pid = app::start_program(dir + "/" + exe, args);
    // A failed start is logged and the negative id returned; the user is told nothing here. A
    // program started without a document is not added to running_documents.
    if (pid < 0) app::default_log().warn("could not start {}", exe);
    else if (!document.empty()) running_documents.push_back({document, pid});
    return pid;
}

void Launcher::open_document(const std::string& path) {
    if (path.empty()) return;
    // Made absolute first so that the started program and the recent list get the same path,
    // whatever the working directory is.
    const std::string absolute = absolute_path(path);
    launch_program(program_exe_for_kind(file_kind_of(absolute)), absolute);
    add_recent(absolute);
    repaint();
}

void Launcher::open_file_dialog() {
    // Labels and patterns alternate, so the ten strings make the five filters counted below; a new
    // filter needs two more strings and a higher count.
    const char* filters[10] = {
        ui_text_c(spanish, "filter_kestova"), "*.docx;*.xlsx;*.csv;*.pptx", ui_text_c(spanish, "filter_docx"), "*.docx",
        ui_text_c(spanish, "filter_xlsx_csv"), "*.xlsx;*.csv", ui_text_c(spanish, "filter_pptx"), "*.pptx",
        ui_text_c(spanish, "filter_all"), "*.*"};
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = ui_text_c(spanish, "open_file");
    options.filters = filters;
    options.filter_count = 5;
    std::vector<char> path(4096, 0);
    int32_t length = 0;
    kstv_error err{};
    const kstv_result r = kstv_ui_open_file_dialog(window, &options, path.data(), static_cast<int32_t>(path.size()),
                                                   &length, &err);
    if (r != KSTV_OK) {
        app::default_log().warn("open dialog failed: {}", err.message[0] ? err.message : "?");
        return;
    }
    // A successful call without a path opens nothing. The string below is built from the returned
    // length, not from a terminator.
    if (length <= 0) return;
    open_document(std::string(path.data(), static_cast<std::size_t>(length)));
}

void Launcher::open_recent(const RecentEntry& entry) {
    const RecentEntry copy = entry;  // add_recent reorders the list the entry lives in
    // Entries are checked when clicked. For a missing one the list is corrected, saved and
    // repainted before the message appears, and the hovered index is dropped because the rows
    // after it have moved up.
    if (!exists_any(copy.path)) {
        remove_recent(recents, copy.path);
        save_recents();
        hovered_item = -1;
        repaint();
        message(texts.get(Text::recent_caption), texts.format(Text::recent_gone, {{"name", copy.name}, {"folder", copy.folder}}),
                true);
        return;
    }
    launch_program(program_exe_for_kind(copy.kind), copy.path);
    add_recent(copy.path);
    repaint();
}

// ---- Lists -----------------------------------------------------------------------------------

void Launcher::load_favorites() {
    // Cleared first, so a file that cannot be read leaves no favourites instead of the old ones.
    favourites.clear();
    std::string text;
    if (read_text_file(favorites_path(), text)) favourites = parse_favorites(text);
}

// Written at once on the calling thread, unlike the recent list, which goes through a task.
void Launcher::save_favorites() { write_text_file_atomic(favorites_path(), format_favorites(favourites)); }

void Launcher::toggle_favorite(int32_t key) {
    // erase() returns how many keys it removed, so 0 means the key was absent and has to be added.
    if (!favourites.erase(key)) favourites.insert(key);
    save_favorites();
    repaint();
}

void Launcher::load_recents() {
    recents.clear();
    std::string text;
    if (read_text_file(recents_path(), text)) recents = parse_recents(text);
}

void Launcher::add_recent(const std::string& path) {
    if (path.empty()) return;
    const std::string stored = absolute_path(path);
    // Removing the path before inserting it moves a known document to the front without a
    // duplicate: opening C in A, B, C gives C, A, B. The oldest entries beyond kMaxRecents fall
    // off the end.
    remove_recent(recents, stored);
    recents.insert(recents.begin(), make_recent_entry(stored));
    if (recents.size() > kMaxRecents) recents.resize(kMaxRecents);
    save_recents();
}

// The text is formatted here, so the job works on a snapshot and never reads the live list. Once
// the submit succeeds the task owns the payload and only the handle is released; if it fails, the
// same payload goes to the job function directly. recents_changed stays set, which makes
// shutdown() write the list once more.
void Launcher::save_recents() {
    recents_changed = true;
    RecentsSave* save = new_recents_save(recents_path(), format_recents(recents));
    kstv_task* task = nullptr;
    kstv_error err{};
    // A save dropped by a stopping scheduler is freed by its release; the exit writes the list.
    if (kstv_task_submit_v2(save_recents_job, &assistant::release_payload<RecentsSave>, save, 0, 0, &task, &err) ==
        KSTV_OK) {
        kstv_task_release(task);
        return;
    }
    app::default_log().warn("recents: task submit failed ({}), writing inline", err.message);
    save_recents_job(nullptr, save);
}

// ---- Input -----------------------------------------------------------------------------------

void Launcher::open_folder(int32_t index) {
    if (index < 0 || index >= static_cast<int32_t>(folders.records.size())) return;
    current_folder = index;
    folder_open = true;
    // Emptied before the reload, which builds its path from current_folder and current_subfolder;
    // a leftover value would list a wrong place.
    current_subfolder.clear();
    folder_view.scroll.offset = 0;
    reload_folder_items();
    repaint();
}

void Launcher::open_subfolder(const std::string& name) {
    // Takes a single path component. Refusing "." and ".." and anything with a slash keeps the
    // joined path below the chosen folder.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos) return;
    // The value is relative to the folder record: "2024" and then "May" gives "2024/May".
    current_subfolder = current_subfolder.empty() ? name : current_subfolder + "/" + name;
    folder_view.scroll.offset = 0;
    reload_folder_items();
    repaint();
}

void Launcher::go_up() {
    // "2024/May" becomes "2024", then an empty string, which stands for the folder itself. Another
    // call at that level leaves it empty.
    const std::size_t slash = current_subfolder.rfind('/');
    current_subfolder = slash == std::string::npos ? std::string() : current_subfolder.substr(0, slash);
    folder_view.scroll.offset = 0;
    reload_folder_items();
    repaint();
}

// An index out of range gives an empty path, which reload_folder_items() takes as nothing to list.
std::string Launcher::shown_folder_path() const {
    if (current_folder < 0 || current_folder >= static_cast<int32_t>(folders.records.size())) return {};
    const std::string& base = folders.records[static_cast<std::size_t>(current_folder)].path;
    return current_subfolder.empty() ? base : base + "/" + current_subfolder;
}

void Launcher::close_folder() {
    folder_open = false;
    hovered_item = -1;
    repaint();
}

void Launcher::show_home() {
    view = 0;
    repaint();
}

// Starts from an empty, readable state, so a missing path does not show as a read error. The
// hovered index is dropped because it would point into the old list.
void Launcher::reload_folder_items() {
    hovered_item = -1;
    folder_items.clear();
    folder_readable = true;
    folder_error = 0;
    const std::string path = shown_folder_path();
    if (path.empty()) return;
    FolderListing listing = list_folder(path);
    folder_readable = listing.readable;
    folder_error = listing.error;
    // The ".." entry goes in first, and even when the listing failed, so an unreadable subfolder
    // still offers a way back.
    if (!current_subfolder.empty()) {
        FolderItem up;
        up.name = "..";
        up.path = parent_of(path);
        up.folder = true;
        folder_items.push_back(std::move(up));
    }
    for (auto& item : listing.items) folder_items.push_back(std::move(item));
}

// The sidebar is tested first. The grid counts while a folder or the Recent tab is showing, since
// both draw with folder_view; null tells the caller to scroll something else.
ScrollRange* Launcher::scroll_at(float x, float y) {
    if (sidebar.rows_rect.contains(x, y) || sidebar.scroll.track.contains(x, y)) return &sidebar.scroll;
    if ((folder_open || home_tab == 1) && (folder_view.grid_rect.contains(x, y) || folder_view.scroll.track.contains(x, y)))
        return &folder_view.scroll;
    return nullptr;
}

bool Launcher::scroll_key(int32_t key) {
    // The keys scroll what lies under the pointer: the sidebar there, else the grid.
    ScrollRange* range = sidebar_rect.contains(pointer_x, pointer_y) ? &sidebar.scroll
                         : (folder_open || home_tab == 1)               ? &folder_view.scroll
                                                                        : nullptr;
    if (range == nullptr || !range->key(key)) return false;
    repaint();
    return true;
}

// The order of the tests is the priority: chat, a running drag, the model panel, scroll bars, the
// notice, hovering, then clicks. The code treats kind 0 as a press, 1 as a move and 2 as a
// release.
void Launcher::on_mouse(int32_t kind, int32_t xi, int32_t yi) {
    if (view == 1) {
        if (chat) chat->on_mouse(kind, xi, yi);
        return;
    }
    const float x = static_cast<float>(xi), y = static_cast<float>(yi);
    pointer_x = x;
    pointer_y = y;
    // A drag takes the events until the release, even when the pointer leaves the track, so
    // nothing under it reacts.
    if (dragging != nullptr) {
        if (kind == 1) dragging->drag_thumb_to(y - drag_grab);
        if (kind == 2) dragging = nullptr;
        repaint();
        return;
    }
    // The panel may decline an event by returning false, and the tests below then still get it.
    if (model_panel && model_panel_rect.contains(x, y) && model_panel->on_mouse(kind, xi, yi)) return;
    if (kind == 0) {
        for (ScrollRange* range : {&sidebar.scroll, &folder_view.scroll}) {
            if (range == &folder_view.scroll && !(folder_open || home_tab == 1)) continue;
            if (range->thumb.contains(x, y)) {
                dragging = range;
                // Keeps the distance from the thumb's top to the pointer. Pressed 6 pixels down,
                // the thumb stays 6 pixels above the pointer instead of jumping to it.
                drag_grab = y - range->thumb.top;
                return;
            }
            if (range->track.contains(x, y)) {
                range->page(y < range->thumb.top ? -1 : 1);
                repaint();
                return;
            }
        }
        // The close button has no effect while a pass exists.
        if (!notice.text.empty() && notice_close_rect.contains(x, y) && !pass) {
            notice = {};
            repaint();
            return;
        }
    }
    if (kind == 1) {
        int32_t app = -1;
        for (std::size_t i = 0; i < apps.size(); ++i)
            if (apps[i].rect.contains(x, y)) {
                app = static_cast<int32_t>(i);
                break;
            }
        const bool assistant = assistant_rect.contains(x, y), open = open_button_rect.contains(x, y);
        int32_t item = -1, card = -1;
        // Grid and cards are never tested together, so at most one of the two indexes is set and
        // the other resets to -1.
        if (folder_open || home_tab == 1) item = folder_view.item_at(x, y);
        else if (home_tab == 0 || home_tab == 2) card = home.card_at(x, y);
        const bool in_sidebar = sidebar_rect.contains(x, y);
        // Skips the repaint when nothing changed. Inside the sidebar it repaints on each move,
        // because no hover state of its rows is compared here.
        if (app == hovered_app && assistant == assistant_hovered && open == open_hovered && card == hovered_card &&
            item == hovered_item && !in_sidebar)
            return;
        hovered_app = app;
        assistant_hovered = assistant;
        open_hovered = open;
        hovered_card = card;
        hovered_item = item;
        repaint();
        return;
    }
    // Releases and other kinds end here; what follows acts on presses.
    if (kind != 0) return;
    if (assistant_rect.contains(x, y)) {
        view = 1;
        repaint();
        return;
    }
    if (open_button_rect.contains(x, y)) {
        open_file_dialog();
        return;
    }
    for (const auto& app : apps) {
        if (!app.rect.contains(x, y)) continue;
        current_program = app.kind;
        folder_open = false;
        hovered_item = -1;
        repaint();
        launch_program(app.exe, {});
        return;
    }
    if (sidebar_rect.contains(x, y)) {
        // The sidebar consumes a press even when it hits no action, so the tests below never see
        // it.
        const SidebarAction action = sidebar.hit(x, y);
        switch (action.kind) {
            case SidebarAction::new_document:
                folder_open = false;
                hovered_item = -1;
                repaint();
                break;
            case SidebarAction::open_folder: open_folder(action.folder); break;
            case SidebarAction::rename_folder: rename_folder(action.folder); break;
            case SidebarAction::new_folder: new_folder(); break;
            case SidebarAction::none: break;
        }
        return;
    }
    if (!folder_open) {
        const int32_t tab = home.tab_at(x, y);
        if (tab >= 0) {
            // A folder and the Recent tab share this offset, so changing tabs starts at the top.
            if (tab != home_tab) folder_view.scroll.offset = 0;
            home_tab = tab;
            repaint();
            return;
        }
    }
    if (folder_open) {
        const int32_t item = folder_view.item_at(x, y);
        if (item < 0 || item >= static_cast<int32_t>(folder_items.size())) return;
        // A copy is needed: go_up() and open_subfolder() rebuild folder_items, and a reference to
        // the entry or its name would dangle.
        const FolderItem chosen = folder_items[static_cast<std::size_t>(item)];
        if (chosen.folder) {
            if (chosen.name == ".." && !current_subfolder.empty()) go_up();
            else open_subfolder(chosen.name);
            return;
        }
        // Subfolders were handled above, so this check stops the opening of documents and not the
        // moving between folders.
        if (refuse_while_busy(shown_folder_path())) return;
        // An encrypted file takes its own route, and this branch does not add its path to the
        // recent list.
        if (chosen.encrypted) {
            open_encrypted_file(chosen.path, chosen.kind);
        } else {
            launch_program(program_exe_for_kind(chosen.kind), chosen.path);
            add_recent(chosen.path);
        }
        repaint();
        return;
    }
    if (home_tab == 1) {
        const int32_t item = folder_view.item_at(x, y);
        if (item >= 0 && item < static_cast<int32_t>(recents.size())) open_recent(recents[static_cast<std::size_t>(item)]);
        return;
    }
    if (home_tab == 0 || home_tab == 2) {
        // Asked before card_at(), otherwise a click on a star would start the program.
        const int32_t star = home.star_at(x, y);
        if (star >= 0) {
            toggle_favorite(favourite_key(home.card_program(star), home.card_kind(star)));
            return;
        }
        const int32_t card = home.card_at(x, y);
        if (card >= 0) {
            const int32_t program = home.card_program(card);
            // card_program() gives 3 for a bad index, which fails this check against the three
            // entries of apps.
            if (program >= 0 && program < static_cast<int32_t>(apps.size()))
                launch_program(apps[static_cast<std::size_t>(program)].exe, {});
        }
    }
}

void Launcher::on_scroll(int32_t notches, int32_t xi, int32_t yi) {
    const float x = static_cast<float>(xi), y = static_cast<float>(yi);
    if (view == 1) {
        if (chat) chat->on_scroll(notches, xi, yi);
        return;
    }
    if (model_panel && model_panel_rect.contains(x, y)) {
        model_panel->on_scroll(notches, xi, yi);
        return;
    }
    if (ScrollRange* range = scroll_at(x, y)) {
        range->scroll_notches(notches);
        repaint();
        return;
    }
    if (!folder_open && home_tab >= 0 && home_tab <= 2 && content_rect.contains(x, y)) {
        // A notch moves 40 pixels, and a positive count goes up. With a limit of 200 and an offset
        // of 180, one notch down gives 220 and is held at 200.
        home_scroll = std::max(0.0f, std::min(home.max_scroll, home_scroll - static_cast<float>(notches) * 40));
        repaint();
        return;
    }
    // What no area above claimed goes to the model panel, such as scrolling over the content on
    // the AI Models tab.
    if (model_panel) model_panel->on_scroll(notches, xi, yi);
}

void Launcher::on_key(int32_t key, int32_t ctrl, int32_t shift) {
    if (view == 1) {
        if (chat) chat->on_key(key, ctrl, shift);
        return;
    }
    scroll_key(key);
}

void Launcher::on_char(uint32_t unit) {
    if (view == 1 && chat) chat->on_char(unit);
}

// Dropped files go to the chat, so the view switches to it whatever was showing.
void Launcher::on_drop_files(const char* const* paths, int32_t count) {
    if (count <= 0 || paths == nullptr) return;
    view = 1;
    if (chat) chat->on_drop_files(paths, count);
    repaint();
}

void Launcher::on_context_menu(int32_t xi, int32_t yi) {
    if (view != 0) return;
    const float x = static_cast<float>(xi), y = static_cast<float>(yi);
    if (folder_open && current_folder >= 0 && current_folder < static_cast<int32_t>(folders.records.size()) &&
        content_rect.contains(x, y)) {
        if (pass && path_inside(shown_folder_path(), pass->folder)) return;  // the pass owns the folder
        size_t length = 0;
        // With a null buffer of size 0 these calls ask whether a format is present without
        // fetching it. One of the four is enough to enable the entry.
        const bool offered = kstv_ui_clipboard_get_data(kCopiedFilesFormat, nullptr, 0, &length) == KSTV_OK ||
                             kstv_ui_clipboard_get_data(kUriListFormat, nullptr, 0, &length) == KSTV_OK ||
                             kstv_ui_clipboard_get_data("image/png", nullptr, 0, &length) == KSTV_OK ||
                             kstv_ui_clipboard_get_data(KSTV_UI_CLIPBOARD_TEXT, nullptr, 0, &length) == KSTV_OK;
        const kstv_ui_menu_item items[1] = {{texts.get(Text::menu_paste).c_str(), 1, offered ? 0u : KSTV_MENU_DISABLED}};
        // The call returns the id of the chosen entry, and 1 is the id given to Paste above;
        // another result means nothing is pasted.
        if (kstv_ui_show_context_menu(window, items, 1, xi, yi) == 1) paste_into_open_folder();
        return;
    }
    if (sidebar_rect.contains(x, y)) {
        const int32_t index = sidebar.folder_at(x, y);
        if (index >= 0 && index < static_cast<int32_t>(folders.records.size())) folder_menu(index, xi, yi);
    }
}

}  // namespace kestova::shell
