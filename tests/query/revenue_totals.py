# Writes DIR/orders.csv (50,000 orders made with a fixed seed, written with python's csv module)
# and DIR/expected.txt: the revenue (qty * price) total and each region's sum and average as
# python3-pandas computes them, one "name value" line each, values as repr writes them.
# Usage: revenue_totals.py DIR
import csv
import random
import sys

import pandas as pd

out = sys.argv[1]
random.seed(20240105)
regions = ["North", "South", "East", "West", "Central"]
orders = []
for i in range(50000):
    orders.append((i + 1, random.choice(regions), random.randint(1, 40), round(random.uniform(0.5, 2500), 2)))

with open(out + "/orders.csv", "w", newline="", encoding="utf-8") as f:
    writer = csv.writer(f)
    writer.writerow(["order_id", "region", "qty", "price"])
    for order_id, region, qty, price in orders:
        writer.writerow([order_id, region, qty, repr(price)])

frame = pd.DataFrame(orders, columns=["order_id", "region", "qty", "price"])
frame["revenue"] = frame["qty"] * frame["price"]
frame["all"] = "all"
with open(out + "/expected.txt", "w", encoding="utf-8") as f:
    f.write("total %r\n" % frame.groupby("all")["revenue"].sum()["all"])
    by_region = frame.groupby("region")["revenue"]
    for region, value in by_region.sum().items():
        f.write("sum:%s %r\n" % (region, value))
    for region, value in by_region.mean().items():
        f.write("avg:%s %r\n" % (region, value))
