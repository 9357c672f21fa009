// kstv_ui_image_describe: a plain-language paragraph about an image from fixed pixel statistics
// over a sample grid of at most about 160 x 160 pixels.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "kstv_platform/utf8.hpp"
#include "kstv_ui.h"

namespace {

// Turns an image file into a short paragraph of fixed Spanish or English phrases. The exported
// call at the end runs describe, which decodes the file, has sample reduce a coarse grid of pixels
// to a Statistics value, frees the pixels and then picks phrases by comparing those numbers with
// thresholds. The class numbers tie the steps together: colour_class returns an index into
// kClasses, sample counts under the same index, and describe reads names back through it, so the
// table's order and its length of 12 must change together with that code.
struct ColourClass {
    const char* english;
    const char* spanish;
    int r, g, b;
};

// The first three are the neutral classes.
constexpr std::array<ColourClass, 12> kClasses = {{
    {"black", "negro", 10, 10, 10},
    {"gray", "gris", 128, 128, 128},
    {"white", "blanco", 245, 245, 245},
    {"red", "rojo", 210, 45, 45},
    {"orange", "naranja", 235, 145, 35},
    {"yellow", "amarillo", 235, 215, 55},
    {"green", "verde", 55, 170, 70},
    {"teal", "turquesa", 45, 170, 175},
    {"blue", "azul", 45, 95, 210},
    {"purple", "morado", 140, 65, 195},
    {"pink", "rosa", 230, 130, 180},
    {"brown", "marron", 135, 90, 55},
}};

// Spanish and English words.
struct Words {
    const char* es;
    const char* en;
    const char* in(bool spanish) const { return spanish ? es : en; }
};
constexpr Words kLandscape{"apaisada", "landscape"}, kPortrait{"vertical", "portrait"}, kSquare{"cuadrada", "square"};
constexpr Words kVeryLight{"muy clara", "very light"}, kLight{"clara", "light"}, kMedium{"media", "medium"},
    kDark{"oscura", "dark"};
constexpr Words kHighContrast{"alto contraste", "high contrast"}, kMediumContrast{"contraste medio", "medium contrast"},
    kLowContrast{"bajo contraste", "low contrast"};
// Used for both saturation and detail density; the Spanish forms are feminine to agree with either
// noun.
constexpr Words kHigh{"alta", "high"}, kLevelMedium{"media", "medium"}, kLow{"baja", "low"};
constexpr Words kLogo{"un logotipo / icono / ilustracion simple", "a logo / icon / simple illustration"};
constexpr Words kScreenshot{"una captura de pantalla / documento / interfaz o diagrama (no una fotografia)",
                            "a screenshot / document / UI or diagram (not a photo)"};
constexpr Words kPhoto{"una fotografia", "a photograph"};
constexpr Words kMixed{"un grafico mixto", "a mixed graphic"};

// Pieces of the paragraph are cut at 255 bytes, on a character boundary so that no broken
// UTF-8 reaches the model request.
constexpr std::size_t kPieceMax = 255;

// Formats twice: the first call only measures, the second writes into a string of exactly that
// size. The arguments go through C varargs, so strings must be passed as const char* and must
// match the format.
template <class... Args>
std::string piece(const char* format, Args... args) {
    const int n = std::snprintf(nullptr, 0, format, args...);
    if (n <= 0) return {};
    // One byte more than the text, for the terminator snprintf writes; the resize below drops it
    // again.
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(n));
    text.resize(kstv::platform::utf8_prefix_length(text, kPieceMax));
    return text;
}

// "%.1f" with a decimal point whatever the process locale.
std::string one_decimal(double value) {
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // to_chars writes no terminator, so the length comes from the end pointer. Even two INT32_MAX
    // sides give about 4.6e12 megapixels, some 15 characters, well inside the buffer.
    return std::string(buffer, result.ptr);
}

// The text after the path's last dot, upper-cased; "JPG" reads "JPEG".
std::string extension_of(const char* path) {
    const char* dot = std::strrchr(path, '.');
    if (dot == nullptr) return {};
    std::string ext(dot + 1);
    for (char& c : ext)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return ext == "JPG" ? "JPEG" : ext;
}

