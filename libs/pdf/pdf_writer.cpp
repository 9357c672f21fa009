// Pages, shapes, paths and the graphics state.
#include "pdf_writer.hpp"

#include <algorithm>
#include <cmath>
#include <new>

#include "flate.hpp"
#include "number_format.hpp"

namespace kstv::pdf {

namespace {

// Collects drawing calls as operators in the open page's content string and writes the page out
// when it closes. Construction writes the header and catalog; begin_page opens a page, ending the
// one before, and the emitters do nothing while no page is open. Fonts, images and alphas used are
// noted on the page, and write_page builds its resource dictionary from them. Changes after a
// finish first go through reopen, which cuts the finished ending off again.
constexpr const char* kHeader = "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n";

// PDF numbers have no form for infinity or NaN, so one such value would spoil the stream.
bool all_finite(const double* values, int count) {
    return std::all_of(values, values + count, [](double v) { return std::isfinite(v); });
}

// The points a verb takes, -1 for an unknown verb.
int points_of(std::uint8_t verb) {
    switch (verb) {
    case 0: return 1;  // move
    case 1: return 1;  // line
    case 2: return 3;  // cubic
    case 3: return 0;  // close
    default: return -1;
    }
}

// A path must start with a move, and point_count counts pairs, not doubles: move, line, cubic and
// close need 1 + 1 + 3 + 0 = 5 points, or 10 doubles. Surplus points are allowed and ignored.
// append_path relies on this check and makes none itself.
bool valid_path(const std::uint8_t* verbs, int verb_count, const double* points, int point_count) {
    if (verbs == nullptr || points == nullptr || verb_count < 1 || point_count < 1 || verbs[0] != 0) return false;
    // Held in 64 bits, because three points for each of up to 2^31 verbs would overflow an int.
    std::int64_t needed = 0;
    for (int i = 0; i < verb_count; ++i) {
        const int n = points_of(verbs[i]);
        if (n < 0) return false;
        needed += n;
    }
    return needed <= point_count && all_finite(points, static_cast<int>(2 * needed));
}

}  // namespace

// The top byte is ignored, so ARGB values can be passed as they are. A component of 128 becomes
// 128 / 255, about 0.502.
void append_color(std::string& out, std::uint32_t rgb) {
    append_number(out, ((rgb >> 16) & 0xFF) / 255.0);
    out += ' ';
    append_number(out, ((rgb >> 8) & 0xFF) / 255.0);
    out += ' ';
    append_number(out, (rgb & 0xFF) / 255.0);
}

PdfWriter::PdfWriter(double width, double height) : page_width_(width), page_height_(height) {
    // The header must be the first thing written. The bytes above 127 in its second line tell
    // transfer tools that the file is binary.
    output_.write(kHeader);
    const int catalog = output_.reserve();
    pages_object_ = output_.reserve();
    output_.begin_object(catalog);
    // The literal 2 is pages_object_: the catalog was reserved first and has number 1. Reserving
    // anything before these two would break the reference.
    output_.write("<< /Type /Catalog /Pages 2 0 R >>\n");
    output_.end_object();
}

PdfWriter::PdfWriter(double width, double height, const std::string& path)
    : output_(path), page_width_(width), page_height_(height) {
    output_.write(kHeader);
    const int catalog = output_.reserve();
    pages_object_ = output_.reserve();
    output_.begin_object(catalog);
    // As in the memory constructor, this depends on the page tree having number 2.
    output_.write("<< /Type /Catalog /Pages 2 0 R >>\n");
    output_.end_object();
}

// Does nothing unless the file was finished. Callers test closed_ first, because only a memory
// output can be cut back.
void PdfWriter::reopen() {
    if (!finished_) return;
    output_.rewind(body_end_);
    finished_ = false;
}

void PdfWriter::begin_page(double width, double height) {
    if (closed_) return;
    // The order matters: the finished ending has to be cut off before close_page writes the
    // previous page, or the rewind would remove that page too.
    reopen();
    close_page();
    current_ = Page{};
    // Zero, negative, NaN and infinite sizes fall back to the writer's default, for each dimension
    // by itself.
    current_.width = width > 0 && std::isfinite(width) ? width : page_width_;
    current_.height = height > 0 && std::isfinite(height) ? height : page_height_;
    page_open_ = true;
}

void PdfWriter::end_page() {
    if (closed_) return;
    reopen();
    close_page();
}

void PdfWriter::set_info(std::string_view title, std::string_view producer) {
    if (closed_) return;
    // The texts are only stored, but the file still has to be reopened so that the next finish
    // does not count it as unchanged.
    reopen();
    title_.assign(title);
    producer_.assign(producer);
}

void PdfWriter::close_page() {
    if (!page_open_) return;
    // Cleared before the write, so that a page whose writing throws is not written a second time
    // by a later call.
    page_open_ = false;
    const int number = write_page(current_);
    page_objects_.push_back(number);
    current_ = Page{};
}

int PdfWriter::write_page(const Page& page) {
    FlateStream deflated(kPageLevel);
    deflated.append(page.content.data(), page.content.size());
    // Closes the saves the caller left open, so that q and Q balance in the stream. The page
    // itself is not changed.
    for (int k = 0; k < page.saves; ++k) deflated.append("Q\n", 2);
    const std::string packed = deflated.finish();

    std::string dict = "<< /Type /Page /Parent ";
    append_int(dict, pages_object_);
    dict += " 0 R /MediaBox [0 0 ";
    append_number(dict, page.width);
    dict += ' ';
    append_number(dict, page.height);
    dict += "] /Resources <<";
    // One resource entry: " /<prefix><name> <object> 0 R".
    const auto entry = [&dict](const char* prefix, long long name, long long object) {
        dict += prefix;
        append_int(dict, name);
        dict += ' ';
        append_int(dict, object);
        dict += " 0 R";
    };
    if (!page.fonts.empty() || !page.standard.empty()) {
        dict += " /Font <<";
        for (const int k : page.standard) entry(" /H", k + 1, standard_[k].object);
        // Resource numbers start at 1 and the vector at 0. The font's object may still be
        // unwritten, as its reserved number is enough for a reference.
        for (const int r : page.fonts) entry(" /F", r, fonts_[static_cast<std::size_t>(r) - 1]->object());
        dict += " >>";
    }
    if (!page.images.empty()) {
        dict += " /XObject <<";
        for (const int i : page.images) entry(" /Im", i, image_objects_[static_cast<std::size_t>(i)]);
        dict += " >>";
    }
    if (!page.alphas.empty()) {
        dict += " /ExtGState <<";
        for (const unsigned a : page.alphas) entry(" /GS", a, alpha_objects_.at(a));
        dict += " >>";
    }
    const int number = output_.reserve();
    const int contents = output_.reserve();
    dict += " >> /Contents ";
    append_int(dict, contents);
    dict += " 0 R >>\n";
    output_.begin_object(number);
    output_.write(dict);
    output_.end_object();
    // The entries are left without their closing brackets because stream_object adds the length
    // and closes the dictionary.
    output_.stream_object(contents, "<< /Filter /FlateDecode", packed);
    return number;
}

std::string& PdfWriter::content() { return current_.content; }

void PdfWriter::append_y(std::string& out, double y) const { append_number(out, flip(y)); }

// Opaque needs no operator, as it is the state a page starts in. The operator stays in force until
// the next Q, so callers emit q first; otherwise later opaque drawing would inherit the alpha.
std::string PdfWriter::alpha_state(unsigned alpha) {
    if (alpha >= 255) return {};
    auto it = alpha_objects_.find(alpha);
    if (it == alpha_objects_.end()) {
        // One object serves each alpha value in the whole file. It can be written at once, even
        // with a page open, because the page's content is still held in memory.
        const int number = output_.reserve();
        std::string dict = "<< /Type /ExtGState /ca ";
        append_precise(dict, alpha / 255.0);
        dict += " /CA ";
        append_precise(dict, alpha / 255.0);
        dict += " >>\n";
        output_.begin_object(number);
        output_.write(dict);
        output_.end_object();
        it = alpha_objects_.emplace(alpha, number).first;
    }
    // Noted also when the object already existed, since each page must list the states it uses.
    current_.alphas.insert(alpha);
    std::string op = "/GS";
    append_int(op, alpha);
    op += " gs ";
    return op;
}

void PdfWriter::line(double x1, double y1, double x2, double y2, double width, std::uint32_t rgb) {
    if (!page_open_) return;
    std::string out = "q ";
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
    content() += out;
}

void PdfWriter::rect(double x, double y, double width, double height, bool fill, std::uint32_t fill_rgb, bool stroke,
                     std::uint32_t stroke_rgb, double stroke_width) {
    if (!page_open_ || !(width > 0) || !(height > 0) || (!fill && !stroke)) return;
    std::string box;
    append_number(box, x);
    box += ' ';
    // The box is given by its lower-left corner with y up: on a page 792 high, y 100 and height 50
    // give 792 - 150 = 642. The height itself stays positive.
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
    // Stroked after the fill, so that the inner half of the outline is not painted over.
    if (stroke) {
        out += "q ";
        append_number(out, stroke_width <= 0 ? 0.5 : stroke_width);
        out += " w ";
        append_color(out, stroke_rgb);
        out += " RG ";
        out += box;
        out += " re S Q\n";
    }
    content() += out;
}

void PdfWriter::polygon_fill(const double* xs, const double* ys, int count, std::uint32_t rgb) {
    if (!page_open_ || xs == nullptr || ys == nullptr || count < 3) return;
    if (!all_finite(xs, count) || !all_finite(ys, count)) return;
    std::string out = "q ";
    append_color(out, rgb);
    out += " rg ";
    for (int i = 0; i < count; ++i) {
        append_number(out, xs[i]);
        out += ' ';
        append_y(out, ys[i]);
        out += i == 0 ? " m " : " l ";
    }
    out += "h f Q\n";
    content() += out;
}

void PdfWriter::polygon_stroke(const double* xs, const double* ys, int count, double width, std::uint32_t rgb,
                               bool closed) {
    if (!page_open_ || xs == nullptr || ys == nullptr || count < 2) return;
    if (!all_finite(xs, count) || !all_finite(ys, count)) return;
    std::string out = "q ";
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
    // The small s closes the outline before stroking, which also joins the last corner to the
    // first; the capital S leaves the ends open.
    out += closed ? "s Q\n" : "S Q\n";
    content() += out;
}

// Expects a path that passed valid_path: it reads points without a bound, and takes any verb other
// than 0, 1 and 2 for a close.
void PdfWriter::append_path(std::string& out, const std::uint8_t* verbs, int verb_count, const double* points,
                            int) const {
    const double* p = points;
    const auto point = [&](const char* op_after) {
        append_number(out, p[0]);
        out += ' ';
        append_y(out, p[1]);
        out += op_after;
        p += 2;
    };
    for (int i = 0; i < verb_count; ++i) {
        switch (verbs[i]) {
        case 0: point(" m "); break;
        case 1: point(" l "); break;
        // Two control points and then the end point, with the operator after the third pair.
        case 2:
            point(" ");
            point(" ");
            point(" c ");
            break;
        default: out += "h "; break;
        }
    }
}

void PdfWriter::fill_path(const std::uint8_t* verbs, int verb_count, const double* points, int point_count,
                          std::uint32_t argb, bool even_odd) {
    if (!page_open_ || (argb >> 24) == 0 || !valid_path(verbs, verb_count, points, point_count)) return;
    std::string out = "q ";
    out += alpha_state(argb >> 24);
    append_color(out, argb);
    out += " rg ";
    append_path(out, verbs, verb_count, points, point_count);
    out += even_odd ? "f* Q\n" : "f Q\n";
    content() += out;
}

void PdfWriter::stroke_path(const std::uint8_t* verbs, int verb_count, const double* points, int point_count,
                            std::uint32_t argb, double width, int cap, int join) {
    if (!page_open_ || (argb >> 24) == 0 || !valid_path(verbs, verb_count, points, point_count)) return;
    std::string out = "q ";
    out += alpha_state(argb >> 24);
    // A width of 0 is the thinnest line the device can draw, so a bad width gives a hairline here,
    // where polygon_stroke falls back to 1.
    append_number(out, std::isfinite(width) && width > 0 ? width : 0);
    out += " w ";
    out += cap == 1 ? "1 J " : cap == 2 ? "2 J " : "0 J ";
    // The miter limit is set along with the miter join because PDF's own default is 10; past a
    // ratio of 4 the corner is cut to a bevel.
    out += join == 1 ? "1 j " : join == 2 ? "2 j " : "0 j 4 M ";
    append_color(out, argb);
    out += " RG ";
    append_path(out, verbs, verb_count, points, point_count);
    out += "S Q\n";
    content() += out;
}

// No q and Q are written around the clip, since it must act on the drawing that follows. It can
// only narrow the current clip, so a caller widens it again with a save before and a restore
// after.
void PdfWriter::clip_path(const std::uint8_t* verbs, int verb_count, const double* points, int point_count,
                          bool even_odd) {
    if (!page_open_ || !valid_path(verbs, verb_count, points, point_count)) return;
    std::string out;
    append_path(out, verbs, verb_count, points, point_count);
    // The n ends the path without painting it; the clip takes effect after that.
    out += even_odd ? "W* n\n" : "W n\n";
    content() += out;
}

void PdfWriter::save() {
    if (!page_open_) return;
    content() += "q\n";
    ++current_.saves;
}

void PdfWriter::restore() {
    // A restore without a save is dropped, because a Q with no matching q is an error in the
    // stream.
    if (!page_open_ || current_.saves <= 0) return;
    content() += "Q\n";
    --current_.saves;
}

void PdfWriter::transform(const double* m) {
    if (!page_open_ || m == nullptr || !all_finite(m, 6)) return;
    // A matrix that flattens the plane cannot be inverted and is refused, as is one whose
    // determinant overflows or is NaN. The previous matrix then stays in force.
    const double det = m[0] * m[3] - m[1] * m[2];
    if (!(std::fabs(det) > 1e-12) || !std::isfinite(det)) return;
    // The matrix acts in page coordinates (y down); the stream's coordinates have y up, so it is
    // taken there through the flip on both sides.
    const double H = current_.height;
    // The input maps x to m0 x + m2 y + m4 and y to m1 x + m3 y + m5. With H 792, a move down by
    // 10 gives a last entry of 792 - 792 - 10 = -10, and a scale by 2 gives 792 - 1584 = -792,
    // which keeps the top edge in place: 2 * 792 - 792 = 792.
    const double pdf[6] = {m[0], -m[1], -m[2], m[3], m[2] * H + m[4], H - m[3] * H - m[5]};
    std::string out;
    for (const double v : pdf) {
        append_precise(out, v);
        out += ' ';
    }
    out += "cm\n";
    content() += out;
}

}  // namespace kstv::pdf
