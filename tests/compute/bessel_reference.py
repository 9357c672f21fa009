#!/usr/bin/env python3
"""Reference values of the Bessel functions for bessel_test.cpp, at 40 significant digits.

Each function is summed from its textbook series with Python's decimal module; orders above 1 of
Y and K come from their closed series (finite sum plus infinite sum), not from a recurrence, so
the table checks the engine's recurrence too. Run it and paste the printed rows into the test.
"""
from decimal import Decimal as D, getcontext

getcontext().prec = 60
EULER = D("0.57721566490153286060651209008240243104215933593992")
PI = D("3.14159265358979323846264338327950288419716939937511")


def fact(n):
    r = D(1)
    for i in range(2, n + 1):
        r *= i
    return r


def harmonic(m):
    return sum((D(1) / i for i in range(1, m + 1)), D(0))


def psi(m):  # digamma at the integer m >= 1
    return harmonic(m - 1) - EULER


def first_kind(n, x, sign):
    h = D(x) / 2
    return sum((sign ** k) * h ** (2 * k + n) / (fact(k) * fact(n + k)) for k in range(200))


def bessel_j(n, x):
    return first_kind(n, x, -1)


def bessel_i(n, x):
    return first_kind(n, x, 1)


def bessel_y(n, x):
    h = D(x) / 2
    finite = sum((fact(n - k - 1) / fact(k) * h ** (2 * k - n) for k in range(n)), D(0))
    tail = sum(((-1) ** k) * (psi(k + 1) + psi(n + k + 1)) * h ** (2 * k + n) / (fact(k) * fact(n + k))
               for k in range(200))
    return (2 * bessel_j(n, x) * h.ln() - finite - tail) / PI


def bessel_k(n, x):
    h = D(x) / 2
    finite = sum((((-1) ** k) * fact(n - k - 1) / fact(k) * h ** (2 * k - n) for k in range(n)), D(0))
    tail = sum((psi(k + 1) + psi(n + k + 1)) * h ** (2 * k + n) / (fact(k) * fact(n + k)) for k in range(200))
    return finite / 2 + ((-1) ** (n + 1)) * h.ln() * bessel_i(n, x) + ((-1) ** n) * tail / 2


CASES = [
    ("BESSELJ", "1", 0), ("BESSELJ", "2.5", 1), ("BESSELJ", "1.9", 1), ("BESSELJ", "4", 3),
    ("BESSELJ", "0.5", 6), ("BESSELI", "2", 0), ("BESSELI", "1.5", 1), ("BESSELI", "3", 2),
    ("BESSELI", "4.5", 4), ("BESSELK", "1", 0), ("BESSELK", "1", 1), ("BESSELK", "2", 1),
    ("BESSELK", "2.5", 2), ("BESSELK", "1.5", 3), ("BESSELK", "0.5", 5), ("BESSELK", "5", 2),
    ("BESSELY", "3", 0), ("BESSELY", "1", 1), ("BESSELY", "2.5", 2), ("BESSELY", "5", 2),
    ("BESSELY", "0.1", 4), ("BESSELY", "4.5", 3),
]

FUNCTIONS = {"BESSELJ": bessel_j, "BESSELI": bessel_i, "BESSELK": bessel_k, "BESSELY": bessel_y}

for name, x, n in CASES:
    v = FUNCTIONS[name](n, x)
    print('    {"%s(%s,%d)", %s},' % (name, x, n, format(v, ".17e")))