// Nearest reference colour by squared RGB distance, within one of two groups chosen by the spread
// between the highest and lowest channel. (200, 190, 180) has spread 20 and is compared with the
// neutrals only: white at 9275 beats gray at 11732. (40, 20, 10) has spread 30, so it becomes
// brown although black is far closer.
int colour_class(int r, int g, int b) {
    const int hi = std::max({r, g, b}), lo = std::min({r, g, b});
    const int first = hi - lo < 28 ? 0 : 3, last = hi - lo < 28 ? 2 : 11;
    int best = first;
    long best_distance = -1;
    for (int i = first; i <= last; ++i) {
        const long dr = r - kClasses[i].r, dg = g - kClasses[i].g, db = b - kClasses[i].b;
        const long d = dr * dr + dg * dg + db * db;
        if (best_distance < 0 || d < best_distance) {  // strictly nearer: the earlier class wins ties
            best = i;
            best_distance = d;
        }
    }
    return best;
}

// The mean, contrast (standard deviation of luma) and saturation (mean channel spread) are on a 0
// to 255 scale; the shares run from 0 to 1. The counts are indexed like kClasses.
struct Statistics {
    double mean = 0, contrast = 0, saturation = 0, transparent_share = 0, edge_share = 0, flat_share = 0;
    int64_t n = 0;
    int variety = 0;
    std::array<int64_t, 12> counts{};
};

Statistics sample(const uint32_t* pixels, int32_t width, int32_t height) {
    Statistics s;
    // The division rounds down, so a side can give more than 160 samples: 1000 steps by 6 and
    // gives 167, while 319 steps by 1 and gives all 319. The floor of 1 keeps the loops moving on
    // small images.
    const int32_t step_x = std::max(1, width / 160), step_y = std::max(1, height / 160);
    double luma_sum = 0, luma_squares = 0, saturation_sum = 0;
    int64_t transparent = 0, pairs = 0, edges = 0, flat = 0;
    for (int32_t y = 0; y < height; y += step_y) {
        // Reset for each row, so the end of one row is not compared with the start of the next.
        int previous = -1;
        for (int32_t x = 0; x < width; x += step_x) {
            const uint32_t p = pixels[static_cast<int64_t>(y) * width + x];
            const int b = p & 0xFF, g = (p >> 8) & 0xFF, r = (p >> 16) & 0xFF, a = p >> 24;
            ++s.n;
            saturation_sum += std::max({r, g, b}) - std::min({r, g, b});
            if (a < 32) ++transparent;
            ++s.counts[colour_class(r, g, b)];
            const int luma = (299 * r + 587 * g + 114 * b) / 1000;
            luma_sum += luma;
            luma_squares += static_cast<double>(luma) * luma;
            if (previous >= 0) {
                ++pairs;
                // Differences from 6 to 24 count as neither edge nor flat, so the two shares need
                // not add up to 1.
                const int d = std::abs(luma - previous);
                if (d > 24) ++edges;
                if (d < 6) ++flat;
            }
            previous = luma;
        }
    }
    const double n = static_cast<double>(std::max<int64_t>(s.n, 1));
    s.mean = luma_sum / n;
    // Rounding can leave the variance of an even image slightly below zero, which sqrt would turn
    // into NaN.
    s.contrast = std::sqrt(std::max(0.0, luma_squares / n - s.mean * s.mean));
    s.saturation = saturation_sum / n;
    s.transparent_share = transparent / n;
    s.edge_share = pairs > 0 ? static_cast<double>(edges) / pairs : 0;
    s.flat_share = pairs > 0 ? static_cast<double>(flat) / pairs : 0;
    s.n = std::max<int64_t>(s.n, 1);
    // Variety counts the classes holding at least 4% of the samples: 1024 of 25600.
    for (int64_t count : s.counts)
        if (count * 100 >= s.n * 4) ++s.variety;
    return s;
}

// The tests run in order and the first match decides. An image with few colours and some
// transparency ends at the first line: with a flat share of 0.40 it is mixed, and the later tests
// are not tried.
const Words& kind_of(const Statistics& s) {
    if (s.variety <= 4 && s.transparent_share > 0.02) return s.flat_share > 0.55 ? kLogo : kMixed;
    if (s.flat_share > 0.55 && s.saturation < 45 && s.variety <= 6) return kScreenshot;
    if (s.saturation > 40 && s.edge_share > 0.18 && s.variety >= 6) return kPhoto;
    return kMixed;
}

