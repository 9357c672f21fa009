#!/usr/bin/python3
"""Writes the reference tables of the analysis-tool tests into this folder.

Run once by hand (not by the tests) after changing the data sets below:
    /usr/bin/python3 tests/calc/reference/make_reference.py
It needs Python's statistics module, NumPy and SciPy (python3-scipy, which scripts/setup does not
install: only this script uses it). The outputs are committed:
  descriptive_statistics.json  columns of data and their thirteen statistics
  regression.json              data sets and their least-squares reports
  incomplete_beta.json         I_x(a, b) over a grid of (a, b, x)
Values that do not exist are null (the sheet shows "#N/A").
"""
import json
import math
import os
import statistics

import numpy
from scipy import special, stats

HERE = os.path.dirname(os.path.abspath(__file__))


def dump(name, value):
    with open(os.path.join(HERE, name), "w") as f:
        json.dump(value, f, indent=1, sort_keys=True)
        f.write("\n")


def mode_or_none(values):
    counts = {}
    for v in values:
        counts[v] = counts.get(v, 0) + 1
    best = max(counts.values())
    if best < 2:
        return None
    return min(v for v, c in counts.items() if c == best)


def describe(values):
    n = len(values)
    sd = statistics.stdev(values) if n >= 2 else 0.0
    var = statistics.variance(values) if n >= 2 else 0.0
    skew = float(stats.skew(values, bias=False)) if n >= 3 and var > 0 else None
    kurt = float(stats.kurtosis(values, fisher=True, bias=False)) if n >= 4 and var > 0 else None
    return [
        statistics.fmean(values),
        sd / math.sqrt(n) if sd > 0 else 0.0,
        statistics.median(values),
        mode_or_none(values),
        sd,
        var,
        kurt,
        skew,
        max(values) - min(values),
        min(values),
        max(values),
        math.fsum(values),
        float(n),
    ]


def descriptive():
    rng = numpy.random.default_rng(20261217)
    columns = {
        "Normal": [round(float(v), 6) for v in rng.normal(50, 12, 40)],
        "Skewed": [round(float(v), 4) for v in rng.exponential(3.0, 25)],
        "Repeats": [1, 2, 2, 3, 3, 7, 7, 7, 0.5, 11, 2],
        "Small": [1.5, -2.25, 10],
        "Four": [4, 8, 15, 16.5],
        "Equal": [6, 6, 6, 6, 6],
        "One": [42.125],
        "Large": [1e9 + v for v in [0.5, 1.25, -3, 7, 2, 2, 9.75, -1.5]],
    }
    out = []
    for name, values in columns.items():
        out.append({"label": name, "values": values, "expected": describe(values)})
    dump("descriptive_statistics.json", out)


def fit(y, xs, names):
    y = numpy.array(y, dtype=float)
    x = numpy.column_stack([numpy.ones(len(y))] + [numpy.array(c, dtype=float) for c in xs])
    n, p = x.shape
    k = p - 1
    beta, *_ = numpy.linalg.lstsq(x, y, rcond=None)
    inv = numpy.linalg.inv(x.T @ x)
    pred = x @ beta
    sse = float(numpy.sum((y - pred) ** 2))
    sst = float(numpy.sum((y - y.mean()) ** 2))
    ssr = sst - sse
    d = n - p
    mse = sse / d
    msr = ssr / k
    r2 = ssr / sst if sst > 0 else 0.0
    f = msr / mse if mse > 0 else 0.0
    se = [math.sqrt(max(0.0, mse * inv[j, j])) for j in range(p)]
    t = [float(beta[j]) / se[j] if se[j] > 0 else 0.0 for j in range(p)]
    pv = [float(2 * stats.t.sf(abs(tj), d)) for tj in t]
    return {
        "y": [float(v) for v in y],
        "x": [[float(v) for v in c] for c in xs],
        "names": names,
        "expected": {
            "multiple_r": math.sqrt(max(0.0, r2)),
            "r_square": r2,
            "adjusted_r_square": 1 - (1 - r2) * (n - 1) / d,
            "standard_error": math.sqrt(max(0.0, mse)),
            "observations": float(n),
            "df": [float(k), float(d), float(n - 1)],
            "ss": [ssr, sse, sst],
            "ms": [msr, mse],
            "f": f,
            "significance_f": float(stats.f.sf(f, k, d)) if f > 0 else None,
            "coefficients": [float(b) for b in beta],
            "standard_errors": se,
            "t_stats": t,
            "p_values": pv,
        },
    }


def regression():
    rng = numpy.random.default_rng(45)
    x1 = [round(float(v), 3) for v in rng.uniform(0, 20, 15)]
    x2 = [round(float(v), 3) for v in rng.uniform(-5, 5, 15)]
    y = [round(3.5 + 1.25 * a - 0.8 * b + float(e), 4) for a, b, e in zip(x1, x2, rng.normal(0, 1.5, 15))]
    dump("regression.json", [
        fit([2, 4, 5, 4, 5], [[1, 2, 3, 4, 5]], ["X Variable 1"]),
        fit(y, [x1, x2], ["Price", "Discount"]),
    ])


def incomplete_beta():
    grid = []
    for a in [0.5, 1.0, 2.5, 5.0, 12.0, 30.0]:
        for b in [0.5, 1.0, 3.0, 7.5, 20.0]:
            for x in [0.001, 0.05, 0.2, 0.5, 0.8, 0.95, 0.999]:
                grid.append([a, b, x, float(special.betainc(a, b, x))])
    dump("incomplete_beta.json", grid)


if __name__ == "__main__":
    descriptive()
    regression()
    incomplete_beta()
