// The icon table, the icon folder and the cache of icon files.
#include "ribbon/icons.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "canvas.hpp"
#include "kstv_ui_test.h"
#include "ribbon/ribbon.hpp"

namespace kestova::ui::internal {

namespace {

struct IconEntry {
    const char* file;
    const char* label;
};

// Index 0 has no icon; 12 has a drawing but no file; 28/53 and 29/54 share their files.
constexpr IconEntry kIcons[kIconCount + 1] = {
    {"", "None"},
    {"paste", "Paste"}, {"cut", "Cut"}, {"copy", "Copy"}, {"formatpaintbrush", "FormatBrush"},
    {"bold", "Bold"}, {"italic", "Italic"}, {"underline", "Underline"}, {"strikeout", "Strike"},
    {"subscript", "Subscript"}, {"superscript", "Superscript"}, {"changecasetoupper", "ChangeCase"},
    {"", "ClearFormat"}, {"color", "FontColor"}, {"backcolor", "Highlight"},
    {"fontworkgalleryfloater", "TextEffect"}, {"defaultbullet", "Bullets"}, {"defaultnumbering", "Numbering"},
    {"outlinebullet", "MultiList"}, {"decrementindent", "IndentDec"}, {"incrementindent", "IndentInc"},
    {"sortascending", "Sort"}, {"controlcodes", "ShowMarks"}, {"alignleft", "AlignLeft"},
    {"alignhorizontalcenter", "AlignCenter"}, {"alignright", "AlignRight"}, {"alignblock", "Justify"},
    {"spacepara15", "LineSpacing"}, {"backgroundcolor", "Shading"}, {"borderdialog", "Borders"},
    {"searchdialog", "FindReplace"}, {"open", "Open"}, {"save", "Save"}, {"undo", "Undo"}, {"redo", "Redo"},
    {"grow", "FontGrow"}, {"shrink", "FontShrink"}, {"insertgraphic", "Image"}, {"inserttable", "Table"},
    {"insertdraw", "Shapes"}, {"drawchart", "Chart"}, {"inserthyperlink", "Link"}, {"insertheader", "Header"},
    {"insertpagenumberfield", "PageNum"}, {"text", "TextBox"}, {"insertsymbol", "Symbol"},
    {"insertmath", "Equation"}, {"colorsettings", "Themes"}, {"pagemargin", "Margins"},
    {"orientation", "Orientation"}, {"attributepagesize", "PageSize"}, {"formatcolumns", "Columns"},
    {"watermark", "Watermark"}, {"backgroundcolor", "PageColor"}, {"borderdialog", "PageBorders"},
    {"numberformatpercent", "Percent"}, {"colorscaleformatdialog", "ColorScale"},
    {"formatcelldialog", "Cells"}, {"designerdialog", "StylePalette"}, {"datafilterautofilter", "Funnel"},
    {"editannotation", "CommentBubble"}, {"calculate", "CalcNow"}, {"auditmenu", "Audit"},
    {"definename", "NameDef"}, {"freezepanes", "Freeze"}, {"defineprintarea", "PrintArea"},
};

// A decoded icon file, premultiplied in Cairo's ARGB32 layout; never changed once made, so any
// thread may draw from it.
struct IconImage {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

struct IconState {
    std::mutex lock;
    std::string folder;
    // Null entries remember names whose file could not be loaded.
    std::unordered_map<std::string, std::shared_ptr<const IconImage>> cache;
};

IconState& icon_state() {
    static IconState* s = new IconState();  // lives for the process, like the images it hands out
    return *s;
}

// What item icons drew, for the test seam: icons from named files, and bar marks in place of an
// icon with the items behind them (each item once, as "command icon-name").
struct ItemIconCounts {
    std::mutex lock;
    int64_t named_files = 0;
    int64_t fallback_marks = 0;
    std::vector<std::string> missing;
};

ItemIconCounts& counts() {
    static ItemIconCounts* c = new ItemIconCounts();
    return *c;
}

void count_named_file() {
    ItemIconCounts& c = counts();
    std::lock_guard guard(c.lock);
    ++c.named_files;
}

void count_fallback(const RibbonItem& item) {
    ItemIconCounts& c = counts();
    std::lock_guard guard(c.lock);
    ++c.fallback_marks;
    try {
        std::string entry = item.command + " " + item.icon_name;
        for (const auto& known : c.missing)
            if (known == entry) return;
        if (c.missing.size() < 256) c.missing.push_back(std::move(entry));
    } catch (const std::bad_alloc&) {
        // The count stands; only the item's entry is lost.
    }
}

std::shared_ptr<const IconImage> decode(const std::string& path) {
    uint32_t* pixels = nullptr;
    int32_t w = 0, h = 0;
    if (kstv_ui_image_decode_file(path.c_str(), &pixels, &w, &h) != KSTV_OK || pixels == nullptr) return nullptr;
    std::shared_ptr<IconImage> image;
    try {
        image = std::make_shared<IconImage>();
        image->width = w;
        image->height = h;
        image->pixels.resize(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
        for (std::size_t i = 0; i < image->pixels.size(); ++i) {
            const uint32_t p = pixels[i];  // straight B, G, R, A bytes: 0xAARRGGBB as a word
            const uint32_t a = p >> 24;
            auto mul = [a](uint32_t v) { return (v * a + 127) / 255; };
            image->pixels[i] = (a << 24) | (mul((p >> 16) & 0xFF) << 16) | (mul((p >> 8) & 0xFF) << 8) | mul(p & 0xFF);
        }
    } catch (const std::bad_alloc&) {
        image.reset();
    }
    kstv_ui_image_free(pixels);
    return image;
}

// The cached answer for the name, loading it on first use. Null for an empty folder or name
// (nothing is cached then) and for files that did not load.
std::shared_ptr<const IconImage> load_icon_file(std::string_view name) {
    if (name.empty()) return nullptr;
    IconState& s = icon_state();
    // The file is read under the lock so that a name is decoded once even when two renders ask
    // for it together; icon files are small and the decoder refuses huge ones before allocating.
    std::lock_guard guard(s.lock);
    if (s.folder.empty()) return nullptr;
    std::string key(name);
    if (auto it = s.cache.find(key); it != s.cache.end()) return it->second;
    auto image = decode(s.folder + "/" + key + ".png");
    s.cache.emplace(std::move(key), image);
    return image;
}

}  // namespace

std::string_view icon_file_name(int32_t index) {
    return index >= 0 && index <= kIconCount ? kIcons[index].file : "";
}

std::string_view icon_sheet_label(int32_t index) {
    return index >= 0 && index <= kIconCount ? kIcons[index].label : "";
}

void set_icon_folder(const char* dir) {
    IconState& s = icon_state();
    std::lock_guard guard(s.lock);
    s.folder = dir != nullptr ? dir : "";
}

std::string icon_folder() {
    IconState& s = icon_state();
    std::lock_guard guard(s.lock);
    return s.folder;
}

bool draw_icon_file(kstv_canvas* c, std::string_view name, float x, float y, float size) {
    // A zero scale would put the whole Cairo context into its error state for the rest of the
    // paint; an icon squeezed to nothing (a button narrower than its margins) draws nothing.
    if (!can_draw(c) || !(size > 0.0f) || !std::isfinite(x) || !std::isfinite(y) || !std::isfinite(size)) return false;
    const auto image = load_icon_file(name);
    if (image == nullptr || image->width <= 0 || image->height <= 0) return false;
    cairo_t* cr = c->canvas;
    // The image-to-device matrix must be invertible, or Cairo would fail the whole context.
    cairo_matrix_t current, place, product;
    cairo_get_matrix(cr, &current);
    cairo_matrix_init(&place, size / image->width, 0, 0, size / image->height, x, y);
    cairo_matrix_multiply(&product, &place, &current);
    cairo_matrix_t inverse = product;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return false;
    // A surface of our own over the shared pixels: Cairo only reads them.
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image->pixels.data())), CAIRO_FORMAT_ARGB32,
        image->width, image->height, image->width * 4);
    if (cairo_surface_status(surface) == CAIRO_STATUS_SUCCESS) {
        cairo_save(cr);
        cairo_rectangle(cr, x, y, size, size);
        cairo_set_matrix(cr, &product);
        cairo_set_source_surface(cr, surface, 0, 0);
        // Icon files are drawn at 60 pixels and shown down to 13: plain bilinear sampling skips
        // source pixels below half size and breaks thin strokes, so shrinking filters the area.
        const bool shrinking = size * 1.5f < static_cast<float>(std::max(image->width, image->height));
        cairo_pattern_set_filter(cairo_get_source(cr), shrinking ? CAIRO_FILTER_GOOD : CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
        cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_surface_destroy(surface);
    return true;
}

bool item_has_picture(const RibbonItem& item) {
    if (item.icon >= 1 && item.icon <= kIconCount) return true;
    return !item.icon_name.empty() && load_icon_file(item.icon_name) != nullptr;
}

void draw_indexed_icon(kstv_canvas* c, int32_t index, float x, float y, float size, uint32_t color, float scale) {
    if (draw_icon_file(c, icon_file_name(index), x, y, size)) return;
    draw_vector_icon(c, index, x, y, size, color, scale);
}

void draw_item_icon(kstv_canvas* c, const RibbonItem& item, float x, float y, float size, uint32_t color,
                    float scale) {
    if (!item.icon_name.empty() && draw_icon_file(c, item.icon_name, x, y, size)) {
        count_named_file();
        return;
    }
    if (item.icon < 1 || item.icon > kIconCount) {
        if (can_draw(c) && size > 0.0f) count_fallback(item);
        draw_vector_icon(c, item.icon, x, y, size, color, scale);
        return;
    }
    draw_indexed_icon(c, item.icon, x, y, size, color, scale);
}

}  // namespace kestova::ui::internal

using namespace kestova::ui::internal;

KSTV_API void kstv_ui_test_ribbon_icon_counts(kstv_ui_test_ribbon_icons* out, int32_t reset) {
    try {
        ItemIconCounts& c = counts();
        std::lock_guard guard(c.lock);
        if (out != nullptr) {
            *out = kstv_ui_test_ribbon_icons{};
            out->named_files = c.named_files;
            out->fallback_marks = c.fallback_marks;
            std::size_t used = 0;
            for (const auto& entry : c.missing) {
                if (used + entry.size() + 2 > sizeof(out->missing)) break;  // whole lines only
                std::memcpy(out->missing + used, entry.data(), entry.size());
                used += entry.size();
                out->missing[used++] = '\n';
            }
        }
        if (reset != 0) {
            c.named_files = 0;
            c.fallback_marks = 0;
            c.missing.clear();
        }
    } catch (...) {
        // Only the entry text can fail to allocate; the counts stay as they were.
    }
}
