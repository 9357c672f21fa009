// The sheet page renderer behind Export to PDF, Print, Print Preview and the PDF mail attachment:
// the print range laid out with the page setup, cut into pages down then across, and drawn
// through the PDF writer into memory.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "cell_grid.hpp"
#include "file_commands.hpp"
#include "file_support.hpp"
#include "kstv_io.h"
#include "kstv_pdf.h"
#include "kstv_runtime.h"
#include "cell_lines.hpp"
#include "fill_patterns.hpp"
#include "number_fit.hpp"
#include "page_setup.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

constexpr double kPx = 0.75;  // points per pixel
constexpr int32_t kAskExportPdf = 5;  // ask_file_path: the Export to PDF dialog
constexpr size_t kMaxPdfPages = 5000;
constexpr double kMaxPdfCells = 50e6;

// The merged ranges of a sheet bucketed by blocks of rows, so that finding the range over a cell
// looks at a few ranges instead of all of them. Ranges taller than the bucket limit are kept
// apart and always looked at.
class MergeIndex {
public:
    explicit MergeIndex(const std::unordered_map<uint64_t, MergeRange>& merges) {
        for (const auto& [key, m] : merges) {
            const int64_t blocks = (static_cast<int64_t>(m.last_row) >> kShift) - (m.first_row >> kShift) + 1;
            if (blocks > kMaxBlocks) {
                tall_.push_back(&m);
                continue;
            }
            for (int32_t b = m.first_row >> kShift; b <= (m.last_row >> kShift); ++b) buckets_[b].push_back(&m);
        }
    }
    const MergeRange* find(int32_t col, int32_t row) const {
        auto contains = [&](const MergeRange* m) {
            return col >= m->first_col && col <= m->last_col && row >= m->first_row && row <= m->last_row;
        };
        for (const MergeRange* m : tall_)
            if (contains(m)) return m;
        const auto it = buckets_.find(row >> kShift);
        if (it == buckets_.end()) return nullptr;
        for (const MergeRange* m : it->second)
            if (contains(m)) return m;
        return nullptr;
    }
    // Every range that overlaps the rectangle, each once.
    std::vector<const MergeRange*> overlapping(const CellRect& r) const {
        std::vector<const MergeRange*> out;
        auto overlaps = [&](const MergeRange* m) {
            return m->last_col >= r.first_col && m->first_col <= r.last_col && m->last_row >= r.first_row &&
                   m->first_row <= r.last_row;
        };
        for (const MergeRange* m : tall_)
            if (overlaps(m)) out.push_back(m);
        for (int64_t b = r.first_row >> kShift; b <= (r.last_row >> kShift); ++b) {
            const auto it = buckets_.find(static_cast<int32_t>(b));
            if (it == buckets_.end()) continue;
            for (const MergeRange* m : it->second)
                if (overlaps(m) && std::find(out.begin(), out.end(), m) == out.end()) out.push_back(m);
        }
        return out;
    }

private:
    static constexpr int32_t kShift = 6;
    static constexpr int64_t kMaxBlocks = 256;
    std::unordered_map<int32_t, std::vector<const MergeRange*>> buckets_;
    std::vector<const MergeRange*> tall_;
};

// The family the grid draws the cell's text in; null: the interface face.
const char* family_of(const CellStyle& st) { return st.font_name.empty() ? nullptr : st.font_name.c_str(); }

int text_flags(const CellStyle& st) {
    int flags = 0;
    if (st.bold) flags |= KSTV_PDF_TEXT_BOLD;
    if (st.italic) flags |= KSTV_PDF_TEXT_ITALIC;
    if (st.underline || st.double_underline) flags |= KSTV_PDF_TEXT_UNDERLINE;
    if (st.strike) flags |= KSTV_PDF_TEXT_STRIKETHROUGH;
    return flags;
}

// Alignment as printed: the style's, else right for numbers and formulas, left for the rest.
int32_t effective_alignment(const CellStyle& st, int32_t kind) {
    if (st.h_align != 0) return st.h_align;
    return kind == 1 || kind == 3 ? 3 : 1;
}

uint32_t rgb(uint32_t argb) { return argb & 0xFFFFFFu; }

