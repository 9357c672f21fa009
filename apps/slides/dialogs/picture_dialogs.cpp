// Compress Pictures, Color / Contrast and Paste Special.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "clipboard.hpp"
#include "dialog_fields.hpp"
#include "kstv_ui.h"
#include "main_window.hpp"
#include "picture_resample.hpp"
#include "text_offsets.hpp"

namespace kestova::slides {

namespace picture_dialogs {

// Indexed by the row chosen in prompt_compress_pictures, so the order must match that dialog's
// rows; row 2, the Web row, gives 640.
constexpr int32_t kCompressTargets[] = {1600, 1024, 640, 320};
// Room for the longest value in range, "-100", with its terminator and some to spare.
constexpr size_t kPercentCapacity = 8;

// The value x 100 rounded half away from zero, in decimal.
std::string percent_text(float value) {
    // A NaN or infinity has no meaningful integer for lround to return, so it is shown as zero.
    if (!std::isfinite(value)) return "0";
    return std::to_string(static_cast<long>(std::lround(static_cast<double>(value) * 100.0)));
}

// Returns null when there is no slide, nothing is selected or the index lies past the end. The
// result points into the slide's picture vector, so callers look it up again after a dialog or
// push_undo instead of holding on to it.
Picture* selected_picture_of(MainWindow& w) {
    Slide* s = w.current();
    if (s == nullptr || w.selected_picture < 0 || static_cast<size_t>(w.selected_picture) >= s->pictures.size())
        return nullptr;
    return &s->pictures[static_cast<size_t>(w.selected_picture)];
}

}  // namespace picture_dialogs

void MainWindow::prompt_compress_pictures() {
    if (window == nullptr || current() == nullptr) return;
    const char* title = tr("compress_pictures");
    Picture* picture = picture_dialogs::selected_picture_of(*this);
    if (picture == nullptr) {
        kstv_ui_message_box(window, title, tr("select_image_to_compress"));
        return;
    }
    if (!picture->has_pixels()) return;
    const char* const rows[] = {tr("compress_high"), tr("compress_medium"),
                                "Web (640 px)", tr("compress_email")};
    const int32_t choice = kstv_ui_list_dialog(window, title, rows, 4, 0, nullptr);
    if (choice < 0 || choice > 3) return;
    // Looked up afresh because the pointer dates from before the dialog ran.
    picture = picture_dialogs::selected_picture_of(*this);
    if (picture == nullptr || !picture->has_pixels()) return;
    const int32_t target = picture_dialogs::kCompressTargets[choice];
    const int32_t width = picture->px_width, height = picture->px_height;
    // Compression only shrinks: a 1000 x 800 picture with target 1024 gets the message and stays
    // untouched.
    if (target >= std::max(width, height)) {
        kstv_ui_message_box(window, title, tr("image_already_small"));
        return;
    }
    const PixelSize to = compressed_size(width, height, target);
    // Resampled into a separate buffer before push_undo, so an empty result leaves neither an undo
    // step nor a half-changed picture.
    std::vector<uint32_t> pixels = resample_nearest(picture->pixels, width, height, target, to);
    if (pixels.empty()) return;
    push_undo();
    picture = picture_dialogs::selected_picture_of(*this);
    if (picture == nullptr) return;
    picture->pixels = std::move(pixels);
    picture->source.reset();  // the file no longer matches the pixels
    picture->source_ext.clear();
    picture->px_width = to.width;
    picture->px_height = to.height;
    // Must follow the new pixels and both sizes, which have to agree with each other by then.
    picture->apply_adjustments();
    // Pixel counts before and after, widened to 64 bits before multiplying so large pictures do
    // not overflow. A 4000 x 3000 picture at target 1600 reports 12000000 and 1920000.
    const std::string text =
        tr_fill("picture_compressed", {{"before", std::to_string(static_cast<long long>(width) * height)},
                                       {"after", std::to_string(static_cast<long long>(to.width) * to.height)},
                                       {"width", std::to_string(to.width)},
                                       {"height", std::to_string(to.height)}});
    kstv_ui_message_box(window, title, text.c_str());
    request_repaint();
}

void MainWindow::prompt_image_color() {
    if (window == nullptr || current() == nullptr) return;
    Picture* picture = picture_dialogs::selected_picture_of(*this);
    if (picture == nullptr) {
        kstv_ui_message_box(window, tr("image_color"), tr("select_image_to_recolor"));
        return;
    }
    // Kept beside the editable buffers so that an edit can be told from a plain confirmation. A
    // stored 0.125 is shown as "13"; writing that back unedited would turn it into 0.13.
    const std::string brightness_shown = picture_dialogs::percent_text(picture->brightness);
    const std::string contrast_shown = picture_dialogs::percent_text(picture->contrast);
    char brightness[picture_dialogs::kPercentCapacity], contrast[picture_dialogs::kPercentCapacity];
    ::slides::fill_field(brightness, sizeof brightness, brightness_shown);
    ::slides::fill_field(contrast, sizeof contrast, contrast_shown);
    kstv_ui_form_field fields[3] = {};
    fields[0].kind = 2;
    fields[0].label = tr("recolor");
    fields[0].choices = tr("recolor_modes");
    // Washout is tested first, so it wins if both flags are set.
    fields[0].selected = picture->washout ? 2 : picture->grayscale ? 1 : 0;
    fields[1].label = tr("brightness_percent");
    fields[1].text = brightness;
    fields[1].text_capacity = sizeof brightness;
    fields[2].label = tr("contrast_percent");
    fields[2].text = contrast;
    fields[2].text_capacity = sizeof contrast;
    if (kstv_ui_form_dialog(window, tr("color_contrast"), fields, 3) != 1) return;
    // Checked before push_undo, so a selection that is gone leaves no empty undo step.
    if (picture_dialogs::selected_picture_of(*this) == nullptr) return;
    const int32_t mode = std::clamp(fields[0].selected, 0, 2);
    push_undo();
    picture = picture_dialogs::selected_picture_of(*this);
    // Both flags come from the one mode, so at most one is set afterwards; mode 0 clears both.
    picture->grayscale = mode == 1;
    picture->washout = mode == 2;
    // A percentage confirmed as shown keeps the exact stored value.
    if (::slides::field_edited(brightness, brightness_shown))
        picture->brightness = static_cast<float>(::slides::field_number(brightness, -100, 100) / 100.0);
    if (::slides::field_edited(contrast, contrast_shown))
        picture->contrast = static_cast<float>(::slides::field_number(contrast, -100, 100) / 100.0);
    // Called once the flags and both percentages are stored, so it works from the complete new
    // settings.
    picture->apply_adjustments();
    request_repaint();
}

void MainWindow::prompt_paste_special() {
    if (window == nullptr || current() == nullptr) return;
    const char* title = tr("paste_special");
    const char* const rows[] = {tr("paste_text_only"), tr("paste_formatted_text"), tr("paste_as_picture")};
    const int32_t choice = kstv_ui_list_dialog(window, title, rows, 3, 0, nullptr);
    if (choice < 0 || choice > 2) return;
    // Rows 0 and 1 insert text and share this path; row 2 goes on to the picture paste below.
    if (choice < 2) {
        if (active_text_box() == nullptr) return;
        const std::string text = clipboard_text();
        // Leaving here, ahead of the deletion, means an empty clipboard does not cost the user the
        // selected text.
        if (text.empty()) return;
        push_undo();
        delete_selection();
        // Fetched after push_undo and delete_selection, so the caret is clamped against the text
        // as it stands once the selection is gone.
        TextBox* box = active_text_box();
        caret = clamp_to_char_start(box->text, caret);
        // Text only goes through insert_text_run, formatted text through the box's own
        // insert_text; either call returns the new caret.
        caret = choice == 0 ? insert_text_run(*box, caret, text) : box->insert_text(caret, text);
        // The old anchor and goal column described the text before the paste, so both are reset to
        // -1.
        selection_anchor = -1;
        caret_goal_x = -1;
        caret_blink_ms = now_ms();
        request_repaint();
        return;
    }
    // With no picture to paste, a one-row list serves as the notice and its result is ignored.
    if (!paste_clipboard_picture()) {
        const char* const only[] = {tr("no_image_on_clipboard")};
        kstv_ui_list_dialog(window, title, only, 1, 0, nullptr);
    }
}

}  // namespace kestova::slides
