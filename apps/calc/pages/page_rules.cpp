// The shared page rules: paper, margins, the orientation of Automatic, the form readers and the
// page cutter.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "cell_grid.hpp"
#include "page_setup.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

// Gives the paper upright, in points of 1/72 inch, with the width as the shorter side; page_box
// swaps the two for landscape. A size that matches neither case gets 612 x 792.
void paper_points(int32_t paper_size, double* width, double* height) {
    switch (paper_size) {
    case kPaperA4: *width = 595, *height = 842; break;
    case kPaperLegal: *width = 612, *height = 1008; break;
    default: *width = 612, *height = 792; break;
    }
}

// Margins are in points, so the default of 18 is a quarter inch. Its cases must stay in step with
// margin_preset_label, or the label would name a different margin from the one applied.
double preset_margin(int32_t preset) {
    switch (preset) {
    case kMarginNarrow: return 36;
    case kMarginWide: return 72;
    default: return 18;
    }
}

const char* margin_preset_label(int32_t preset, bool spanish) {
    switch (preset) {
    case kMarginNarrow: return ui_text_c(spanish, "margins_narrow");
    case kMarginWide: return ui_text_c(spanish, "margins_wide");
    default: return ui_text_c(spanish, "margins_normal");
    }
}

// Changes only the active sheet's file_view; an active_sheet outside the list leaves the grid
// untouched.
void drop_file_fit(CellGrid& grid) {
    if (grid.active_sheet < 0 || static_cast<size_t>(grid.active_sheet) >= grid.sheets.size()) return;
    SheetState::FileView& view = grid.sheets[static_cast<size_t>(grid.active_sheet)]->file_view;
    view.fit_to_page = false;
    view.fit_width = view.fit_height = -1;
}

// A custom margin counts only above zero; zero or less means the preset applies. The side is used
// directly as an index, so callers must pass one of the kMargin side constants.
double effective_margin(const CellGrid& grid, int32_t side) {
    const double custom = grid.custom_margins[side];
    return custom > 0 ? custom : preset_margin(grid.margin_preset);
}

namespace {

// How far content of cw x ch fits into the area; infinity when neither side limits it.
double fit_factor(double avail_w, double avail_h, double cw, double ch) {
    // Starting at infinity lets the first usable ratio win. A side with no content or no room is
    // skipped, which also keeps the divisions away from zero.
    double f = std::numeric_limits<double>::infinity();
    if (cw > 0 && avail_w > 0) f = std::min(f, avail_w / cw);
    if (ch > 0 && avail_h > 0) f = std::min(f, avail_h / ch);
    return f;
}

}  // namespace

// Picks the orientation that allows the larger scale. The paper turns but each margin keeps its
// side. With 612 x 792 paper, margins of 18 and content of 1000 x 500, portrait fits at 0.576 and
// landscape at 0.756, so landscape wins. Ties go to landscape too, including empty content, where
// both factors are infinite.
bool automatic_is_landscape(double paper_w, double paper_h, double left, double right, double top, double bottom,
                            double cw, double ch) {
    const double portrait = fit_factor(paper_w - left - right, paper_h - top - bottom, cw, ch);
    const double landscape = fit_factor(paper_h - left - right, paper_w - top - bottom, cw, ch);
    return landscape >= portrait;
}

// The content size cw x ch matters only when the orientation is neither landscape nor portrait.
// The resulting width and height are the whole sheet, with margins not yet deducted.
PageBox page_box(const CellGrid& grid, double cw, double ch) {
    PageBox box;
    double w = 0, h = 0;
    paper_points(grid.paper_size, &w, &h);
    box.left = effective_margin(grid, kMarginLeft);
    box.right = effective_margin(grid, kMarginRight);
    box.top = effective_margin(grid, kMarginTop);
    box.bottom = effective_margin(grid, kMarginBottom);
    if (grid.orientation == kOrientLandscape) box.landscape = true;
    else if (grid.orientation == kOrientPortrait) box.landscape = false;
    else box.landscape = automatic_is_landscape(w, h, box.left, box.right, box.top, box.bottom, cw, ch);
    box.width = box.landscape ? h : w;
    box.height = box.landscape ? w : h;
    return box;
}

// Strips only spaces and tabs at the ends; a blank text comes back empty because b stops at e.
std::string trim_print_range(const std::string& text) {
    size_t b = 0, e = text.size();
    while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
    while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
    return text.substr(b, e - b);
}

