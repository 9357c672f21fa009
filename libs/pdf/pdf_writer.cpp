#include "pdf_writer.hpp"

#include <algorithm>
#include <cmath>
#include <limits>
#include <new>

#include "helvetica_widths.hpp"
#include "number_format.hpp"
#include "winansi.hpp"

namespace kstv::pdf {

namespace {

constexpr double kAscent = 0.718;  // Helvetica ascender, as a fraction of the size
constexpr double kUnderlineOffset = 0.12;
constexpr double kStrikeOffset = 0.26;

bool all_finite(const double* values, int count) {
    return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

const char* font_resource(int flags) {
    static constexpr const char* kNames[4] = {"F1", "F2", "F3", "F4"};
    return kNames[flags & 3];
}

}  // namespace

void append_color(std::string& out, std::uint32_t rgb) {
    append_number(out, ((rgb >> 16) & 0xFF) / 255.0);
    out += ' ';
    append_number(out, ((rgb >> 8) & 0xFF) / 255.0);
    out += ' ';
    append_number(out, (rgb & 0xFF) / 255.0);
}

void append_escaped_string(std::string& out, std::string_view bytes) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\t': out += "\\t"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '(': out += "\\("; break;
            case ')': out += "\\)"; break;
            case '\\': out += "\\\\"; break;
            default:
                if (byte < 0x20) {
                    out += '\\';
                    out += static_cast<char>('0' + ((byte >> 6) & 7));
                    out += static_cast<char>('0' + ((byte >> 3) & 7));
                    out += static_cast<char>('0' + (byte & 7));
                } else {
                    out += c;
                }
        }
    }
}

void PdfWriter::close_page() {
    if (!page_open_) return;
    pages_.push_back(std::move(current_));
    current_ = PdfPage{};
    page_open_ = false;
}

void PdfWriter::begin_page() {
    finished_ = false;
    close_page();
    page_open_ = true;
}

void PdfWriter::end_page() {
    finished_ = false;
    close_page();
}

void PdfWriter::set_info(std::string_view title, std::string_view producer) {
    finished_ = false;
    title_.assign(title);
    producer_.assign(producer);
}

const std::string& PdfWriter::finish() {
    if (!finished_) {
        output_.clear();
        output_.shrink_to_fit();
        close_page();
        try {
            output_ = assemble();
            finished_ = true;
        } catch (const std::bad_alloc&) {
            output_.clear();  // reported as length 0; the next finish tries again
        }
    }
    return output_;
}

std::string& PdfWriter::open_content() {
    finished_ = false;
    return current_.content;
}

void PdfWriter::append_y(std::string& out, double y) const { append_number(out, page_height_ - y); }

void PdfWriter::text(double x, double y, double size, int flags, std::uint32_t rgb,
                     std::string_view utf8) {
    if (!page_open_ || !(size > 0)) return;
    const std::string bytes = to_winansi(utf8);
    if (bytes.empty()) return;
    const double width = winansi_text_width(bytes, size, (flags & 1) != 0);
    const double baseline = page_height_ - (size * kAscent + y);

    std::string ops = "BT /";
    ops += font_resource(flags);
    ops += ' ';
    append_number(ops, size);
    ops += " Tf ";
    append_color(ops, rgb);
    ops += " rg ";
    append_number(ops, x);
    ops += ' ';
    append_number(ops, baseline);
    ops += " Td (";
    append_escaped_string(ops, bytes);
    ops += ") Tj ET\n";

    const double thickness = std::max(size / 14.0, 0.4);
    const auto bar = [&](double lower_edge) {
        ops += "q ";
        append_color(ops, rgb);
        ops += " rg ";
        append_number(ops, x);
        ops += ' ';
        append_number(ops, lower_edge);
        ops += ' ';
        append_number(ops, width);
        ops += ' ';
        append_number(ops, thickness);
        ops += " re f Q\n";
    };
    if (flags & 4) bar(baseline - size * kUnderlineOffset);
    if (flags & 8) bar(baseline + size * kStrikeOffset);
    open_content() += ops;
}

void PdfWriter::line(double x1, double y1, double x2, double y2, double width, std::uint32_t rgb) {
    if (!page_open_) return;
    std::string out;  // built whole, so a failed allocation leaves no half operator
    out += "q ";
    append_number(out, width <= 0 ? 1 : width);
    out += " w ";
    append_color(out, rgb);
    out += " RG ";
    append_number(out, x1);
    out += ' ';
    append_y(out, y1);
    out += " m ";
    append_number(out, x2);
    out += ' ';
    append_y(out, y2);
    out += " l S Q\n";
    open_content() += out;
}

