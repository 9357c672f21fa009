// The smoothing forecasts: an exact seasonal trend reproduced, the statistics, the regular
// series (gaps, duplicates, off-grid and hostile timelines) and the argument checks.
#include <gtest/gtest.h>

#include <cmath>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace forecast_functions_cases {

using testing::outcome;
using testing::TestSheet;

// Evaluates the FORECAST.ETS family as formula text against an in-memory sheet. A helper fills two
// columns with an exact trend plus season, so forecasts can be worked out by hand and compared
// within a tolerance. A short noisy series, passed as array literals, checks how the statistics
// relate to one another and to the confidence width. The last test compares outcome texts instead
// of numbers, which lets one table hold both results and error values.
const double kSeason[] = {3, -1, -4, 2};

// Sets A1:A48 to 10 + 0.5 i + s[i mod 4] and B1:B48 to the timeline 1..48.
void seasonal_sheet(TestSheet& sheet) {
    for (int i = 0; i < 48; ++i) {
        // i counts from 0 but the timeline from 1, so time t holds 10 + 0.5 (t - 1) + kSeason[(t -
        // 1) % 4]. Time 48 gives 33.5 + 2 = 35.5.
        sheet.set("A" + std::to_string(i + 1), Value::number(10 + 0.5 * i + kSeason[i % 4]));
        sheet.set("B" + std::to_string(i + 1), Value::number(i + 1));
    }
}

double number_of(TestSheet& sheet, const std::string& formula) {
    const EvalResult r = sheet.eval(formula);
    // A failed check does not stop the helper: the stored number is still returned, and the
    // formula and outcome are in the message.
    EXPECT_TRUE(r.ok && r.value.is_number()) << formula << ": " << outcome(r);
    return r.value.num;
}

TEST(ForecastFunctions, ExactSeasonalTrend) {
    TestSheet sheet;
    seasonal_sheet(sheet);
    // Time 53 is i = 52: 10 + 0.5 * 52 = 36, and 52 % 4 = 0 picks the season value 3, so 39.
    EXPECT_NEAR(number_of(sheet, "FORECAST.ETS(53,A1:A48,B1:B48,4)"), 36 + kSeason[0], 1e-9);
    EXPECT_NEAR(number_of(sheet, "FORECAST.ETS(53,A1:A48,B1:B48)"), 36 + kSeason[0], 1e-9);  // detected
    // Halfway between two steps the forecast is their mean: 39 at time 53 and 35.5 at time 54 give
    // 37.25.
    EXPECT_NEAR(number_of(sheet, "FORECAST.ETS(53.5,A1:A48,B1:B48,4)"), 36.25 + (kSeason[0] + kSeason[1]) / 2, 1e-9);
    // Statistics 6 and 7 are error measures, so a series that is reproduced exactly leaves both at
    // 0 up to rounding.
    EXPECT_NEAR(number_of(sheet, "FORECAST.ETS.STAT(A1:A48,B1:B48,6,4)"), 0, 1e-12);
    EXPECT_NEAR(number_of(sheet, "FORECAST.ETS.STAT(A1:A48,B1:B48,7,4)"), 0, 1e-12);
    for (const char* f : {"FORECAST.ETS.STAT(A1:A48,B1:B48,1,4)", "FORECAST.ETS.STAT(A1:A48,B1:B48,2,4)",
                          "FORECAST.ETS.STAT(A1:A48,B1:B48,3,4)"}) {
        const double c = number_of(sheet, f);
        EXPECT_TRUE(c >= 0 && c <= 1) << f << " " << c;
    }
    EXPECT_EQ(number_of(sheet, "FORECAST.ETS.STAT(A1:A48,B1:B48,3,0)"), 0);  // no season, no gamma
    // Statistic 8 is the step of the timeline, 1 here and 7 in the noisy series below.
    EXPECT_EQ(number_of(sheet, "FORECAST.ETS.STAT(A1:A48,B1:B48,8)"), 1);
    EXPECT_EQ(number_of(sheet, "FORECAST.ETS.SEASONALITY(A1:A48,B1:B48)"), 4);
    EXPECT_NEAR(number_of(sheet, "FORECAST.ETS.CONFINT(60,A1:A48,B1:B48,0.95,4)"), 0, 1e-9);
}

