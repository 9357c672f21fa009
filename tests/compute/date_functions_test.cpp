// The date and time functions through the evaluator: building and splitting dates, month
// arithmetic, differences, week numbers, working days (also over spans no loop could walk),
// 30/360, year fractions, date and time texts, and the clock under a fixed time zone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

#include "formula_fixture.hpp"
#include "kernels/date_kernels.hpp"

namespace kestova::compute::internal {
namespace date_functions_cases {

using testing::outcome;
using testing::Case;
using testing::check;
using testing::TestSheet;

// DATE lets months and days run over: month 14 of 2024 is February 2025 and month 0 is December
// 2023. Years 0 and 99 count from 1900, so 99 means 1999. Serial 60 is 28 February 1900, because
// that year has no 29 February here. TIME wraps around the day, so 25 hours read as 1 and -1 as
// 23. Seconds are rounded before a time is split: 10:59:59.6 has minute 0.
TEST(DateFunctions, BuildingAndSplittingDates) {
    TestSheet s;
    // Serials checked with Python: (date - date(1899, 12, 30)).days.
    const Case cases[] = {
        {"DATE(1900,1,1)", "ok number 2"},
        {"DATE(0,1,1)", "ok number 2"},
        {"DATE(99,12,31)", "ok number 36525"},
        {"DATE(2024,14,1)", "ok number 45689"},
        {"DATE(2024,0,1)", "ok number 45261"},
        {"DATE(2024,-12,1)", "ok number 44896"},
        {"DATE(2024,1,1.5)", "ok number 45292.5"},
        {"DATE(2024,1,0)", "ok number 45291"},
        {"DATE(-1,1,1)", "ok error #NUM!"},
        {"DATE(2024,1e15,1)", "ok error #NUM!"},
        {"DATE(2024,-1e15,1)", "ok error #NUM!"},
        {"DATE(2024,1,1e300)", "ok error #NUM!"},
        {"DATE(3e9,1,1)", "ok error #NUM!"},  // the year reads as -2^31
        {"DATE(\"x\",1,1)", "ok error #VALUE!"},
        {"DATE(2024,1/0,1)", "ok error #DIV/0!"},
        {"YEAR(-1)", "ok error #NUM!"},
        {"DAY(60)", "ok number 28"},
        {"MONTH(60)", "ok number 2"},
        {"DAY(61)", "ok number 1"},
        {"YEAR(45366.9)", "ok number 2024"},
        {"YEAR(1e300)", "ok error #NUM!"},
        {"YEAR(9e15)>2e13", "ok logical TRUE"},
        {"TIME(25,0,0)*24", "ok number 1"},
        {"TIME(-1,0,0)*24", "ok number 23"},
        {"TIME(12,30,0)", "ok number 0.520833333333333"},
        {"HOUR(0.99999999)", "ok number 0"},
        {"HOUR(-0.25)", "ok number 18"},
        {"MINUTE(TIME(10,59,59.6))", "ok number 0"},
        {"SECOND(TIME(10,20,30))", "ok number 30"},
        {"HOUR(1e300)", "ok number 0"},
    };
    check(s, std::begin(cases), std::end(cases));
}

// EDATE cuts the day to the target month: 31 January 2024 plus one month is 29 February, 45351.
// DATEDIF with MD borrows the length of February, 1 - 31 + 29 = -1. DAYS360 keeps 28 February as
// day 28 and counts 33 days to 31 March, while YEARFRAC treats it as day 30 and gets 30. Basis 1
// over several years divides by their average length, 1461 / 4 = 365.25 for 2020 to 2023.
TEST(DateFunctions, WeekdaysMonthsAndDifferences) {
    TestSheet s;
    // 17 March 2024 (45368) is a Sunday.
    const Case cases[] = {
        {"WEEKDAY(45368)", "ok number 1"},
        {"WEEKDAY(45368,2)", "ok number 7"},
        {"WEEKDAY(45368,3)", "ok number 6"},
        {"WEEKDAY(45368,16)", "ok number 2"},
        {"WEEKDAY(45368,12)", "ok number 6"},
        {"WEEKDAY(1,4)", "ok error #NUM!"},
        {"WEEKDAY(-1,1/0)", "ok error #NUM!"},  // the serial is checked before the type is read
        {"EDATE(DATE(2024,1,31),1)", "ok number 45351"},
        {"EOMONTH(DATE(2024,3,15),-1)", "ok number 45351"},
        {"EDATE(45366,1.9)", "ok number 45397"},
        {"EDATE(45366.75,0)", "ok number 45366"},
        {"EDATE(2,-1)", "ok error #NUM!"},
        {"EDATE(45366,9e18)", "ok error #NUM!"},
        {"EOMONTH(45366,-1e15)", "ok error #NUM!"},
        {"DATEDIF(DATE(2024,1,31),DATE(2024,3,1),\"M\")", "ok number 1"},
        {"DATEDIF(DATE(2024,1,31),DATE(2024,3,1),\"d\")", "ok number 30"},
        {"DATEDIF(DATE(2024,1,31),DATE(2024,3,1),\"MD\")", "ok number -1"},
        {"DATEDIF(DATE(2023,3,1),DATE(2024,2,15),\"YD\")", "ok number 351"},
        {"DATEDIF(DATE(2020,5,10),DATE(2024,5,9),\"Y\")", "ok number 3"},
        {"DATEDIF(DATE(2020,5,10),DATE(2024,2,9),\"ym\")", "ok number 8"},
        {"DATEDIF(1,2,\"W\")", "ok error #NUM!"},
        {"DATEDIF(2,1,1/0)", "ok error #NUM!"},
        {"DAYS(45366.9,45300.1)", "ok number 66"},
        {"DAYS360(DATE(2023,2,28),DATE(2023,3,31))", "ok number 33"},
        {"DAYS360(DATE(2023,1,31),DATE(2023,3,31),TRUE)", "ok number 60"},
        {"DAYS360(DATE(2023,3,15),DATE(2023,3,31))", "ok number 16"},
        {"DAYS360(DATE(2023,3,15),DATE(2023,3,31),1)", "ok number 15"},
        {"DAYS360(-1,1,1/0)", "ok error #NUM!"},
        {"YEARFRAC(DATE(2023,2,28),DATE(2023,3,31))*360", "ok number 30"},
        {"YEARFRAC(DATE(2024,1,1),DATE(2024,7,1),1)*366", "ok number 182"},
        {"YEARFRAC(DATE(2024,3,1),DATE(2023,7,1),1)*366", "ok number 244"},
        {"YEARFRAC(DATE(2020,1,1),DATE(2023,1,1),1)*365.25", "ok number 1096"},
        {"YEARFRAC(1,2,5)", "ok error #NUM!"},
        {"YEARFRAC(1,2,-1)", "ok error #NUM!"},
        {"YEARFRAC(DATE(2023,1,1),DATE(2023,7,1),3)*365", "ok number 181"},
    };
    check(s, std::begin(cases), std::end(cases));
}

// 1 January 2021 is a Friday. ISO puts it in week 53 of 2020, while the default WEEKNUM begins
// week 1 on 1 January; type 21 is the ISO count. ISOWEEKNUM still evaluates a second argument, so
// 1/0 there comes out as #DIV/0!.
TEST(DateFunctions, IsoWeeksAgreeWithPython) {
    TestSheet s;
    const Case cases[] = {
        {"ISOWEEKNUM(DATE(2021,1,1))", "ok number 53"},
        {"WEEKNUM(DATE(2021,1,1),21)", "ok number 53"},
        {"WEEKNUM(DATE(2021,1,1))", "ok number 1"},
        {"WEEKNUM(DATE(2021,1,1),16)", "ok number 1"},
        {"WEEKNUM(DATE(2024,3,17))", "ok number 12"},
        {"WEEKNUM(DATE(2024,3,17),2)", "ok number 11"},
        {"WEEKNUM(1,99)", "ok error #NUM!"},
        {"ISOWEEKNUM(1,1/0)", "ok error #DIV/0!"},
        {"ISOWEEKNUM(-1)", "ok error #NUM!"},
    };
    check(s, std::begin(cases), std::end(cases));
    // Prints each serial with its ISO week. The step of 3 shares no factor with 7, so the samples
    // pass through all weekdays.
    FILE* p = popen("/usr/bin/python3 -c 'from datetime import date, timedelta\n"
                    "b = date(1899, 12, 30)\n"
                    "for n in range(36000, 48000, 3): print(n, (b + timedelta(days=n)).isocalendar()[1])' 2>/dev/null",
                    "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    size_t got = 0;
    while ((got = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, got);
    // Closed before the skip below, which leaves the test.
    pclose(p);
    // A missing interpreter still gives a valid stream, because the shell itself starts; it shows
    // up as empty output, and the comparison is then skipped instead of failed.
    if (out.empty()) GTEST_SKIP() << "python3 not available";
    std::istringstream in(out);
    int n = 0, week = 0, rows = 0;
    while (in >> n >> week) {
        ++rows;
        const EvalResult r = s.eval("ISOWEEKNUM(" + std::to_string(n) + ")");
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(r.value.num, week) << n;
    }
    // (48000 - 36000) / 3 = 4000 pairs. Without this count, output that broke off early would pass
    // on the rows that did arrive.
    EXPECT_EQ(rows, 4000);
}

// NETWORKDAYS counts both ends and turns negative for a reversed span: Friday to Monday is 2,
// Monday back to Friday is -2. WORKDAY does not count the start, and 0 days returns even a
// Saturday unchanged. Mask texts run from Monday to Sunday with 1 for a day off; they need seven
// digits and at least one 0.
TEST(DateFunctions, WorkingDays) {
    TestSheet s;
    // 15 March 2024 (45366) is a Friday; 18 (45369) and 19 (45370) a Monday and Tuesday.
    s.set("A1", Value::number(45369));
    // Text that looks like a serial must not become a holiday. If it did, WORKDAY(45366,1,A1:A3)
    // would give 45371 instead of 45370.
    s.set("A2", Value::text("45370"));
    s.set("A3", Value::error("#N/A"));
    // The fraction is dropped, which makes this Tuesday 45370. Together with A1 it closes Monday
    // and Tuesday, so the working day after Friday is Wednesday 45371.
    s.set("A4", Value::number(45370.6));
    // For the long spans, serial 0 is a Saturday, so five working days forward end on Friday, day
    // 6, and 5m of them on day 7m - 1: 1e12 gives 1399999999999. Backwards, five end on Monday,
    // day -5, hence -1399999999998.
    const Case cases[] = {
        {"WORKDAY(45366,1)", "ok number 45369"},
        {"WORKDAY(45367,0)", "ok number 45367"},
        {"WORKDAY(45369,-1)", "ok number 45366"},
        {"WORKDAY(45366,1,45369)", "ok number 45370"},
        {"WORKDAY(45366,1,A1:A3)", "ok number 45370"},  // text and errors among holidays are skipped
        {"WORKDAY(45366,1,A1:A4)", "ok number 45371"},
        {"WORKDAY(45366,1,{45369,45370})", "ok number 45369"},  // an array is no holiday
        {"WORKDAY(45366,1,1/0)", "ok number 45369"},
        {"WORKDAY(45366,-5,45366)", "ok number 45359"},
        {"NETWORKDAYS(45366,45369)", "ok number 2"},
        {"NETWORKDAYS(45369,45366)", "ok number -2"},
        {"NETWORKDAYS(45366,45373,A1,A1,A4)", "ok number 4"},  // duplicates count once
        {"WORKDAY.INTL(45366,1,\"0000011\")", "ok number 45369"},
        {"WORKDAY.INTL(1,1,\"1111111\")", "ok error #VALUE!"},
        {"WORKDAY.INTL(1,1,\"000001\")", "ok error #VALUE!"},
        {"WORKDAY.INTL(1,1,\"00000x1\")", "ok error #VALUE!"},
        {"WORKDAY.INTL(45366,1,11)", "ok number 45367"},
        {"WORKDAY.INTL(45366,1,7)", "ok number 45368"},  // Friday and Saturday off
        {"WORKDAY.INTL(45366,1,8)", "ok error #NUM!"},
        {"WORKDAY.INTL(45366,1,)", "ok error #NUM!"},
        {"WORKDAY.INTL(45366,1,1/0)", "ok error #DIV/0!"},
        {"NETWORKDAYS.INTL(45366,45372,\"1111110\")", "ok number 1"},
        {"NETWORKDAYS.INTL(45366,45372,1,45369)", "ok number 4"},
        // Spans no day loop could walk.
        {"WORKDAY(0,1e12)", "ok number 1399999999999"},
        {"WORKDAY(0,-1e12)", "ok number -1399999999998"},
        {"NETWORKDAYS(0,1e12)", "ok number 714285714285"},
        {"NETWORKDAYS(1e12,0)", "ok number -714285714285"},
        {"WORKDAY.INTL(0,1e15,\"1111110\")", "ok number 6999999999999994"},
        {"WORKDAY(0,9e18)", "ok error #NUM!"},
        {"WORKDAY(1e300,1)", "ok error #NUM!"},
        {"WORKDAY(9e15,1e15)", "ok error #NUM!"},
        {"NETWORKDAYS(0,1e300)", "ok error #NUM!"},
    };
    check(s, std::begin(cases), std::end(cases));
}

// Each function takes its own half of a combined text. PM adds 12 to 10:30 but leaves 13:00 as it
// is. An impossible date such as 31 February is refused, not rolled over as in DATE. A number is
// not accepted as text, but an error in the cell passes through.
TEST(DateFunctions, DateAndTimeTexts) {
    TestSheet s;
    s.set("A1", Value::error("#N/A"));
    const Case cases[] = {
        {"DATEVALUE(\"2024-03-15 10:30\")", "ok number 45366"},
        {"DATEVALUE(\"  3/15/2024\t\")", "ok number 45366"},
        {"TIMEVALUE(\"2024-03-15 10:30\")", "ok number 0.4375"},
        {"TIMEVALUE(\"10:30 PM\")", "ok number 0.9375"},
        {"TIMEVALUE(\"13:00 PM\")*24", "ok number 13"},
        {"TIMEVALUE(\"30:00 PM\")", "ok error #VALUE!"},
        {"DATEVALUE(\"2024-02-31\")", "ok error #VALUE!"},
        {"DATEVALUE(45000)", "ok error #VALUE!"},
        {"DATEVALUE(\"   \")", "ok error #VALUE!"},
        {"DATEVALUE(A1)", "ok error #N/A"},
        {"TIMEVALUE()", "ok error #VALUE!"},
    };
    check(s, std::begin(cases), std::end(cases));
}

// Half an hour before midnight UTC, so the zone decides the date: in Tokyo, nine hours ahead, it
// is already 08:30 on 16 March.
std::chrono::system_clock::time_point fixed_clock() {
    // 2024-03-15 23:30:00 UTC.
    return std::chrono::system_clock::time_point(std::chrono::seconds(1710545400));
}

// The zone and the clock outlast the test unless they are put back. The checks made while they are
// replaced use EXPECT, which carries on after a failure, so the restoring lines still run.
TEST(DateFunctions, ClockHonoursTheTimeZone) {
    const char* old = std::getenv("TZ");
    // Copied because the text behind the getenv pointer may change once setenv runs. Afterwards
    // old serves just to tell whether TZ was set.
    const std::string saved = old ? old : "";
    setenv("TZ", "Asia/Tokyo", 1);
    set_wall_clock(fixed_clock);
    TestSheet s;
    EXPECT_EQ(outcome(s.eval("TODAY()")), "ok number 45367");
    EXPECT_EQ(outcome(s.eval("INT(NOW())")), "ok number 45367");
    // 8 * 60 + 30 = 510 minutes after midnight in Tokyo.
    EXPECT_EQ(outcome(s.eval("HOUR(NOW())*60+MINUTE(NOW())")), "ok number 510");
    EXPECT_EQ(outcome(s.eval("TODAY(1/0)")), "ok number 45367");  // arguments are not evaluated
    // The same sheet must follow the new zone at once, with no zone or result kept from the calls
    // above.
    setenv("TZ", "UTC", 1);
    EXPECT_EQ(outcome(s.eval("TODAY()")), "ok number 45366");
    // Null brings back the system clock, which the NOW() check below confirms.
    set_wall_clock(nullptr);
    // An empty TZ is not the same as an absent one, so a variable that was not set before has to
    // be removed.
    if (old) setenv("TZ", saved.c_str(), 1);
    else unsetenv("TZ");
    // The C library may hold on to the zone it loaded last, so the restored one is loaded
    // explicitly.
    tzset();
    const EvalResult now = s.eval("NOW()");
    ASSERT_TRUE(now.ok);
    EXPECT_GT(now.value.num, 45366);  // the system clock is back
    FormulaRefs refs;
    std::string error;
    ASSERT_TRUE(analyze_formula("TODAY()+1", refs, error));
    // The value of TODAY changes with the clock while no cell does, so the analysis has to mark
    // the formula.
    EXPECT_TRUE(refs.is_volatile);
}

}  // namespace date_functions_cases
}  // namespace kestova::compute::internal
