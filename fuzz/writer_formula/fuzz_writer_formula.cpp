// Kestova-Writer's table formulas over a table the input fills: the first line is a formula, the
// next 36 lines the cells of a 6 x 6 table (a line starting with "=" is the cell's formula). The
// results must be "#ERR" or a number, the same from a fresh evaluator and from one shared by every
// formula (as a paint shares it); the cell texts must sort by a strict weak order; the table must
// paint, across pages, with a box per visible cell.
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "app_shell/default_log.hpp"
#include "cell_text.hpp"
#include "fuzz_support.hpp"
#include "table_formula.hpp"
#include "text_editor.hpp"

namespace {

using kestova::writer::TextEditor;
namespace tables = kestova::writer::tables;

constexpr size_t kMaxInput = 4 << 10;
constexpr int32_t kSide = 6;

// Splits at line feeds and starts with one empty line, so lines[0] exists even for an empty input.
// Reading stops once a 38th line has been opened, so that one is empty and the formula and 36
// cells before it are complete.
std::vector<std::string> lines_of(const uint8_t* data, size_t size) {
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() <= kSide * kSide + 1; ++i) {
        if (data[i] == '\n') lines.emplace_back();
        else lines.back() += static_cast<char>(data[i]);
    }
    return lines;
}

void check_shown(const std::string& shown) {
    if (shown == "#ERR") return;
    char* end = nullptr;
    tables::strtod_c(shown.c_str(), &end);
    // The number must use up the whole text: "2.5x" stops at the x and fails. The empty text needs
    // its own test, because there the end and the start coincide.
    if (shown.empty() || end != shown.c_str() + shown.size()) KSTV_FUZZ_FAIL("a result is #ERR or a number");
}

// Width depends on length and size alone, 5 bytes at size 12 giving 6, so the layout does not vary
// with the fonts installed.
float fixed_measure(kstv_canvas*, const char*, int32_t length, float size, int32_t) {
    return static_cast<float>(length) * size / 10.0f;
}

// The state of one paint: paint_table gets the addresses of page_top and y, and the page-break
// callback moves the same two fields on.
struct PaintRun {
    TextEditor* editor;
    float page_top = 0, y = 20;
    int32_t breaks = 0;
};

void paint_cb(kstv_canvas* canvas, int32_t, int32_t, int32_t, int32_t, float, void* user) {
    auto* run = static_cast<PaintRun*>(user);
    // Each break moves the page top down by 320 and restarts y 40 below it: the first gives a
    // page_top of 320 and a y of 360.
    const auto advance = [run] {
        ++run->breaks;
        run->page_top += 320;
        run->y = run->page_top + 40;
    };
    run->editor->paint_table(canvas, 0, 10, 200, &run->page_top, 300, 40, true, advance, &run->y, 1);
}

// One editor for the whole process, never freed. The fixed measure replaces the editor's own after
// init, before anything is painted.
TextEditor& editor() {
    static TextEditor* const e = [] {
        kestova::app::default_log().set_level(spdlog::level::off);
        auto* made = new TextEditor();
        if (!made->init()) KSTV_FUZZ_FAIL("editor init");
        made->measure_text_styled = &fixed_measure;
        return made;
    }();
    return *e;
}

}  // namespace

