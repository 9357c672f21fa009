// Random Number Generation ("data.rng"): a block of draws of one distribution, row by row, from a
// 64-bit Mersenne Twister seeded by the user (the same block on every run) or by the system.
#include <cstdlib>

#include "analysis_support.hpp"
#include "analysis_tools.hpp"
#include "dialog_form.hpp"
#include "random_draw.hpp"
#include "text_helpers.hpp"
#include "ui_language.hpp"

namespace kestova::calc {

namespace {

// The two limits are tested separately, so the largest accepted block is 4096 by 100,000, or
// 409,600,000 draws.
constexpr int32_t kMaxVariables = 4096;
constexpr int32_t kMaxCount = 100000;

// A parameter that does not parse is replaced by its default and the run goes on, whereas a bad
// count stops it.
double parameter_or(const std::string& text, double fallback) {
    double value = 0;
    return parse_number(text, &value) ? value : fallback;
}

}  // namespace

void CellGrid::random_numbers() {
    if (window == nullptr || sheet == nullptr) return;
    commit_edit();
    // The form starts from the struct's own initial values, so the defaults live in one place for
    // the form and for callers that fill the settings directly.
    const RandomNumberSettings defaults;
    DialogForm form;
    form.text(ui_text_c(spanish, "number_variables_columns"), defaults.variables, 8);
    form.text(ui_text_c(spanish, "number_random_numbers_rows"), defaults.count, 8);
    form.choice(ui_text_c(spanish, "distribution"), ui_text_c(spanish, "uniform_normal_bernoulli_discrete"),
                0);
    form.text(ui_text_c(spanish, "parameter_1_mean_p"), defaults.p1, 16);
    form.text(ui_text_c(spanish, "parameter_2_b_std"), defaults.p2, 16);
    form.text(ui_text_c(spanish, "random_seed_optional"), "", 16);
    form.text(ui_text_c(spanish, "output_range"), "", 32);
    if (!form.run(window, ui_text_c(spanish, "random_number_generation"))) return;
    // The field numbers follow the order of the calls above and the braces the member order of
    // RandomNumberSettings; five of the seven are plain texts, so a swap would still compile.
    run_random_numbers(*this, {form.text_of(0), form.text_of(1), form.selected(2), form.text_of(3), form.text_of(4),
                               form.text_of(5), form.text_of(6)});
}

void run_random_numbers(CellGrid& g, const RandomNumberSettings& settings) {
    if (g.sheet == nullptr || g.blocked_by_protection()) return;
    const int32_t variables = leading_int32(settings.variables), count = leading_int32(settings.count);
    if (variables < 1 || variables > kMaxVariables || count < 1 || count > kMaxCount)
        return report(g, ui_text(g.spanish, "random_invalid_counts"));
    const double p1 = parameter_or(settings.p1, 0), p2 = parameter_or(settings.p2, 1);
    int32_t out_col = 0, out_row = 0;
    // An empty output text means the cursor cell. The anchor is itself the first cell, hence the -
    // 1: 3 variables from column 5 end in column 7. The sum is made in 64 bits, so it cannot
    // overflow.
    if (!read_output_anchor(settings.output, g.cursor_col, g.cursor_row, &out_col, &out_row) ||
        !block_on_sheet(int64_t{out_col} + variables - 1, int64_t{out_row} + count - 1))
        return report_invalid_output(g);
    // Only an empty field asks the system for a seed. strtoull reads leading digits, so "12abc"
    // seeds with 12, and a text without digits seeds with 0 and repeats just like any other seed.
    const uint64_t seed = settings.seed.empty() ? system_seed() : std::strtoull(settings.seed.c_str(), nullptr, 10);
    // One generator serves the whole block. With 3 normal variables, the value left over from the
    // third draw opens the second row, so a generator made anew for each row would repeat the same
    // numbers.
    RandomDraw random_draw(settings.distribution, p1, p2, seed);

    // All refusals lie above this line, so a rejected setting leaves no undo step.
    g.record_undo();
    kstv_sheet_begin_bulk(g.sheet);
    // Row by row: which output lands in which cell is part of what a seed reproduces.
    for (int32_t k = 0; k < count; ++k)
        for (int32_t l = 0; l < variables; ++l) write_cell(g.sheet, out_col + l, out_row + k, format_g10(random_draw.next()));
    // Closes the bulk section opened before the loops; a return added between the two would leave
    // it open.
    kstv_sheet_end_bulk(g.sheet);
    g.set_active_cell(out_col, out_row);
    report(g, ui_text(g.spanish, "random_numbers_generated"));
}

}  // namespace kestova::calc
