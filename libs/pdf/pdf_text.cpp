// Text: the embedded faces the screen uses, and the standard Helvetica faces for the callers that
// ask for them.
#include <algorithm>
#include <cmath>

#include "face_registry.hpp"
#include "helvetica_widths.hpp"
#include "number_format.hpp"
#include "pdf_writer.hpp"
#include "winansi.hpp"

namespace kstv::pdf {

namespace {

// Turns UTF-8 text into page operators by one of two routes. Text that fits WinAnsi under the
// standard flag, or text for which no face is found, goes through standard_text as an escaped
// literal string; other text is shaped and goes through face_text to show_runs as two-byte codes
// of embedded fonts. measure_text chooses as draw_text does, so it measures what would be drawn.
// Each font used is recorded on the open page, whose resource dictionary is built from that record
// when the page closes.
constexpr double kHelveticaAscent = 0.718;  // as a fraction of the size
constexpr double kHelveticaDescent = 0.207;
// The flags word holds 1 for bold, 2 for italic, 4 for underline and 8 for strike-through beside
// this bit. The low two bits also index standard_, so flags 19 (16 + 2 + 1) select face 3, named
// /H4.
constexpr int kStandardFlag = 16;

bool bold(int flags) { return (flags & 1) != 0; }
bool italic(int flags) { return (flags & 2) != 0; }

// The flag alone is not enough: text outside WinAnsi cannot be encoded for the standard faces, so
// it takes the embedded route.
bool standard(int flags, std::string_view text) { return (flags & kStandardFlag) != 0 && is_winansi(text); }

// A filled bar from x over `width`, its top at `top` (page coordinates, y down).
void append_bar(std::string& out, double x, double top, double width, double thickness, double page_height) {
    append_number(out, x);
    out += ' ';
    // The rectangle operator wants the lower edge with y up: on a page 792 high, a bar with top
    // 100 and thickness 2 starts at 792 - 102 = 690.
    append_number(out, page_height - (top + thickness));
    out += ' ';
    append_number(out, width);
    out += ' ';
    append_number(out, thickness);
    out += " re f ";
}

// Writes exactly four digits, high digit first, so 0x1AF gives 01AF. The fixed width matters
// because show_runs sets codes side by side in one hex string with nothing between them.
void append_code(std::string& out, std::uint16_t code) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(code >> shift) & 0xF];
}

}  // namespace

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
            // Other control bytes become octal escapes, 0x1F giving \037. All three digits are
            // written, since a shorter escape would take in a digit that follows it. Bytes from
            // 0x20 up, those above 127 included, go out unchanged.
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

double measure_text(double size, int flags, const char* family, std::string_view utf8) {
    if (!(size > 0) || utf8.empty()) return 0;
    const FontFace* face = standard(flags, utf8) ? nullptr : family_face(family, bold(flags), italic(flags));
    // Only bold is passed on: the oblique Helvetica faces have the same widths as the upright
    // ones.
    if (face == nullptr) return winansi_text_width(to_winansi(utf8), size, bold(flags));
    return runs_width(shape_text(face, utf8), size);
}

// Here y is the top of the text, so the face's ascent is added to reach the baseline: Helvetica at
// size 10 and y 100 has its baseline at 107.18. The size test is written as a negation so that NaN
// is refused too.
void PdfWriter::text(double x, double y, double size, int flags, std::uint32_t rgb, std::string_view utf8) {
    if (!page_open_ || !(size > 0) || utf8.empty()) return;
    const FontFace* face = standard(flags, utf8) ? nullptr : ui_face(bold(flags), italic(flags));
    if (face == nullptr) {
        standard_text(x, y + kHelveticaAscent * size, size, flags, rgb, utf8);
        return;
    }
    const double baseline = y + static_cast<double>(face->ascent()) * size / face->units_per_em();
    // The top byte is forced to 255, so alpha_state adds no graphics state and the text is opaque.
    face_text(x, baseline, size, flags, 0xFF000000u | rgb, face, utf8);
}

