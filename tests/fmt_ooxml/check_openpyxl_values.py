#!/usr/bin/env python3
"""Reads a workbook written by our exporter with openpyxl, an independent reader used only inside
the tests, and compares every cell with a list of what was written.

Usage: check_openpyxl_values.py BOOK.xlsx EXPECTED.tsv, where each line of EXPECTED.tsv holds the
0-based sheet index, the 1-based row and column, a kind (n number, s text, f formula) and the
value. Prints one line per difference (the first 20); exit status 1 when there is any.
"""
import sys
import warnings

from openpyxl import load_workbook

warnings.simplefilter("ignore")
book = load_workbook(sys.argv[1], read_only=True)
sheets = [{(cell.row, cell.column): cell.value for row in ws.iter_rows() for cell in row if cell.value is not None}
          for ws in book.worksheets]
problems = []
expected_count = [0] * len(sheets)
with open(sys.argv[2], encoding="utf-8") as lines:
    for line in lines:
        sheet, row, col, kind, value = line.rstrip("\n").split("\t", 4)
        sheet, at = int(sheet), (int(row), int(col))
        expected_count[sheet] += 1
        got = sheets[sheet].get(at)
        if kind == "n":
            ok = isinstance(got, (int, float)) and float(got) == float(value)
        else:  # texts, and formulas, which the reader gives as "=" and their text
            ok = got == value
        if not ok:
            problems.append(f"sheet {sheet} {at}: got {got!r}, want {value!r}")
for sheet, cells in enumerate(sheets):
    if len(cells) != expected_count[sheet]:
        problems.append(f"sheet {sheet}: {len(cells)} cells, want {expected_count[sheet]}")
for p in problems[:20]:
    print(p)
sys.exit(1 if problems else 0)
