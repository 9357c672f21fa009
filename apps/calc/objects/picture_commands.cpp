// Pictures, media and embedded-object placeholders: Insert Picture decodes a file into the
// object's picture; Insert Media and Insert Object place a card that names the file or the object
// (nothing of the file is copied); a media card opens its file with the desktop's opener.
#include <string>
#include <vector>

#include "app_shell/clipboard_items.hpp"
#include "cell_grid.hpp"
#include "kstv_runtime.h"
#include "object_dialogs.hpp"
#include "picture_objects.hpp"
#include "shapes.hpp"
#include "text_helpers.hpp"
#include "window_system.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// Counted in bytes, not characters: the longest path pick_file hands back is 1023 bytes.
constexpr int32_t kPicturePathCapacity = 1024;

// The picked path of an open dialog with the filters (name, pattern pairs); "" when cancelled.
std::string pick_file(CellGrid& g, const char* title, const std::vector<const char*>& filters) {
    if (g.window == nullptr) return {};
    kstv_ui_file_dialog_options options{};
    options.struct_size = sizeof options;
    options.title = title;
    options.filters = filters.data();
    // The list alternates names and patterns, so its four entries for pictures make two filters.
    // An entry without its partner would be dropped by the division.
    options.filter_count = static_cast<int32_t>(filters.size() / 2);
    options.selected_filter = 0;
    std::vector<char> path(kPicturePathCapacity, '\0');
    int32_t length = 0;
    kstv_error err{};
    if (kstv_ui_open_file_dialog(g.window, &options, path.data(), kPicturePathCapacity, &length, &err) != KSTV_OK || length < 1 ||
        length >= kPicturePathCapacity)
        return {};
    return std::string(path.data(), static_cast<size_t>(length));
}

const char* all_files(const CellGrid& g) { return ui_text_c(g.spanish, "all_files"); }

}  // namespace

void CellGrid::insert_image() {
    if (window == nullptr) return;
    // Runs before the picker opens, so the edit is committed even when the user then cancels.
    commit_edit();
    const std::string path = pick_file(*this, ui_text_c(spanish, "insert_picture"),
                                       {ui_text_c(spanish, "images"), "*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff",
                                        all_files(*this), "*.*"});
    if (path.empty()) return;
    DrawObject o;
    if (!picture_from_file(path, o)) {
        kstv_log_warn("calc", "image decode failed");
        set_status(ui_text(spanish, "could_not_load_image"));
        request_repaint();
        return;
    }
    o.uri = path;
    o.framed = true;
    // Adds only the file's bytes and extension. When it gives up, for instance on a file over its
    // size limit, the object is still inserted with its decoded pixels.
    keep_picture_file(path, o);
    add_drawing_object(std::move(o), true);
}

// False means either that no PNG could be read or that it did not decode. Only the second case has
// already committed the edit and set a status, so a caller that tries another kind of paste after
// false may find both done.
bool CellGrid::paste_clipboard_picture() {
    // 67,108,864 bytes, well inside the int32_t range that the size is cast to for the decoder.
    constexpr size_t kLargest = 64u << 20;  // as a picture file kept in a workbook
    auto png = std::make_shared<std::vector<uint8_t>>();
    if (!app::read_clipboard_item("image/png", *png, kLargest)) return false;
    commit_edit();
    DrawObject o;
    if (!picture_from_image(png->data(), static_cast<int32_t>(png->size()), o)) {
        set_status(ui_text(spanish, "could_not_load_image"));
        request_repaint();
        return false;
    }
    o.framed = true;
    // Has to follow the decode, which reads through png; the move leaves png null.
    o.source_bytes = std::move(png);
    o.source_format = "png";
    add_drawing_object(std::move(o), true);
    return true;
}

// Gives the object a blank 160 x 100 picture, since what the user sees is the card that
// draw_object_content draws from the URI. The status is set only when add_drawing_object reports
// success.
void CellGrid::place_placeholder_object(const std::string& uri, const std::string& status) {
    DrawObject o;
    o.pixel_width = kShapeWidth;
    o.pixel_height = kShapeHeight;
    // 16,000 zero values, each a fully transparent pixel.
    o.pixels = std::make_shared<const std::vector<uint32_t>>(static_cast<size_t>(kShapeWidth) * kShapeHeight, 0u);
    o.uri = uri;
    o.framed = true;
    if (add_drawing_object(std::move(o), true)) set_status(status);
}

void CellGrid::insert_media() {
    if (window == nullptr) return;
    commit_edit();
    const std::string path = pick_file(*this, ui_text_c(spanish, "insert_media"),
                                       {ui_text_c(spanish, "media"),
                                        "*.mp4;*.avi;*.mov;*.mkv;*.webm;*.wmv;*.mp3;*.wav;*.m4a;*.aac;*.ogg;*.flac",
                                        all_files(*this), "*.*"});
    if (path.empty()) return;
    place_placeholder_object("media://" + path, ui_text_c(spanish, "media_inserted"));
}

void CellGrid::insert_object() {
    if (window == nullptr) return;
    commit_edit();
    const char* title = ui_text_c(spanish, "insert_object");
    const char* items[] = {ui_text_c(spanish, "create_from_file"), ui_text_c(spanish, "create_new_blank")};
    // Answers the index in items: 0 is from a file, 1 is a new blank object. Whatever else comes
    // back ends the command without a change.
    const int32_t how = kstv_ui_list_dialog(window, title, items, 2, 0, nullptr);
    std::string name;
    if (how == 1) {
        name = ask_text(window, title, ui_text_c(spanish, "object_type"), ui_text_c(spanish, "default_object_type"), 128);
        if (name.empty()) return;
    } else if (how == 0) {
        const std::string path = pick_file(*this, title, {all_files(*this), "*.*"});
        if (path.empty()) return;
        // Only the file's name goes into the URI, so the object keeps no way back to its folder,
        // unlike media, which stores the whole path.
        name = base_name(path);
    } else {
        return;
    }
    // Only the file branch can arrive here with an empty name, because the prompt branch has
    // already returned.
    if (name.empty()) name = spanish_text("Object", "Objeto");  // part of the stored object address
    place_placeholder_object("ole://" + name, ui_text_c(spanish, "ole_object_inserted"));
}

// A result above 0 from the launcher counts as started. An empty path returns at once and leaves
// the status as it was.
void CellGrid::open_media(const std::string& path) {
    if (path.empty()) return;
    // One argument and no shell: the path is never read as a command line.
    if (app::start_program_on_path("xdg-open", {path}) > 0)
        set_status(ui_text(spanish, "playing_media"));
    else
        set_status(ui_text(spanish, "could_not_start_xdg_open"));
    request_repaint();
}

}  // namespace kestova::calc