void PdfWriter::rect(double x, double y, double width, double height, bool fill,
                     std::uint32_t fill_rgb, bool stroke, std::uint32_t stroke_rgb,
                     double stroke_width) {
    if (!page_open_ || !(width > 0) || !(height > 0) || (!fill && !stroke)) return;
    std::string box;
    append_number(box, x);
    box += ' ';
    append_y(box, y + height);
    box += ' ';
    append_number(box, width);
    box += ' ';
    append_number(box, height);
    std::string out;  // built whole, so a failed allocation leaves no half operator
    if (fill) {
        out += "q ";
        append_color(out, fill_rgb);
        out += " rg ";
        out += box;
        out += " re f Q\n";
    }
    if (stroke) {
        out += "q ";
        append_number(out, stroke_width <= 0 ? 0.5 : stroke_width);
        out += " w ";
        append_color(out, stroke_rgb);
        out += " RG ";
        out += box;
        out += " re S Q\n";
    }
    open_content() += out;
}

void PdfWriter::polygon_fill(const double* xs, const double* ys, int count, std::uint32_t rgb) {
    if (!page_open_ || xs == nullptr || ys == nullptr || count < 3) return;
    if (!all_finite(xs, count) || !all_finite(ys, count)) return;
    std::string out;  // built whole, so a failed allocation leaves no half operator
    out += "q ";
    append_color(out, rgb);
    out += " rg ";
    for (int i = 0; i < count; ++i) {
        append_number(out, xs[i]);
        out += ' ';
        append_y(out, ys[i]);
        out += i == 0 ? " m " : " l ";
    }
    out += "h f Q\n";
    open_content() += out;
}

void PdfWriter::polygon_stroke(const double* xs, const double* ys, int count, double width,
                               std::uint32_t rgb, bool closed) {
    if (!page_open_ || xs == nullptr || ys == nullptr || count < 2) return;
    if (!all_finite(xs, count) || !all_finite(ys, count)) return;
    std::string out;  // built whole, so a failed allocation leaves no half operator
    out += "q ";
    append_number(out, std::isfinite(width) && width > 0 ? width : 1);
    out += " w ";
    append_color(out, rgb);
    out += " RG ";
    for (int i = 0; i < count; ++i) {
        append_number(out, xs[i]);
        out += ' ';
        append_y(out, ys[i]);
        out += i == 0 ? " m " : " l ";
    }
    out += closed ? "s Q\n" : "S Q\n";
    open_content() += out;
}

void PdfWriter::image(double x, double y, double width, double height, const std::uint32_t* pixels,
                      int pixel_width, int pixel_height) {
    if (!page_open_ || pixels == nullptr || pixel_width <= 0 || pixel_height <= 0 ||
        !(width > 0) || !(height > 0))
        return;
    // Sizes in 64 bits: 3 x w x h overflows 32 bits for large images.
    const std::uint64_t count = static_cast<std::uint64_t>(pixel_width) * pixel_height;
    if (count > std::numeric_limits<std::size_t>::max() / 3) return;

    PdfImage picture;
    picture.width = pixel_width;
    picture.height = pixel_height;
    try {
        const std::size_t n = static_cast<std::size_t>(count);
        for (std::size_t i = 0; i < n && !picture.has_alpha; ++i)
            picture.has_alpha = (pixels[i] >> 24) != 0xFF;
        picture.rgb.resize(n * 3);
        if (picture.has_alpha) picture.alpha.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const std::uint32_t p = pixels[i];
            picture.rgb[3 * i] = static_cast<char>((p >> 16) & 0xFF);
            picture.rgb[3 * i + 1] = static_cast<char>((p >> 8) & 0xFF);
            picture.rgb[3 * i + 2] = static_cast<char>(p & 0xFF);
            if (picture.has_alpha) picture.alpha[i] = static_cast<char>(p >> 24);
        }
        std::string ops = "q ";
        append_number(ops, width);
        ops += " 0 0 ";
        append_number(ops, height);
        ops += ' ';
        append_number(ops, x);
        ops += ' ';
        append_y(ops, y + height);
        ops += " cm /Im";
        append_int(ops, static_cast<std::int64_t>(images_.size()));
        ops += " Do Q\n";

        current_.images.reserve(current_.images.size() + 1);
        current_.content.reserve(current_.content.size() + ops.size());
        images_.push_back(std::move(picture));
        // Nothing below can throw: the page's list and stream already have room.
        current_.images.push_back(static_cast<std::int32_t>(images_.size() - 1));
        open_content() += ops;
    } catch (const std::bad_alloc&) {
        // Too large for memory: the image is left out, the page stays as it was.
    }
}

}  // namespace kstv::pdf
