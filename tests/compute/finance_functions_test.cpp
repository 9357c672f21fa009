// The financial families evaluated as formulas: annuities and rates, depreciation, discounted
// securities and treasury bills, coupon bonds and coupon dates, and cash-flow series.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "formula_fixture.hpp"

namespace kestova::compute::internal {
namespace finance_functions_cases {

#include "finance_reference.inc"

using testing::outcome;
using testing::TestSheet;

// Serials used below: 45000 is 15 March 2023; 45306 15 January 2024, 45352 1 March 2024, 45427
// 15 May 2024, 45488 15 July 2024, 47133 15 January 2029, 47726 31 August 2030.

struct ValueCase {
    const char* formula;
    double expected;
    double tolerance;  // absolute; 0 for an exact result
};

void expect_values(const ValueCase* cases, size_t count) {
    TestSheet sheet;
    for (size_t i = 0; i < count; ++i) {
        const ValueCase& c = cases[i];
        const EvalResult r = sheet.eval(c.formula);
        ASSERT_TRUE(r.ok && r.value.is_number()) << c.formula << ": " << outcome(r);
        if (c.tolerance == 0)
            EXPECT_EQ(r.value.num, c.expected) << c.formula;
        else
            EXPECT_NEAR(r.value.num, c.expected, c.tolerance) << c.formula;
    }
}

TEST(FinanceFunctions, AnnuitiesAndRates) {
    const ValueCase cases[] = {
        {"PMT(0,10,1000)", -100, 0},
        {"PMT(0.05,10,1000,0,2)", -117.73143178677873, 1e-12},  // type 2: factor 1.1
        {"FV(0,10,-100)", 1000, 0},
        {"PV(0,10,-100)", 1000, 0},
        {"NPER(0,-100,1000)", 10, 0},
        {"NPER(0.01,-100,1000)", 10.58864445942323, 1e-12},
        {"IPMT(0.1,1,10,1000,0,1)", 0, 0},  // paid at the start of the first period
        {"IPMT(0.1,1,10,1000)", -100, 1e-12},
        {"CUMPRINC(0.1,10,1000,1,10,0)", -1000, 1e-9},
        {"CUMIPMT(0.1,10,1000,1,10,0)", 10 * -162.74539488251196 + 1000, 1e-9},
        {"ISPMT(0.1,1,10,1000)", -90, 1e-12},
        {"EFFECT(0.1,4.9)", 0.10381289062499954, 1e-15},  // 4 periods
        {"NOMINAL(0.10381289062499954,4)", 0.1, 1e-15},
        {"PDURATION(0.1,100,121)", 2, 1e-12},
        {"RRI(2,100,121)", 0.1, 1e-15},
        {"DOLLARDE(1.02,16)", 1.125, 1e-15},
        {"DOLLARFR(1.125,16)", 1.02, 1e-15},
        {"DOLLARDE(-1.02,16)", -1.125, 1e-15},
        {"DOLLARDE(1.1,32)", 1.3125, 1e-15},  // 32 against 100
        {"DOLLARFR(1.3125,32)", 1.1, 1e-15},
        {"DOLLARDE(1.5,10)", 1.5, 1e-15},  // 10 against 10
        {"PV(RATE(10,-100,800),10,-100)", 800, 1e-6},
        {"RATE(10,-100,800,0,0,-0.5)", 0.04277497803511175, 1e-9},
    };
    expect_values(cases, std::size(cases));
}

TEST(FinanceFunctions, Depreciation) {
    const ValueCase cases[] = {
        {"SLN(1000,100,-3)", -300, 0},
        {"SYD(1000,100,5,1)", 300, 0},
        {"DDB(1000,100,5,1)", 400, 0},
        {"DDB(1000,100,5,2.9)", 240, 0},
        {"DDB(1000,100,5,1,)", 0, 0},  // factor written empty: 0
        {"DDB(1000,100,5,5)", 29.6, 1e-9},  // stops at salvage
        {"DB(1000000,100000,6,1,7)", 1000000 * 0.319 * 7 / 12, 1e-9},
        {"DB(1000000,100000,6,7,7)", 15845.098473848071, 1e-6},  // partial last period
        {"VDB(2400,300,10,0,0.875,1.5)", 315, 1e-12},
        {"VDB(2400,300,10,6,10,2,1)", 329.1456000000001, 1e-9},
        {"AMORDEGRC(1000,45000,45360,0,0,0.15,2)", 375, 1e-12},  // life 6.67: coefficient 2.5
        {"AMORDEGRC(1000,45000,45360,0,0,0.2,2)", 400, 1e-12},   // life 5: 2
        {"AMORDEGRC(1000,45000,45360,0,0,0.25,2)", 375, 1e-12},  // life 4: 1.5
        {"AMORDEGRC(1000,45000,45360,0,0,0.5,2)", 500, 1e-12},   // life 2: 1
        {"AMORDEGRC(1000,45000,45360,0,0,1.2,2)", 500, 1e-12},   // 1.2 or more: 0.5
        {"AMORDEGRC(1000,45000,45360,0,1,0.2,2)", 240, 1e-12},
        {"AMORLINC(1000,45000,45360,0,1,0.3,2)", 300, 1e-12},
        {"AMORLINC(1000,45000,45360,0,3,0.3,2)", 100, 1e-9},  // down to salvage in period 3
        {"AMORLINC(1000,45000,45360,0,4,0.3,2)", 0, 0},       // written down before period 4
    };
    expect_values(cases, std::size(cases));
}

TEST(FinanceFunctions, SecuritiesAndTreasuryBills) {
    const ValueCase cases[] = {
        {"DISC(45000,45360,97,100,2)", 0.03, 1e-15},
        {"DISC(45000,45360,97,100,7)", 0.030458333333333334, 1e-15},  // basis 7 as actual/actual
        {"PRICEDISC(45000,45180,0.05,100,2)", 97.5, 1e-12},
        {"INTRATE(45000,45360,97,100,2)", 3.0 / 97, 1e-15},
        {"YIELDDISC(45000,45360,97,100,2)", 3.0 / 97, 1e-15},
        {"RECEIVED(45000,45360,97,0.03,2)", 97 / 0.97, 1e-12},
        {"TBILLPRICE(45000,45090,0.04)", 99, 1e-12},
        {"TBILLPRICE(45000,45366,0.04)", 95.93333333333334, 1e-12},  // 366 days accepted
        {"TBILLEQ(45000,45090,0.04)", 0.0409652076318743, 1e-15},
        {"TBILLYIELD(45000,45090,99)", 4.0 / 99, 1e-15},
        {"ACCRINTM(45000,45365,0.1)", 99.72222222222223, 1e-12},  // par 1000, 30/360
        {"ACCRINT(45000,45100,45365,0.1,1000,2)", 99.72222222222223, 1e-12},
        {"PRICEMAT(45000,45360,44820,0.05,0.06,2)", 98.91509433962264, 1e-12},
        {"YIELDMAT(45000,45360,44820,0.05,98.91509433962264,2)", 0.06, 1e-12},
        // The issue may follow the settlement: signed fractions.
        {"PRICEMAT(45000,45360,45180,0.05,0,2)", 100 + 0.5 * 5 + 0.5 * 5, 1e-12},
    };
    expect_values(cases, std::size(cases));
}

TEST(FinanceFunctions, CouponBonds) {
    // 43831 is 1 January 2020, 47484 1 January 2030: exactly 10 years in basis 0.
    const ValueCase cases[] = {
        {"PRICE(43831,47484,0.06,0.06,100,2,0)", 100, 1e-9},
        {"YIELD(43831,47484,0.06,100,100,2,0)", 0.06, 1e-12},
        {"YIELD(43831,47484,0.06,PRICE(43831,47484,0.06,0.05,100,4,1),100,4,1)", 0.05, 1e-12},
        {"DURATION(45000,45180,0.05,0.05,1,2)", 0.5, 1e-15},  // one coupon time left
        {"MDURATION(45000,45180,0.05,0.05,1,2)", 0.5 / 1.05, 1e-15},
        // Basis 1 counts whole periods between calendar coupon dates: 1 January 2024 to 1 January
        // 2032 is sixteen half years exactly, so coupon and yield alike give par, as in basis 0.
        {"PRICE(45292,48214,0.06,0.06,100,2,1)", 100, 1e-9},
        {"DURATION(45292,48214,0.08,0.09,2,1)", 5.993775, 5e-7},
        {"MDURATION(45292,48214,0.08,0.09,2,1)", 5.735670, 5e-7},
        {"DURATION(45292,48214,0.06,0.06,2,1)-DURATION(45292,48214,0.06,0.06,2,0)", 0, 1e-12},
        // 15 March 2024: 108 of the 182 days of the first half year left.
        {"PRICE(45366,48214,0.06,0.05,100,2,1)", 106.38262854162149, 1e-9},
        {"YIELD(45366,48214,0.06,106.38262854162149,100,2,1)", 0.05, 1e-10},
        {"ODDLPRICE(45000,45200,44900,0.05,0.06,100,2,0)", 99.42884298113479, 1e-12},
        {"ODDLYIELD(45000,45200,44900,0.05,99.42884298113479,100,2,0)", 0.06, 1e-12},
        // A first period of exactly one quasi period prices like the regular bond.
        {"ODDFPRICE(45352,47133,45306,45488,0.05,0.06,100,2,0)-PRICE(45352,47133,0.05,0.06,100,2,0)", 0, 1e-9},
        // Two quasi periods from 15 July 2023: DFC 2, accrued 1 + 46/180.
        {"ODDFPRICE(45352,47133,45122,45488,0.05,0.06,100,2,0)", 95.76751001151456, 1e-9},
        {"ODDFYIELD(45352,47133,45122,45488,0.05,95.76751001151456,100,2,0)", 0.06, 1e-12},
        {"ODDFPRICE(45352,47133,45306,45488,0.05,0.06,100,2.5,0)-ODDFPRICE(45352,47133,45306,45488,0.05,0.06,100,2,0)",
         0, 0},
        {"COUPPCD(45427,47726,2)", 45351, 0},  // 29 February 2024
        {"COUPNCD(45427,47726,2)", 45535, 0},  // 31 August 2024
        {"COUPNCD(45427,47726,2.9,4.5)", 45535, 0},  // frequency and basis truncated
        {"COUPDAYS(45427,47726,2,1)", 184, 0},
        {"COUPDAYS(45427,47726,4,2)", 90, 0},
        {"COUPDAYS(45427,47726,2,3)", 182.5, 0},
        {"COUPDAYBS(45351,47726,2)", 0, 0},  // on a coupon date
        {"COUPPCD(45351,47726,2)", 45351, 0},
        {"COUPNUM(47725,47726,1)", 1, 0},
        {"COUPDAYSNC(45427,47726,2,0)", 106, 0},  // 15 May to 30 August in 30/360
        {"COUPDAYBS(45427,47726,2,4)", 76, 0},   // 29 February to 15 May, European
    };
    expect_values(cases, std::size(cases));

    // From finance_reference.py: calendar stepping back from the maturity.
    struct CouponRow { int settlement, maturity, frequency, pcd, ncd, count, days; };
    const CouponRow rows[] = {FINANCE_COUPON_ROWS};
    TestSheet sheet;
    for (const CouponRow& c : rows) {
        const std::string tail = "(" + std::to_string(c.settlement) + "," + std::to_string(c.maturity) + "," +
                                 std::to_string(c.frequency) + ",1)";
        EXPECT_EQ(outcome(sheet.eval("COUPPCD" + tail)), "ok number " + std::to_string(c.pcd)) << tail;
        EXPECT_EQ(outcome(sheet.eval("COUPNCD" + tail)), "ok number " + std::to_string(c.ncd)) << tail;
        EXPECT_EQ(outcome(sheet.eval("COUPNUM" + tail)), "ok number " + std::to_string(c.count)) << tail;
        EXPECT_EQ(outcome(sheet.eval("COUPDAYS" + tail)), "ok number " + std::to_string(c.days)) << tail;
    }
}

TEST(FinanceFunctions, CashFlowSeries) {
    const ValueCase cases[] = {
        {"NPV(0,100,200)", 300, 0},
        {"NPV(0.1,110)", 100, 1e-12},
        {"NPV(0.1,{110,121},,121)", 100 + 100 + 0 + 121 / 1.331, 1e-12},  // the empty argument is 0
        {"XNPV(0.1,{-100,110},{45000.2,45365.9})", 0, 1e-12},  // floored dates
        {"IRR({-100,110})", 0.1, 1e-12},
        {"IRR({-100,110},0.2,NA())", 0.1, 1e-12},  // arguments beyond the guess are not read
        {"MIRR({-100,50,60},0.1,0.12)", 0.07703296142690075, 1e-15},
        {"XIRR({-100,110},{45000,45365})", 0.1, 1e-12},
        {"FVSCHEDULE(1,{0.1,0.2})", 1.32, 1e-15},
        {"FVSCHEDULE(100)", 100, 0},
    };
    expect_values(cases, std::size(cases));

    // A range: text and blank cells are skipped, so 121 is the second period.
    TestSheet sheet;
    sheet.set("A1", Value::number(110));
    sheet.set("A2", Value::text("x"));
    sheet.set("A4", Value::number(121));
    const EvalResult r = sheet.eval("NPV(0.1,A1:A4)");
    ASSERT_TRUE(r.ok && r.value.is_number()) << outcome(r);
    EXPECT_NEAR(r.value.num, 200, 1e-12);
}

TEST(FinanceFunctions, ReferenceAnnuitiesAndTwoFlowRates) {
    // From finance_reference.py: exact closed forms.
    struct Row { const char* formula; double expected; };
    const Row rows[] = {FINANCE_ANNUITY_ROWS};
    TestSheet sheet;
    for (const Row& c : rows) {
        const EvalResult r = sheet.eval(c.formula);
        ASSERT_TRUE(r.ok && r.value.is_number()) << c.formula << ": " << outcome(r);
        EXPECT_NEAR(r.value.num, c.expected, 1e-12 * std::max(1.0, std::fabs(c.expected))) << c.formula;
    }
}

std::string g17(double x) {
    char buf[40];
    std::snprintf(buf, sizeof buf, "%.17g", x);
    return buf;
}

TEST(FinanceFunctions, SolversRecoverTheRateASeriesWasBuiltFrom) {
    const double rates[] = {-0.5, 0, 0.05, 0.3, 3};
    const double later[] = {30, 45, 10, 60, 25, 80};
    const double days[] = {0, 91, 400, 731, 800, 1200, 2000};
    TestSheet sheet;
    for (double r : rates) {
        // IRR: the first flow balances the later ones at r.
        double balance = 0;
        for (size_t k = 0; k < std::size(later); ++k) balance += later[k] / std::pow(1 + r, static_cast<double>(k + 1));
        std::string flows = "{" + g17(-balance);
        for (double v : later) flows += "," + g17(v);
        flows += "}";
        // XIRR: irregular dates, 365-day years.
        double xbalance = 0;
        for (size_t k = 0; k < std::size(later); ++k) xbalance += later[k] / std::pow(1 + r, days[k + 1] / 365);
        std::string xflows = "{" + g17(-xbalance), dates = "{45000";
        for (size_t k = 0; k < std::size(later); ++k) {
            xflows += "," + g17(later[k]);
            dates += "," + std::to_string(45000 + static_cast<int>(days[k + 1]));
        }
        xflows += "}";
        dates += "}";
        // RATE: the present value of 10 payments of -100 and a future value of -500 at r.
        const double g = std::pow(1 + r, 10);
        const double pv = r == 0 ? 1000 + 500 : (100 * (g - 1) / r + 500) / g;
        const std::string formulas[] = {"IRR(" + flows + ")", "XIRR(" + xflows + "," + dates + ")",
                                        "RATE(10,-100," + g17(pv) + ",-500)"};
        for (const std::string& f : formulas) {
            const EvalResult res = sheet.eval(f);
            ASSERT_TRUE(res.ok && res.value.is_number()) << f << ": " << outcome(res);
            EXPECT_NEAR(res.value.num, r, 1e-9) << f;
        }
    }
}

TEST(FinanceFunctions, ArgumentsThatCountAsOthers) {
    // Each pair gives the same result: truncations, unvalidated codes and shared formulas.
    struct Case { const char* a; const char* b; };
    const Case cases[] = {
        {"IPMT(0.1,2.7,10,1000)", "IPMT(0.1,2,10,1000)"},
        {"PPMT(0.1,3,10,1000)+IPMT(0.1,3,10,1000)", "PMT(0.1,10,1000)"},
        {"EFFECT(0.1,4.9)", "EFFECT(0.1,4)"},
        {"ACCRINT(45000,45100,45365,0.1,1000,2)", "ACCRINT(45000,45100,45365,0.1,1000,1)"},
        {"PRICE(43831,47484,0.06,0.05,100,2,9)", "PRICE(43831,47484,0.06,0.05,100,2,1)"},
        {"DISC(45000,45360,97,100,-1)", "DISC(45000,45360,97,100,1)"},
        {"DISC(45000,45360,97,100,1e10)", "DISC(45000,45360,97,100,1)"},
        {"COUPDAYS(45427,47726,2,1)", "COUPNCD(45427,47726,2)-COUPPCD(45427,47726,2)"},
    };
    TestSheet sheet;
    for (const Case& c : cases) {
        const EvalResult a = sheet.eval(c.a), b = sheet.eval(c.b);
        ASSERT_TRUE(a.value.is_number() && b.value.is_number()) << c.a << ": " << outcome(a) << ", " << outcome(b);
        EXPECT_NEAR(a.value.num, b.value.num, 1e-12 * std::max(1.0, std::fabs(b.value.num))) << c.a << " vs " << c.b;
    }
}

TEST(FinanceFunctions, BadArgumentsAndErrors) {
    struct Case { const char* formula; const char* expected; };
    const Case cases[] = {
        {"PMT(0.1,0,1000)", "ok error #NUM!"},
        {"PMT()", "ok error #NUM!"},
        {"NPER(0,0,1000)", "ok error #NUM!"},
        {"NPER(0.1,-100,1000)", "ok error #NUM!"},
        {"NPER(0.1,100,-2000)", "ok error #NUM!"},
        {"RATE(10,100,1000)", "ok error #NUM!"},
        {"IPMT(0.1,0,10,1000)", "ok error #NUM!"},
        {"IPMT(0.1,11,10,1000)", "ok error #NUM!"},
        {"CUMIPMT(0.1,10,-1000,1,10,0)", "ok error #NUM!"},
        {"CUMIPMT(0.1,10,1000,3,2,0)", "ok error #NUM!"},
        {"EFFECT(0.1,0.5)", "ok error #NUM!"},
        {"RRI(2,-100,121)", "ok error #NUM!"},  // NaN, not tested by RRI, becomes #NUM! on leaving
        {"ISPMT(0.1,1,0,1000)", "ok error #DIV/0!"},
        {"DOLLARDE(1.1,0.5)", "ok error #DIV/0!"},
        {"DOLLARDE(1.1,-1)", "ok error #NUM!"},
        {"SLN(1000,100,0)", "ok error #DIV/0!"},
        {"SYD(1000,100,5,6)", "ok error #NUM!"},
        {"DB(0,0,5,1)", "ok error #NUM!"},
        {"VDB(2400,300,10,0,11)", "ok error #NUM!"},
        {"VDB(2400,300,10,0,1,0)", "ok error #NUM!"},
        {"AMORLINC(1000,45001,45000,0,1,0.3)", "ok error #NUM!"},
        {"AMORLINC(1000,45000,45360,0,1,0.3,5)", "ok error #NUM!"},
        {"DISC(45000,45000,97,100)", "ok error #NUM!"},
        {"DISC(45000,45000.9,97,100)", "ok error #NUM!"},
        {"RECEIVED(45000,45360,1000,1,2)", "ok error #DIV/0!"},
        {"PRICEMAT(45000,45360,44900,0.05,-1,2)", "ok error #DIV/0!"},
        {"TBILLEQ(45000,45000,0.04)", "ok error #NUM!"},
        {"TBILLPRICE(45000,45367,0.04)", "ok error #NUM!"},
        {"ACCRINT(45000,45100,45365,0.1,1000,3)", "ok error #NUM!"},
        {"PRICE(45000,45000,0.06,0.06)", "ok error #NUM!"},
        {"PRICE(43831,47484,0.06,0.06,100,2.5)", "ok error #NUM!"},
        {"PRICE(43831,47484,0.06,0.06,100,3)", "ok error #NUM!"},
        {"YIELD(43831,47484,0.06,0,100,2)", "ok error #NUM!"},
        {"YIELD(43831,47484,0.06,-5,100,2)", "ok error #NUM!"},
        // Reachable by no yield in [-0.9999, 10]: too dear, too cheap.
        {"YIELD(43831,47484,0.06,1e9,100,2)", "ok error #NUM!"},
        {"YIELD(43831,47484,0.06,0.001,100,2)", "ok error #NUM!"},
        {"ODDFYIELD(45352,47133,45306,45488,0.05,1e9,100,2,0)", "ok error #NUM!"},
        {"ODDLPRICE(45000,45200,45000,0.05,0.06,100,2,0)", "ok error #NUM!"},
        {"ODDLPRICE(45000,45200,44900,0.05,0.06,100,2.5,0)", "ok error #NUM!"},
        {"ODDFPRICE(45352,2958466,45306,45488,0.05,0.06,100,2,0)", "ok error #NUM!"},
        {"COUPPCD(45427,47726,3)", "ok error #NUM!"},
        {"COUPPCD(45427,45427,2)", "ok error #NUM!"},
        {"COUPPCD(0,2958465,4)", "ok error #NUM!"},  // beyond 4001 coupon steps
        {"IRR({100,110})", "ok error #NUM!"},
        {"IRR({-100})", "ok error #NUM!"},
        {"IRR({1e308,-1e308,1e308})", "ok error #NUM!"},  // no root; inf - inf at one end
        {"XIRR({1e308,-1e308,1e308},{45000,44000,44000})", "ok error #NUM!"},
        {"XIRR({-100,110},{45000})", "ok error #NUM!"},
        {"XNPV(0.1,{100,200},{45000})", "ok error #NUM!"},
        {"XNPV(0.1,{100,200},{45000,44999})", "ok error #NUM!"},
        {"XNPV(-1,{100,200},{45000,45001})", "ok error #NUM!"},
        {"NPV(-1,100)", "ok error #NUM!"},
        {"MIRR({-100,0,0},0.1,0.1)", "ok error #DIV/0!"},
        {"MIRR({-100})", "ok error #NUM!"},
        {"NPV(0.1)", "fail NPV needs >=2 args | error #ERROR!"},
        {"XNPV(0.1,{1,2})", "fail XNPV needs 3 args | error #ERROR!"},
        {"PMT(\"x\",10,1)", "ok error #VALUE!"},
        {"PMT(NA(),10,1)", "ok error #N/A"},
        // The first error in reading order wins.
        {"PMT(1/0,NA())", "ok error #DIV/0!"},
        {"NPV(NA(),1/0)", "ok error #N/A"},
        {"IRR(NA(),1/0)", "ok error #N/A"},
        {"XNPV(0.1,{1,2},NA())", "ok error #N/A"},
        {"DISC(NA(),1/0)", "ok error #N/A"},
        {"DISC(45001,45000,NA())", "ok error #NUM!"},  // the dates are tested before the rest is read
        {"TBILLPRICE(45000,45090,NA())", "ok error #N/A"},
    };
    TestSheet sheet;
    for (const Case& c : cases) EXPECT_EQ(outcome(sheet.eval(c.formula)), c.expected) << c.formula;
}

TEST(FinanceFunctions, HostileSizesAnswerAtOnce) {
    // Each gives a number or "#NUM!" without walking billions of periods or coupons.
    const char* const formulas[] = {
        "PRICE(45000,1e12,0.05,0.05)",
        "YIELD(45000,1e12,0.05,100)",
        "DURATION(45000,1e12,0.05,0.05)",
        "MDURATION(-1e12,45000,0.05,0.05)",
        "VDB(1,0,1e15,0,1e15)",
        "VDB(1,0,1e15,1e15-10,1e15)",
        "DDB(1000,100,2e9,2e9)",
        "DDB(1000,100,1e15,1e15)",
        "DB(1000,100,5,1e12)",
        "DB(1000,100,2e9,2e9)",
        "DB(1e-300,1.0001e-300,1e9,2e9)",
        "AMORLINC(1000,45000,45100,0,2e9,1e-9)",
        "AMORDEGRC(1000,45000,45100,0,2e9,1e-9)",
        "AMORLINC(1000,45000,45100,0,1e12,1e-9)",
        "AMORDEGRC(1000,-1e300,45100,0,5,0.1)",
        "CUMIPMT(1e-9,1e15,1000,1,1e15)",
        "DISC(-1e300,1e300,97,100,1)",
        "ACCRINTM(-1e15,1e15,0.1,1000,1)",
        "COUPNCD(0,1e300,4)",
        "ODDLPRICE(1,2958465,0,0.05,0.06,100,4,1)",
        "ODDFPRICE(2958000,2958465,1,2958001,0.05,0.06,100,4,1)",
        "ODDFYIELD(45000,2958465,1,44000,0.05,90,100,4,1)",
        "XIRR({-1,1},{0,1e15})",
    };
    TestSheet sheet;
    for (const char* f : formulas) {
        const EvalResult r = sheet.eval(f);
        EXPECT_TRUE(r.ok && (r.value.is_number() || r.value.is_error("#NUM!"))) << f << ": " << outcome(r);
    }
    // Exact where the loops would have run: the closed forms agree with the walk.
    EXPECT_EQ(outcome(sheet.eval("DDB(1000,100,2e9,2e9)>0")), "ok logical TRUE");
    EXPECT_EQ(outcome(sheet.eval("AMORLINC(1000,45000,45100,0,2e9,1e-9)")), "ok number 0");
}

TEST(FinanceFunctions, LongLoopsMatchTheirClosedForms) {
    // The loop limit is 100000 periods: below it the walk, above it the closed form, both on the
    // same curve. The tolerances cover the rounding a long walk accumulates.
    struct Case { const char* formula; double expected; double tolerance; };
    const auto geometric = [](double n) { return 1000 * std::pow(1 - 1e-6, n - 1) * 1e-6; };
    const Case cases[] = {
        {"DDB(1000,0,2e6,100000)", geometric(100000), 1e-9 * geometric(100000)},
        {"DDB(1000,0,2e6,100002)", geometric(100002), 1e-9 * geometric(100002)},
        {"DDB(1000,0,2e6,150000)", geometric(150000), 1e-9 * geometric(150000)},
        // Bought on the first period's end: period 0 is empty, then 1000 (1 - 1e-6)^(k - 1) 1e-6.
        {"AMORDEGRC(1000,45000,45000,0,100000,4e-7)", geometric(100000), 1e-9 * geometric(100000)},
        {"AMORDEGRC(1000,45000,45000,0,150000,4e-7)", geometric(150000), 1e-9 * geometric(150000)},
        {"AMORLINC(1000,45000,45000,0,100000,1e-6)", 1e-3, 1e-8},
        {"AMORLINC(1000,45000,45000,0,150000,1e-6)", 1e-3, 1e-8},
        // 1000 - 0.001 k passes salvage 850.0005 in period 150000, which takes the rest.
        {"AMORLINC(1000,45000,45000,850.0005,150000,1e-6)", 0.0005, 1e-8},
        {"AMORLINC(1000,45000,45000,850.0005,150001,1e-6)", 0, 1e-8},
        {"AMORLINC(1000,45000,45000,850.0005,2e9,1e-6)", 0, 1e-8},
    };
    TestSheet sheet;
    for (const Case& c : cases) {
        const EvalResult r = sheet.eval(c.formula);
        ASSERT_TRUE(r.ok && r.value.is_number()) << c.formula << ": " << outcome(r);
        EXPECT_NEAR(r.value.num, c.expected, c.tolerance) << c.formula;
    }
}

}  // namespace finance_functions_cases
}  // namespace kestova::compute::internal
