#!/usr/bin/env python3
"""Reference values of the financial kernels and functions for finance_kernels_test.cpp and
finance_functions_test.cpp.

Day counts come from each convention's definition over civil dates (datetime), with the year
fractions as single divisions of the exact counts, and actual/actual across years as the average
year length followed by the division of the days by it (two double divisions). Coupon dates step
months back from the maturity with calendar.monthrange. Annuities are closed forms in exact
fractions; two-flow IRR and XIRR are closed forms. Run it from this folder:
    python3 finance_reference.py > finance_reference.inc
"""
import calendar
import datetime
from fractions import Fraction

EPOCH = datetime.date(1899, 12, 30)


def serial(d):
    return (d - EPOCH).days


def iso(s):
    return datetime.date.fromisoformat(s)


def days_360(a, b, european):
    d1, d2 = a.day, b.day
    if d1 == 31:
        d1 = 30
    if d2 == 31 and (european or d1 == 30):
        d2 = 30
    return (b.year - a.year) * 360 + (b.month - a.month) * 30 + (d2 - d1)


def days_between(a, b, basis):
    if basis in (0, 4):
        return days_360(a, b, basis == 4)
    return (b - a).days


def year_length(y):
    return 366 if calendar.isleap(y) else 365


def year_fraction(a, b, basis):
    lo, hi = (a, b) if a <= b else (b, a)
    sign = -1.0 if a > b else 1.0
    if basis in (0, 4):
        r = float(Fraction(days_360(lo, hi, basis == 4), 360))
    elif basis == 2:
        r = float(Fraction((hi - lo).days, 360))
    elif basis == 3:
        r = float(Fraction((hi - lo).days, 365))
    elif lo.year == hi.year:
        r = float(Fraction((hi - lo).days, year_length(lo.year)))
    else:
        years = range(lo.year, hi.year + 1)
        average = float(sum(year_length(y) for y in years)) / float(len(years))
        r = float((hi - lo).days) / average
    return sign * r if r != 0 else 0.0


def shift_back(d, months):
    t = d.year * 12 + (d.month - 1) - months
    y, m = divmod(t, 12)
    m += 1
    return datetime.date(y, m, min(d.day, calendar.monthrange(y, m)[1]))


def coupon_dates(settlement, maturity, frequency):
    step = 12 // frequency
    k = 1
    while shift_back(maturity, k * step) > settlement:
        k += 1
    return shift_back(maturity, k * step), shift_back(maturity, (k - 1) * step), k


DATES = ["1900-02-28", "1900-03-01", "2019-01-31", "2019-02-28", "2019-07-01", "2020-01-30",
         "2020-02-28", "2020-02-29", "2020-03-31", "2020-12-31", "2021-01-31", "2021-07-01",
         "2023-01-30", "2023-02-28", "2023-03-31", "2024-02-29", "2024-05-15"]


def day_count_rows():
    print("// start, end, basis, days_between_by_basis, year_fraction_by_basis")
    print("#define FINANCE_DAY_COUNT_ROWS \\")
    for s in DATES:
        for e in DATES:
            a, b = iso(s), iso(e)
            for basis in range(5):
                print("    {%d, %d, %d, %d, %r},  /* %s %s */ \\" %
                      (serial(a), serial(b), basis, days_between(a, b, basis), year_fraction(a, b, basis), s, e))
    print("")


COUPONS = [("2024-05-15", "2030-08-31", 2), ("2024-02-29", "2030-08-31", 2), ("2024-03-01", "2030-08-31", 4),
           ("2023-12-31", "2025-06-30", 2), ("2024-01-15", "2034-01-15", 1), ("2019-03-31", "2029-12-31", 4),
           ("2020-02-28", "2021-02-28", 2), ("2030-08-30", "2030-08-31", 1), ("2021-06-30", "2049-12-31", 4)]


def coupon_rows():
    print("// settlement, maturity, frequency, COUPPCD, COUPNCD, COUPNUM, COUPDAYS in basis 1")
    print("#define FINANCE_COUPON_ROWS \\")
    for s, m, f in COUPONS:
        a, b = iso(s), iso(m)
        pcd, ncd, k = coupon_dates(a, b, f)
        print("    {%d, %d, %d, %d, %d, %d, %d},  /* %s %s */ \\" %
              (serial(a), serial(b), f, serial(pcd), serial(ncd), k, (ncd - pcd).days, s, m))
    print("")


def annuity_rows():
    # PV, FV and PMT of an ordinary annuity (type 0) and an annuity due (type 1), exactly.
    print("// formula, value")
    print("#define FINANCE_ANNUITY_ROWS \\")
    for r, n, amount in [(Fraction(5, 100), 10, 100), (Fraction(1, 100), 360, 1500), (Fraction(-2, 100), 12, 50),
                         (Fraction(3, 10), 7, 1000)]:
        for t in (0, 1):
            g = (1 + r) ** n
            factor = (1 + r * t) * (g - 1) / r
            pv = -(amount * factor) / g
            fv = -(amount * factor)
            pmt = -amount * g / factor  # the payment that repays a loan of `amount`
            rs = "%r" % float(r)
            print('    {"PV(%s,%d,%d,0,%d)", %r}, \\' % (rs, n, amount, t, float(pv)))
            print('    {"FV(%s,%d,%d,0,%d)", %r}, \\' % (rs, n, amount, t, float(fv)))
            print('    {"PMT(%s,%d,%d,0,%d)", %r}, \\' % (rs, n, amount, t, float(pmt)))
    # Two flows: IRR is b / a - 1; XIRR over D days is (b / a)^(365 / D) - 1.
    for a, b in [(100, 110), (1000, 250), (50, 200)]:
        print('    {"IRR({-%d,%d})", %r}, \\' % (a, b, b / a - 1))
    for a, b, d in [(100, 110, 365), (100, 121, 730), (1000, 1050, 182), (500, 400, 90)]:
        print('    {"XIRR({-%d,%d},{45000,%d})", %r}, \\' % (a, b, 45000 + d, (b / a) ** (365 / d) - 1))
    print("")


if __name__ == "__main__":
    print("// Generated by finance_reference.py beside this file; do not edit by hand.")
    day_count_rows()
    coupon_rows()
    annuity_rows()