std::string describe(const char* path, bool spanish) {
    const std::string ext = extension_of(path);
    const char* blank = ext.empty() ? "" : " ";
    uint32_t* pixels = nullptr;
    int32_t width = 0, height = 0;
    // A failed decode still yields a sentence, so the caller gets text and KSTV_OK.
    if (kstv_ui_image_decode_file(path, &pixels, &width, &height) != KSTV_OK) {
        return piece(spanish ? "Imagen adjunta%s%s: no se pudo analizar el contenido (formato no decodificable en "
                               "este equipo)."
                             : "Attached image%s%s: contents could not be analysed (format not decodable on this "
                               "machine).",
                     blank, ext.c_str());
    }
    const Statistics s = sample(pixels, width, height);
    // Freed before the strings below are built, since those allocations may throw and would leak
    // the buffer.
    kstv_ui_image_free(pixels);

    std::array<int, 12> order{};
    for (int i = 0; i < 12; ++i) order[i] = i;
    // An exchange pass per position, as the paragraph has always been ordered (not a stable sort:
    // equal counts may change places).
    for (int k = 0; k < 11; ++k)
        for (int l = k + 1; l < 12; ++l)
            if (s.counts[order[l]] > s.counts[order[k]]) std::swap(order[k], order[l]);

    const int64_t w = width, h = height;
    // A side must be over a tenth longer to count: 1100 x 1000 is square, 1101 x 1000 landscape.
    // The 64-bit copies keep the products from overflowing.
    const Words& orientation = h * 11 / 10 < w ? kLandscape : w * 11 / 10 < h ? kPortrait : kSquare;
    const Words& luminance = s.mean > 200 ? kVeryLight : s.mean > 140 ? kLight : s.mean > 80 ? kMedium : kDark;
    const Words& contrast = s.contrast > 70 ? kHighContrast : s.contrast > 35 ? kMediumContrast : kLowContrast;
    const Words& saturation = s.saturation > 55 ? kHigh : s.saturation > 25 ? kLevelMedium : kLow;
    const Words& detail = s.edge_share > 0.28 ? kHigh : s.edge_share > 0.12 ? kLevelMedium : kLow;
    const double megapixels = static_cast<double>(w * h) / 1000000.0;

    std::string text = piece(spanish ? "Imagen adjunta%s%s, %dx%d px (%s, %s MP). "
                                     : "Attached image%s%s, %dx%d px (%s, %s MP). ",
                             blank, ext.c_str(), width, height, orientation.in(spanish), one_decimal(megapixels).c_str());
    text += piece(spanish ? "Luminancia %s, %s. " : "Luminance %s, %s. ", luminance.in(spanish), contrast.in(spanish));
    std::string colours = spanish ? "Colores dominantes: " : "Dominant colours: ";
    for (int i = 0; i < 3; ++i) {
        const int c = order[i];
        // The top class is named whatever its share; the others need 4%. The order is descending,
        // so the first one too small ends the list: 90%, 6% and 2% name two colours.
        if (i > 0 && s.counts[c] * 100 < s.n * 4) break;
        if (i > 0) colours += ", ";
        colours += spanish ? kClasses[c].spanish : kClasses[c].english;
    }
    text += piece("%s", colours.c_str());
    text += piece(spanish ? ". Saturacion %s. Densidad de detalle %s. " : ". Saturation %s. Detail density %s. ",
                  saturation.in(spanish), detail.in(spanish));
    if (s.transparent_share > 0.02) text += spanish ? "Tiene transparencia. " : "Has transparency. ";
    text += piece(spanish ? "Parece %s." : "Looks like %s.", kind_of(s).in(spanish));
    return text;
}

}  // namespace

// On entry length holds the capacity of out, on return the full size with terminator. A null out
// or zero capacity just asks for that size, at the cost of a full decode. Language 1 is Spanish,
// any other value English.
KSTV_API kstv_result kstv_ui_image_describe(const char* path, int32_t language, char* out, size_t* length) {
    if (path == nullptr || length == nullptr) return KSTV_ERR_INVALID_ARG;
    std::string text;
    // Keeps C++ exceptions from crossing the C interface.
    try {
        text = describe(path, language == 1);
    } catch (...) {
        text.clear();  // memory ran out: an empty paragraph
    }
    // Read before length is overwritten with the needed size below.
    const size_t capacity = *length;
    if (out != nullptr && capacity != 0) {
        // A short buffer is cut on a character boundary; the reported size stays the full one.
        const std::size_t n = kstv::platform::utf8_prefix_length(text, capacity - 1);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
    *length = text.size() + 1;
    return KSTV_OK;
}