void kstv_fuzz_seeds(kstv::fuzz::Seeds& seeds) {
    // Cells are filled row by row, six to a row, so the empty strings in the seeds are place
    // holders: in "sum" the values at 0, 6 and 12 land in A1, A2 and A3.
    const auto table = [](const std::string& formula, const std::vector<std::string>& cells) {
        std::string bytes = formula;
        for (const std::string& c : cells) bytes += "\n" + c;
        return bytes;
    };
    seeds.push_back({"sum", table("=SUM(A1:A3)", {"1", "", "", "", "", "", "2", "", "", "", "", "", "3"})});
    seeds.push_back({"nested", table("=B1*3", {"=1/3", "=A1*3", "=A1+B1"})});
    seeds.push_back({"cycle", table("=A1", {"=B1", "=A1"})});
    // F6 counts a range that contains A3, and A3 reads F6, so this long chain also closes into a
    // loop.
    seeds.push_back({"chain", table("=A6", {"1", "", "", "", "", "", "=A1+A1", "", "", "", "", "", "=A2+A2+F6", "", "", "",
                                            "", "", "=A3*2", "", "", "", "", "", "=(A4)-(-A4)", "", "", "", "", "",
                                            "=AVERAGE(A1:A5)", "", "", "", "", "=COUNT(A1:F5)"})});
    // Six texts fill the first row and the seventh falls in A2, outside the formula's range, but
    // still takes part in the comparisons.
    seeds.push_back({"texts", table("=MIN(A1:F1)+MAX(A1:F1)", {"10", "9", "10a", "nan", "inf", "0x1A", " +2.5"})});
    seeds.push_back({"errors", table("=(2+3", {"=1/0", "=Z9", "=A99999999999", "=sum( a1)", "=1e400"})});
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > kMaxInput) return -1;
    const std::vector<std::string> lines = lines_of(data, size);
    TextEditor::Table t;
    t.rows = t.cols = kSide;
    t.cells.assign(kSide * kSide, "");
    t.col_widths.assign(kSide, 1.0f / kSide);
    for (size_t i = 1; i < lines.size() && i <= t.cells.size(); ++i) {
        if (!lines[i].empty() && lines[i][0] == '=') {
            t.formulas.resize(t.cells.size());
            t.formulas[i - 1] = lines[i];
        } else {
            t.cells[i - 1] = lines[i];
        }
    }
    // The length of the formula picks the look of the table: 0 to 2 header rows and a style from
    // -1 to 9. "=SUM(A1:A3)" has 11 characters, giving 2 header rows and style -1.
    t.header_rows = lines[0].size() % 3;
    t.style = static_cast<int32_t>(lines[0].size() % 11) - 1;

    const std::string shown = tables::FormulaEvaluator(t).evaluate(lines[0]);
    check_shown(shown);
    if (tables::FormulaEvaluator(t).evaluate(lines[0]) != shown) KSTV_FUZZ_FAIL("evaluation is deterministic");
    // This evaluator lives through all the formulas, so later ones meet whatever it has kept from
    // earlier ones; each result is held against that of a new evaluator.
    tables::FormulaEvaluator shared(t);
    for (const std::string& formula : t.formulas) {
        if (formula.empty()) continue;
        const std::string fresh = tables::FormulaEvaluator(t).evaluate(formula);
        check_shown(fresh);
        if (shared.evaluate(formula) != fresh) KSTV_FUZZ_FAIL("a shared cache changes no result");
    }
    // The first formula comes last here, when the shared evaluator has already been through every
    // cell formula.
    if (shared.evaluate(lines[0]) != shown) KSTV_FUZZ_FAIL("a shared cache changes no result");

    size_t pos = 0;
    int32_t a = -1, b = -1;
    tables::read_dimension(lines[0], pos, a, tables::kMergeDimensionCap);
    // Reads on from where the first call left pos, as for the second number of a pair; a and b
    // start at -1, which passes the cap test if nothing is read.
    tables::read_dimension(lines[0], pos, b, tables::kInsertDimensionCap);
    if (a > tables::kMergeDimensionCap || b > tables::kInsertDimensionCap || pos > lines[0].size())
        KSTV_FUZZ_FAIL("dimensions stay under their caps");

    // The triple loop grows with the cube of n, so 12 lines keep it to 1728 rounds.
    const size_t n = std::min<size_t>(lines.size(), 12);
    for (size_t i = 0; i < n; ++i) {
        if (tables::compare_cell_texts(lines[i], lines[i]) != 0) KSTV_FUZZ_FAIL("a text equals itself");
        for (size_t j = 0; j < n; ++j) {
            const int32_t ij = tables::compare_cell_texts(lines[i], lines[j]);
            // Exact negation is required, not just the opposite sign.
            if (ij != -tables::compare_cell_texts(lines[j], lines[i])) KSTV_FUZZ_FAIL("the order is antisymmetric");
            for (size_t k = 0; k < n; ++k) {
                const int32_t jk = tables::compare_cell_texts(lines[j], lines[k]);
                const int32_t ik = tables::compare_cell_texts(lines[i], lines[k]);
                if (ij < 0 && jk < 0 && ik >= 0) KSTV_FUZZ_FAIL("the order is transitive");
                // Equal texts must form groups as well; std::sort has undefined behaviour with an
                // order that breaks this.
                if (ij == 0 && jk == 0 && ik != 0) KSTV_FUZZ_FAIL("equivalence is transitive");
            }
        }
    }

    TextEditor& e = editor();
    // Replaces the table of the previous input. The current table is set before a cell is selected
    // in it.
    e.tables = {t};
    e.current_table = 0;
    // The cell comes from the input size: 100 bytes give 4 and, from 100 / 7 = 14, 2.
    e.select_table_cell(static_cast<int32_t>(size % kSide), static_cast<int32_t>(size / 7 % kSide));
    // The editor outlives each input, so boxes from the last paint must not count towards this
    // one.
    e.cell_boxes.clear();
    PaintRun run{&e};
    std::vector<uint32_t> pixels(64 * 64);
    if (kstv_ui_render_to_pixels(&paint_cb, 64, 64, 1, &run, pixels.data()) != KSTV_OK) KSTV_FUZZ_FAIL("render");
    if (e.cell_boxes.empty() || e.cell_boxes.size() > t.cells.size()) KSTV_FUZZ_FAIL("a box per visible cell");
    // Written as a negation so that a NaN fails too; y starts at 20.
    if (!(run.y > 20)) KSTV_FUZZ_FAIL("the table takes room");
    return 0;
}