void PdfWriter::draw_text(double x, double baseline, double size, int flags, std::uint32_t argb, const char* family,
                          std::string_view utf8) {
    if (!page_open_ || !(size > 0) || utf8.empty() || (argb >> 24) == 0) return;
    const FontFace* face = standard(flags, utf8) ? nullptr : family_face(family, bold(flags), italic(flags));
    if (face == nullptr) {
        if ((argb >> 24) < 255) {
            // The standard faces have no alpha of their own: the state carries it.
            std::string& ops = content();
            ops += "q ";
            ops += alpha_state(argb >> 24);
            ops += '\n';
            standard_text(x, baseline, size, flags, argb, utf8);
            // Closes the q above. standard_text balances its own operators, so the pair matches
            // even when it returns without drawing.
            content() += "Q\n";
            return;
        }
        standard_text(x, baseline, size, flags, argb, utf8);
        return;
    }
    face_text(x, baseline, size, flags, argb, face, utf8);
}

void PdfWriter::standard_text(double x, double baseline, double size, int flags, std::uint32_t rgb,
                              std::string_view utf8) {
    const std::string bytes = to_winansi(utf8);
    if (bytes.empty()) return;
    const int face = flags & 3;
    // A face gets its object number at its first use and keeps it for later pages. The page's set
    // is filled at every use, because each page lists its own fonts.
    if (standard_[face].object == 0) standard_[face].object = output_.reserve();
    current_.standard.insert(face);
    const double width = winansi_text_width(bytes, size, bold(flags));
    const double b = flip(baseline);

    std::string ops = "BT /H";
    append_int(ops, face + 1);
    ops += ' ';
    append_number(ops, size);
    ops += " Tf ";
    append_color(ops, rgb);
    ops += " rg ";
    append_number(ops, x);
    ops += ' ';
    append_number(ops, b);
    ops += " Td (";
    append_escaped_string(ops, bytes);
    ops += ") Tj ET\n";

    // The bar thins with the text but stops at 0.4: size 14 gives 1, while size 5 would give 0.36
    // and gets 0.4.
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
    // y points up here, so at size 10 the underline's lower edge lies 1.2 below the baseline and
    // the strike-through's 2.6 above it.
    if ((flags & 4) != 0) bar(b - size * 0.12);
    if ((flags & 8) != 0) bar(b + size * 0.26);
    content() += ops;
}

// With `full` set, a new font for the same face takes over as the open one. The old font stays in
// fonts_, because pages refer to it by resource number, which is its index plus one. The returned
// reference survives growth of the vector, which holds pointers.
EmbeddedFont& PdfWriter::font_for(const FontFace* face, bool full) {
    auto it = open_font_.find(face);
    if (it != open_font_.end() && !full) return *fonts_[it->second];
    const int resource = static_cast<int>(fonts_.size()) + 1;
    fonts_.push_back(std::make_unique<EmbeddedFont>(face, output_.reserve(), resource));
    open_font_[face] = fonts_.size() - 1;
    return *fonts_.back();
}

