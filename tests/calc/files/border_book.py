# The border-sides workbook through openpyxl (an independent producer and reader):
#   border_book.py make PATH   writes sheet B: A1 with a thin left, thick right, dashed top and
#                              double bottom edge; B2 with dotted and medium edges; C3 with four
#                              thin edges.
#   border_book.py read PATH   prints each bordered cell's edges as "A1 left right top bottom".
import sys

import openpyxl
from openpyxl.styles import Border, Side

CELLS = {
    "A1": ("thin", "thick", "dashed", "double"),
    "B2": ("dotted", None, "medium", None),
    "C3": ("thin", "thin", "thin", "thin"),
}


def make(path):
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = "B"
    for ref, (left, right, top, bottom) in CELLS.items():
        s[ref] = ref
        s[ref].border = Border(left=Side(left), right=Side(right), top=Side(top), bottom=Side(bottom))
    wb.save(path)


def read(path):
    s = openpyxl.load_workbook(path).active
    for row in s.iter_rows():
        for c in row:
            b = c.border
            sides = [x.style if x is not None else None for x in (b.left, b.right, b.top, b.bottom)]
            if any(sides):
                print(c.coordinate, *sides)


{"make": make, "read": read}[sys.argv[1]](sys.argv[2])
