// The data model through the sheet engine: row iterators, CALCULATE with its filter forms,
// RELATED, time intelligence, the TOTAL functions, the cube functions, routing of the table
// functions, and hostile measures and member texts.
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>

#include "engine.hpp"
#include "model/cube_members.hpp"
#include "model/time_intelligence.hpp"
#include "sheet.hpp"
#include "sheet_fixture.hpp"

namespace kestova::compute::testing {
namespace sheet_data_model_cases {

namespace ci = kestova::compute::internal;

// Serial day of a calendar date (serial 0 is 30 December 1899).
double serial(int y, int m, int d) {
    // The year is counted from March, so January and February belong to the year before. This puts
    // a leap day last in its year, and no month before it has to allow for it.
    y -= m <= 2;
    // Integer division rounds toward zero, so a negative year is moved down by 399 first to land
    // in the right 400-year block.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Days since 1 March. For 3 February 2024 the shifted month is 2 + 9 = 11, which gives (153 *
    // 11 + 2) / 5 = 337, and adding 3 - 1 gives 339.
    const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A block of 400 years has 146097 days. Subtracting 719468 counts from 1 January 1970, whose
    // serial is 25569. For 3 February 2024: 5 * 146097 + 8739 - 719468 + 25569 = 45325.
    return era * 146097.0 + doe - 719468 + 25569;
}

// One row of the Sales table, with the same fields as the sheet but not in a matching order by
// type: the text members point at string literals, so the rows own nothing.
struct SaleRow {
    const char* region;
    double date;
    double amount;
    double qty;
    const char* product;
};

// The spelling varies on purpose of the checks: West and WEST, p2 and P2 must match regardless of
// case. Dates run from 3 February to 17 May 2024, the two ends that the time functions work from.
// The amounts add up to 1050 and are whole numbers, so sums in double are exact and can be
// compared with EXPECT_EQ.
const SaleRow kSales[] = {
    {"West", serial(2024, 2, 3), 120, 2, "P1"},  {"WEST", serial(2024, 2, 20), 80, 3, "p2"},
    {"East", serial(2024, 3, 5), 200, 1, "P1"},  {"North", serial(2024, 3, 31), 50, 2, "P3"},
    {"East", serial(2024, 4, 10), 150, 3, "P2"}, {"West", serial(2024, 4, 30), 90, 1, "P3"},
    {"North", serial(2024, 5, 1), 300, 2, "P1"}, {"West", serial(2024, 5, 17), 60, 3, "P2"},
};
// Keys are in lower case, so a product id has to go through lower() before a lookup. The map's
// sorted order also fixes the order of the Products rows.
const std::map<std::string, double> kPrices = {{"p1", 10}, {"p2", 20}, {"p3", 30}};

// The reference sums the test compares with, computed from the rows above.
template <typename Pred>
double total_where(Pred pred) {
    // Adds up the C++ rows without calling the engine, so a wrong filter in the engine cannot also
    // distort the expected value. A predicate that matches no row gives 0.
    double sum = 0;
    for (const SaleRow& r : kSales)
        if (pred(r)) sum += r.amount;
    return sum;
}

std::string lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, and a plain char may be negative.
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Sales in A31:E39 and Products in H31:I34 of the sheet; the cells above hold the inputs and
// formulas of each test.
class DataModel : public ::testing::Test {
protected:
    // Rows and columns are zero-based in the sheet calls, so 30 here is the row shown as 31, and
    // the eight sales rows are 31 to 38.
    static constexpr int32_t kTop = 30;  // header row of both tables
    TestSheet s{"ModelData"};
    int32_t measures_before = 0;

