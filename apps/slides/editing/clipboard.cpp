// Copy, cut and paste. Text selected in a box travels through the system clipboard; shapes, a
// picture or a whole text box through the internal one, which keeps its contents after a paste,
// so each paste lands 0.03 of the slide right of and below the stored element. A copied picture
// also goes on the system clipboard as a PNG, and a copy of shapes takes the system clipboard
// (with nothing on it), so the internal copy is pasted only while the system clipboard still
// holds this program's copy: after another program copies a picture, Paste brings that picture.
#include "clipboard.hpp"

#include <algorithm>

#include "app_shell/clipboard_items.hpp"
#include "clipboard_bitmap.hpp"
#include "kstv_ui.h"
#include "main_window.hpp"
#include "text_offsets.hpp"

namespace kestova::slides {

namespace {

constexpr float kPasteOffset = 0.03f;
// The largest picture item read: the bitmap of the pixel limit with room for its header.
constexpr size_t kClipboardItemLimit = kClipboardPixelLimit * 4 + (1u << 20);

float pasted_position(float v, float size) {
    return size >= 1 ? 0 : std::clamp(v + kPasteOffset, 0.0f, 1.0f - size);
}

// A copy of a stored shape, picture or box moved right and down by the paste offset.
template <class Element>
Element pasted(Element e) {
    e.x = pasted_position(e.x, e.w);
    e.y = pasted_position(e.y, e.h);
    return e;
}

bool read_item(const char* format, std::vector<uint8_t>& bytes) {
    return app::read_clipboard_item(format, bytes, kClipboardItemLimit);
}

bool read_png_item(const std::vector<uint8_t>& bytes, std::vector<uint32_t>& pixels, int32_t& width,
                   int32_t& height) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
    const auto length = static_cast<int32_t>(bytes.size());
    int32_t w = 0, h = 0;
    if (kstv_ui_image_probe_memory(bytes.data(), length, &w, &h) != KSTV_OK || w < 1 || h < 1 ||
        static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kClipboardPixelLimit)
        return false;
    uint32_t* decoded = nullptr;
    if (kstv_ui_image_decode_memory(bytes.data(), length, &decoded, &w, &h) != KSTV_OK || decoded == nullptr ||
        w < 1 || h < 1 || static_cast<uint64_t>(w) * static_cast<uint64_t>(h) > kClipboardPixelLimit) {
        kstv_ui_image_free(decoded);
        return false;
    }
    pixels.assign(decoded, decoded + static_cast<size_t>(w) * static_cast<size_t>(h));
    kstv_ui_image_free(decoded);
    width = w;
    height = h;
    return true;
}

}  // namespace

std::string clipboard_text() {
    for (int attempt = 0; attempt < 4; ++attempt) {
        int32_t length = 0;
        if (kstv_ui_clipboard_get_text(nullptr, 0, &length) != KSTV_OK || length <= 0) return {};
        std::string text(static_cast<size_t>(length) + 1, '\0');
        int32_t now = 0;
        if (kstv_ui_clipboard_get_text(text.data(), length + 1, &now) != KSTV_OK) return {};
        if (now == length) {
            text.resize(static_cast<size_t>(length));
            return text;
        }
        // The text changed between the two calls: ask again.
    }
    return {};
}

void set_clipboard_text(const std::string& text) {
    if (text.size() > static_cast<size_t>(INT32_MAX)) return;
    kstv_ui_clipboard_set_text(text.data(), static_cast<int32_t>(text.size()));
}

bool read_clipboard_image(std::vector<uint32_t>& pixels, int32_t& width, int32_t& height) {
    pixels.clear();
    width = height = 0;
    std::vector<uint8_t> bytes;
    if (read_item("image/bmp", bytes)) return decode_clipboard_bitmap(bytes.data(), bytes.size(), pixels, width, height);
    if (read_item("image/png", bytes)) return read_png_item(bytes, pixels, width, height);
    return false;
}

namespace {

// The picture's pixels on the system clipboard as a PNG.
void put_picture_on_clipboard(const Picture& picture) {
    if (!picture.has_pixels()) return;
    size_t length = 0;
    if (kstv_ui_image_encode_png(picture.pixels.data(), picture.px_width, picture.px_height, 0, nullptr, &length) !=
        KSTV_OK)
        return;
    std::vector<uint8_t> png(length);
    if (kstv_ui_image_encode_png(picture.pixels.data(), picture.px_width, picture.px_height, 0, png.data(), &length) !=
        KSTV_OK)
        return;
    const kstv_ui_clipboard_item item{"image/png", png.data(), length};
    kstv_ui_clipboard_set_data(&item, 1);
}

}  // namespace

bool MainWindow::paste_clipboard_picture() {
    Picture picture;
    if (!read_clipboard_image(picture.pixels, picture.px_width, picture.px_height) || picture.px_width < 1 ||
        picture.px_height < 1)
        return false;
    // Half the slide's width, or 0.9 of its height for a tall picture, centred.
    const float a = static_cast<float>(picture.px_height) / static_cast<float>(picture.px_width);
    const float r = slide_aspect_ratio();
    float w = 0.5f, h = a * 0.5f / r;
    if (h > 0.9f) {
        h = 0.9f;
        w = r * 0.9f / a;
    }
    w = std::clamp(w, 0.02f, 1.0f);
    h = std::clamp(h, 0.02f, 1.0f);
    picture.w = w;
    picture.h = h;
    picture.x = std::max(0.0f, std::clamp(0.5f - w / 2, 0.0f, 1.0f - w));
    picture.y = std::max(0.0f, std::clamp(0.5f - h / 2, 0.0f, 1.0f - h));
    push_undo();
    const int64_t index = deck.add_picture(current_slide, picture);
    if (index >= 0) {
        selected_picture = static_cast<int32_t>(index);
        selected_shape = -1;
        selected_shapes.clear();
        selected_box = -1;
    }
    request_repaint();
    return true;
}