// A header or footer in the file's code language as the texts of its left, centre and right
// sections: page number, page count, sheet and file name, date and time filled in, font, size,
// colour and style codes left out.
std::array<std::string, 3> header_sections(const std::string& code, size_t page, size_t pages, const std::string& sheet,
                                           const std::string& file) {
    std::array<std::string, 3> out;
    size_t section = 1;
    for (size_t i = 0; i < code.size(); ++i) {
        if (code[i] != '&') {
            out[section] += code[i];
            continue;
        }
        if (++i >= code.size()) break;
        const char c = code[i];
        switch (c) {
            case '&': out[section] += '&'; break;
            case 'L': section = 0; break;
            case 'C': section = 1; break;
            case 'R': section = 2; break;
            case 'P':
            case 'N': {
                long long value = static_cast<long long>(c == 'P' ? page : pages);
                // "&P+2", "&P-1": the number moved by an offset.
                if (c == 'P' && i + 1 < code.size() && (code[i + 1] == '+' || code[i + 1] == '-')) {
                    const bool minus = code[i + 1] == '-';
                    size_t j = i + 2;
                    long long offset = 0;
                    while (j < code.size() && j < i + 8 && code[j] >= '0' && code[j] <= '9') offset = offset * 10 + (code[j++] - '0');
                    if (j > i + 2) {
                        value += minus ? -offset : offset;
                        i = j - 1;
                    }
                }
                out[section] += std::to_string(value);
                break;
            }
            case 'A': out[section] += sheet; break;
            case 'F': out[section] += file; break;
            case 'D':
            case 'T': {
                const std::time_t now = std::time(nullptr);
                std::tm local{};
                localtime_r(&now, &local);
                char text[32];
                std::strftime(text, sizeof text, c == 'D' ? "%Y-%m-%d" : "%H:%M", &local);
                out[section] += text;
                break;
            }
            case '"':  // a font: up to the closing quote
                while (i + 1 < code.size() && code[i + 1] != '"') ++i;
                ++i;
                break;
            case 'K':  // a colour: six characters
                i = std::min(i + 6, code.size());
                break;
            default:
                if (c >= '0' && c <= '9')  // a font size
                    while (i + 1 < code.size() && code[i + 1] >= '0' && code[i + 1] <= '9') ++i;
                break;  // styles (&B, &I, &U ...), pictures and unknown codes draw nothing
        }
    }
    return out;
}

double border_width(uint8_t line) {
    switch (line) {
    case 2: return 1.0;
    case 3: return 1.6;
    default: return 0.6;
    }
}

// A colour with its alpha laid over an opaque one, as the screen blends it.
uint32_t blend_over(uint32_t argb, uint32_t base_rgb) {
    const uint32_t a = argb >> 24;
    uint32_t out = 0;
    for (int shift = 0; shift <= 16; shift += 8) {
        const uint32_t top = (argb >> shift) & 0xFFu, under = (base_rgb >> shift) & 0xFFu;
        out |= ((top * a + under * (255 - a) + 127) / 255) << shift;
    }
    return out;
}

// One cell edge from (x1, y1) to (x2, y2) in its own line: the side styles' codes (0 the cell's
// weight `line` as a solid line); double as two thin lines, dashed and dotted in runs.
void pdf_edge(kstv_pdf* pdf, double x1, double y1, double x2, double y2, uint8_t code, uint8_t line, uint32_t color) {
    const double thin = 0.6;
    if (code == 4) {
        const bool along_x = y1 == y2;
        const double d = 0.8;
        kstv_pdf_line(pdf, x1 - (along_x ? 0 : d), y1 - (along_x ? d : 0), x2 - (along_x ? 0 : d), y2 - (along_x ? d : 0), 0.4, color);
        kstv_pdf_line(pdf, x1 + (along_x ? 0 : d), y1 + (along_x ? d : 0), x2 + (along_x ? 0 : d), y2 + (along_x ? d : 0), 0.4, color);
        return;
    }
    if (code == 5 || code == 6) {
        const double on = code == 5 ? 3.0 : 0.8, off = code == 5 ? 1.5 : 1.2;
        const double length = std::hypot(x2 - x1, y2 - y1);
        if (!(length > 0)) return;
        const double ux = (x2 - x1) / length, uy = (y2 - y1) / length;
        for (double at = 0; at < length; at += on + off) {
            const double end = std::min(at + on, length);
            kstv_pdf_line(pdf, x1 + ux * at, y1 + uy * at, x1 + ux * end, y1 + uy * end, thin, color);
        }
        return;
    }
    const uint8_t weight = code == 2 ? 2 : code == 3 ? 3 : code == 1 ? 1 : line;
    kstv_pdf_line(pdf, x1, y1, x2, y2, border_width(weight), color);
}


// One page's layout: the drawn columns and rows, their positions, and where each sits.
struct PageLayout {
    std::vector<int32_t> cols, rows;
    std::vector<double> xs, ys;  // one more than cols / rows: the right and bottom edges last
    std::unordered_map<int32_t, size_t> col_at, row_at;
    double x_of(int32_t c) const {
        const auto it = col_at.find(c);
        return it == col_at.end() ? xs.front() : xs[it->second];
    }
    double y_of(int32_t r) const {
        const auto it = row_at.find(r);
        return it == row_at.end() ? ys.front() : ys[it->second];
    }
    // Right edge of the run of drawn columns that starts at index i and stays within `last`.
    double right_within(size_t i, int32_t last) const {
        size_t k = i;
        while (k + 1 < cols.size() && cols[k + 1] == cols[k] + 1 && cols[k + 1] <= last) ++k;
        return xs[k + 1];
    }
    double bottom_within(size_t i, int32_t last) const {
        size_t k = i;
        while (k + 1 < rows.size() && rows[k + 1] == rows[k] + 1 && rows[k + 1] <= last) ++k;
        return ys[k + 1];
    }
};

}  // namespace

