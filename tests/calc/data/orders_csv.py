# Writes an orders file as a spreadsheet user exports one, with python's csv module: a header and
# COUNT orders of order_id, date, region, product, customer, qty, price, note. Customers are
# "Last, First" in about half the rows (the first and the last row always), so a comma split of
# the customer column reaches the qty column there.
# Usage: orders_csv.py PATH COUNT
import csv
import random
import sys

path, count = sys.argv[1], int(sys.argv[2])
random.seed(97)
regions = ["North", "South", "East", "West"]
products = ["Pen", "Ink", "Paper", "Stapler", "Folder"]
people = [("M\u00fcller", "Hans"), ("Ruiz", "Ana"), ("O'Brien", "Sean"), ("Li", "Wei"), ("Dubois", "Claire")]
with open(path, "w", newline="", encoding="utf-8") as f:
    writer = csv.writer(f)
    writer.writerow(["order_id", "date", "region", "product", "customer", "qty", "price", "note"])
    for i in range(count):
        last, first = random.choice(people)
        with_comma = i in (0, count - 1) or random.random() < 0.5
        customer = "%s, %s" % (last, first) if with_comma else "%s %s" % (first, last)
        note = random.choice(["", "rush", "gift", "call first"])
        writer.writerow([i + 1, "2023-%02d-%02d" % (random.randint(1, 12), random.randint(1, 28)),
                         random.choice(regions), random.choice(products), customer, random.randint(1, 40),
                         "%.2f" % random.uniform(0.5, 90), note])