void MainWindow::clear_internal_clipboard() {
    clipboard_kind = 0;
    clipboard_shapes.clear();
    clipboard_picture = Picture{};
    clipboard_box = TextBox{};
}

void MainWindow::copy_selection() {
    Slide* s = current();
    if (s == nullptr) return;
    if (TextBox* box = active_text_box(); box != nullptr) {
        clear_internal_clipboard();
        if (has_text_selection()) {
            const uint64_t lo = std::min<uint64_t>(selection_start(), box->text.size());
            const uint64_t hi = std::min<uint64_t>(selection_end(), box->text.size());
            set_clipboard_text(box->text.substr(lo, hi - lo));
        } else {
            set_clipboard_text(box->text);
            clipboard_box = *box;
            clipboard_kind = 3;
        }
        return;
    }
    if (selected_picture >= 0 && static_cast<size_t>(selected_picture) < s->pictures.size()) {
        clear_internal_clipboard();
        clipboard_picture = s->pictures[static_cast<size_t>(selected_picture)];
        clipboard_kind = 2;
        put_picture_on_clipboard(clipboard_picture);
        return;
    }
    if (selected_shape >= 0 || !selected_shapes.empty()) {
        clear_internal_clipboard();
        for (const int32_t i : selected_shape_indices()) clipboard_shapes.push_back(s->shapes[static_cast<size_t>(i)]);
        if (!clipboard_shapes.empty()) {
            clipboard_kind = 1;
            kstv_ui_clipboard_set_data(nullptr, 0);
        }
    }
}

void MainWindow::cut_selection() {
    if (TextBox* box = active_text_box(); box != nullptr) {
        if (!has_text_selection()) {
            if (!box->text.empty()) push_undo();
            box = active_text_box();
            set_clipboard_text(box->text);
            clear_internal_clipboard();
            clipboard_box = *box;
            clipboard_kind = 3;
            box->text.clear();
            box->runs.clear();
            caret = 0;
            selection_anchor = -1;
        } else {
            push_undo();
            box = active_text_box();
            const uint64_t lo = std::min<uint64_t>(selection_start(), box->text.size());
            const uint64_t hi = std::min<uint64_t>(selection_end(), box->text.size());
            set_clipboard_text(box->text.substr(lo, hi - lo));
            delete_selection();
            clear_internal_clipboard();
        }
        request_repaint();
        return;
    }
    copy_selection();
    Slide* s = current();
    if (s == nullptr) return;
    if (clipboard_kind == 2 && selected_picture >= 0 && static_cast<size_t>(selected_picture) < s->pictures.size()) {
        push_undo();
        s = current();
        s->forget_element(ElementKind::picture, static_cast<size_t>(selected_picture));
        s->pictures.erase(s->pictures.begin() + selected_picture);
        selected_picture = -1;
    } else if (clipboard_kind == 1 && (selected_shape >= 0 || !selected_shapes.empty())) {
        const std::vector<int32_t> doomed = selected_shape_indices();
        push_undo();
        erase_shapes(doomed);
    }
    request_repaint();
}

namespace {

// The clipboard's text into the edited box in place of its selection: into the run ending at the
// caret, or as a run of its own. False when the clipboard holds no text.
bool paste_text(MainWindow& w, bool own_run) {
    const std::string text = clipboard_text();
    if (text.empty()) return false;
    w.push_undo();
    TextBox* box = w.active_text_box();
    w.delete_selection();
    w.caret = clamp_to_char_start(box->text, w.caret);
    w.caret = own_run ? w.insert_text_run(*box, w.caret, text) : box->insert_text(w.caret, text);
    w.selection_anchor = -1;
    w.request_repaint();
    return true;
}

}  // namespace

void MainWindow::paste() {
    if (active_text_box() != nullptr) {
        paste_text(*this, false);
        return;
    }
    if (notes_editing) return;
    Slide* s = current();
    if (s == nullptr) return;
    if (kstv_ui_clipboard_is_own() == 0 && paste_clipboard_picture()) return;
    switch (clipboard_kind) {
    case 1: {
        if (clipboard_shapes.empty()) return;
        push_undo();
        s = current();
        const auto first = static_cast<int32_t>(s->shapes.size());
        for (const Shape& shape : clipboard_shapes) {
            s->shapes.push_back(pasted(shape));
            s->raise_to_top(ElementKind::shape, s->shapes.size() - 1);
        }
        set_selection(first);
        for (auto i = first + 1; i < static_cast<int32_t>(s->shapes.size()); ++i) add_to_selection(i);
        selected_shape = first;
        selected_box = selected_picture = -1;
        break;
    }
    case 2: {
        if (!clipboard_picture.has_pixels()) return;
        push_undo();
        s = current();
        s->pictures.push_back(pasted(clipboard_picture));
        s->raise_to_top(ElementKind::picture, s->pictures.size() - 1);
        selected_picture = static_cast<int32_t>(s->pictures.size() - 1);
        selected_box = -1;
        set_selection(-1);
        break;
    }
    case 3: {
        push_undo();
        s = current();
        s->boxes.push_back(pasted(clipboard_box));
        s->raise_to_top(ElementKind::box, s->boxes.size() - 1);
        begin_text_edit(static_cast<int32_t>(s->boxes.size() - 1), 0);
        break;
    }
    default: return;
    }
    request_repaint();
}

void MainWindow::paste_plain() {
    if (active_text_box() == nullptr) paste();
    else paste_text(*this, true);
}

}  // namespace kestova::slides
