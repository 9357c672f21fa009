/*
 * Lays out paragraphs as wrapped lines and draws them page by page through a table of PDF calls.
 * For each paragraph, render_pdf_document picks size, colour and indent, then wrap_print_runs cuts
 * the runs into characters, measures them and rebuilds each line as runs with an offset for
 * alignment. The drawing loop moves a cursor down the page and starts a new page when a line does
 * not fit. All measuring and drawing goes through the same calls, so line breaks match the font
 * metrics the PDF uses.
 */
#include "pdf_renderer.hpp"

#include <algorithm>
#include <cstring>

namespace kestova::writer {

namespace {

constexpr double kDefaultSize = 12;
constexpr double kHeading1 = 1.7, kHeading2 = 1.35;
constexpr uint32_t kBodyColor = 0x1A1A1A, kHeadingColor = 0x0E5AA8;
// Fractions of the font size; at 12 a line is (0.718 + 0.207) * 12 * 1.4 = 15.54 high.
constexpr double kAscent = 0.718, kDescent = 0.207, kLineGap = 1.4;
// The minimum keeps the text width positive when margins or deep indents use up the whole page;
// wrapping then puts about one character on a line.
constexpr double kIndentPerLevel = 18, kMarkerColumn = 19.5, kMinWidth = 1;

// One character during line breaking, kept inline: no allocation per character.
struct Piece {
    char bytes[5] = {};  // NUL-terminated for the width call
    uint8_t length = 0;
    bool space = false;
    bool feed = false;  // a line break inside the paragraph: ends its line, drawn as nothing
    int32_t run = 0;
    uint32_t at = 0;  // its offset in its run's text
    double width = 0;
};

// Underline and strike are left out because they do not change the width. A bold underlined run is
// measured with 1 and drawn with 5.
int measure_flags(const PrintRun& run) { return (run.bold ? 1 : 0) | (run.italic ? 2 : 0); }
int draw_flags(const PrintRun& run) {
    return measure_flags(run) | (run.underline ? 4 : 0) | (run.strike ? 8 : 0);
}

// The byte count of the character at `i`: its lead byte's sequence when it is complete and well
// formed as far as the continuation bytes go, else 1.
size_t char_length(std::string_view text, size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = (lead & 0xE0) == 0xC0 ? 2 : (lead & 0xF0) == 0xE0 ? 3 : (lead & 0xF8) == 0xF0 ? 4 : 1;
    if (n == 1 || i + n > text.size()) return 1;
    for (size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return 1;
    return n;
}

// Every character first, then every width: a width call reads its bytes long after they were
// stored, not straight after (a load over a store still in flight waits for it).
void split_pieces(const std::vector<PrintRun>& runs, double size, const PdfCalls& calls, std::vector<Piece>& out) {
    size_t bytes = 0;
    for (const PrintRun& run : runs) bytes += run.text.size();
    // No character is shorter than a byte, so the vector never has to grow during the loop.
    out.reserve(bytes);
    for (size_t r = 0; r < runs.size(); ++r) {
        const std::string& text = runs[r].text;
        for (size_t i = 0; i < text.size();) {
            Piece& piece = out.emplace_back();
            piece.length = static_cast<uint8_t>(char_length(text, i));
            std::memcpy(piece.bytes, text.data() + i, piece.length);
            piece.space = piece.length == 1 && piece.bytes[0] == ' ';
            piece.feed = piece.length == 1 && piece.bytes[0] == '\n';
            piece.run = static_cast<int32_t>(r);
            piece.at = static_cast<uint32_t>(i);
            i += piece.length;
        }
    }
    int32_t run = -1;
    int flags = 0;
    // Pieces lie in run order, so the flags are worked out only when the run changes. A line feed
    // gets width 0 and can never cause an overflow itself.
    for (Piece& piece : out) {
        if (piece.run != run) {
            run = piece.run;
            flags = measure_flags(runs[static_cast<size_t>(run)]);
        }
        piece.width = piece.feed ? 0 : calls.text_width(size, flags, piece.bytes);
    }
}

// Builds the line from the pieces `from` up to but not including `to`. Callers leave out the space
// or line feed at the break, so neither reaches the drawing.
PrintLine build_line(const std::vector<PrintRun>& runs, const std::vector<Piece>& pieces, size_t from, size_t to,
                     double size, double width, int32_t align, const PdfCalls& calls) {
    PrintLine line;
    // The pieces of one run are consecutive bytes of its text: each stretch is copied at once.
    for (size_t i = from; i < to;) {
        const int32_t run = pieces[i].run;
        size_t end = i + 1;
        while (end < to && pieces[end].run == run) ++end;
        const PrintRun& source = runs[static_cast<size_t>(run)];
        const size_t begin_at = pieces[i].at, end_at = pieces[end - 1].at + pieces[end - 1].length;
        line.runs.push_back({source.text.substr(begin_at, end_at - begin_at), source.bold, source.italic,
                             source.underline, source.strike, source.color, source.highlight});
        i = end;
    }
    double total = 0;
    for (const PrintRun& run : line.runs) total += calls.text_width(size, measure_flags(run), run.text.c_str());
    // A line can be wider than the space, for instance a single character in a very narrow column;
    // the slack is then 0 and the text starts at the left. With width 400 and text 300, centring
    // shifts by 50 and right alignment by 100. Other alignments stay at 0, so justified text is
    // set flush left.
    const double slack = std::max(0.0, width - total);
    line.offset = align == 1 ? slack / 2 : align == 2 ? slack : 0;
    return line;
}

}  // namespace

// Joining the results gives back the input byte for byte; a malformed byte becomes an entry of its
// own.
std::vector<std::string> split_utf8_chars(std::string_view text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        const size_t n = char_length(text, i);
        out.emplace_back(text.substr(i, n));
        i += n;
    }
    return out;
}

// Greedy wrapping: characters are added until one overflows, then the line ends at the last space
// seen. With every character 10 wide and a width of 50, "ab cd ef" overflows at the second space,
// giving "ab cd" and "ef"; "abcdefg" has no space and splits into "abcde" and "fg".
std::vector<PrintLine> wrap_print_runs(const std::vector<PrintRun>& runs, double size, double width, int32_t align,
                                       const PdfCalls& calls) {
    std::vector<Piece> pieces;
    split_pieces(runs, size, calls, pieces);
    std::vector<PrintLine> lines;
    // A paragraph without text still gives one empty line, so it takes up its height on the page
    // and a list marker has a line to stand on.
    if (pieces.empty()) {
        lines.emplace_back();
        return lines;
    }
    size_t begin = 0, j = 0;
    ptrdiff_t space = -1;
    double sum = 0;  // widths of begin..j-1, summed left to right
    while (j < pieces.size()) {
        if (pieces[j].feed) {
            lines.push_back(build_line(runs, pieces, begin, j, size, width, align, calls));
            begin = j = j + 1;
            space = -1;
            sum = 0;
            continue;
        }
        // Noted before the overflow test, so a space that itself does not fit can serve as the
        // break.
        if (pieces[j].space) space = static_cast<ptrdiff_t>(j);
        const double w = sum + pieces[j].width;
        // The second condition keeps at least one character on every line; without it a character
        // wider than the column would loop forever.
        if (w > width && j > begin) {
            size_t next = 0;
            // A space in first position is no break point, as it would leave an empty line.
            if (space >= 0 && static_cast<size_t>(space) > begin) {
                lines.push_back(build_line(runs, pieces, begin, static_cast<size_t>(space), size, width, align, calls));
                next = static_cast<size_t>(space) + 1;  // the space at the break is dropped
            } else {
                lines.push_back(build_line(runs, pieces, begin, j, size, width, align, calls));
                next = j;  // a break inside a word
            }
            // Scanning resumes right after the break, so the characters carried over are summed
            // again for the new line.
            begin = j = next;
            space = -1;
            sum = 0;
            continue;
        }
        sum = w;
        ++j;
    }
    // The rest is the last line, also when a break at a final space or line feed left nothing.
    lines.push_back(build_line(runs, pieces, begin, pieces.size(), size, width, align, calls));
    return lines;
}

std::vector<uint8_t> render_pdf_document(const std::vector<PrintPara>& paragraphs, const PdfPageSetup& setup,
                                         const PdfDocInfo& info, const PdfCalls& calls) {
    const double page_w = setup.width, page_h = setup.height, mx = setup.margin_x, my = setup.margin_y;
    const double full_width = std::max(page_w - 2 * mx, kMinWidth);
    const double top = page_h - my;  // the cursor runs upwards from the page's bottom edge
    kstv_pdf* pdf = calls.create(page_w, page_h);
    if (pdf == nullptr) return {};
    calls.set_info(pdf, info.title.c_str(), info.producer.c_str());
    calls.begin_page(pdf);
    double y = top;
    int64_t counter = 0;
    std::vector<PrintRun> runs;
    for (size_t index = 0; index < paragraphs.size(); ++index) {
        const PrintPara& para = paragraphs[index];
        // If nothing has been placed on the current page yet, the break is already met and no
        // blank page is added.
        if (para.page_break_before && index > 0 && y < top) {
            calls.end_page(pdf);
            calls.begin_page(pdf);
            y = top;
        }
        double s = para.size > 0 ? para.size : kDefaultSize;
        uint32_t color = kBodyColor;
        if (para.style == 1 || para.style == 2) {
            s *= para.style == 1 ? kHeading1 : kHeading2;
            color = kHeadingColor;
        }
        const double ascent = kAscent * s;
        const double line_h = (kDescent * s + ascent) * kLineGap;
        const double indent = static_cast<double>(para.level) * kIndentPerLevel;
        const double marker_x = mx + indent;
        double available = full_width - indent;
        double text_x = marker_x;
        if (para.list != 0) {
            text_x = marker_x + kMarkerColumn;
            available = std::max(available - kMarkerColumn, kMinWidth);
            // Fallback numbering for paragraphs without labels. A bullet or a plain paragraph
            // resets it, so two numbered items, a bullet and another numbered item give 1., 2.,
            // the bullet and 1. again.
            counter = para.list == 2 ? counter + 1 : 0;
        } else {
            available = std::max(available, kMinWidth);
            counter = 0;
        }
        runs.clear();
        runs.reserve(para.runs.size());
        for (const PrintRun& run : para.runs) {
            if (run.text.empty()) continue;
            runs.push_back(run);
            // 0 stands for no colour of its own and takes the paragraph's, which is how heading
            // runs turn blue.
            runs.back().color = run.color == 0 ? color : run.color & 0xFFFFFFu;
        }
        const std::vector<PrintLine> lines = wrap_print_runs(runs, s, available, para.align, calls);
        // A number as the page view labels it, where the paragraphs came with their labels.
        const bool labelled = para.list == 2 && (!para.label.empty() || para.list_id > 0);
        const std::string marker = labelled          ? para.label
                                   : para.list == 1 ? "\xE2\x80\xA2"
                                   : para.list == 2 ? std::to_string(counter) + "."
                                                    : "";
        for (size_t li = 0; li < lines.size(); ++li) {
            // The second test lets a line taller than the page be drawn at the top instead of
            // leaving an empty page first. With a margin of 72 and lines of 15.54, a cursor at 80
            // would end at 64.46, so the line moves to the next page.
            if (y - line_h < my && y < top) {
                calls.end_page(pdf);
                calls.begin_page(pdf);
                y = top;
            }
            // The cursor counts from the bottom edge, while the drawing calls take a distance from
            // the top.
            const double line_top = page_h - y;
            if (li == 0 && !marker.empty()) calls.text(pdf, marker_x, line_top, s, 0, color, marker.c_str());
            double x = text_x + lines[li].offset;
            for (const PrintRun& run : lines[li].runs) {
                const double w = calls.text_width(s, measure_flags(run), run.text.c_str());
                if (!run.text.empty()) {
                    // The box is drawn before the text so that it lies behind it. At size 12 it
                    // reaches 0.48 past each side, starts 0.384 above the line top and is 11.4
                    // high.
                    if (run.highlight != 0)
                        calls.rect(pdf, x - 0.04 * s, line_top + ascent - 0.75 * s, w + 0.08 * s, 0.95 * s, 1,
                                   run.highlight & 0xFFFFFFu, 0, 0, 0);
                    calls.text(pdf, x, line_top, s, draw_flags(run), run.color & 0xFFFFFFu, run.text.c_str());
                }
                x += w;
            }
            y -= line_h;
        }
    }
    // A page was begun before the loop, so an empty paragraph list still gives a document of one
    // blank page.
    calls.end_page(pdf);
    size_t size = 0;
    std::vector<uint8_t> bytes;
    // The first call, without a buffer, asks for the size and the second fills the bytes. A
    // failure or a size that differs the second time gives an empty result, and the PDF object is
    // destroyed either way.
    if (calls.finish(pdf, nullptr, &size) != 0 && size != 0) {
        bytes.assign(size, 0);
        if (calls.finish(pdf, bytes.data(), &size) == 0 || size != bytes.size()) bytes.clear();
    }
    calls.destroy(pdf);
    return bytes;
}

}  // namespace kestova::writer
