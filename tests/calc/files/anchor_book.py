# Objects below rows of their own heights, through openpyxl (an independent producer and reader):
#   anchor_book.py make PATH   writes sheet A with a 40-point row 3, a hidden row 9, a 31.5-point
#                              row 12, a picture at L2 and M14 and a chart at L10.
#   anchor_book.py read PATH   prints each object's anchor cell and offsets, and the row heights.
import io
import sys

import openpyxl
from openpyxl.chart import BarChart, Reference
from openpyxl.drawing.image import Image as SheetImage
from PIL import Image


def picture():
    data = io.BytesIO()
    Image.new("RGB", (20, 10), (200, 10, 10)).save(data, "PNG")
    data.seek(0)
    return SheetImage(data)


def make(path):
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = "A"
    for r in range(1, 8):
        s.cell(r, 1, f"item{r}")
        s.cell(r, 2, r * 3)
    s.row_dimensions[3].height = 40
    s.row_dimensions[9].hidden = True
    s.row_dimensions[12].height = 31.5
    s.add_image(picture(), "L2")
    s.add_image(picture(), "M14")
    chart = BarChart()
    chart.add_data(Reference(s, min_col=2, min_row=1, max_row=7))
    s.add_chart(chart, "L10")
    wb.save(path)


def read(path):
    s = openpyxl.load_workbook(path).active
    for kind, objects in (("picture", s._images), ("chart", s._charts)):
        for o in objects:
            f = o.anchor._from
            print(kind, f.col, f.row, f.colOff, f.rowOff)
    for row, d in sorted(s.row_dimensions.items()):
        if d.height or d.hidden:
            print("row", row, d.height, bool(d.hidden))


{"make": make, "read": read}[sys.argv[1]](sys.argv[2])