namespace {

// Spaces and "$" removed, then split at the first ":" (both halves the whole text without one).
bool split_span(const std::string& text, std::string* a, std::string* b) {
    std::string clean;
    for (const char ch : text)
        if (ch != ' ' && ch != '$') clean += ch;
    if (clean.empty()) return false;
    // Only the first colon splits. In "1:2:3" the second half is "2:3", which the number readers
    // then reject.
    const size_t colon = clean.find(':');
    *a = colon == std::string::npos ? clean : clean.substr(0, colon);
    *b = colon == std::string::npos ? clean : clean.substr(colon + 1);
    // A missing half, as in "3:", fails instead of meaning an open range.
    return !a->empty() && !b->empty();
}

// Digits naming a row 1..1048576 (zero-based result).
bool row_number(const std::string& digits, int32_t* row) {
    int64_t value = 0;
    for (const char ch : digits) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
        // Checking after each digit stops a long text before the value can overflow.
        if (value > int64_t{kMaxRow} + 1) return false;
    }
    // Catches both "0" and an empty text.
    if (value < 1) return false;
    *row = static_cast<int32_t>(value - 1);
    return true;
}

// Letters naming a column A..XFD (zero-based result).
bool column_number(const std::string& letters, int32_t* col) {
    int64_t value = 0;
    for (const char ch : letters) {
        const int up = std::toupper(static_cast<unsigned char>(ch));
        if (up < 'A' || up > 'Z') return false;
        // Letters count from A = 1, not 0, so "AB" is 1 * 26 + 2 = 28, or zero-based 27.
        value = value * 26 + (up - 'A' + 1);
        if (value > int64_t{kMaxCol} + 1) return false;
    }
    if (value < 1) return false;
    *col = static_cast<int32_t>(value - 1);
    return true;
}

}  // namespace

// Accepts the ends in either order: "$5:$2" gives first 1 and last 4. A single "5" gives 4 for
// both. On failure the outputs keep their old values.
bool parse_row_span(const std::string& text, int32_t* first, int32_t* last) {
    std::string a, b;
    int32_t ra = 0, rb = 0;
    if (!split_span(text, &a, &b) || !row_number(a, &ra) || !row_number(b, &rb)) return false;
    *first = std::min(ra, rb);
    *last = std::max(ra, rb);
    return true;
}

bool parse_column_span(const std::string& text, int32_t* first, int32_t* last) {
    std::string a, b;
    int32_t ca = 0, cb = 0;
    if (!split_span(text, &a, &b) || !column_number(a, &ca) || !column_number(b, &cb)) return false;
    *first = std::min(ca, cb);
    *last = std::max(ca, cb);
    return true;
}

// Reads blanks, an optional sign and digits, and ignores whatever follows, so "12abc" gives 12.
// Without a digit it fails and leaves the value alone.
bool leading_integer(const std::string& text, int64_t* value) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    const size_t digits_start = i;
    int64_t v = 0;
    constexpr int64_t kCeiling = int64_t{1} << 40;  // far above every row, column, page or scale
    // Clamping at every digit keeps v * 10 well inside 64 bits, however many digits follow.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) v = std::min(kCeiling, v * 10 + (text[i] - '0'));
    if (i == digits_start) return false;
    *value = negative ? -v : v;
    return true;
}

// Zero stands for unreadable or outside 10..400; "85%" reads as 85.
int32_t read_scale(const std::string& text) {
    int64_t v = 0;
    if (!leading_integer(text, &v) || v < 10 || v > 400) return 0;
    return static_cast<int32_t>(v);
}

