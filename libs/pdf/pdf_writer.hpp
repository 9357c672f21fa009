// The PDF writer: pages of drawing operators written out as each ends, the images and fonts they
// use, document information, and the end of the file.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "embedded_font.hpp"
#include "pdf_output.hpp"
#include "text_shaping.hpp"

namespace kstv::pdf {

// Draws into the open page. Writer coordinates have their origin at the top-left corner with y
// downwards; every emitter flips y against the page height. Calls that cannot draw change
// nothing. Allocation failures surface as std::bad_alloc; the C layer catches them.
class PdfWriter {
public:
    // A writer that keeps the file in memory.
    PdfWriter(double width, double height);
    // A writer that writes the file at `path`; usable() is false when it cannot be made.
    PdfWriter(double width, double height, const std::string& path);

    bool usable() const { return !output_.failed(); }

    void begin_page(double width, double height);
    void begin_page() { begin_page(page_width_, page_height_); }
    void end_page();
    void set_info(std::string_view title, std::string_view producer);

    // Completes the file unless nothing changed since the last call; returns its size, 0 when
    // it could not be made. A memory writer's bytes are then bytes().
    std::uint64_t finish();
    const std::string& bytes() const { return output_.bytes(); }

    // Text: `text` at the top of its line box y in the interface face, and at a baseline in a
    // family's face.
    void text(double x, double y, double size, int flags, std::uint32_t rgb, std::string_view utf8);
    void draw_text(double x, double baseline, double size, int flags, std::uint32_t argb, const char* family,
                   std::string_view utf8);

    void line(double x1, double y1, double x2, double y2, double width, std::uint32_t rgb);
    void rect(double x, double y, double width, double height, bool fill, std::uint32_t fill_rgb, bool stroke,
              std::uint32_t stroke_rgb, double stroke_width);
    void polygon_fill(const double* xs, const double* ys, int count, std::uint32_t rgb);
    void polygon_stroke(const double* xs, const double* ys, int count, double width, std::uint32_t rgb, bool closed);
    void fill_path(const std::uint8_t* verbs, int verb_count, const double* points, int point_count,
                   std::uint32_t argb, bool even_odd);
    void stroke_path(const std::uint8_t* verbs, int verb_count, const double* points, int point_count,
                     std::uint32_t argb, double width, int cap, int join);
    void clip_path(const std::uint8_t* verbs, int verb_count, const double* points, int point_count, bool even_odd);

    void save();
    void restore();
    void transform(const double* m);

    void image(double x, double y, double width, double height, const std::uint32_t* pixels, int pixel_width,
               int pixel_height, std::int64_t row_bytes);
    bool image_jpeg(double x, double y, double width, double height, const std::uint8_t* data, std::size_t length);

private:
    struct Page {
        double width = 0, height = 0;
        std::string content;
        std::set<int> fonts;     // resource numbers (/F<n>) of embedded fonts
        std::set<int> standard;  // standard faces 0 to 3 (/H1 to /H4)
        std::set<int> images;    // image numbers (/Im<n>)
        std::set<unsigned> alphas;  // graphics states (/GS<alpha>)
        int saves = 0;
    };
    struct StandardFont {
        int object = 0;
    };
    using ImageKey = std::tuple<int, std::int64_t, std::int64_t, std::uint64_t, std::uint32_t, std::uint32_t>;

    // Any change after a finish takes the file up again where its pages ended.
    void reopen();
    void close_page();
    int write_page(const Page& page);
    std::string& content();  // the open page's stream
    double flip(double y) const { return current_.height - y; }
    void append_y(std::string& out, double y) const;
    void append_path(std::string& out, const std::uint8_t* verbs, int verb_count, const double* points,
                     int point_count) const;
    // "/GS<a> gs " when the alpha needs a graphics state, listed on the page.
    std::string alpha_state(unsigned alpha);
    void standard_text(double x, double baseline, double size, int flags, std::uint32_t rgb, std::string_view utf8);
    void face_text(double x, double baseline, double size, int flags, std::uint32_t argb, const FontFace* face,
                   std::string_view utf8);
    void show_runs(std::string& ops, const std::vector<FaceRun>& runs, std::string_view utf8, double x,
                   double baseline, double size);
    EmbeddedFont& font_for(const FontFace* face, bool full);
    int place_image(const ImageKey& key, const std::function<int()>& write);
    void image_operators(int image, double x, double y, double width, double height);
    void write_fonts();

    PdfOutput output_;
    double page_width_ = 612;
    double page_height_ = 792;
    int pages_object_ = 0;
    Page current_;
    bool page_open_ = false;
    std::vector<int> page_objects_;
    std::vector<std::unique_ptr<EmbeddedFont>> fonts_;
    std::map<const FontFace*, std::size_t> open_font_;  // the face's font with codes left
    StandardFont standard_[4];
    std::map<ImageKey, int> images_;  // each picture once: its number
    std::vector<int> image_objects_;  // by image number
    std::map<unsigned, int> alpha_objects_;
    std::string title_;
    std::string producer_;
    bool finished_ = false;
    bool closed_ = false;  // a file writer after its finish
    PdfOutput::Mark body_end_;
    std::uint64_t finished_size_ = 0;
};

// Writes `rgb` as three numbers 0 to 1 separated by spaces ("1 0 0").
void append_color(std::string& out, std::uint32_t rgb);

// The literal-string form of WinAnsi bytes, without the parentheses.
void append_escaped_string(std::string& out, std::string_view bytes);

// "<FEFF...>": the UTF-16BE hex string of a UTF-8 text for the information dictionary.
void append_utf16be_hex(std::string& out, std::string_view utf8);

// The width of `text` as the writer draws it with the flags and family.
double measure_text(double size, int flags, const char* family, std::string_view utf8);

// The ascent and descent (points, positive) of the face the flags and family choose.
void font_metrics(double size, int flags, const char* family, double& ascent, double& descent);

}  // namespace kstv::pdf