TEST(ForecastFunctions, StatisticsOfANoisySeries) {
    TestSheet sheet;
    std::string values = "{", times = "{";
    const double noise[] = {0.3, -0.2, 0.5, -0.4, 0.1, 0.0, -0.3, 0.2, 0.4, -0.1};
    for (int i = 0; i < 10; ++i) {
        // The comma goes before each element but the first, which keeps the array literal valid.
        values += (i ? "," : "") + std::to_string(5 + i + noise[i]);
        times += (i ? "," : "") + std::to_string(i * 7);
    }
    values += "}";
    times += "}";
    const double mae = number_of(sheet, "FORECAST.ETS.STAT(" + values + "," + times + ",6)");
    const double rmse = number_of(sheet, "FORECAST.ETS.STAT(" + values + "," + times + ",7)");
    const double mase = number_of(sheet, "FORECAST.ETS.STAT(" + values + "," + times + ",4)");
    EXPECT_GT(mae, 0);
    // A root mean square cannot be less than the mean of the same absolute errors.
    EXPECT_GE(rmse, mae);
    EXPECT_GT(mase, 0);
    EXPECT_EQ(number_of(sheet, "FORECAST.ETS.STAT(" + values + "," + times + ",8)"), 7);
    const double z = 1.959963984540054;
    // Inside the data the half-width is z sqrt(E / N) = z * RMSE of the search's best fit.
    EXPECT_NEAR(number_of(sheet, "FORECAST.ETS.CONFINT(14," + values + "," + times + ")"), z * rmse, 1e-9);
    // 63 is the last time and 28 is four steps of 7; the expected doubling agrees with growth by
    // the square root of the steps.
    EXPECT_NEAR(number_of(sheet, "FORECAST.ETS.CONFINT(63+28," + values + "," + times + ")"), z * rmse * 2, 1e-9);
}

TEST(ForecastFunctions, RegularSeriesAndChecks) {
    TestSheet sheet;
    sheet.set("C1", Value::error("#DIV/0!"));
    struct Case { const char* formula; const char* expected; };
    // In {0,1,2.5} the last time is no whole number of steps of 1 from the start, hence #NUM!.
    // With time 1 given twice, the values 1 and 2 merge into one point: 3 as a sum, 2 as a count,
    // and 2.9 acts as 2. Statistic 4 of {5,5,5} has no change between neighbours to scale by,
    // hence #DIV/0!.
    const Case cases[] = {
        // A gap at 4 is interpolated between 3 and 5; a straight line has no season.
        {"FORECAST.ETS(4,{1,2,3,5},{1,2,3,5})", "ok number 4"},
        {"FORECAST.ETS.SEASONALITY({1,2,3,4,5,6,7,8},{1,2,3,4,5,6,7,8})", "ok number 0"},
        {"FORECAST.ETS(1,{1,2,3,4},{1,2,4,8})", "ok error #NUM!"},
        {"FORECAST.ETS(1,{1,2,3},{0,1,2.5})", "ok error #NUM!"},
        {"FORECAST.ETS(1,{1,2,3},{0,1,1e300})", "ok error #NUM!"},
        {"FORECAST.ETS(1,{1,2,3,4,5},{1,2,3,4,5},8761)", "ok error #NUM!"},
        {"FORECAST.ETS(1,{1,2,3,4,5},{1,2,3,4,5},3)", "ok error #NUM!"},
        {"FORECAST.ETS(1,{1,2,3,4,5},{1,2,3,4,5},1,0.5)", "ok error #NUM!"},
        {"FORECAST.ETS(1,{1,2,3,4,5},{1,2,3,4,5},1,1,8)", "ok error #NUM!"},
        {"FORECAST.ETS(0,{1,2,3,4,5},{1,2,3,4,5})", "ok error #NUM!"},
        {"FORECAST.ETS(1e15,{1,2,3,4,5},{1,2,3,4,5})", "ok error #NUM!"},
        {"FORECAST.ETS(1,{1,2,3},{1,2})", "ok error #N/A"},
        {"FORECAST.ETS(1,{1,2,3})", "ok error #VALUE!"},
        {"FORECAST.ETS(1,{1,2,3},{1,2,3},\"x\")", "ok error #VALUE!"},
        {"FORECAST.ETS(1,{1,2,3},{1,2,3},C1)", "ok error #DIV/0!"},
        {"FORECAST.ETS.STAT({1,2,3},{1,2,3},9)", "ok error #NUM!"},
        {"FORECAST.ETS.STAT({1,2,3},{1,2,3},)", "ok error #NUM!"},
        {"FORECAST.ETS.STAT({5,5,5},{1,2,3},4)", "ok error #DIV/0!"},
        {"FORECAST.ETS.CONFINT(4,{1,2,3},{1,2,3},1)", "ok error #NUM!"},
        {"FORECAST.ETS.STAT({1,2,3},{1,1,1},8)", "ok error #NUM!"},
        // Duplicates: sum (7) and count (2) of the valid values.
        {"FORECAST.ETS.STAT({1,2,3,4,5,6},{1,1,2,3,4,5},8,1,1,7)", "ok number 1"},
        {"FORECAST.ETS(1,{1,2,\"a\",4,5,6},{1,1,2,3,4,5},0,1,7)", "ok number 3"},
        {"FORECAST.ETS(1,{1,2,3,4,5,6},{1,1,2,3,4,5},0,1,2.9)", "ok number 2"},
    };
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

}  // namespace forecast_functions_cases
}  // namespace kestova::compute::internal
