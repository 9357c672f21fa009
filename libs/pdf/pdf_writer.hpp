// The PDF writer: pages of drawing operators, images, document information, and the file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kstv::pdf {

struct PdfPage {
    std::string content;             // PDF operators, appended by the drawing calls
    std::vector<std::int32_t> images;  // indices into the writer's images, in call order
};

struct PdfImage {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::string rgb;    // 3 bytes per pixel, rows top to bottom
    std::string alpha;  // 1 byte per pixel, only when has_alpha
    bool has_alpha = false;
};

// Draws into the open page. Writer coordinates have their origin at the top-left corner with y
// downwards; every emitter flips y against the page height. Calls that cannot draw change
// nothing. Allocation failures surface as std::bad_alloc; the C layer catches them.
class PdfWriter {
public:
    PdfWriter(double width, double height) : page_width_(width), page_height_(height) {}

    void begin_page();
    void end_page();
    void set_info(std::string_view title, std::string_view producer);

    // The file, assembled again only when something changed since the last call. Empty when
    // assembly ran out of memory.
    const std::string& finish();

    void text(double x, double y, double size, int flags, std::uint32_t rgb, std::string_view utf8);
    void line(double x1, double y1, double x2, double y2, double width, std::uint32_t rgb);
    void rect(double x, double y, double width, double height, bool fill, std::uint32_t fill_rgb,
              bool stroke, std::uint32_t stroke_rgb, double stroke_width);
    void polygon_fill(const double* xs, const double* ys, int count, std::uint32_t rgb);
    void polygon_stroke(const double* xs, const double* ys, int count, double width,
                        std::uint32_t rgb, bool closed);
    void image(double x, double y, double width, double height, const std::uint32_t* pixels,
               int pixel_width, int pixel_height);

private:
    void close_page();
    std::string& open_content();  // the open page's stream; marks the file out of date
    void append_y(std::string& out, double y) const;
    std::string assemble() const;

    double page_width_ = 612;
    double page_height_ = 792;
    std::vector<PdfPage> pages_;
    PdfPage current_;
    bool page_open_ = false;
    std::vector<PdfImage> images_;
    std::string title_;
    std::string producer_;
    std::string output_;
    bool finished_ = false;
};

// Writes `rgb` as three numbers 0 to 1 separated by spaces ("1 0 0").
void append_color(std::string& out, std::uint32_t rgb);

// The literal-string form of WinAnsi bytes, without the parentheses.
void append_escaped_string(std::string& out, std::string_view bytes);

// "<FEFF...>": the UTF-16BE hex string of a UTF-8 text for the information dictionary.
void append_utf16be_hex(std::string& out, std::string_view utf8);

}  // namespace kstv::pdf
