// Each pair runs the same work through kstv_ui and directly through the library underneath, in
// the same process, and the program ends by printing kstv_ui's time as a ratio of the direct one.
#include <benchmark/benchmark.h>
#include <cairo-ft.h>
#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <malloc.h>
#include <pixman.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "kstv_ui.h"
#include "support/median_ratios.hpp"

namespace {

// Measures rectangle filling, text, scaled pictures, PNG saving and JPEG decoding, each with one
// function that goes through kstv_ui and one that calls the library directly. Inputs come from
// fixed seeds or formulas and are shared by both sides of a pair, so a ratio compares the same
// work. The drawing functions finish with packed pixels in a buffer allocated before timing; on
// the direct side RawFrame does this. The PNG pair saves a text frame drawn by kstv_ui, and the
// JPEG pair decodes bytes kstv_ui encoded. The ratios need the medians, so main prints them after
// the run.
constexpr int kWidth = 1920, kHeight = 1200;
constexpr int kRects = 10000, kStrings = 2000;
constexpr float kTextSize = 14.0f;
const char* const kFamily = "Liberation Sans";

// Position and size are whole numbers held as floats, in frame pixels; colour is 0xAARRGGBB, the
// layout set_colour unpacks.
struct Rect {
    float x, y, w, h;
    uint32_t colour;
};

// Built on the first call and kept, so both sides fill the same list. Braces evaluate their values
// from left to right, so the seed fixes which random number becomes x, y, w, h and colour;
// reordering them changes the workload.
const std::vector<Rect>& rects() {
    static const std::vector<Rect> all = [] {
        std::mt19937 random(1);
        std::vector<Rect> r(kRects);
        // Widths run from 4 to 123 and heights from 4 to 83, so no rectangle is empty, but one
        // that starts near the right or bottom edge reaches past the frame and is clipped. Alpha
        // is fixed at 0xFF, so every fill is opaque.
        for (Rect& q : r)
            q = {static_cast<float>(random() % kWidth), static_cast<float>(random() % kHeight),
                 static_cast<float>(4 + random() % 120), static_cast<float>(4 + random() % 80),
                 0xFF000000u | (static_cast<uint32_t>(random()) & 0xFFFFFF)};
        return r;
    }();
    return all;
}

// Plain ASCII only: RawFont::shaped looks up one glyph per byte, which would break on multi-byte
// characters.
std::string text_of(int i) { return "Cell " + std::to_string(i) + " total 1,234.56"; }
// Ten columns, 190 pixels apart. String 1234 is in column 4, so x = 4 * 190 + 4 = 764.
float text_x(int i) { return static_cast<float>((i % 10) * 190 + 4); }
// Baseline of the row: 80 rows, 15 pixels apart, the last at 79 * 15 + 14 = 1199, still inside the
// frame. String 1234 is in row 123 % 80 = 43, so y = 659. Places repeat every 800 strings, so
// strings 0, 800 and 1600 are drawn over each other.
float text_y(int i) { return static_cast<float>((i / 10) % 80 * 15 + 14); }

// ---- raw Cairo -------------------------------------------------------------------------------

struct RawFrame {
    // Must stay declared before cr: members are initialised in declaration order, and cr is
    // created from this surface.
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    ~RawFrame() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Makes the whole frame opaque black. The SOURCE operator replaces pixels instead of blending,
    // and the save and restore pair puts the previous operator back, so later drawing blends as
    // usual.
    void clear() {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // Writes the frame into out as rows with no gap between them; out must already hold kWidth *
    // kHeight pixels, as nothing here resizes it.
    void copy_to(std::vector<uint32_t>& out) {
        // Cairo may still hold pending drawing, so it has to be flushed before the pixel memory is
        // read.
        cairo_surface_flush(surface);
        const unsigned char* data = cairo_image_surface_get_data(surface);
        // The stride is in bytes and Cairo chooses it, so each row is found from the byte pointer
        // and copied separately instead of copying the frame as one block.
        const int stride = cairo_image_surface_get_stride(surface);
        for (int y = 0; y < kHeight; ++y)
            std::copy_n(reinterpret_cast<const uint32_t*>(data + static_cast<std::ptrdiff_t>(stride) * y), kWidth,
                        out.data() + static_cast<std::size_t>(y) * kWidth);
    }
};

// Splits 0xAARRGGBB into Cairo's 0 to 1 range: 0xFF336699 becomes red 0.2, green 0.4, blue 0.6,
// alpha 1.
void set_colour(cairo_t* cr, uint32_t c) {
    cairo_set_source_rgba(cr, ((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, (c >> 24) / 255.0);
}

// The font file fontconfig gives for the family, loaded into a Cairo face directly.
struct RawFont {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    cairo_font_face_t* cairo_face = nullptr;
    cairo_font_options_t* options = cairo_font_options_create();
    // Asks fontconfig for the best match to kFamily, opens that file with FreeType and wraps the
    // face for Cairo. The Cairo face refers to the FreeType face without owning it, so face and
    // library must live as long as cairo_face is used.
    RawFont() {
        FcInit();
        FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(kFamily));
        FcConfigSubstitute(nullptr, p, FcMatchPattern);
        FcDefaultSubstitute(p);
        FcResult r;
        FcPattern* m = FcFontMatch(nullptr, p, &r);
        FcChar8* file = nullptr;
        // The returned string belongs to the pattern m, so m may be destroyed only after
        // FT_New_Face has opened the file.
        FcPatternGetString(m, FC_FILE, 0, &file);
        FT_Init_FreeType(&library);
        FT_New_Face(library, reinterpret_cast<const char*>(file), 0, &face);
        FcPatternDestroy(m);
        FcPatternDestroy(p);
        cairo_face = cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        // With metric hinting off, advances are not rounded to whole pixels, which agrees with the
        // fractional positions computed in shaped().
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    }
    // Glyphs of every string at its place, shaped once before timing.
    std::vector<std::vector<cairo_glyph_t>> shaped() const {
        std::vector<std::vector<cairo_glyph_t>> all(kStrings);
        // Font units to pixels. With 2048 units per em the factor is 14 / 2048, so an advance of
        // 1024 units moves the pen 7 pixels.
        const double scale = kTextSize / face->units_per_EM;
        for (int i = 0; i < kStrings; ++i) {
            double x = text_x(i);
            for (char ch : text_of(i)) {
                const FT_UInt g = FT_Get_Char_Index(face, static_cast<unsigned char>(ch));
                // NO_SCALE leaves the advance in font units, as scale expects. Each load
                // overwrites the face's single glyph slot, so the advance is read before the next
                // character is loaded.
                FT_Load_Glyph(face, g, FT_LOAD_NO_SCALE);
                // The glyph is placed at the pen position before its own advance is added; the
                // first one therefore sits exactly at text_x(i).
                all[i].push_back(cairo_glyph_t{g, x, text_y(i)});
                x += face->glyph->advance.x * scale;
            }
        }
        return all;
    }
};

// ---- the kstv_ui side ------------------------------------------------------------------------

void paint_rects(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void*) {
    for (const Rect& r : rects()) kstv_canvas_fill_rect(canvas, r.x, r.y, r.w, r.h, r.colour);
}

void paint_text(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void* strings) {
    // The user pointer must be a vector of at least kStrings strings; the loop indexes it without
    // checking its size.
    const auto& all = *static_cast<const std::vector<std::string>*>(strings);
    for (int i = 0; i < kStrings; ++i)
        kstv_canvas_draw_text_font(canvas, all[i].c_str(), static_cast<int32_t>(all[i].size()), text_x(i), text_y(i),
                                   kTextSize, 0xFFFFFFFF, 0, kFamily);
}

void BM_fill_rect_kstv(benchmark::State& state) {
    std::vector<uint32_t> out(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) kstv_ui_render_to_pixels(paint_rects, kWidth, kHeight, 1.0f, nullptr, out.data());
}

// Creating the surface, clearing it and copying it out are all inside the timed loop, because the
// kstv_ui call also covers a whole frame from start to finished pixels.
void BM_fill_rect_raw(benchmark::State& state) {
    std::vector<uint32_t> out(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        RawFrame f;
        f.clear();
        for (const Rect& r : rects()) {
            // The rectangles have whole-number edges that fall on pixel boundaries, so
            // antialiasing would add no partly covered pixels.
            cairo_set_antialias(f.cr, CAIRO_ANTIALIAS_NONE);
            set_colour(f.cr, r.colour);
            cairo_rectangle(f.cr, r.x, r.y, r.w, r.h);
            // Filling also empties the current path, so the next rectangle starts afresh and
            // earlier ones are not filled again.
            cairo_fill(f.cr);
        }
        f.copy_to(out);
    }
}

void BM_text_kstv(benchmark::State& state) {
    std::vector<std::string> strings;
    // The strings are made before timing, so building them is not counted as drawing cost.
    for (int i = 0; i < kStrings; ++i) strings.push_back(text_of(i));
    std::vector<uint32_t> out(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) kstv_ui_render_to_pixels(paint_text, kWidth, kHeight, 1.0f, &strings, out.data());
}

void BM_text_raw(benchmark::State& state) {
    // The benchmark library calls this function more than once; the static keeps one font loaded
    // for all calls.
    static RawFont font;
    const auto glyphs = font.shaped();
    std::vector<uint32_t> out(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        RawFrame f;
        f.clear();
        // Font face, size and options belong to the Cairo context, and each iteration has a new
        // one, so they are set again once per frame.
        cairo_set_font_face(f.cr, font.cairo_face);
        cairo_set_font_size(f.cr, kTextSize);
        cairo_set_font_options(f.cr, font.options);
        cairo_set_source_rgba(f.cr, 1, 1, 1, 1);
        for (const auto& run : glyphs) cairo_show_glyphs(f.cr, run.data(), static_cast<int>(run.size()));
        f.copy_to(out);
    }
}

// The text frame, straight BGRA (it is opaque), as the PNG benchmarks' input.
const std::vector<uint32_t>& text_frame() {
    static const std::vector<uint32_t> frame = [] {
        std::vector<std::string> strings;
        for (int i = 0; i < kStrings; ++i) strings.push_back(text_of(i));
        std::vector<uint32_t> out(static_cast<std::size_t>(kWidth) * kHeight);
        kstv_ui_render_to_pixels(paint_text, kWidth, kHeight, 1.0f, &strings, out.data());
        return out;
    }();
    return frame;
}

// The process id keeps two runs at the same time from writing to one file: process 4321 with
// "-raw.png" gets kstv-bench-4321-raw.png in the temporary folder.
std::string bench_path(const char* name) {
    return (std::filesystem::temp_directory_path() / ("kstv-bench-" + std::to_string(getpid()) + name)).string();
}

void BM_save_png_kstv(benchmark::State& state) {
    const auto& px = text_frame();
    const std::string path = bench_path(".png");
    for (auto _ : state)
        if (kstv_ui_image_save_png(path.c_str(), px.data(), kWidth, kHeight, 0) != KSTV_OK) {
            // After an error is reported the loop has to be left by hand, hence the break; the
            // file is still removed below.
            state.SkipWithError("save failed");
            break;
        }
    std::remove(path.c_str());
}

void BM_save_png_raw(benchmark::State& state) {
    const auto& px = text_frame();
    const std::string path = bench_path("-raw.png");
    for (auto _ : state) {
        std::FILE* f = std::fopen(path.c_str(), "wb");
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        // libpng reports errors by jumping back to this setjmp with a nonzero value. The block is
        // then skipped, and control goes on to the destroy and close calls, which run on both
        // paths.
        if (setjmp(png_jmpbuf(png)) == 0) {
            png_init_io(png, f);
            png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                         PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            // On a little-endian machine a 0xAARRGGBB pixel lies in memory as B, G, R, A, while
            // PNG stores R, G, B, A; this makes libpng swap the two as it writes each row.
            png_set_bgr(png);
            for (int y = 0; y < kHeight; ++y)
                png_write_row(png, reinterpret_cast<png_const_bytep>(px.data() + static_cast<std::size_t>(y) * kWidth));
            png_write_end(png, nullptr);
        }
        png_destroy_write_struct(&png, &info);
        std::fclose(f);
    }
    std::remove(path.c_str());
}

// A 6000 x 4000 photo-like JPEG (smooth gradients with some texture), written by kstv_ui.
const std::vector<uint8_t>& big_jpeg() {
    // The random part adds 0 to 7 to red. From column 5976 on, x / 24 is 249, so the sum can reach
    // 256, which the mask turns into 0.
    static const std::vector<uint8_t> bytes = [] {
        constexpr int w = 6000, h = 4000;
        std::vector<uint32_t> px(static_cast<std::size_t>(w) * h);
        std::mt19937 random(3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                px[static_cast<std::size_t>(y) * w + x] =
                    0xFF000000u | (((x / 24 + (random() & 7)) & 0xFF) << 16) | (((y / 16) & 0xFF) << 8) | ((x + y) / 40 & 0xFF);
        const std::string path = bench_path(".jpg");
        kstv_ui_image_save_jpeg(path.c_str(), px.data(), w, h, 0, 90);
        std::vector<uint8_t> out;
        if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
            uint8_t buf[1 << 16];
            // Reads in 64 KB pieces until fread returns 0. If the file cannot be opened, the
            // vector stays empty.
            for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) out.insert(out.end(), buf, buf + n);
            std::fclose(f);
        }
        // The decoders work from memory, so the file is no longer needed and disk reads stay out
        // of the timing.
        std::remove(path.c_str());
        return out;
    }();
    return bytes;
}

void BM_decode_jpeg_kstv(benchmark::State& state) {
    const auto& bytes = big_jpeg();
    for (auto _ : state) {
        uint32_t* px = nullptr;
        int32_t w = 0, h = 0;
        if (kstv_ui_image_decode_memory(bytes.data(), static_cast<int32_t>(bytes.size()), &px, &w, &h) != KSTV_OK) {
            state.SkipWithError("decode failed");
            break;
        }
        benchmark::DoNotOptimize(px);
        // Each decode hands over a new pixel buffer, which is released here, inside the timed
        // loop, as the direct side does with free.
        kstv_ui_image_free(px);
    }
}

void BM_decode_jpeg_raw(benchmark::State& state) {
    const auto& bytes = big_jpeg();
    for (auto _ : state) {
        jpeg_decompress_struct cinfo{};
        jpeg_error_mgr errors{};
        // The error manager has to be in place before jpeg_create_decompress, which already
        // reports its own errors through it.
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, bytes.data(), bytes.size());
        jpeg_read_header(&cinfo, TRUE);
        // Reading the header picks a default output format, so this must come after it, and before
        // jpeg_start_decompress, which fixes the output. This libjpeg-turbo colour space gives
        // four bytes per pixel in the order B, G, R, A.
        cinfo.out_color_space = JCS_EXT_BGRA;
        jpeg_start_decompress(&cinfo);
        // output_width and output_height are valid only after decompression has started. At 6000 x
        // 4000 this is 96,000,000 bytes.
        auto* px = static_cast<uint8_t*>(std::calloc(static_cast<std::size_t>(cinfo.output_width) * cinfo.output_height, 4));
        while (cinfo.output_scanline < cinfo.output_height) {
            // The library advances output_scanline as it delivers rows, so it serves as both the
            // loop counter and the index of the next row to fill.
            JSAMPROW row = px + static_cast<std::size_t>(cinfo.output_scanline) * cinfo.output_width * 4;
            jpeg_read_scanlines(&cinfo, &row, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        benchmark::DoNotOptimize(px);
        std::free(px);
    }
}

// ---- pictures ----------------------------------------------------------------------------------

// Four crops of a 1024 x 1024 photo-like picture drawn into boxes of a 1920 x 1200 frame, as the
// pictures of a busy slide are: each crop 614 x 819 source pixels into 422 x 324.
constexpr int kPictureSide = 1024;
struct Placement {
    int left, top, width, height;  // the crop in the picture
    int x, y, w, h;                // its box in the frame
};
// Crops must stay inside the picture, because the pointers into it are offset without a check: the
// last one ends at 307 + 614 = 921 across and 51 + 819 = 870 down, both within 1024.
constexpr Placement kPlacements[] = {{0, 51, 614, 819, 38, 670, 422, 324},
                                     {102, 51, 614, 819, 508, 670, 422, 324},
                                     {204, 51, 614, 819, 978, 670, 422, 324},
                                     {307, 51, 614, 819, 1449, 670, 422, 324}};

// No channel overflows its byte: red reaches at most 204 + 15 = 219, and green and blue 255. Alpha
// must stay 0xFF, since BM_draw_image_raw uses these pixels as premultiplied without converting
// them.
const std::vector<uint32_t>& picture() {
    static const std::vector<uint32_t> px = [] {
        std::vector<uint32_t> out(static_cast<std::size_t>(kPictureSide) * kPictureSide);
        std::mt19937 random(5);
        for (int y = 0; y < kPictureSide; ++y)
            for (int x = 0; x < kPictureSide; ++x)
                out[static_cast<std::size_t>(y) * kPictureSide + x] =
                    0xFF000000u | (((x / 5 + (random() & 15)) & 0xFF) << 16) | (((y / 4) & 0xFF) << 8) | ((x + y) / 8 & 0xFF);
        return out;
    }();
    return px;
}

void paint_pictures(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void*) {
    // A crop is the address of its first pixel plus the full picture's stride of 4096 bytes, so no
    // pixels are copied. The second crop starts at pixel 51 * 1024 + 102 = 52326.
    const uint32_t* px = picture().data();
    for (const Placement& p : kPlacements)
        kstv_canvas_draw_image(canvas, px + p.top * kPictureSide + p.left, p.width, p.height, kPictureSide * 4,
                               static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.w),
                               static_cast<float>(p.h));
}

void BM_draw_image_kstv(benchmark::State& state) {
    std::vector<uint32_t> out(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) kstv_ui_render_to_pixels(paint_pictures, kWidth, kHeight, 1.0f, nullptr, out.data());
}

// pixman's own Mitchell (separable convolution, 16 phases) from the same pixels premultiplied
// before timing, composited into the frame.
void BM_draw_image_raw(benchmark::State& state) {
    const std::vector<uint32_t>& premultiplied = picture();  // opaque: straight and premultiplied agree
    int n_params = 0;
    // The last two arguments are bits, so 4 gives 2^4 = 16 phases on each axis. The table is made
    // for a scale of 1 and one copy serves all four pictures.
    pixman_fixed_t* params = pixman_filter_create_separable_convolution(
        &n_params, pixman_fixed_1, pixman_fixed_1, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_CUBIC, PIXMAN_KERNEL_IMPULSE,
        PIXMAN_KERNEL_IMPULSE, 4, 4);
    std::vector<uint32_t> out(static_cast<std::size_t>(kWidth) * kHeight);
    for (auto _ : state) {
        RawFrame f;
        f.clear();
        // pixman writes straight into Cairo's pixel memory, so Cairo's own drawing must be
        // finished first; cairo_surface_mark_dirty afterwards tells Cairo that the pixels changed.
        cairo_surface_flush(f.surface);
        // Wraps the surface's memory without owning it, so this image has to be released before f
        // is destroyed at the end of the iteration.
        pixman_image_t* frame = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, kWidth, kHeight, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(f.surface)),
            cairo_image_surface_get_stride(f.surface));
        for (const Placement& p : kPlacements) {
            pixman_image_t* src = pixman_image_create_bits(
                PIXMAN_a8r8g8b8, p.width, p.height,
                const_cast<uint32_t*>(premultiplied.data() + p.top * kPictureSide + p.left), kPictureSide * 4);
            // Frame pixel -> crop pixel.
            const double sx = static_cast<double>(p.width) / p.w, sy = static_cast<double>(p.height) / p.h;
            // pixman maps destination to source. For the first box sx = 614 / 422, about 1.455,
            // and the offset is -38 * sx, about -55.3, so frame column 38 maps to crop position 0
            // and column 460 to 614. The composite call passes p.x and p.y as source origin too,
            // which is why the offset is needed.
            pixman_transform_t t = {{{pixman_double_to_fixed(sx), 0, pixman_double_to_fixed(-p.x * sx)},
                                     {0, pixman_double_to_fixed(sy), pixman_double_to_fixed(-p.y * sy)},
                                     {0, 0, pixman_fixed_1}}};
            pixman_image_set_transform(src, &t);
            pixman_image_set_filter(src, PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, n_params);
            // Near the border the filter reads beyond the crop. PAD repeats the edge pixel there;
            // without it those samples would be transparent and the picture's edges would blend
            // into the black frame.
            pixman_image_set_repeat(src, PIXMAN_REPEAT_PAD);
            pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, frame, p.x, p.y, 0, 0, p.x, p.y, p.w, p.h);
            pixman_image_unref(src);
        }
        pixman_image_unref(frame);
        cairo_surface_mark_dirty(f.surface);
        f.copy_to(out);
    }
    std::free(params);
}

