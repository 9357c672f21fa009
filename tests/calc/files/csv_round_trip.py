# The independent side of the CSV round trip: "make BOOK" writes a workbook with openpyxl (a
# formula, a date, 0.1 and the text 00123); "read CSV" prints the file's rows as the standard csv
# module reads them, as JSON.
import csv
import datetime
import json
import sys

import openpyxl

if sys.argv[1] == "make":
    book = openpyxl.Workbook()
    sheet = book.active
    sheet["A1"] = "=B1*C1"
    sheet["B1"] = 2.5
    sheet["C1"] = 3
    sheet["A2"] = datetime.date(2024, 1, 2)
    sheet["A3"] = 0.1
    sheet["A4"] = "00123"
    sheet["A5"] = "-5 apples"
    sheet["A6"] = 534.714285714
    book.save(sys.argv[2])
else:
    with open(sys.argv[2], newline="", encoding="utf-8") as f:
        print(json.dumps(list(csv.reader(f))))