    // Writes the cells first, then names the ranges as tables, then relates the tables and defines
    // the measure that refers to them. Tests rely on the measure Total being there.
    void SetUp() override {
        kstv_sheet_begin_bulk(s.h);
        const char* heads[] = {"Region", "Date", "Amount", "Qty", "ProductId"};
        for (int c = 0; c < 5; ++c) put(c, kTop, heads[c]);
        int row = kTop + 1;
        for (const SaleRow& r : kSales) {
            put(0, row, r.region);
            put(1, row, number(r.date));
            put(2, row, number(r.amount));
            put(3, row, number(r.qty));
            put(4, row, r.product);
            ++row;
        }
        put(7, kTop, "Id");
        put(8, kTop, "Price");
        row = kTop + 1;
        for (const auto& [id, price] : kPrices) {
            // Only p2 is written in upper case, while the sales rows say P1, p2, P2 and P3. The
            // relationship therefore finds a price for each sale only if ids are compared without
            // regard to case.
            put(7, row, id == "p2" ? "P2" : id);
            put(8, row, number(price));
            ++row;
        }
        kstv_sheet_end_bulk(s.h);
        // The arguments after the name are the first column, the header row, and the first and
        // last data rows. The last row is included: kTop + 1 to kTop + 8 is eight rows.
        kstv_sheet_define_table(s.h, "Sales", 0, kTop, kTop + 1, kTop + 8, "Region,Date,Amount,Qty,ProductId");
        kstv_sheet_define_table(s.h, "Products", 7, kTop, kTop + 1, kTop + 3, "Id,Price");
        // Relationships are not tied to a sheet handle, so one set elsewhere could still be
        // present. Clearing first leaves Sales to Products as the one link.
        kstv_sheet_clear_relationships();
        kstv_sheet_add_relationship("Sales", "ProductId", "Products", "Id");
        measures_before = kstv_sheet_measure_count();
        kstv_sheet_define_measure("Total", "SUMX(Sales,Sales[Amount])");
    }
    // Measures and relationships are registered without a sheet handle, so they are reset here
    // rather than left to the end of the sheet. Loop and Deep are included for the one test that
    // defines them.
    void TearDown() override {
        kstv_sheet_define_measure("Total", "");
        kstv_sheet_define_measure("Loop", "");
        kstv_sheet_define_measure("Deep", "");
        kstv_sheet_clear_relationships();
    }

    static std::string number(double x) {
        char b[64];
        // Seventeen significant digits are enough to read any double back unchanged, and whole
        // numbers stay short: 45325 prints as 45325.
        std::snprintf(b, sizeof b, "%.17g", x);
        return b;
    }
    void put(int32_t c, int32_t r, const std::string& text) { kstv_sheet_set_cell(s.h, c, r, text.c_str(), nullptr); }

    // The value of a formula typed into K20 (B1 and B2 of the formula sheet are inputs).
    std::string eval(const std::string& formula) {
        // Each call overwrites K20, so a formula whose result a later one needs must be put in
        // another cell, as the cube test does with A1 and A2.
        s.set("K20", formula);
        return s.display("K20");
    }
    double eval_number(const std::string& formula) {
        // Works from the displayed text, so the whole text has to be a number. An error such as
        // #N/A fails the expectation but does not stop the test, and 0 is returned. Empty text is
        // tested separately because strtod would leave end on the terminator and look successful.
        const std::string text = eval(formula);
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        EXPECT_TRUE(end && *end == 0 && !text.empty()) << formula << " gave " << text;
        return v;
    }

    // Evaluation through the internals, for the messages the cell does not show.
    ci::EvalResult eval_internal(const std::string& formula) {
        // The resolver gives access to the tables and measures, while the cell getter answers
        // blank for any position. Formulas passed here should use model data and not depend on
        // cells such as B1.
        const ci::ModelResolver resolver = ci::build_model_resolver();
        const ci::CellGetter cells = [](int32_t, int32_t) { return ci::Value(); };
        return ci::evaluate_formula(formula, cells, ci::SheetCellGetter(), ci::NameGetter(), -1, -1,
                                    ci::CellInfoGetter(), resolver, ci::HostServiceFn());
    }