// Each benchmark runs five repetitions of at least half a second and shows only aggregates, the
// median among them. The function names are also the keys in main's ratio table, so a rename has
// to be made in both places.
BENCHMARK(BM_fill_rect_raw)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_fill_rect_kstv)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_text_raw)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_text_kstv)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_save_png_raw)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_save_png_kstv)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_draw_image_raw)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_draw_image_kstv)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_decode_jpeg_raw)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_decode_jpeg_kstv)->Unit(benchmark::kMillisecond)->MinTime(0.5)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

// The allocator settings come before any benchmark allocates, and the run comes before the ratios,
// which read what the reporter collected.
int main(int argc, char** argv) {
    // glibc moves its mmap threshold after the first large free, so whichever side ran first would
    // pay page faults for its frames and the other would not. Fixed thresholds give both sides the
    // same allocator behaviour.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    // Setting a threshold also turns off glibc's own adjustment of it. Freed memory at the top of
    // the heap, such as a 9,216,000-byte frame, can then stay with the process for the next
    // iteration.
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    kstv::bench::MedianReporter reporter;
    kstv::bench::run_interleaved(argc, argv, reporter);
    // Each row holds a label, the kstv_ui benchmark, the direct one and the highest ratio aimed
    // for; 1.15 allows 15 percent over the direct time. The picture row has no target, so its
    // limit is set far out of reach.
    reporter.print_ratios("kstv_ui / direct", {
        {"10000 fill_rect on 1920x1200 vs raw Cairo", "BM_fill_rect_kstv", "BM_fill_rect_raw", 1.15},
        {"2000 draw_text_font vs pre-shaped cairo_show_glyphs", "BM_text_kstv", "BM_text_raw", 1.5},
        {"save_png of the frame vs libpng, same settings", "BM_save_png_kstv", "BM_save_png_raw", 1.1},
        {"24-megapixel JPEG decode vs libjpeg-turbo", "BM_decode_jpeg_kstv", "BM_decode_jpeg_raw", 1.1},
        {"4 pictures 614x819 into 422x324 vs pixman's Mitchell (no target)", "BM_draw_image_kstv", "BM_draw_image_raw",
         1e9},
    });
    benchmark::Shutdown();
    return 0;
}
