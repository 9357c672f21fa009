// Crop mode of a picture (the rectangle is edited aside and written back on leaving, one undo
// entry when it changed) and following a text box's link: slide jumps, and web and mail links
// opened by xdg-open with the link as one argument, never through a shell.
#include "app_shell/child_processes.hpp"
#include "main_window.hpp"
#include "slides_log.hpp"

namespace kestova::slides {

namespace {

bool starts_with_ascii_ci(const std::string& text, const char* prefix) {
    size_t i = 0;
    for (; prefix[i] != '\0'; ++i) {
        if (i >= text.size()) return false;
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 0x20);
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

// The first call copies the picture's crop into the crop_ members; the second writes them back and
// leaves crop mode.
void MainWindow::toggle_image_crop() {
    Slide* s = current();
    if (s == nullptr) return;
    if (!crop_mode) {
        if (selected_picture < 0 || static_cast<size_t>(selected_picture) >= s->pictures.size()) return;
        const Picture& p = s->pictures[static_cast<size_t>(selected_picture)];
        crop_mode = true;
        crop_picture = selected_picture;
        crop_left = p.crop_x;
        crop_top = p.crop_y;
        crop_width = p.crop_w;
        crop_height = p.crop_h;
        crop_handle = -1;
        request_repaint();
        return;
    }
    // The index is tested again on leaving, because it was stored by an earlier call.
    if (crop_picture >= 0 && static_cast<size_t>(crop_picture) < s->pictures.size()) {
        const Picture& p = s->pictures[static_cast<size_t>(crop_picture)];
        if (p.crop_x != crop_left || p.crop_y != crop_top || p.crop_w != crop_width || p.crop_h != crop_height) {
            push_undo();
            // Looked up anew after push_undo, so the write does not go through a reference taken
            // before it.
            Picture& q = current()->pictures[static_cast<size_t>(crop_picture)];
            q.crop_x = crop_left;
            q.crop_y = crop_top;
            q.crop_w = crop_width;
            q.crop_h = crop_height;
        }
    }
    cancel_crop();
}

// Leaves crop mode without touching the picture; toggle_image_crop also ends here, after its
// write.
void MainWindow::cancel_crop() {
    crop_mode = false;
    crop_picture = crop_handle = -1;
    if (drag_mode == 8) drag_mode = 0;
    request_repaint();
}

// True means the link was recognised, not that anything moved: "#next" on the last slide outside a
// show returns true and stays there.
bool MainWindow::follow_hyperlink(const std::string& link, bool in_show) {
    if (link.empty()) return false;
    if (link == "#next") {
        if (in_show) play_next(true);
        else if (current_slide + 1 < deck.slides.size()) select_slide(current_slide + 1, false);
        return true;
    }
    if (link == "#prev") {
        if (in_show) play_previous();
        else if (current_slide > 0 && current_slide < deck.slides.size()) select_slide(current_slide - 1, false);
        return true;
    }
    for (const char* prefix : {"http://", "https://", "mailto:", "ftp://"}) {
        if (!starts_with_ascii_ci(link, prefix)) continue;
        const pid_t pid = app::start_program_on_path("xdg-open", {link});
        // A failed start shows just as rc=-1 in the log; the link still counts as followed.
        slides_log().info("slides: opened link {} (spawn rc={})", link, pid > 0 ? 0 : -1);
        return true;
    }
    slides_log().warn("slides: not opening link with disallowed scheme: {}", link);
    return false;
}

}  // namespace kestova::slides
