// Commands that add drawings to the image objects: the arrow and flowchart galleries, the basic
// shapes, freeform drawings of typed points, pictures from files, the sample chart and the object
// menu. Every change to the image objects counts as unsaved work.
#include <algorithm>

#include "app_shell/clipboard_items.hpp"
#include "app_shell/default_log.hpp"
#include "editor_dialogs.hpp"
#include "file_dialogs.hpp"
#include "kstv_ui.h"
#include "shape_raster.hpp"
#include "text_editor.hpp"

namespace kestova::writer {

namespace {

int32_t caret_paragraph(const TextEditor& e) {
    int32_t p = 0, o = 0;
    e.caret(&p, &o);
    return p;
}

// A grid dialog of eight labels (text keys) in two columns; the chosen index, or -1.
int32_t choose_kind(const TextEditor& e, const char* title, const char* const* labels) {
    // The array has room for exactly eight labels, so every label table passed in must hold eight
    // keys.
    const char* cells[8];
    for (int i = 0; i < 8; ++i) cells[i] = e.tr(labels[i]);
    const int32_t chosen = kstv_ui_grid_dialog(e.window, title, cells, 8, 2);
    // A result outside 0..7 becomes -1, so callers need only test for a negative kind.
    return chosen >= 0 && chosen <= 7 ? chosen : -1;
}

// The object appended; `select` makes it the selected image.
void add_object(TextEditor& e, const TextEditor::ImageObject& object, bool select) {
    // The index is taken after the append: with three images already present, the new one is
    // selected as 3.
    e.images.push_back(object);
    if (select) e.selected_image = static_cast<int32_t>(e.images.size()) - 1;
    e.mark_model_changed();
    e.repaint();
}

// The position in this table is the kind handed to shapes::arrow_inside, so the order must match
// its cases.
constexpr const char* kArrowLabels[8] = {
    "right_arrow", "left_arrow", "up_arrow",
    "down_arrow", "left_right", "up_down",
    "bent_arrow", "curved_arrow",
};
// Same rule as above, with the cases of shapes::flowchart_inside.
constexpr const char* kFlowchartLabels[8] = {
    "process", "decision", "terminator", "data",
    "document", "preparation", "connector", "delay",
};
// The order follows shapes::basic_inside. insert_shape also depends on the line being at index 7.
constexpr const char* kShapeLabels[8] = {
    "rectangle", "rounded", "ellipse", "triangle",
    "diamond", "arrow", "star", "line",
};

// Both galleries share this path: choose, rasterise, fill in the record, append. Nothing in the
// editor changes until add_object, so the early returns leave no trace.
void insert_gallery(TextEditor& e, shapes::Gallery gallery) {
    if (e.doc == nullptr || e.window == nullptr) return;
    const bool arrows = gallery == shapes::Gallery::arrows;
    const int32_t kind = arrows ? choose_kind(e, e.tr("arrow_shapes"), kArrowLabels)
                                : choose_kind(e, e.tr("flowchart_shapes"), kFlowchartLabels);
    if (kind < 0) return;
    const uint32_t color = shapes::shape_color(e.theme_accent);
    uint32_t* pixels = shapes::rasterize_gallery(gallery, kind, color);
    if (pixels == nullptr) return;
    TextEditor::ImageObject object;
    object.anchor_para = caret_paragraph(e);
    object.pixels = pixels;
    object.px_width = shapes::kGalleryWidth;
    object.px_height = shapes::kGalleryHeight;
    object.width_in = 2.5f;
    // redraw_selected_shape refuses a negative kind. Gallery kinds have their own numbering and
    // would be redrawn there as the wrong basic shape.
    object.shape_kind = -1;  // a picture from now on
    add_object(e, object, true);
    if (arrows)
        app::default_log().info("insert_arrow_shapes: kind={} {}x{} after para {}", kind, shapes::kGalleryWidth,
                                shapes::kGalleryHeight, object.anchor_para);
    else
        app::default_log().info("insert_flowchart_shapes: kind={} {}x{} after para {}", kind, shapes::kGalleryWidth,
                                shapes::kGalleryHeight, object.anchor_para);
}

// A decoded picture (pixels owned by the object from now on) after the caret's paragraph: 96
// pixels per inch, at most 6.5 inches; a very narrow picture a quarter inch wider. `source`, the
// encoded bytes, is what a save writes when given.
void place_image(TextEditor& e, uint32_t* pixels, int32_t width, int32_t height,
                 std::shared_ptr<const std::string> source = nullptr) {
    // Examples: 480 pixels show at 5 inches, 960 would be 10 and are held to 6.5, and 12 pixels
    // (0.125 inch) become 0.375.
    const float d = static_cast<float>(width) / 96.0f;
    float shown = std::min(6.5f, d);
    if (shown < 0.25f) shown = std::min(d + 0.25f, 6.5f);
    TextEditor::ImageObject object;
    object.anchor_para = caret_paragraph(e);
    object.pixels = pixels;
    object.px_width = width;
    object.px_height = height;
    object.width_in = shown;
    // Null for a picture from a file; a pasted picture brings its PNG bytes.
    object.source = std::move(source);
    // Unlike the drawn shapes, a placed picture does not become the selected image.
    add_object(e, object, false);
}

}  // namespace

void TextEditor::insert_arrow_shapes() { insert_gallery(*this, shapes::Gallery::arrows); }

void TextEditor::insert_flowchart_shapes() { insert_gallery(*this, shapes::Gallery::flowchart); }

// The chart goes into its own list, not among the image objects, and starts with fixed sample
// values. No dialog is shown, so only the document is required.
void TextEditor::insert_chart() {
    if (doc == nullptr) return;
    const int32_t p = caret_paragraph(*this);
    charts.push_back({p, tr("chart"), {3, 7, 5, 9, 4, 6}});
    app::default_log().info("insert_chart after para {}", p);
    repaint();
}

void TextEditor::insert_shape() {
    if (doc == nullptr || window == nullptr) return;
    const int32_t kind = choose_kind(*this, tr("insert_shape"), kShapeLabels);
    if (kind < 0) return;
    const uint32_t fill = shapes::shape_color(theme_accent), line = shapes::rim_color(fill);
    // A line covers just 5 pixels either side of its middle, so a 300-pixel box would be mostly
    // empty. At height 40 the band runs from 15 to 25.
    const int32_t width = 400, height = kind == 7 ? 40 : 300;
    // Filled at full opacity, with an outline of style 1 that is 3 pixels thick.
    uint32_t* pixels = rasterize_shape(kind, width, height, true, fill, 255, line, 1, 3);
    if (pixels == nullptr) return;
    ImageObject object;
    object.anchor_para = caret_paragraph(*this);
    object.pixels = pixels;
    object.px_width = width;
    object.px_height = height;
    object.width_in = 3.0f;
    // The kind and the two colours are stored because redraw_selected_shape rebuilds the pixels
    // from the record. The style fields not set here stay at the record's defaults.
    object.shape_kind = kind;
    object.fill_color = fill;
    object.line_color = line;
    add_object(*this, object, true);
    app::default_log().info("insert_shape: kind={} {}x{} after para {}", kind, width, height, object.anchor_para);
}

void TextEditor::insert_freeform() {
    if (doc == nullptr || window == nullptr) return;
    const char* title = tr("freeform_drawing");
    const std::string answer =
        prompt_text(*this, title, tr("points_x_y"),
                    "10,80 30,20 50,70 70,20 90,80", 512)
            .text;
    if (answer.empty()) return;
    const std::vector<shapes::Point> points = shapes::parse_freeform_points(answer);
    // Counted after parsing, which drops unreadable tokens: "10,80 abc" leaves one point and ends
    // with the message.
    if (points.size() < 2) {
        kstv_ui_message_box(window, title, tr("enter_least_two"));
        return;
    }
    // Needed for the log line only; rasterize_freeform makes the same test itself to decide on the
    // fill.
    const bool closed = shapes::freeform_closed(points);
    uint32_t* pixels = shapes::rasterize_freeform(points, shapes::shape_color(theme_accent));
    if (pixels == nullptr) return;
    ImageObject object;
    object.anchor_para = caret_paragraph(*this);
    object.pixels = pixels;
    object.px_width = shapes::kFreeformCanvas;
    object.px_height = shapes::kFreeformCanvas;
    object.width_in = 2.5f;
    add_object(*this, object, true);
    app::default_log().info("insert_freeform: {} points closed={} after para {}", points.size(), closed,
                            object.anchor_para);
}

void TextEditor::insert_image() {
    if (doc == nullptr || window == nullptr) return;
    // Pairs of a label and its patterns; the 2 passed to open_dialog counts pairs, not strings.
    static const char* const kFilters[] = {"Images (*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff)",
                                           "*.png;*.jpg;*.jpeg;*.bmp;*.gif;*.tif;*.tiff", "All Files (*.*)", "*.*"};
    const std::string file = open_dialog(window, nullptr, kFilters, 2, "png", "insert_image");
    if (!file.empty()) insert_image(file);
}

// Takes a path directly and opens no dialog, so it works without a window. The result tells
// whether a picture was added.
bool TextEditor::insert_image(const std::string& file) {
    if (doc == nullptr) return false;
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    const kstv_result rc = kstv_ui_image_decode_file(file.c_str(), &pixels, &width, &height);
    // Success is accepted only with a buffer and a positive size. If a buffer came back but
    // another test fails, it is released here, since no object will own it.
    if (rc != KSTV_OK || pixels == nullptr || width <= 0 || height <= 0) {
        app::default_log().error("insert_image: decode '{}' failed (rc={})", file, static_cast<int>(rc));
        if (pixels != nullptr) kstv_ui_image_free(pixels);
        return false;
    }
    // From here on the image object owns the pixels, so they must not be freed in this method.
    place_image(*this, pixels, width, height);
    app::default_log().info("insert_image: '{}' {}x{}", file, width, height);
    return true;
}

bool TextEditor::paste_clipboard_image() {
    // 64 MiB, which also keeps the byte count well within the int32_t that the decoder takes
    // below.
    constexpr size_t kLargest = 64u << 20;
    std::vector<uint8_t> png;
    // The document is tested first, so the clipboard is not read when there is nowhere to put a
    // picture.
    if (doc == nullptr || !app::read_clipboard_item("image/png", png, kLargest)) return false;
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    const kstv_result rc =
        kstv_ui_image_decode_memory(png.data(), static_cast<int32_t>(png.size()), &pixels, &width, &height);
    if (rc != KSTV_OK || pixels == nullptr || width <= 0 || height <= 0) {
        app::default_log().error("paste: clipboard picture does not decode (rc={})", static_cast<int>(rc));
        if (pixels != nullptr) kstv_ui_image_free(pixels);
        return false;
    }
    // The encoded bytes are copied into a shared string, because the local buffer ends with this
    // call while a save needs them later.
    place_image(*this, pixels, width, height, std::make_shared<const std::string>(png.begin(), png.end()));
    return true;
}

void TextEditor::insert_object() {
    if (doc == nullptr || window == nullptr) return;
    const char* items[] = {tr("image_from_file_more"), tr("chart"), tr("table_more"), tr("equation"), tr("shape_more")};
    // The case numbers are positions in items, so a reordered menu needs reordered cases. A result
    // outside 0 to 4, such as a cancelled dialog, does nothing.
    switch (kstv_ui_list_dialog(window, tr("insert_object"), items, 5, 0, nullptr)) {
    case 0: insert_image(); break;
    case 1: insert_chart(); break;
    case 2:
        // The callback may be unset, so it is tested before the call.
        if (run_command) run_command("ins.table");  // the table model's own command
        break;
    case 3: insert_equation(); break;
    case 4: insert_shape(); break;
    default: break;
    }
}

bool TextEditor::redraw_selected_shape() {
    // The order matters: both bounds are tested before the index is used, and only then is the
    // kind read.
    if (selected_image < 0 || selected_image >= static_cast<int32_t>(images.size()) ||
        images[static_cast<size_t>(selected_image)].shape_kind < 0) {
        if (window != nullptr)
            kstv_ui_message_box(window, tr("drawing_object"), tr("no_shape_selected"));
        return false;
    }
    ImageObject& o = images[static_cast<size_t>(selected_image)];
    // The new picture is drawn at the old pixel size before the old one is released. If that
    // fails, the object still has its former pixels.
    uint32_t* pixels = rasterize_shape(o.shape_kind, o.px_width, o.px_height, o.fill_on != 0, o.fill_color,
                                       o.fill_opacity, o.line_color, o.line_style, o.line_width);
    if (pixels == nullptr) return false;
    // Released before the pointer is overwritten; the other way round, the old buffer would be
    // lost and the new one freed.
    kstv_ui_image_free(o.pixels);
    o.pixels = pixels;
    mark_model_changed();
    repaint();
    return true;
}

}  // namespace kestova::writer
