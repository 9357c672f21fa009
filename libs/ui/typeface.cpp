// Typeface resolution and the process-wide typeface caches.
#include "typeface.hpp"

#include <cairo-ft.h>
#include FT_ADVANCES_H

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "kstv_platform/font_match.hpp"

namespace kestova::ui::internal {

namespace {

// ---- UTF-8 -------------------------------------------------------------------------------------

// Decodes one character at text[i], advancing i; malformed bytes give U+FFFD one byte at a time.
char32_t next_char(std::string_view text, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(text[i]);
    if (b0 < 0x80) { ++i; return b0; }
    int len = b0 >= 0xF0 && b0 < 0xF5 ? 4 : b0 >= 0xE0 ? 3 : b0 >= 0xC2 && b0 < 0xE0 ? 2 : 0;
    if (b0 >= 0xF5) len = 0;
    if (len == 0 || i + len > text.size()) { ++i; return 0xFFFD; }
    char32_t code = b0 & (0x7F >> len);
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(text[i + k]);
        if ((b & 0xC0) != 0x80) { ++i; return 0xFFFD; }
        code = (code << 6) | (b & 0x3F);
    }
    const bool overlong = (len == 3 && code < 0x800) || (len == 4 && (code < 0x10000 || code > 0x10FFFF));
    if (overlong || (code >= 0xD800 && code <= 0xDFFF)) { ++i; return 0xFFFD; }
    i += len;
    return code;
}

// ---- fontconfig and FreeType, shared by the whole process --------------------------------------

struct FontSystem {
    FT_Library library = nullptr;
    std::mutex face_lock;  // FreeType face creation and the file cache
    std::map<std::pair<std::string, int>, std::unique_ptr<Typeface>> by_file;
};

FontSystem& font_system() {
    static FontSystem* system = [] {
        auto* s = new FontSystem();  // kept until unload: typefaces handed out point into it
        if (FT_Init_FreeType(&s->library) != 0) s->library = nullptr;
        return s;
    }();
    return *system;
}

// Loads (once) the face `index` of `file`; null when FreeType cannot use it.
const Typeface* load_typeface(const std::string& family, const std::string& file, int index) {
    FontSystem& fs = font_system();
    if (fs.library == nullptr) return nullptr;
    std::lock_guard lock(fs.face_lock);
    auto key = std::make_pair(file, index);
    if (auto it = fs.by_file.find(key); it != fs.by_file.end()) return it->second.get();
    FT_Face draw = nullptr, measure = nullptr;
    if (FT_New_Face(fs.library, file.c_str(), index, &draw) != 0) return nullptr;
    if (FT_New_Face(fs.library, file.c_str(), index, &measure) != 0 || !FT_IS_SCALABLE(draw)) {
        FT_Done_Face(draw);
        if (measure != nullptr) FT_Done_Face(measure);
        return nullptr;
    }
    auto typeface = std::make_unique<Typeface>(family, draw, measure);
    const Typeface* result = typeface.get();
    fs.by_file.emplace(std::move(key), std::move(typeface));
    return result;
}

// Asks the font configuration for the family in the style; null when its best match is another
// family or FreeType cannot use the file.
const Typeface* match_family(const char* family, bool bold, bool italic) {
    const std::optional<kstv::platform::FontFile> file = kstv::platform::match_font_family(family, bold, italic);
    return file ? load_typeface(file->family, file->path, file->index) : nullptr;
}

// A face in the style whose character set holds `code`.
const Typeface* match_character(char32_t code, bool bold, bool italic) {
    const std::optional<kstv::platform::FontFile> file = kstv::platform::match_font_character(code, bold, italic);
    return file ? load_typeface(file->family, file->path, file->index) : nullptr;
}

// ---- caches ------------------------------------------------------------------------------------

std::atomic<const Typeface*> g_ui_slots[4];

struct FamilyKey {
    std::string family;
    uint8_t bold;
    uint8_t italic;
};
struct FamilyKeyView {
    std::string_view family;
    uint8_t bold;
    uint8_t italic;
};
struct FamilyKeyLess {
    using is_transparent = void;
    template <class A, class B>
    bool operator()(const A& a, const B& b) const {
        // Both sides as string views: tuples of different element types do not compare under clang.
        return std::make_tuple(std::string_view(a.family), a.bold, a.italic) <
               std::make_tuple(std::string_view(b.family), b.bold, b.italic);
    }
};
struct FamilyCache {
    std::mutex lock;
    std::map<FamilyKey, const Typeface*, FamilyKeyLess> entries;  // null: the family did not resolve
};

FamilyCache& family_cache() {
    static FamilyCache* cache = new FamilyCache();  // kept until unload, as the typefaces
    return *cache;
}

}  // namespace

