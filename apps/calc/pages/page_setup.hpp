// The page setup's values and the rules every paper output shares: paper sizes, margins, the
// orientation Automatic resolves to, the readers of the page forms' texts, and the cutting of a
// run of columns or rows into pages. Pagination (the page views, the Scaling dialog) and the PDF
// renderer (Export to PDF, Print, Print Preview, the mail attachment) both use them, so the screen
// and the paper agree.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kestova::calc {

class CellGrid;

// Values of CellGrid::paper_size; any other value reads as Letter.
enum PaperSize : int32_t { kPaperLetter = 0, kPaperA4 = 1, kPaperLegal = 2 };
// Calc's papers and the workbook format's codes for them, both ways.
struct PaperCode {
    int32_t paper, code;
};
inline constexpr PaperCode kPaperCodes[] = {{kPaperLetter, 1}, {kPaperA4, 9}, {kPaperLegal, 5}};
// The format's code of a paper; 0 for a value that is no paper.
inline int32_t paper_file_code(int32_t paper) {
    for (const PaperCode& p : kPaperCodes)
        if (p.paper == paper) return p.code;
    return 0;
}
// The paper of a format's code; -1 for a code Calc has no paper for.
inline int32_t paper_of_file_code(int32_t code) {
    for (const PaperCode& p : kPaperCodes)
        if (p.code == code) return p.paper;
    return -1;
}
// Values of CellGrid::orientation.
enum PageOrientation : int32_t { kOrientAutomatic = 0, kOrientPortrait = 1, kOrientLandscape = 2 };
// Values of CellGrid::margin_preset; any other value reads as Normal.
enum MarginPreset : int32_t { kMarginNormal = 0, kMarginNarrow = 1, kMarginWide = 2 };

// Sides of CellGrid::custom_margins.
enum MarginSide : int32_t { kMarginLeft = 0, kMarginRight = 1, kMarginTop = 2, kMarginBottom = 3 };

// Portrait width and height of the paper in points: Letter 612 x 792, A4 595 x 842, Legal 612 x 1008.
void paper_points(int32_t paper_size, double* width, double* height);

// The preset's margin on every side in points: Normal 18, Narrow 36, Wide 72.
double preset_margin(int32_t preset);

// The Margins menu's item for a preset, stating its margin: "Normal (0.25\")", "Narrow (0.5\")",
// "Wide (1\")" / "Normal (0.64 cm)", "Estrecho (1.27 cm)", "Ancho (2.54 cm)".
const char* margin_preset_label(int32_t preset, bool spanish);

// The effective margin of a side: its custom value when above 0, else the preset's.
double effective_margin(const CellGrid& grid, int32_t side);
// A print scale chosen in Calc takes the place of the active sheet's fit to pages from its file.
void drop_file_fit(CellGrid& grid);

// The page as laid out: its size in the chosen orientation and its four margins, in points.
struct PageBox {
    double width = 612, height = 792;
    double left = 18, right = 18, top = 18, bottom = 18;
    bool landscape = false;
    double avail_width() const { return width - left - right; }
    double avail_height() const { return height - top - bottom; }
};

// Whether Automatic prints across: the fit of the content (cw x ch points at 100 %) on the
// landscape page is at least its fit on the portrait one. A side that is not above 0 does not
// limit the fit; ties go to landscape.
bool automatic_is_landscape(double paper_w, double paper_h, double left, double right, double top, double bottom,
                            double cw, double ch);

// The grid's page for content of cw x ch points: paper, orientation (Automatic by the rule above)
// and margins.
PageBox page_box(const CellGrid& grid, double cw, double ch);

// Leading and trailing spaces and tabs removed.
std::string trim_print_range(const std::string& text);

// Rows to repeat ("1:3", "$1:$3", "3", "3:1"): spaces and "$" removed, split at the first ":",
// each end one or more digits naming a row 1..1048576. Zero-based first and last; false leaves
// them untouched.
bool parse_row_span(const std::string& text, int32_t* first, int32_t* last);

// Columns to repeat ("A:C", "c:a", "AA"): spaces and "$" removed, each end letters naming a column
// A..XFD. Zero-based first and last; false leaves them untouched.
bool parse_column_span(const std::string& text, int32_t* first, int32_t* last);

// The integer at the start of the text as strtol reads it (blanks, a sign, digits), in 64 bits and
// saturated far beyond any page value; false when no digit was read.
bool leading_integer(const std::string& text, int64_t* value);

// A scale typed by the user: the leading integer when it lies in 10..400, else 0 (automatic fit).
int32_t read_scale(const std::string& text);

// An inch value of a margin field, in points: blanks around one number only, negatives read as 0;
// anything else 0 (the preset applies).
double read_inches(const std::string& text);

// The field text of a margin: the side's custom margin in inches ("%.2f"), else the preset's.
std::string margin_field_text(const CellGrid& grid, int32_t side);

// Manual break lists, kept sorted and free of duplicates.
void add_page_break(std::vector<int32_t>& list, int32_t index);
void remove_page_break(std::vector<int32_t>& list, int32_t index);
bool has_page_break(const std::vector<int32_t>& list, int32_t index);

// Lengths of a run of columns or rows in points: the pixel size of each (overrides in `sizes`,
// `fallback` for the rest) times `factor`.
struct LineSizes {
    const std::map<int32_t, float>* sizes = nullptr;
    float fallback = 0;
    double factor = 0.75;
    double at(int32_t index) const;
    // Sum over first..last, visiting only the overrides inside.
    double sum(int32_t first, int32_t last) const;
};

// Cuts first..last into pages: a page starts at its first line, always on it, and grows by the
// next line while its last line carries no manual break, lines remain, and the grown length does
// not exceed the page's limit (strictly: a line that lands exactly on the limit still fits,
// within a millionth of a point of rounding).
// `limit_for(start)` gives the limit of the page starting at `start`. Appends each page's last
// line to `ends`. Runs of lines of the fallback size are skipped in one step, so the cost grows
// with the pages, the overrides and the breaks, not with the lines.
void cut_pages(int32_t first, int32_t last, const LineSizes& sizes, const std::vector<int32_t>& breaks,
               const std::function<double(int32_t start)>& limit_for, std::vector<int32_t>& ends);

}  // namespace kestova::calc