    // The date filter a table function builds over the whole Sales table.
    bool date_range(const std::string& call, double& start, double& end, std::string* error = nullptr) {
        const ci::ModelResolver resolver = ci::build_model_resolver();
        ci::Engine e;
        // The engine keeps pointers to the resolver and, below, to the cell getter, so both locals
        // have to live until date_filter_for has returned.
        e.resolver = &resolver;
        const ci::CellGetter cells = [](int32_t, int32_t) { return ci::Value(); };
        e.cell_getter = &cells;
        ci::TokenVector tokens = ci::tokens_of(call);
        tokens.pop_back();
        ci::DateFilter f;
        ci::Value err;
        bool recognised = false;
        const bool ok = ci::date_filter_for(e, tokens, f, err, recognised);
        // Separates a function name that is not known as a date filter from a known one with bad
        // arguments. The latter is reported through the return value and the error text.
        EXPECT_TRUE(recognised) << call;
        // The bounds are copied even when the call failed, so callers should look at the result
        // before using them.
        start = f.start;
        end = f.end;
        if (error) *error = err.str;
        return ok;
    }
};

TEST_F(DataModel, RowIteratorsReadTheCurrentRow) {
    // The expected total is 1050. The next four formulas reach it through a qualified column, a
    // bare name, a bracketed name and the measure.
    const double all = total_where([](const SaleRow&) { return true; });
    EXPECT_EQ(eval_number("=SUMX(Sales,Sales[Amount])"), all);
    EXPECT_EQ(eval_number("=SUMX(Sales,Amount)"), all);
    EXPECT_EQ(eval_number("=SUMX(Sales,[Amount])"), all);
    EXPECT_EQ(eval_number("=Total"), all);
    // The starting values lie far outside the amounts, so the first row replaces both.
    double weighted = 0, min = 1e300, max = -1e300;
    for (const SaleRow& r : kSales) {
        weighted += r.amount * r.qty;
        min = std::fmin(min, r.amount);
        max = std::fmax(max, r.amount);
    }
    EXPECT_EQ(eval_number("=SUMX(Sales,Sales[Amount]*Sales[Qty])"), weighted);
    // 1050 / 8 is 131.25, which a double holds exactly, so no tolerance is needed.
    EXPECT_EQ(eval_number("=AVERAGEX(Sales,Amount)"), all / 8);
    // COUNTX counts text results too, whereas summing the same Region column below is a #VALUE!
    // error.
    EXPECT_EQ(eval_number("=COUNTX(Sales,Region)"), 8);
    EXPECT_EQ(eval_number("=MINX(Sales,Amount)"), min);
    // A column reference is also accepted as the table argument and iterates the rows of its
    // table.
    EXPECT_EQ(eval_number("=MAXX(Sales[Amount],Amount)"), max);
    EXPECT_EQ(eval("=SUMX(Sales,Region)"), "#VALUE!");
    // Only the row with amount 300 exceeds 250, so this shows that an error in a single row
    // becomes the result of the whole iteration.
    EXPECT_EQ(eval("=SUMX(Sales,IF(Amount>250,NA(),1))"), "#N/A");
    // A column without its table gives no rows to iterate and is #VALUE!, while an unknown table
    // name is #NAME?.
    EXPECT_EQ(eval("=SUMX([Amount],1)"), "#VALUE!");
    EXPECT_EQ(eval("=SUMX(Nope,1)"), "#NAME?");
    EXPECT_EQ(eval("=COUNTX(Sales,\"\")"), "0");
    EXPECT_EQ(eval("=AVERAGEX(Sales,\"\")"), "0");
}

TEST_F(DataModel, CalculateFilterForms) {
    s.set("B1", "West");
    s.set("B2", "East");
    const double west = total_where([](const SaleRow& r) { return lower(r.region) == "west"; });
    const double big = total_where([](const SaleRow& r) { return r.amount > 100; });
    const double all = total_where([](const SaleRow&) { return true; });
    // Filters are written as a column followed by a value, not as a comparison. West in B1 also
    // has to select the WEST row: 120 + 80 + 90 + 60 = 350.
    EXPECT_EQ(eval_number("=CALCULATE(Total,Sales[Region],B1)"), west);
    EXPECT_EQ(eval_number("=CALCULATE(SUMX(Sales,Sales[Amount]),Region,B1)"), west);
    // The inner ALL lifts the outer Region filter, so the result is 1050 again. The next line does
    // the same by naming just the column, and ALLEXCEPT after it keeps Region and therefore the
    // 350.
    EXPECT_EQ(eval_number("=CALCULATE(CALCULATE(Total,ALL(Sales)),Sales[Region],B1)"), all);
    EXPECT_EQ(eval_number("=CALCULATE(CALCULATE(Total,ALL(Sales[Region])),Sales[Region],B1)"), all);
    EXPECT_EQ(eval_number("=CALCULATE(CALCULATE(Total,ALLEXCEPT(Sales,Sales[Region])),Sales[Region],B1)"), west);
    EXPECT_EQ(eval_number("=CALCULATE(Total,FILTER(Sales,Sales[Amount]>100))"), big);
    // The function name is in lower case and the column is bare. Both filters apply together,
    // which leaves one row, 120.
    EXPECT_EQ(eval_number("=CALCULATE(Total,filter(Sales,Amount>100),Sales[Region],B1)"),
              total_where([](const SaleRow& r) { return r.amount > 100 && lower(r.region) == "west"; }));
    // Two filters on one column in the same CALCULATE are intersected, and no row is both West and
    // East. This differs from nested calls, where an inner filter replaces the outer one.
    EXPECT_EQ(eval_number("=CALCULATE(Total,Sales[Region],B1,Sales[Region],B2)"), 0);
    EXPECT_EQ(eval_number("=CALCULATE(1+1)"), 2);
    // The current row of the outer SUMX does not become a filter for the inner CALCULATE. Each of
    // the eight rows sees the full 1050, giving 8400.
    EXPECT_EQ(eval_number("=SUMX(Sales,CALCULATE(SUMX(Sales,Sales[Amount])))"), all * 8);
    // Looks up a price per sale, not per product: three sales of P1, three of P2 and two of P3
    // make 30 + 60 + 60 = 150.
    double related = 0;
    for (const SaleRow& r : kSales) related += kPrices.at(lower(r.product));
    EXPECT_EQ(eval_number("=SUMX(Sales,RELATED(Products[Price]))"), related);
}

TEST_F(DataModel, BadArgumentsGiveTheirErrors) {
    s.set("B1", "West");
    // Missing arguments give #ERROR!, and so does RELATED outside a row. Malformed filters give
    // #VALUE!, and filter functions used where a value is wanted give #CALC!. RELATED from
    // Products to Sales runs against the direction of the relationship and gives #REF!. An unknown
    // table is #NAME? in SUMX but #VALUE! inside a filter.
    struct Case {
        const char* formula;
        const char* display;
    } cases[] = {
        {"=SUMX(Sales)", "#ERROR!"},
        {"=CALCULATE()", "#ERROR!"},
        {"=TOTALYTD(Total)", "#ERROR!"},
        {"=CALCULATE(Total,Sales[Region]=B1)", "#VALUE!"},
        {"=CALCULATE(Total,Sales[Region])", "#VALUE!"},
        {"=CALCULATE(Total,DATEADD(Sales[Date],1,WEEK))", "#VALUE!"},
        {"=CALCULATE(Total,Sales[Region],1/0)", "#DIV/0!"},
        {"=CALCULATE(Total,ALL())", "#VALUE!"},
        {"=CALCULATE(Total,ALLEXCEPT(Sales))", "#VALUE!"},
        {"=CALCULATE(Total,FILTER(Nope,1))", "#VALUE!"},
        {"=DATESYTD(Sales[Date])", "#CALC!"},
        {"=ALL(1/0)", "#CALC!"},
        {"=ALLEXCEPT(Sales,Sales[Region])", "#CALC!"},
        {"=SUMX(Sales,Sales[Amount]*(DATESYTD(Sales[Date])=1))", "#CALC!"},
        {"=RELATED(Products[Price])", "#ERROR!"},
        {"=SUMX(Products,RELATED(Sales[Amount]))", "#REF!"},
        {"=SUMX(Nope,1)", "#NAME?"},
        {"=CALCULATE(Total,DATESYTD(Nope[Date]))", "#VALUE!"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.formula), c.display) << c.formula;
    // A cell shows just #ERROR! for these, so the message is read through eval_internal. The
    // formulas have no leading equals sign there.
    struct Message {
        const char* formula;
        const char* text;
    } messages[] = {
        {"SUMX(Sales)", "SUMX needs (table, expr)"},
        {"CALCULATE()", "CALCULATE needs an expression"},
        {"TOTALYTD(Total)", "TOTALYTD needs (expr, dates)"},
        {"TOTALQTD(Total)", "TOTALQTD needs (expr, dates)"},
    };
    for (const Message& m : messages) {
        const ci::EvalResult r = eval_internal(m.formula);
        EXPECT_EQ(r.error_text, m.text) << m.formula;
    }
}

TEST_F(DataModel, TimeIntelligenceRanges) {
    // Both bounds are inclusive. PREVIOUS functions start from the first date, 3 February, and
    // NEXT and to-date functions from the last, 17 May. A year end of 6-30 starts the year on 1
    // July 2023, and the impossible 13-1 falls back to the calendar year. DATEADD moves both ends
    // and drops the fraction of 1.9. DATESBETWEEN puts reversed bounds in order.
    struct Case {
        const char* call;
        double start, end;
    } cases[] = {
        {"DATESYTD(Sales[Date])", serial(2024, 1, 1), serial(2024, 5, 17)},
        {"DATESYTD(Sales[Date],\"6-30\")", serial(2023, 7, 1), serial(2024, 5, 17)},
        {"DATESYTD(Sales[Date],\"6/30\")", serial(2023, 7, 1), serial(2024, 5, 17)},
        {"DATESYTD(Sales[Date],\"13-1\")", serial(2024, 1, 1), serial(2024, 5, 17)},
        {"DATESMTD(Sales[Date])", serial(2024, 5, 1), serial(2024, 5, 17)},
        {"DATESQTD(Sales[Date])", serial(2024, 4, 1), serial(2024, 5, 17)},
        {"PREVIOUSMONTH(Sales[Date])", serial(2024, 1, 1), serial(2024, 1, 31)},
        {"NEXTMONTH(Sales[Date])", serial(2024, 6, 1), serial(2024, 6, 30)},
        {"PREVIOUSQUARTER(Sales[Date])", serial(2023, 10, 1), serial(2023, 12, 31)},
        {"NEXTYEAR(Sales[Date])", serial(2025, 1, 1), serial(2025, 12, 31)},
        {"PREVIOUSDAY(Sales[Date])", serial(2024, 2, 2), serial(2024, 2, 2)},
        {"NEXTDAY(Sales[Date])", serial(2024, 5, 18), serial(2024, 5, 18)},
        {"SAMEPERIODLASTYEAR(Sales[Date])", serial(2023, 2, 3), serial(2023, 5, 17)},
        {"DATEADD(Sales[Date],-1,MONTH)", serial(2024, 1, 3), serial(2024, 4, 17)},
        {"DATEADD(Sales[Date],1.9,\"month\")", serial(2024, 3, 3), serial(2024, 6, 17)},
        {"DATESBETWEEN(Sales[Date],45300,45200)", 45200, 45300},
    };
    for (const Case& c : cases) {
        double start = 0, end = 0;
        // ASSERT is used because the bounds mean nothing after a failed call.
        ASSERT_TRUE(date_range(c.call, start, end)) << c.call;
        EXPECT_EQ(start, c.start) << c.call;
        EXPECT_EQ(end, c.end) << c.call;
    }
    std::string error;
    double start = 0, end = 0;
    // WEEK is not an accepted interval. The function itself is still recognised, so the failure
    // arrives as an error value.
    EXPECT_FALSE(date_range("DATEADD(Sales[Date],1,WEEK)", start, end, &error));
    EXPECT_EQ(error, "#VALUE!");
}

TEST_F(DataModel, DateArithmeticAtMonthAndYearEnds) {
    // A day that the target month lacks is cut to its last day: 31 March back one month is 29
    // February in 2024. The next two lines apply the same rule to a year step and to a forward
    // step.
    EXPECT_EQ(ci::shift_date(serial(2024, 3, 31), -1, 'M'), serial(2024, 2, 29));
    EXPECT_EQ(ci::shift_date(serial(2024, 2, 29), -1, 'Y'), serial(2023, 2, 28));
    EXPECT_EQ(ci::shift_date(serial(2024, 1, 31), 1, 'M'), serial(2024, 2, 29));
    // Thirteen months back crosses two year boundaries, from January 2024 to December 2022, which
    // checks the carry for negative month counts.
    EXPECT_EQ(ci::shift_date(serial(2024, 1, 15), -13, 'M'), serial(2022, 12, 15));
    EXPECT_EQ(ci::shift_date(serial(2024, 5, 17), 1, 'Q'), serial(2024, 8, 17));
    EXPECT_EQ(ci::period_bounds(serial(2024, 8, 9), 'Q'), std::make_pair(serial(2024, 7, 1), serial(2024, 9, 30)));
    EXPECT_EQ(ci::interval_letter("quarter"), 'Q');
    // Interval names are matched without regard to case but are not trimmed, so a leading space
    // gives 0, the answer for no interval.
    EXPECT_EQ(ci::interval_letter(" DAY"), 0);
    EXPECT_EQ(ci::shift_date(1e300, 1, 'Y'), ci::shift_date(1e300, 1, 'Y'));  // defined, no overflow
}

TEST_F(DataModel, ABlankDateDoesNotStretchTheRange) {
    // One more Sales row whose Date is blank.
    put(0, kTop + 9, "West");
    put(2, kTop + 9, "10");
    // Defines Sales again with one more row, since the old definition ends at kTop + 8. The new
    // row has a region and an amount but nothing in its Date column.
    kstv_sheet_define_table(s.h, "Sales", 0, kTop, kTop + 1, kTop + 9, "Region,Date,Amount,Qty,ProductId");
    double start = 0, end = 0;
    // If the blank counted as serial 0, the first date would be 30 December 1899 and the previous
    // month November 1899. January 2024 shows that the row is left out of the range.
    ASSERT_TRUE(date_range("PREVIOUSMONTH(Sales[Date])", start, end));
    EXPECT_EQ(start, serial(2024, 1, 1));
    EXPECT_EQ(end, serial(2024, 1, 31));
    ASSERT_TRUE(date_range("SAMEPERIODLASTYEAR(Sales[Date])", start, end));
    EXPECT_EQ(start, serial(2023, 2, 3));
    EXPECT_EQ(end, serial(2023, 5, 17));
}

TEST_F(DataModel, TotalsToDate) {
    s.set("B1", "West");
    const double all = total_where([](const SaleRow&) { return true; });
    EXPECT_EQ(eval_number("=TOTALYTD(Total,Sales[Date])"), all);
    // With the year ending on 31 March, the year of the last date begins on 1 April 2024, so the
    // total is 150 + 90 + 300 + 60 = 600.
    EXPECT_EQ(eval_number("=TOTALYTD(Total,Sales[Date],\"3-31\")"),
              total_where([](const SaleRow& r) { return r.date >= serial(2024, 4, 1); }));
    // The argument after the dates can be a filter column instead of a year end; it then takes the
    // next argument as its value.
    EXPECT_EQ(eval_number("=TOTALYTD(Total,Sales[Date],Sales[Region],B1)"),
              total_where([](const SaleRow& r) { return lower(r.region) == "west"; }));
    const double may = total_where([](const SaleRow& r) { return r.date >= serial(2024, 5, 1); });
    EXPECT_EQ(eval_number("=TOTALMTD(Total,Sales[Date])"), may);
    // A column without a value after it leaves the total as it was here, whereas CALCULATE answers
    // #VALUE! to the same thing.
    EXPECT_EQ(eval_number("=TOTALMTD(Total,Sales[Date],Sales[Region])"), may);
    EXPECT_EQ(eval_number("=TOTALQTD(Total,Sales[Date])"),
              total_where([](const SaleRow& r) { return r.date >= serial(2024, 4, 1); }));
    EXPECT_EQ(eval_number("=CALCULATE(Total,DATESMTD(Sales[Date]))"), may);
    // The inner month-to-date filter replaces the outer year-to-date one on the same column.
    EXPECT_EQ(eval_number("=CALCULATE(CALCULATE(Total,DATESMTD(Sales[Date])),DATESYTD(Sales[Date]))"), may);
    // The month before the first sale is January 2024, which has no rows. An empty selection sums
    // to 0 and is not an error.
    EXPECT_EQ(eval_number("=CALCULATE(Total,PREVIOUSMONTH(Sales[Date]))"), 0);
    // No amount exceeds 1000, so no date is left to take as the end of the period. That is #CALC!,
    // unlike the empty sum above.
    EXPECT_EQ(eval("=CALCULATE(TOTALYTD(Total,Sales[Date]),FILTER(Sales,Amount>1000))"), "#CALC!");
}

TEST_F(DataModel, CubeMembersSetsAndValues) {
    s.set("C1", "Model");
    s.set("B1", "[Sales].[Region].[west]");
    s.set("B2", "[Measures].[Total]");
    const double west = total_where([](const SaleRow& r) { return lower(r.region) == "west"; });
    const double east = total_where([](const SaleRow& r) { return lower(r.region) == "east"; });
    EXPECT_EQ(eval("=CUBEMEMBER(C1,B1)"), "West");
    // A1 shows the caption West rather than the member path, and CUBEVALUE still has to find the
    // member from that cell.
    s.set("A1", "=CUBEMEMBER(C1,B1)");
    EXPECT_EQ(eval_number("=CUBEVALUE(C1,B2,A1)"), west);
    // The members of a set are added together: 350 for West and 350 for East.
    EXPECT_EQ(eval_number("=CUBEVALUE(\"Model\",\"[Measures].[Total]\",\"{[Sales].[Region].[West],[Sales].[Region].[East]}\")"),
              west + east);
    // A set over a numeric column compares by text, like single members.
    EXPECT_EQ(eval_number("=CUBEVALUE(C1,B2,\"{[Sales].[Qty].&[2],[Sales].[Qty].&[3]}\")"),
              eval_number("=CUBEVALUE(C1,B2,\"[Sales].[Qty].&[2]\")") + eval_number("=CUBEVALUE(C1,B2,\"[Sales].[Qty].&[3]\")"));
    s.set("B4", "[Sales].[Region].children");
    s.set("D1", "Regions");
    // The set is stored under its caption, and the calls below find it again through D1. Order 3
    // sorts the members ascending, so East is first although the rows begin with West.
    s.set("A2", "=CUBESET(C1,B4,D1,3)");
    EXPECT_EQ(s.display("A2"), "Regions");
    EXPECT_EQ(eval("=CUBESETCOUNT(D1)"), "3");
    EXPECT_EQ(eval("=CUBERANKEDMEMBER(C1,D1,1)"), "East");
    // Ranks count from 1, so 0 is out of range.
    EXPECT_EQ(eval("=CUBERANKEDMEMBER(C1,D1,0)"), "#N/A");
    // Order 1 is given here without anything to sort by and is #VALUE!, while 7 is not an order at
    // all and is #N/A.
    EXPECT_EQ(eval("=CUBESET(C1,B4,D1,1)"), "#VALUE!");
    EXPECT_EQ(eval("=CUBESET(C1,B4,D1,7)"), "#N/A");
    EXPECT_EQ(eval("=CUBEMEMBER(\"\",B1)"), "#NAME?");
    EXPECT_EQ(eval("=CUBEMEMBER(C1,B4)"), "#N/A");
    EXPECT_EQ(eval("=CUBEVALUE(C1)"), "#N/A");
    // The measure is passed twice, and one CUBEVALUE accepts a single measure.
    EXPECT_EQ(eval("=CUBEVALUE(C1,B2,B2)"), "#VALUE!");
    EXPECT_EQ(eval("=CUBEVALUE(C1,B2,\"{}\")"), "#N/A");
    // Both members exist, but a set may not mix members of different columns.
    EXPECT_EQ(eval("=CUBEVALUE(C1,B2,\"{[Sales].[Region].[West],[Products].[Id].[P1]}\")"), "#N/A");
    EXPECT_EQ(eval("=CUBEMEMBERPROPERTY(C1,B1,\"caption\")"), "West");
    EXPECT_EQ(eval("=CUBEMEMBERPROPERTY(C1,B1,\"UNIQUE_NAME\")"), "[Sales].[Region].&[West]");
    // A property is read from the first row that matches the member, here the West sale of 120.
    // The next line follows that row's product P1 through the relationship to its price, 10.
    EXPECT_EQ(eval("=CUBEMEMBERPROPERTY(C1,B1,\"Sales[Amount]\")"), "120");
    EXPECT_EQ(eval("=CUBEMEMBERPROPERTY(C1,B1,\"[Products].[Price]\")"), "10");
    // An error in an argument comes through in place of the #N/A that the function gives
    // otherwise.
    EXPECT_EQ(eval("=CUBEKPIMEMBER(C1,B1,1/0)"), "#DIV/0!");
    EXPECT_EQ(eval("=CUBEKPIMEMBER(C1,B1)"), "#N/A");
}

TEST_F(DataModel, MemberPathsAndCaches) {
    std::vector<std::string> parts;
    // Inside brackets a doubled closing bracket stands for a single one, and the ampersand before
    // a key is not part of the name. escape_member_name below does the reverse doubling.
    ASSERT_TRUE(ci::split_member_path("[T].[C].&[a]]b]", parts));
    EXPECT_EQ(parts, (std::vector<std::string>{"T", "C", "a]b"}));
    ASSERT_TRUE(ci::split_member_path("Sales.Region.West", parts));
    EXPECT_EQ(parts.size(), 3u);
    std::string table, column;
    // Names come back trimmed and in lower case, and doubled outer brackets mean the same as
    // single ones.
    EXPECT_TRUE(ci::split_table_column("Sales[ Amount ]", table, column));
    EXPECT_EQ(table + "|" + column, "sales|amount");
    EXPECT_TRUE(ci::split_table_column("Sales[[Amount]]", table, column));
    EXPECT_EQ(table + "|" + column, "sales|amount");
    for (const char* bad : {"Sales[Amount", "Sales[]", "Sales[[Amount]", ""})
        EXPECT_FALSE(ci::split_table_column(bad, table, column)) << bad;
    for (const char* bad : {"[Sales", "&x", "[a] [b]", "a..b"}) EXPECT_FALSE(ci::split_member_path(bad, parts)) << bad;
    EXPECT_EQ(ci::escape_member_name("a]b"), "a]]b");

    const ci::ModelResolver resolver = ci::build_model_resolver();
    ci::Engine e;
    e.resolver = &resolver;
    ci::CubeMember m;
    EXPECT_EQ(ci::parse_cube_member(e, "[sales].[region].&[WEST]", m), ci::kCubeFound);
    EXPECT_EQ(m.caption, "West");
    // Table and column keep the spelling of the request, but the member takes the spelling stored
    // in the first matching row.
    EXPECT_EQ(m.unique_name, "[sales].[region].&[West]");
    // A path with too few parts is a syntax error. One that is well formed but names nothing is
    // reported as not found.
    EXPECT_EQ(ci::parse_cube_member(e, "[Sales]", m), ci::kCubeSyntax);
    EXPECT_EQ(ci::parse_cube_member(e, "[Sales].[Region]", m), ci::kCubeSyntax);
    EXPECT_EQ(ci::parse_cube_member(e, "[Measures].[Nope]", m), ci::kCubeNotFound);
    EXPECT_EQ(ci::parse_cube_member(e, "[Measures].[Total].[x]", m), ci::kCubeNotFound);
    std::vector<ci::CubeMember> members;
    EXPECT_EQ(ci::expand_cube_set(e, "{}", members), ci::kCubeSyntax);
    EXPECT_EQ(ci::expand_cube_set(e, "{[Sales].[Region].&[zz]}", members), ci::kCubeNotFound);
    // Emptied so that the count below covers the members of this one call: East, North and West,
    // with WEST folded into West.
    members.clear();
    EXPECT_EQ(ci::expand_cube_set(e, "{[Sales].[Region].children}", members), ci::kCubeFound);
    EXPECT_EQ(members.size(), 3u);

    // Once the map holds 4096 captions, the next one empties it first. Earlier tests may have left
    // captions: 4096 new ones empty it once, then it is filled up to the limit.
    for (int i = 0; i < 4096; ++i) ci::remember_member_caption("old" + std::to_string(i), "[Sales].[Region].[East]");
    for (int i = 0; ci::member_caption_count() < 4096; ++i)
        ci::remember_member_caption("cap" + std::to_string(i), "[Sales].[Region].[East]");
    EXPECT_EQ(ci::member_caption_count(), 4096u);
    EXPECT_EQ(ci::resolve_cube_member(e, "cap7", m), ci::kCubeFound);
    ci::remember_member_caption("one more", "[Sales].[Region].[East]");
    EXPECT_EQ(ci::member_caption_count(), 1u);
    // The name cap7 is not a member path and can be resolved only through the remembered captions,
    // so it is lost when the map is emptied.
    EXPECT_NE(ci::resolve_cube_member(e, "cap7", m), ci::kCubeFound);
}

TEST_F(DataModel, HostileMeasuresAndMemberTexts) {
    s.set("C1", "Model");
    // Loop refers to itself directly. Deep does so from inside a row iterator, where eight rows
    // each enter the measure again, so the work could grow eightfold with each level unless the
    // error ends it early.
    kstv_sheet_define_measure("Loop", "Loop+1");
    kstv_sheet_define_measure("Deep", "SUMX(Sales,Deep)");
    for (const char* f : {"=Loop", "=Deep", "=CALCULATE(Loop)", "=CUBEVALUE(C1,\"[Measures].[Loop]\")"}) {
        const std::string v = eval(f);
        // Any error value is accepted; what matters is that evaluation returns at all.
        EXPECT_EQ(v.front(), '#') << f << " gave " << v;
    }
    // The texts are long enough that a parser calling itself once per bracket could exhaust the
    // stack. They go through cell B9, so the formula itself stays short.
    const std::string brackets(100000, '[');
    const std::string braces = "{" + std::string(50000, '{') + "[Sales].[Region].[West]";
    for (const std::string& text : {brackets, braces, std::string(100000, ']'), "{" + std::string(99998, ',') + "}"}) {
        s.set("B9", text);
        EXPECT_EQ(eval("=CUBEMEMBER(C1,B9)"), "#N/A");
        EXPECT_EQ(eval("=CUBESETCOUNT(B9)"), "#N/A");
    }
}

TEST_F(DataModel, WebAndPivotFunctionsReachNothing) {
    s.set("A3", "7");
    // An error in an argument is passed on before anything else is tried. GETPIVOTDATA reads the
    // first cell of the range, 7 in A3, and gives 0 for the blank A4. Field and item pairs, or
    // something that is not a reference, give #REF!.
    struct Case {
        const char* formula;
        const char* display;
    } cases[] = {
        {"=WEBSERVICE(\"http://127.0.0.1:9/\")", "#VALUE!"},
        {"=WEBSERVICE(NA())", "#N/A"},
        {"=FILTERXML(\"<!DOCTYPE a [<!ENTITY b SYSTEM 'file:///etc/passwd'>]><a>&b;</a>\",\"//a\")", "#VALUE!"},
        {"=FILTERXML(\"<a/>\",1/0)", "#DIV/0!"},
        {"=GETPIVOTDATA(\"x\",A3:D10)", "7"},
        {"=GETPIVOTDATA(\"x\",A4)", "0"},
        {"=GETPIVOTDATA(\"x\",A3,\"f\",\"i\")", "#REF!"},
        {"=GETPIVOTDATA(\"x\",1)", "#REF!"},
        {"=GETPIVOTDATA(\"x\")", "#ERROR!"},
    };
    for (const Case& c : cases) EXPECT_EQ(eval(c.formula), c.display) << c.formula;
}

// The library itself cannot reach a network: it links no socket, connect or name lookup.
TEST(DataModelLibrary, LinksNoNetworkCalls) {
    char exe[4096] = {};
    // readlink does not write a terminator. The zeroed buffer and the one byte held back keep the
    // path a valid string.
    ASSERT_GT(readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    // The library is located from the test program's own directory, in a neighbouring bin
    // directory, so the working directory does not matter.
    const auto library = std::filesystem::path(exe).parent_path() / ".." / "bin" / "libkstv_compute.so";
    ASSERT_TRUE(std::filesystem::exists(library)) << library;
    const std::string command = "nm -D --undefined-only '" + library.string() + "'";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string symbols;
    char line[512];
    while (std::fgets(line, sizeof line, pipe)) symbols += line;
    // A nonzero status means the shell or nm failed, and the list of symbols could then not be
    // relied on.
    ASSERT_EQ(pclose(pipe), 0);
    // Finding malloc shows that the list has real content. Without this, empty output would
    // satisfy the checks below.
    EXPECT_NE(symbols.find("malloc"), std::string::npos) << "nm listed nothing";
    for (const char* call : {" socket", " connect", " getaddrinfo", " gethostbyname"})
        EXPECT_EQ(symbols.find(std::string(call) + "\n"), std::string::npos) << call;
}

}  // namespace sheet_data_model_cases
}  // namespace kestova::compute::testing