// ---- Typeface ----------------------------------------------------------------------------------

Typeface::Typeface(std::string family, FT_Face draw_face, FT_Face measure_face)
    : family_(std::move(family)), draw_face_(draw_face), measure_face_(measure_face),
      units_per_em_(measure_face->units_per_EM > 0 ? measure_face->units_per_EM : 1000) {
    cairo_face_ = cairo_ft_font_face_create_for_ft_face(draw_face_, FT_LOAD_NO_HINTING);
    FT_Select_Charmap(measure_face_, FT_ENCODING_UNICODE);
    FT_Select_Charmap(draw_face_, FT_ENCODING_UNICODE);
    if (FT_IS_SCALABLE(draw_face_)) ink_ = draw_face_->bbox;
    bold_ = (measure_face_->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    italic_ = (measure_face_->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
    for (char32_t c = 0; c < 128; ++c) {
        const FT_UInt index = FT_Get_Char_Index(measure_face_, c);
        FT_Fixed advance = 0;
        FT_Get_Advance(measure_face_, index, FT_LOAD_NO_SCALE, &advance);
        ascii_[c] = Glyph{index, static_cast<int32_t>(advance)};
    }
}

Typeface::Glyph Typeface::glyph_of(char32_t code) const {
    if (code < 128) return ascii_[code];
    std::lock_guard lock(measure_lock_);
    const FT_UInt index = FT_Get_Char_Index(measure_face_, code);
    FT_Fixed advance = 0;
    FT_Get_Advance(measure_face_, index, FT_LOAD_NO_SCALE, &advance);
    return Glyph{index, static_cast<int32_t>(advance)};
}

const Typeface* Typeface::face_for(char32_t code, Glyph& glyph) const {
    glyph = glyph_of(code);
    // Controls draw nothing in any face; only printable characters look further.
    if (glyph.index != 0 || code < 0x20 || (code >= 0x7F && code < 0xA0)) return this;
    const Typeface* other = fallback_face(code, bold_, italic_);
    if (other == nullptr || other == this) return this;
    const Glyph found = other->glyph_of(code);
    if (found.index == 0) return this;
    glyph = found;
    return other;
}

float Typeface::advance(std::string_view text, float size) const {
    double width = 0;
    for (std::size_t i = 0; i < text.size();) {
        Glyph g{};
        const Typeface* face = face_for(next_char(text, i), g);
        width += static_cast<double>(g.advance) * size / face->units_per_em_;
    }
    return static_cast<float>(width);
}

float Typeface::layout(std::string_view text, float size, double x, double y, std::vector<Run>& runs) const {
    runs.clear();
    double pen = x;
    for (std::size_t i = 0; i < text.size();) {
        Glyph g{};
        const Typeface* face = face_for(next_char(text, i), g);
        if (runs.empty() || runs.back().face != face) {
            runs.push_back(Run{face, {}});
            if (runs.size() == 1) runs.back().glyphs.reserve(text.size());
        }
        runs.back().glyphs.push_back(cairo_glyph_t{g.index, pen, y});
        pen += static_cast<double>(g.advance) * size / face->units_per_em_;
    }
    return static_cast<float>(pen - x);
}

FontMetrics Typeface::metrics(float size) const {
    // Fields of the face record, fixed after loading, so no lock is needed.
    const double scale = size / units_per_em_;
    FontMetrics m;
    m.ascent = static_cast<float>(std::abs(measure_face_->ascender) * scale);
    m.descent = static_cast<float>(std::abs(measure_face_->descender) * scale);
    m.underline_thickness = static_cast<float>(measure_face_->underline_thickness * scale);
    // FreeType gives the position of the line's centre, negative below the baseline; callers want
    // the distance from the baseline down to the line's top.
    m.underline_top = static_cast<float>(
        -(measure_face_->underline_position + measure_face_->underline_thickness / 2.0) * scale);
    return m;
}

// ---- resolution --------------------------------------------------------------------------------

const Typeface* fallback_face(char32_t code, bool bold, bool italic) {
    struct Cache {
        std::mutex lock;
        std::map<std::tuple<char32_t, bool, bool>, const Typeface*> entries;  // null: no font has it
    };
    static Cache* cache = new Cache();  // kept until unload, as the typefaces
    const auto key = std::make_tuple(code, bold, italic);
    {
        std::lock_guard lock(cache->lock);
        if (auto it = cache->entries.find(key); it != cache->entries.end()) return it->second;
    }
    const Typeface* face = match_character(code, bold, italic);
    std::lock_guard lock(cache->lock);
    return cache->entries.emplace(key, face).first->second;
}

const Typeface* ui_typeface(bool bold, bool italic) {
    std::atomic<const Typeface*>& slot = g_ui_slots[(bold ? 1 : 0) + (italic ? 2 : 0)];
    if (const Typeface* cached = slot.load(std::memory_order_acquire)) return cached;
    const Typeface* found = nullptr;
    for (const char* family : kstv::platform::ui_font_families())
        if ((found = match_family(family, bold, italic)) != nullptr) break;
    if (found == nullptr) {
        const std::string first = kstv::platform::first_installed_font_family();
        if (!first.empty()) found = match_family(first.c_str(), bold, italic);
    }
    if (found != nullptr) slot.store(found, std::memory_order_release);
    return found;
}

const Typeface* family_typeface(const char* family, bool bold, bool italic) {
    if (family == nullptr || family[0] == '\0') return ui_typeface(bold, italic);
    FamilyCache& cache = family_cache();
    const FamilyKeyView view{family, static_cast<uint8_t>(bold), static_cast<uint8_t>(italic)};
    {
        std::lock_guard lock(cache.lock);
        if (auto it = cache.entries.find(view); it != cache.entries.end())
            return it->second != nullptr ? it->second : ui_typeface(bold, italic);
    }
    // The system match is slow; it runs without the lock, so two threads may both resolve the
    // same family and the first insert wins (both answers are the same face).
    const Typeface* found = match_family(family, bold, italic);
    {
        std::lock_guard lock(cache.lock);
        cache.entries.try_emplace(FamilyKey{family, view.bold, view.italic}, found);
    }
    return found != nullptr ? found : ui_typeface(bold, italic);
}

const cairo_font_options_t* text_font_options() {
    static const cairo_font_options_t* options = [] {
        cairo_font_options_t* o = cairo_font_options_create();
        cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
        return o;
    }();
    return options;
}

bool Typeface::ink_box(float size, double& left, double& top, double& right, double& bottom) const {
    if (!(ink_.xMin < ink_.xMax && ink_.yMin < ink_.yMax)) return false;
    const double k = size / units_per_em_;
    left = static_cast<double>(ink_.xMin) * k;
    right = static_cast<double>(ink_.xMax) * k;
    top = -static_cast<double>(ink_.yMax) * k;
    bottom = -static_cast<double>(ink_.yMin) * k;
    return true;
}

}  // namespace kestova::ui::internal
