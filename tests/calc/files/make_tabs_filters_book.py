# Writes the tab-colour and AutoFilter workbooks with openpyxl (an independent producer):
#   filters.xlsx  sheet Data: a table A1:E8 under an AutoFilter that keeps the values 3 and 6 of
#                 column B and the numbers above 10 of column C; row 4 (which the filter hides),
#                 row 6 (which it does not) and row 10 (below the filter) hidden. Sheet Other: tab
#                 colour 00FF00; sheet Themed: the theme's accent 1 as tab colour; sheet Plain:
#                 neither.
#   lost.xlsx     sheet L: an AutoFilter A1:B5 with a dynamic filter (above average) on column A,
#                 which Calc does not hold, and the value x kept in column B.
# Usage: make_tabs_filters_book.py OUT_FOLDER
import os
import sys

import openpyxl
from openpyxl.styles.colors import Color
from openpyxl.worksheet.filters import CustomFilter, CustomFilters, DynamicFilter, FilterColumn

ROWS = [("n2", 3, 12), ("n3", 6, 15), ("n4", 1, 5), ("n5", 3, 11), ("n6", 6, 20), ("n7", 3, 30), ("n8", 6, 40)]


def filters(path):
    wb = openpyxl.Workbook()
    d = wb.active
    d.title = "Data"
    d.append(["Name", "Qty", "Price", "Note", "Flag"])
    for name, qty, price in ROWS:
        d.append([name, qty, price, "x", "y"])
    d["A10"] = "below"
    d.auto_filter.ref = "A1:E8"
    d.auto_filter.add_filter_column(1, ["3", "6"])
    d.auto_filter.filterColumn.append(
        FilterColumn(colId=2, customFilters=CustomFilters(customFilter=[CustomFilter(operator="greaterThan", val="10")])))
    for r in (4, 6, 10):
        d.row_dimensions[r].hidden = True
    o = wb.create_sheet("Other")
    o["A1"] = "green tab"
    o.sheet_properties.tabColor = "00FF00"
    t = wb.create_sheet("Themed")
    t["A1"] = "accent tab"
    t.sheet_properties.tabColor = Color(theme=4)
    p = wb.create_sheet("Plain")
    p["A1"] = "plain"
    wb.save(path)


def lost(path):
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = "L"
    s.append(["N", "T"])
    for n, t in [(1, "x"), (5, "y"), (9, "x"), (2, "x")]:
        s.append([n, t])
    s.auto_filter.ref = "A1:B5"
    s.auto_filter.filterColumn.append(FilterColumn(colId=0, dynamicFilter=DynamicFilter(type="aboveAverage")))
    s.auto_filter.add_filter_column(1, ["x"])
    wb.save(path)


if __name__ == "__main__":
    folder = sys.argv[1]
    filters(os.path.join(folder, "filters.xlsx"))
    lost(os.path.join(folder, "lost.xlsx"))