bool CellGrid::render_pdf(std::vector<uint8_t>& out) {
    out.clear();
    pdf_refusal.clear();
    CellRect range;
    if (!print_range(&range)) return false;
    const MergeIndex merge_index(merges);

    // Content size at 100 %, widened by texts that run out of their columns.
    const LineSizes widths{&col_widths, col_width(-1), kPx}, heights{&row_heights, row_height(-1), kPx};
    const double column_sum = widths.sum(range.first_col, range.last_col);
    const double ch = heights.sum(range.first_row, range.last_row);
    double cw = column_sum;
    {
        // x offsets of the range's columns, filled as the walk reaches them.
        std::unordered_map<int32_t, double> offset_cache;
        auto offset_of = [&](int32_t c) {
            const auto it = offset_cache.find(c);
            if (it != offset_cache.end()) return it->second;
            const double v = widths.sum(range.first_col, c - 1);
            offset_cache.emplace(c, v);
            return v;
        };
        walk_used_cells(sheet, range, [&](int32_t c, int32_t r) {
            const MergeRange* m = merge_index.find(c, r);
            if (m != nullptr && (m->first_col != c || m->first_row != r)) return;
            const std::string text = cell_display_text(c, r);
            if (text.empty()) return;
            const CellStyle st = cell_style(c, r);
            const int32_t align = effective_alignment(st, kstv_sheet_cell_kind(sheet, c, r));
            if ((align != 1 && align != 4) || st.wrap) return;  // wrapped and shrunk texts stay in their cells
            const double size = st.font_size > 0 ? st.font_size : default_font_size();
            const double tw = kstv_pdf_measure_text(size, text_flags(st) & 3, family_of(st), text.c_str(), -1);
            if (tw > widths.at(c)) cw = std::max(cw, offset_of(c) + 3 + tw);
        });
    }

    // The page: orientation by the range's own size, as the page views choose it.
    const PageBox box = page_box(*this, column_sum, ch);
    const double W = box.width, H = box.height;
    const double left = box.left, right = box.right, top = box.top, bottom = box.bottom;
    const double avail_w = box.avail_width(), avail_h = box.avail_height();

    // The scale.
    double s = 1;
    auto fit = [&](double cap) {
        double f = cap;
        if (cw > 0 && avail_w > 0) f = std::min(f, avail_w / cw);
        if (ch > 0 && avail_h > 0) f = std::min(f, avail_h / ch);
        return f;
    };
    // The sheet's file may print it fitted to pages across and down (0 no limit, not given 1):
    // shrunk until it fits them, never enlarged, and down to 10 %.
    const SheetState::FileView* view =
        active_sheet >= 0 && static_cast<size_t>(active_sheet) < sheets.size() ? &sheets[static_cast<size_t>(active_sheet)]->file_view
                                                                                : nullptr;
    if (view != nullptr && view->fit_to_page) {
        const int32_t wide = view->fit_width < 0 ? 1 : view->fit_width, tall = view->fit_height < 0 ? 1 : view->fit_height;
        s = 1;
        if (wide > 0 && cw > 0 && avail_w > 0) s = std::min(s, avail_w * wide / cw * 0.99);
        if (tall > 0 && ch > 0 && avail_h > 0) s = std::min(s, avail_h * tall / ch * 0.99);
        s = std::max(s, 0.1);
    } else if (scale_percent >= 10 && scale_percent <= 400) {
        s = scale_percent / 100.0;
        const double f = fit(s);
        if (s > f) s = f * 0.99;
        s = std::max(s, 0.4);
    } else {
        s = std::max(fit(1.0) * 0.97, 0.4);
    }

    // Bands, with room kept for the titles on every band that repeats them.
    const Span4& titles = print_titles;  // first row, last row, first col, last col
    const bool has_title_rows = titles.a >= 0 && titles.b >= titles.a;
    const bool has_title_cols = titles.c >= 0 && titles.d >= titles.c;
    const LineSizes scaled_w{&col_widths, col_width(-1), kPx * s}, scaled_h{&row_heights, row_height(-1), kPx * s};
    const double tw = has_title_cols ? scaled_w.sum(titles.c, titles.d) : 0;
    const double th = has_title_rows ? scaled_h.sum(titles.a, titles.b) : 0;
    auto band_limit = [](double avail, double reserved) { return avail - reserved > 1 ? avail - reserved : avail; };
    std::vector<int32_t> col_ends, row_ends;
    cut_pages(range.first_col, range.last_col, scaled_w, col_breaks,
              [&](int32_t start) { return band_limit(avail_w, has_title_cols && titles.d < start ? tw : 0); },
              col_ends);
    cut_pages(range.first_row, range.last_row, scaled_h, row_breaks,
              [&](int32_t start) { return band_limit(avail_h, has_title_rows && titles.b < start ? th : 0); },
              row_ends);
    const size_t n = col_ends.size() * row_ends.size();
    // Cells visited over all pages (each page's drawn columns times its drawn rows): a print
    // area of the whole grid would otherwise run for hours.
    double drawn_cols = 0, drawn_rows = 0;
    {
        int32_t start = range.first_col;
        for (const int32_t end : col_ends) {
            drawn_cols += end - start + 1 + (has_title_cols && titles.d < start ? titles.d - titles.c + 1 : 0);
            start = end + 1;
        }
        start = range.first_row;
        for (const int32_t end : row_ends) {
            drawn_rows += end - start + 1 + (has_title_rows && titles.b < start ? titles.b - titles.a + 1 : 0);
            start = end + 1;
        }
    }
    if (n > kMaxPdfPages || drawn_cols * drawn_rows > kMaxPdfCells) {
        char text[160];
        std::snprintf(text, sizeof text, ui_text_c(spanish, "too_many_pages"),
                      n, kMaxPdfPages, kMaxPdfCells / 1e6);
        pdf_refusal = text;
        return false;
    }

    kstv_pdf* pdf = kstv_pdf_create(W, H);
    if (pdf == nullptr) return false;
    const bool numbers = n > 1 && (!header_text.empty() || !footer_text.empty());
    size_t k = 0;
    int32_t band_col = range.first_col;
    for (const int32_t col_end : col_ends) {
        int32_t band_row = range.first_row;
        for (const int32_t row_end : row_ends) {
            ++k;
            kstv_pdf_begin_page(pdf);
            // The file's header and footer where Calc has none of its own: odd pages', even or
            // first pages' where the file sets them apart.
            if (active_sheet >= 0 && static_cast<size_t>(active_sheet) < sheets.size()) {
                const SheetState::FilePrint& fp = sheets[static_cast<size_t>(active_sheet)]->file_print;
                const bool first = fp.different_first && k == 1, even = fp.different_odd_even && k % 2 == 0;
                const std::string& head = first ? fp.first_header : even ? fp.even_header : fp.odd_header;
                const std::string& foot = first ? fp.first_footer : even ? fp.even_footer : fp.odd_footer;
                const std::string sheet_name = sheets[static_cast<size_t>(active_sheet)]->name;
                const std::string file = file_path.substr(file_path.find_last_of('/') + 1);
                auto band = [&](const std::string& code, double y) {
                    const std::array<std::string, 3> parts = header_sections(code, k, n, sheet_name, file);
                    for (size_t part = 0; part < 3; ++part) {
                        if (parts[part].empty()) continue;
                        const double w = kstv_pdf_text_width(9, 0, parts[part].c_str());
                        const double x = part == 0 ? left : part == 1 ? (W - w) / 2 : W - right - w;
                        kstv_pdf_text(pdf, x, y, 9, 0, 0x444444, parts[part].c_str());
                    }
                };
                if (header_text.empty() && !head.empty()) band(head, std::max((top - 9) / 2, 2.0));
                if (footer_text.empty() && !numbers && !foot.empty()) {
                    double fy = H - bottom + (bottom - 9) / 2;
                    if (fy + 9 > H - 2) fy = H - 11;
                    band(foot, fy);
                }
            }
            // Header, footer and page number.
            if (!header_text.empty()) {
                const double w = kstv_pdf_text_width(9, 0, header_text.c_str());
                kstv_pdf_text(pdf, (W - w) / 2, std::max((top - 9) / 2, 2.0), 9, 0, 0x444444, header_text.c_str());
            }
            if (!footer_text.empty() || numbers) {
                double fy = H - bottom + (bottom - 9) / 2;
                if (fy + 9 > H - 2) fy = H - 11;
                if (!footer_text.empty()) {
                    const double w = kstv_pdf_text_width(9, 0, footer_text.c_str());
                    kstv_pdf_text(pdf, (W - w) / 2, fy, 9, 0, 0x444444, footer_text.c_str());
                }
                if (numbers) {
                    char label[64];
                    std::snprintf(label, sizeof label, ui_text_c(spanish, "page_of"), k, n);
                    const double w = kstv_pdf_text_width(9, 0, label);
                    kstv_pdf_text(pdf, W - right - w, fy, 9, 0, 0x444444, label);
                }
            }

            // Columns and rows drawn: repeated titles first, then the band.
            PageLayout page;
            if (has_title_cols && titles.d < band_col)
                for (int32_t c = titles.c; c <= titles.d; ++c) page.cols.push_back(c);
            for (int32_t c = band_col; c <= col_end; ++c) page.cols.push_back(c);
            if (has_title_rows && titles.b < band_row)
                for (int32_t r = titles.a; r <= titles.b; ++r) page.rows.push_back(r);
            for (int32_t r = band_row; r <= row_end; ++r) page.rows.push_back(r);
            // Origin: the margins' corner, or the block centred where it is narrower or shorter.
            double x0 = left, y0 = top;
            if (center_horizontally != 0) {
                double drawn = 0;
                for (const int32_t c : page.cols) drawn += scaled_w.at(c);
                if (avail_w > drawn) x0 = left + (avail_w - drawn) / 2;
            }
            if (center_vertically != 0) {
                double drawn = 0;
                for (const int32_t r : page.rows) drawn += scaled_h.at(r);
                if (avail_h > drawn) y0 = top + (avail_h - drawn) / 2;
            }
            page.xs.push_back(x0);
            for (size_t i = 0; i < page.cols.size(); ++i) {
                page.col_at.emplace(page.cols[i], i);
                page.xs.push_back(page.xs.back() + scaled_w.at(page.cols[i]));
            }
            page.ys.push_back(y0);
            for (size_t i = 0; i < page.rows.size(); ++i) {
                page.row_at.emplace(page.rows[i], i);
                page.ys.push_back(page.ys.back() + scaled_h.at(page.rows[i]));
            }
            const size_t nc = page.cols.size(), nr = page.rows.size();

            // Per drawn cell: the merge over it, its style, its text and value kind.
            struct Cell {
                const MergeRange* merge = nullptr;
                bool covered = false;
                CellStyle style;
                std::string text;
                int32_t kind = 0;
                uint32_t cf_font = 0;  // the text colour a conditional format gives it; 0 none
            };
            std::vector<Cell> cells(nc * nr);
            for (size_t i = 0; i < nr; ++i)
                for (size_t j = 0; j < nc; ++j) {
                    Cell& cell = cells[i * nc + j];
                    const int32_t c = page.cols[j], r = page.rows[i];
                    cell.merge = merge_index.find(c, r);
                    cell.covered = cell.merge != nullptr && (cell.merge->first_col != c || cell.merge->first_row != r);
                    if (!cell.covered) cell.style = cell_style(c, r);
                }
            auto load_texts = [&](const CellRect& rect) {
                walk_used_cells(sheet, rect, [&](int32_t c, int32_t r) {
                    const auto ci = page.col_at.find(c), ri = page.row_at.find(r);
                    if (ci == page.col_at.end() || ri == page.row_at.end()) return;
                    Cell& cell = cells[ri->second * nc + ci->second];
                    if (cell.covered) return;
                    cell.text = cell_display_text(c, r);
                    cell.kind = kstv_sheet_cell_kind(sheet, c, r);
                });
            };
            const int32_t first_drawn_col = page.cols.front(), first_drawn_row = page.rows.front();
            load_texts(CellRect{band_col, band_row, col_end, row_end});
            if (first_drawn_col != band_col) load_texts(CellRect{titles.c, band_row, titles.d, row_end});
            if (first_drawn_row != band_row) load_texts(CellRect{band_col, titles.a, col_end, titles.b});
            if (first_drawn_col != band_col && first_drawn_row != band_row)
                load_texts(CellRect{titles.c, titles.a, titles.d, titles.b});

            // Merges begun before the page: their whole rectangle as if laid out before it.
            struct Continued {
                const MergeRange* merge;
                double x, y, w, h;      // whole
                double vx, vy, vw, vh;  // visible
                bool first_col_drawn, first_row_drawn, last_col_drawn, last_row_drawn;
            };
            std::vector<Continued> continued;
            {
                const CellRect band_rect{band_col, band_row, col_end, row_end};
                for (const MergeRange* m : merge_index.overlapping(band_rect)) {
                    if (m->first_col >= band_col && m->first_row >= band_row) continue;
                    if (page.col_at.count(m->first_col) != 0 && page.row_at.count(m->first_row) != 0) continue;
                    Continued e{m, 0, 0, 0, 0, 0, 0, 0, 0, false, false, false, false};
                    const int32_t vc1 = std::max(m->first_col, band_col), vr1 = std::max(m->first_row, band_row);
                    const int32_t vc2 = std::min(m->last_col, col_end), vr2 = std::min(m->last_row, row_end);
                    e.vx = page.x_of(vc1);
                    e.vy = page.y_of(vr1);
                    e.vw = page.x_of(vc2) + scaled_w.at(vc2) - e.vx;
                    e.vh = page.y_of(vr2) + scaled_h.at(vr2) - e.vy;
                    e.x = e.vx - scaled_w.sum(m->first_col, vc1 - 1);
                    e.y = e.vy - scaled_h.sum(m->first_row, vr1 - 1);
                    e.w = scaled_w.sum(m->first_col, m->last_col);
                    e.h = scaled_h.sum(m->first_row, m->last_row);
                    e.first_col_drawn = m->first_col >= band_col;
                    e.first_row_drawn = m->first_row >= band_row;
                    e.last_col_drawn = m->last_col <= col_end;
                    e.last_row_drawn = m->last_row <= row_end;
                    continued.push_back(e);
                }
            }

            // A drawn cell's rectangle: the merged one, cut to the page, for a merge's first cell.
            auto cell_box = [&](size_t i, size_t j, const Cell& cell, double* x, double* y, double* w, double* h) {
                *x = page.xs[j];
                *y = page.ys[i];
                if (cell.merge != nullptr && !cell.covered) {
                    *w = page.right_within(j, cell.merge->last_col) - *x;
                    *h = page.bottom_within(i, cell.merge->last_row) - *y;
                } else {
                    *w = page.xs[j + 1] - *x;
                    *h = page.ys[i + 1] - *y;
                }
            };

            // What the conditional formats paint, as in the sheet view: under the cells' own fills,
            // translucent colours laid over white paper.
            each_cf_paint(page.cols, page.rows, [&](size_t j, size_t i, const CfPaint& p) {
                Cell& cell = cells[i * nc + j];
                if (cell.covered) return;
                if (cell.cf_font == 0) cell.cf_font = p.font_color;
                double x, y, w, h;
                cell_box(i, j, cell, &x, &y, &w, &h);
                if (p.what == 0) {
                    if (p.fill != 0) kstv_pdf_rect(pdf, x, y, w, h, 1, blend_over(p.fill, 0xFFFFFF), 0, 0, 0);
                } else if (p.what == 1) {
                    const uint32_t background = blend_over(p.fill, 0xFFFFFF);
                    kstv_pdf_rect(pdf, x, y, w, h, 1, background, 0, 0, 0);
                    double width = p.ratio * w;
                    if (p.ratio > 0) width = std::max(width, 1.5 * s);
                    if (width > 0) kstv_pdf_rect(pdf, x, y, width, h, 1, blend_over(p.bar, background), 0, 0, 0);
                } else {
                    static const uint32_t kLevels[3] = {0xE53935, 0xFFC107, 0x4CAF50};
                    const double e = std::min(h - 4.5 * s, 9.0 * s);
                    if (e < 3.75 * s) return;
                    const double ix = x + 2.25 * s, iy = y + (h - e) / 2;
                    const uint32_t color = kLevels[std::clamp(p.level, 0, 2)];
                    double xs[16], ys[16];
                    int count = 3;
                    if (p.circles) {
                        count = 16;
                        for (int k = 0; k < count; ++k) {
                            xs[k] = ix + e / 2 + e / 2 * std::cos(k * 6.283185307179586 / count);
                            ys[k] = iy + e / 2 + e / 2 * std::sin(k * 6.283185307179586 / count);
                        }
                    } else if (p.level == 2) {
                        const double px[3] = {ix + e / 2, ix + e, ix}, py[3] = {iy, iy + e, iy + e};
                        std::copy(px, px + 3, xs);
                        std::copy(py, py + 3, ys);
                    } else if (p.level == 1) {
                        const double px[3] = {ix, ix + e, ix}, py[3] = {iy, iy + e / 2, iy + e};
                        std::copy(px, px + 3, xs);
                        std::copy(py, py + 3, ys);
                    } else {
                        const double px[3] = {ix, ix + e, ix + e / 2}, py[3] = {iy, iy, iy + e};
                        std::copy(px, px + 3, xs);
                        std::copy(py, py + 3, ys);
                    }
                    kstv_pdf_polygon_fill(pdf, xs, ys, count, color);
                }
            });

            // Fills.
            for (size_t i = 0; i < nr; ++i)
                for (size_t j = 0; j < nc; ++j) {
                    const Cell& cell = cells[i * nc + j];
                    if (cell.covered || (cell.style.fill_color == 0 && cell.style.fill_pattern == 0)) continue;
                    double x, y, w, h;
                    cell_box(i, j, cell, &x, &y, &w, &h);
                    if (cell.style.fill_color != 0) {
                        kstv_pdf_rect(pdf, x, y, w, h, 1, rgb(cell.style.fill_color), 0, 0, 0);
                        continue;
                    }
                    const PatternLook look = pattern_look(cell.style, x, y, w, h, 3.0 * std::max(s, 0.4));
                    if (look.background != 0) kstv_pdf_rect(pdf, x, y, w, h, 1, rgb(look.background), 0, 0, 0);
                    if (look.shade != 0) kstv_pdf_rect(pdf, x, y, w, h, 1, rgb(look.shade), 0, 0, 0);
                    for (const PatternLine& l : look.lines) kstv_pdf_line(pdf, l.x0, l.y0, l.x1, l.y1, look.width, rgb(look.color));
                }
            for (const Continued& e : continued) {
                const CellStyle st = cell_style(e.merge->first_col, e.merge->first_row);
                if (st.fill_color != 0) kstv_pdf_rect(pdf, e.vx, e.vy, e.vw, e.vh, 1, rgb(st.fill_color), 0, 0, 0);
            }

            // Light grid lines; the gridlines the sheet's file asks to print, plainly.
            const bool printed_grid = active_sheet >= 0 && static_cast<size_t>(active_sheet) < sheets.size() &&
                                      sheets[static_cast<size_t>(active_sheet)]->file_print.grid_lines;
            const double gl = printed_grid ? 0.5 : 0.25;
            const uint32_t gc = printed_grid ? 0x808080 : 0xE0E0E0;
            kstv_pdf_line(pdf, page.xs.front(), page.ys.front(), page.xs.back(), page.ys.front(), gl, gc);
            kstv_pdf_line(pdf, page.xs.front(), page.ys.front(), page.xs.front(), page.ys.back(), gl, gc);
            for (size_t i = 0; i < nr; ++i)
                for (size_t j = 0; j < nc; ++j) {
                    const Cell& cell = cells[i * nc + j];
                    const int32_t c = page.cols[j], r = page.rows[i];
                    const bool inner_col = cell.merge != nullptr && c != cell.merge->last_col;
                    const bool inner_row = cell.merge != nullptr && r != cell.merge->last_row;
                    const double x1 = page.xs[j + 1], y1 = page.ys[i + 1];
                    if (!inner_col) kstv_pdf_line(pdf, x1, page.ys[i], x1, y1, gl, gc);
                    if (!inner_row) kstv_pdf_line(pdf, page.xs[j], y1, x1, y1, gl, gc);
                }

            // Borders.
            for (size_t i = 0; i < nr; ++i)
                for (size_t j = 0; j < nc; ++j) {
                    const Cell& cell = cells[i * nc + j];
                    if (cell.covered || cell.style.borders == 0) continue;
                    double x, y, w, h;
                    cell_box(i, j, cell, &x, &y, &w, &h);
                    const CellStyle& st = cell.style;
                    const uint8_t b = st.borders, line = st.border_line;
                    if (b & 1) pdf_edge(pdf, x, y, x + w, y, st.top_style, line, rgb(st.side_color(st.top_color)));
                    if (b & 2) pdf_edge(pdf, x + w, y, x + w, y + h, st.right_style, line, rgb(st.side_color(st.right_color)));
                    if (b & 4) pdf_edge(pdf, x, y + h, x + w, y + h, st.bottom_style, line, rgb(st.side_color(st.bottom_color)));
                    if (b & 8) pdf_edge(pdf, x, y, x, y + h, st.left_style, line, rgb(st.side_color(st.left_color)));
                }
            for (const Continued& e : continued) {
                const CellStyle st = cell_style(e.merge->first_col, e.merge->first_row);
                if (st.borders == 0) continue;
                const double vx1 = e.vx + e.vw, vy1 = e.vy + e.vh;
                // Each side of the whole rectangle that lies on the page, cut to the visible part.
                auto hline = [&](double y) {
                    const double a = std::max(e.x, e.vx), b = std::min(e.x + e.w, vx1);
                    if (b > a) kstv_pdf_line(pdf, a, y, b, y, 0.6, 0);
                };
                auto vline = [&](double x) {
                    const double a = std::max(e.y, e.vy), b = std::min(e.y + e.h, vy1);
                    if (b > a) kstv_pdf_line(pdf, x, a, x, b, 0.6, 0);
                };
                if (e.first_row_drawn) hline(e.y);
                if (e.last_row_drawn) hline(e.y + e.h);
                if (e.first_col_drawn) vline(e.x);
                if (e.last_col_drawn) vline(e.x + e.w);
            }

            // Texts in the faces the grid uses. A text runs over its neighbours as on the screen;
            // a number stays inside its cell: a formatted one too wide shows as "#", and any
            // number is clipped to its cell. Wrapped texts break into lines in their cell, and
            // shrink to fit draws one line at the size that fits it, as on the screen.
            auto place_text = [&](std::string text, const CellStyle& st, int32_t kind, int32_t col, int32_t row,
                                  double x, double y, double w, double h, bool floor) {
                double size = (st.font_size > 0 ? st.font_size : default_font_size()) * s;
                const int flags = text_flags(st);
                const char* family = family_of(st);
                const auto measure = [&](const std::string& t) {
                    return kstv_pdf_measure_text(size, flags, family, t.c_str(), -1);
                };
                double width = measure(text);
                const bool number = kind == 1 || kind == 3;
                const std::string code = number ? cell_custom_format(col, row) : std::string();
                const bool formatted = number && (cell_format_kind(col, row) != 0 || (!code.empty() && code != "@"));
                // As on screen: a General number is rounded to fit, a formatted one shows "#".
                if (number && !formatted && width > w - 6 && shows_general_number(col, row, text)) {
                    const TextWidth fit_measure = [&](const std::string& t) { return static_cast<float>(measure(t)); };
                    text = fit_general_number(kstv_sheet_cell_number(sheet, col, row), text, static_cast<float>(w - 6),
                                              fit_measure);
                    width = measure(text);
                } else if (formatted && width > w - 6) {
                    const double hash = measure("#");
                    if (hash > 0) {
                        text.assign(static_cast<size_t>(std::clamp(std::floor((w - 6) / hash), 1.0, 4096.0)), '#');
                        width = measure(text);
                    }
                }
                const bool own_lines = !number && st.wrap && st.rotation == 0;
                if (own_lines && st.shrink && width > w - 6 && width > 0) {
                    size = std::max(size * (w - 6) / width, 0.5);
                    width = measure(text);
                }
                const int32_t align = effective_alignment(st, kind);
                const auto start_x = [&](double line_width) {
                    const double at = align == 2 ? x + (w - line_width) / 2 : align == 3 ? x + w - 3 - line_width : x + 3;
                    return floor ? std::max(at, x + 1) : at;
                };
                double tx = start_x(width);
                double ascent = 0;
                kstv_pdf_font_metrics(size, flags, family, &ascent, nullptr);
                if (!(ascent > 0)) ascent = 0.718 * size;
                const double baseline = y + std::max((h - size) / 2, 0.0) + ascent;
                const uint32_t argb = 0xFF000000u | (st.font_color != 0 ? rgb(st.font_color) : 0x1A1A1Au);
                // A double underline's second line, below the one the text's underline flag draws.
                auto second_underline = [&](double at_x, double base, double line_width) {
                    if (!st.double_underline) return;
                    const double line = std::max(0.06 * size, 0.5), at = base + 0.12 * size + 2 * line;
                    kstv_pdf_rect(pdf, at_x, at, std::min(line_width, x + w - at_x), line, 1, rgb(argb), 0, 0, 0);
                };
                if (!number && !own_lines) {
                    kstv_pdf_draw_text(pdf, tx, baseline, size, flags, argb, family, text.c_str(), -1);
                    second_underline(tx, baseline, width);
                    return;
                }
                const uint8_t verbs[5] = {KSTV_PDF_PATH_MOVE, KSTV_PDF_PATH_LINE, KSTV_PDF_PATH_LINE,
                                          KSTV_PDF_PATH_LINE, KSTV_PDF_PATH_CLOSE};
                const double box[8] = {x, y, x + w, y, x + w, y + h, x, y + h};
                kstv_pdf_save(pdf);
                kstv_pdf_clip_path(pdf, verbs, 5, box, 4, 0);
                if (own_lines && !st.shrink) {
                    const double line_h = size * 1.15;
                    const TextWidth line_measure = [&](const std::string& t) { return static_cast<float>(measure(t)); };
                    const std::vector<std::string> lines =
                        wrap_cell_text(text, static_cast<float>(std::max(w - 6, 1.0)),
                                       static_cast<size_t>(std::max(h / line_h, 0.0)) + 1, line_measure);
                    const double block = static_cast<double>(lines.size() - 1) * line_h;
                    double first = st.v_align == 1   ? y + 3 + ascent
                                   : st.v_align == 3 ? y + h - 3 - (size - ascent) - block
                                                     : y + std::max((h - size - block) / 2, 0.0) + ascent;
                    first = std::max(first, y + ascent);
                    for (size_t k = 0; k < lines.size(); ++k) {
                        width = measure(lines[k]);
                        tx = start_x(width);
                        const double at = first + static_cast<double>(k) * line_h;
                        kstv_pdf_draw_text(pdf, tx, at, size, flags, argb, family, lines[k].c_str(), -1);
                        second_underline(tx, at, width);
                    }
                    kstv_pdf_restore(pdf);
                    return;
                }
                kstv_pdf_draw_text(pdf, tx, baseline, size, flags, argb, family, text.c_str(), -1);
                second_underline(tx, baseline, width);
                kstv_pdf_restore(pdf);
            };
            for (size_t i = 0; i < nr; ++i)
                for (size_t j = 0; j < nc; ++j) {
                    const Cell& cell = cells[i * nc + j];
                    if (cell.covered || cell.text.empty()) continue;
                    double x, y, w, h;
                    cell_box(i, j, cell, &x, &y, &w, &h);
                    CellStyle st = cell.style;
                    if (cell.cf_font != 0) st.font_color = cell.cf_font;
                    place_text(cell.text, st, cell.kind, page.cols[j], page.rows[i], x, y, w, h, true);
                }
            for (const Continued& e : continued) {
                const int32_t c = e.merge->first_col, r = e.merge->first_row;
                const std::string text = cell_display_text(c, r);
                if (text.empty()) continue;
                place_text(text, cell_style(c, r), kstv_sheet_cell_kind(sheet, c, r), c, r, e.x, e.y, e.w, e.h, false);
            }

            // Pictures and vector drawings anchored on the page.
            const int32_t last_drawn_col = page.cols.back(), last_drawn_row = page.rows.back();
            for (const DrawObject& o : objects) {
                if (page.col_at.count(o.col) == 0 || page.row_at.count(o.row) == 0) continue;
                if (o.col < first_drawn_col || o.col > last_drawn_col || o.row < first_drawn_row || o.row > last_drawn_row)
                    continue;
                const double fx = page.x_of(o.col) + o.x * kPx * s, fy = page.y_of(o.row) + o.y * kPx * s;
                const double fw = o.width * kPx * s, fh = o.height * kPx * s;
                if (o.metafile != nullptr && !o.metafile->empty()) {
                    const wmf::CommandList& list = *o.metafile;
                    for (const wmf::DrawCmd& cmd : list) {
                        if (cmd.kind != 0) continue;
                        const std::span<const float> points = list.points_of(cmd);
                        size_t offset = 0;
                        for (const int32_t count : list.contours_of(cmd)) {
                            if (count < 1 || offset + static_cast<size_t>(count) * 2 > points.size()) break;
                            std::vector<double> xs, ys;
                            for (int32_t p = 0; p < count; ++p) {
                                xs.push_back(fx + points[offset + 2 * static_cast<size_t>(p)] * fw);
                                ys.push_back(fy + points[offset + 2 * static_cast<size_t>(p) + 1] * fh);
                            }
                            offset += static_cast<size_t>(count) * 2;
                            if ((cmd.fill >> 24) != 0 && count > 2)
                                kstv_pdf_polygon_fill(pdf, xs.data(), ys.data(), count, rgb(cmd.fill));
                            if ((cmd.stroke >> 24) != 0 && count > 1)
                                kstv_pdf_polygon_stroke(pdf, xs.data(), ys.data(), count,
                                                        std::max(static_cast<double>(cmd.stroke_width) * fh, 0.25),
                                                        rgb(cmd.stroke), cmd.closed ? 1 : 0);
                        }
                    }
                } else if (o.pixels != nullptr && o.pixel_width > 0 && o.pixel_height > 0 &&
                           o.pixels->size() >= static_cast<size_t>(o.pixel_width) * static_cast<size_t>(o.pixel_height)) {
                    kstv_pdf_image(pdf, fx, fy, fw, fh, o.pixels->data(), o.pixel_width, o.pixel_height);
                }
            }
            kstv_pdf_end_page(pdf);
            band_row = row_end + 1;
        }
        band_col = col_end + 1;
    }
    size_t size = 0;
    kstv_pdf_finish(pdf, nullptr, &size);
    out.resize(size);
    if (size != 0) {
        kstv_pdf_finish(pdf, out.data(), &size);
        out.resize(size);
    }
    kstv_pdf_destroy(pdf);
    return !out.empty();
}

void CellGrid::export_to_pdf() {
    if (sheet == nullptr || window == nullptr) return;
    commit_edit();
    std::vector<uint8_t> bytes;
    if (!render_pdf(bytes)) {
        if (!pdf_refusal.empty()) set_status(pdf_refusal);
        else set_status(ui_text(spanish, "empty_sheet_no_export"));
        request_repaint();
        return;
    }
    const std::string path = ask_file_path(*this, kAskExportPdf, "");
    if (path.empty()) return;
    kstv_error err{};
    if (kstv_io_write_atomic(path.c_str(), bytes.data(), bytes.size(), &err) != KSTV_OK) {
        kstv_log_warn("calc", err.message);
        set_status(ui_text(spanish, "failed_to_write_pdf"));
    } else {
        set_status(ui_text(spanish, "pdf_exported"));
    }
    request_repaint();
}

}  // namespace kestova::calc