// Returns points, so "0.75" gives 54. Zero also reports unreadable text, and effective_margin
// treats a stored zero as no custom margin.
double read_inches(const std::string& text) {
    size_t b = 0, e = text.size();
    auto blank = [](char ch) { return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n'; };
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    if (b == e) return 0;
    const std::string number = text.substr(b, e - b);
    char* end = nullptr;
    const double v = std::strtod(number.c_str(), &end);
    // The whole trimmed text must be a number, unlike in leading_integer, so "1in" gives 0. The
    // finite test turns away "inf" and "nan", which strtod accepts.
    if (end == number.c_str() || *end != '\0' || !std::isfinite(v)) return 0;
    return std::max(v, 0.0) * 72.0;
}

// Makes the same choice as effective_margin, shown in inches: 54 points become "0.75".
std::string margin_field_text(const CellGrid& grid, int32_t side) {
    const double custom = grid.custom_margins[side];
    const double inches = custom > 0 ? custom / 72.0 : preset_margin(grid.margin_preset) / 72.0;
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", inches);
    return text;
}

// Keeps a sorted list sorted and free of duplicates.
void add_page_break(std::vector<int32_t>& list, int32_t index) {
    if (std::find(list.begin(), list.end(), index) != list.end()) return;
    list.push_back(index);
    std::sort(list.begin(), list.end());
}

void remove_page_break(std::vector<int32_t>& list, int32_t index) {
    list.erase(std::remove(list.begin(), list.end(), index), list.end());
}

bool has_page_break(const std::vector<int32_t>& list, int32_t index) {
    return std::find(list.begin(), list.end(), index) != list.end();
}

double LineSizes::at(int32_t index) const {
    if (sizes != nullptr) {
        const auto it = sizes->find(index);
        if (it != sizes->end()) return it->second * factor;
    }
    return fallback * factor;
}

double LineSizes::sum(int32_t first, int32_t last) const {
    if (last < first) return 0;
    double total = (static_cast<double>(last) - first + 1) * fallback;
    if (sizes != nullptr)
        for (auto it = sizes->lower_bound(first); it != sizes->end() && it->first <= last; ++it)
            total += it->second - fallback;
    return total * factor;
}

namespace {

// Lengths are sums of scaled sizes; a page that fills its limit exactly must not lose its last
// line to rounding.
constexpr double kLengthSlack = 1e-6;

}  // namespace

// Appends the last index of each page to ends, without clearing it; the next page starts one
// later. An empty range appends nothing. Runs of fallback-sized lines are taken in one step, so
// long sheets need not be walked line by line.
void cut_pages(int32_t first, int32_t last, const LineSizes& sizes, const std::vector<int32_t>& breaks,
               const std::function<double(int32_t start)>& limit_for, std::vector<int32_t>& ends) {
    if (last < first) return;
    // The next override and the next break at or after an index, both found by sorted search.
    auto next_override = [&](int32_t index) -> int64_t {
        // The maximum stands for "none" and lies beyond every 32-bit index, so the comparisons
        // below need no special case.
        if (sizes.sizes == nullptr) return std::numeric_limits<int64_t>::max();
        const auto it = sizes.sizes->lower_bound(index);
        return it == sizes.sizes->end() ? std::numeric_limits<int64_t>::max() : it->first;
    };
    // The binary search needs sorted breaks, and the caller's list is const, so a copy is sorted.
    std::vector<int32_t> sorted_breaks = breaks;
    std::sort(sorted_breaks.begin(), sorted_breaks.end());
    auto next_break = [&](int32_t index) -> int64_t {
        const auto it = std::lower_bound(sorted_breaks.begin(), sorted_breaks.end(), index);
        return it == sorted_breaks.end() ? std::numeric_limits<int64_t>::max() : *it;
    };
    const double step = static_cast<double>(sizes.fallback) * sizes.factor;
    int32_t start = first;
    while (true) {
        // Asked again for each page, since the limit may depend on the starting line.
        const double limit = limit_for(start);
        // The first line is taken without testing the limit, so an oversized line gets its own
        // page and the loop always advances.
        double used = sizes.at(start);
        int32_t k = start;
        while (k < last) {
            // A break index is the last line of its page, not the first of the next.
            if (next_break(k) == k) break;
            const int64_t over = next_override(k + 1);
            // The step test guards the division below; with a zero step, lines are added singly.
            if (over > k + 1 && step > 0) {
                // Lines k+1 .. run_end have the fallback size; a break inside ends the page there.
                const int64_t run_end = std::min<int64_t>({over - 1, last, next_break(k + 1)});
                const double room = limit + kLengthSlack - used;
                // With limit 100, step 20 and 20 used, room for 4 more lines remains, giving a
                // page of five.
                int64_t n = room < 0 ? 0 : static_cast<int64_t>(std::floor(room / step));
                n = std::min<int64_t>(n, run_end - k);
                while (n > 0 && used + static_cast<double>(n) * step > limit + kLengthSlack) --n;
                if (n == 0) break;
                used += static_cast<double>(n) * step;
                k += static_cast<int32_t>(n);
                // The next pass deals with whatever ended the run: a break, an override or a full
                // page.
                continue;
            }
            // Line k+1 has its own size here, or the step is not positive, so it is measured
            // alone.
            const double next = used + sizes.at(k + 1);
            if (next > limit + kLengthSlack) break;
            used = next;
            ++k;
        }
        ends.push_back(k);
        if (k >= last) break;
        start = k + 1;
    }
}

}  // namespace kestova::calc