// Writes the inside of a text object, between the caller's BT and ET. `utf8` must be the string
// the runs were shaped from, since the glyphs hold byte ranges into it. An array and a hex string
// stay open across glyphs until a font change, a move or a width correction closes them.
void PdfWriter::show_runs(std::string& ops, const std::vector<FaceRun>& runs, std::string_view utf8, double x,
                          double baseline, double size) {
    const double y = flip(baseline);
    double pen = x;
    int font = -1;
    bool array = false, hex = false, position = true, first = true;
    const auto close_hex = [&] {
        if (hex) ops += '>';
        hex = false;
    };
    const auto close_array = [&] {
        close_hex();
        if (array) ops += "] TJ ";
        array = false;
    };
    for (const FaceRun& run : runs) {
        const double upem = run.face->units_per_em();
        EmbeddedFont* f = &font_for(run.face, false);
        for (const ShapedGlyph& g : run.glyphs) {
            const std::string_view shown = utf8.substr(g.text_begin, g.text_end - g.text_begin);
            // PDF widths are in thousandths of the size: 1024 units in a face of 2048 units per em
            // make 500.
            const double advance = g.advance * 1000.0 / upem;
            std::uint16_t code = 0;
            double listed = 0;
            // Failure means that the font has no code left for this glyph, so a fresh font of the
            // same face takes it and the glyphs after it in the run.
            if (!f->code_for(g.glyph, shown, advance, code, listed)) {
                f = &font_for(run.face, true);
                f->code_for(g.glyph, shown, advance, code, listed);
            }
            // Tf cannot stand inside a TJ array, so the array is closed first. The text position
            // carries on over the change, so no new move is needed.
            if (f->resource() != font) {
                current_.fonts.insert(f->resource());
                close_array();
                ops += "/F";
                append_int(ops, f->resource());
                ops += ' ';
                append_number(ops, size);
                ops += " Tf ";
                font = f->resource();
            }
            const bool offset = g.x_offset != 0 || g.y_offset != 0;
            if (offset || position) {
                close_array();
                // BT starts at the origin, so the first move is a Td (which also tells text
                // readers that a line starts); later ones set the matrix within the line.
                if (!first) ops += "1 0 0 1 ";
                append_number(ops, pen + g.x_offset * size / upem);
                ops += ' ';
                append_number(ops, y + g.y_offset * size / upem);
                ops += first ? " Td " : " Tm ";
                first = false;
                // After a glyph moved off its pen position, the next one starts afresh.
                position = offset;
            }
            if (!array) ops += '[';
            array = true;
            if (!hex) ops += '<';
            hex = true;
            append_code(ops, code);
            // The file lists one width per code; a glyph the shaper advanced otherwise is moved.
            const double shift = listed - advance;
            // TJ subtracts its numbers from the pen position. With a listed width of 600 and a
            // shaped advance of 580, 20 is written and the next glyph starts 20 thousandths of the
            // size earlier.
            if (std::fabs(shift) >= 0.005) {
                close_hex();
                ops += ' ';
                append_number(ops, shift);
                ops += ' ';
            }
            // The pen follows the shaped advances, not the listed widths, so that a later Tm lands
            // where the corrected text has arrived.
            pen += g.advance * size / upem;
        }
    }
    close_array();
}

void PdfWriter::face_text(double x, double baseline, double size, int flags, std::uint32_t argb,
                          const FontFace* face, std::string_view utf8) {
    const std::vector<FaceRun> runs = shape_text(face, utf8);
    if (runs.empty()) return;
    std::string ops = "q ";
    ops += alpha_state(argb >> 24);
    append_color(ops, argb);
    ops += " rg BT ";
    show_runs(ops, runs, utf8, x, baseline, size);
    // The text object ends before the bars, since path operators are not allowed inside it. The
    // bars still lie within the outer q and Q and so share the text's colour and alpha.
    ops += "ET ";
    if ((flags & 12) != 0) {
        // The screen's bars: the face's underline thickness and position when it has them.
        const double upem = face->units_per_em();
        const double width = runs_width(runs, size);
        const double thickness = face->underline_thickness() > 0 ? face->underline_thickness() * size / upem : size * 0.06;
        if ((flags & 4) != 0) {
            const double top = face->underline_top() > 0 ? baseline + face->underline_top() * size / upem
                                                         : baseline + size * 0.12;
            append_bar(ops, x, top, width, thickness, current_.height);
        }
        if ((flags & 8) != 0) append_bar(ops, x, baseline - size * 0.28, width, thickness, current_.height);
    }
    ops += "Q\n";
    content() += ops;
}

void font_metrics(double size, int flags, const char* family, double& ascent, double& descent) {
    ascent = descent = 0;
    if (!(size > 0)) return;
    // There is no text to test here, so the flag alone selects the Helvetica figures. Otherwise a
    // missing face leaves both results at 0.
    if ((flags & kStandardFlag) != 0) {
        ascent = kHelveticaAscent * size;
        descent = kHelveticaDescent * size;
        return;
    }
    const FontFace* face = family_face(family, bold(flags), italic(flags));
    if (face == nullptr) return;
    ascent = face->ascent() * size / face->units_per_em();
    descent = face->descent() * size / face->units_per_em();
}

}  // namespace kstv::pdf
