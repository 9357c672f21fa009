# Writes the round-trip workbooks with openpyxl (an independent producer):
#   book.xlsx  sheet S: numbers A2:B6 under headers, a note on A1, a whole-number validation on
#              C2:C6, a cellIs rule and a colour scale, row 4 and column D hidden, a hyperlink on
#              E1, a PNG and a JPEG picture, a bar and a line chart; sheet F: a number in each of
#              ten formats, wrapped text, text, error and logical formula results and a logical
#              constant; the default font Arial 10.
#   kept.xlsx  a chart part of a kind Calc does not draw (a surface chart) and an EMF picture, made
#              from an openpyxl workbook by replacing those two parts.
# Usage: make_roundtrip_book.py OUT_FOLDER
import io
import os
import sys
import zipfile

import openpyxl
from openpyxl.chart import BarChart, LineChart, Reference
from openpyxl.comments import Comment
from openpyxl.drawing.image import Image
from openpyxl.formatting.rule import CellIsRule, ColorScaleRule
from openpyxl.styles import Alignment, Font
from openpyxl.worksheet.datavalidation import DataValidation
from PIL import Image as PILImage

FORMATS = ["yyyy-mm-dd", "dd.mm.yyyy", "h:mm", "yyyy-mm-dd hh:mm", "0.00E+00", "0.0%",
           "#,##0.00;[Red]-#,##0.00", "#,##0.00 [$\u20ac-407]", "@", "0.000"]


def picture(kind, colour, size):
    data = io.BytesIO()
    PILImage.new("RGB", size, colour).save(data, kind)
    data.seek(0)
    return Image(data)


def book(path):
    wb = openpyxl.Workbook()
    wb._fonts[0].name = "Arial"
    wb._fonts[0].sz = 10
    s = wb.active
    s.title = "S"
    s["A1"], s["B1"] = "Item", "Qty"
    for r in range(2, 7):
        s.cell(r, 1, (r - 1) * 10)
        s.cell(r, 2, (r - 1) * 3.5)
    s["A1"].comment = Comment("Counted on Monday", "tester")
    dv = DataValidation(type="whole", operator="between", formula1="1", formula2="10", allow_blank=True)
    dv.error, dv.errorTitle, dv.prompt, dv.promptTitle = "Whole numbers 1 to 10", "Bad", "Type 1 to 10", "Qty"
    s.add_data_validation(dv)
    dv.add("C2:C6")
    s.conditional_formatting.add("B2:B6", CellIsRule(operator="greaterThan", formula=["5"], fill=None))
    s.conditional_formatting.add("A2:A6", ColorScaleRule(start_type="min", start_color="FFF8696B",
                                                         end_type="max", end_color="FF63BE7B"))
    s.row_dimensions[4].hidden = True
    s.column_dimensions["D"].hidden = True
    s["E1"] = "site"
    s["E1"].hyperlink = "https://example.com/page?a=1"
    s.add_image(picture("PNG", (200, 30, 30), (40, 20)), "G2")
    s.add_image(picture("JPEG", (30, 30, 200), (30, 30)), "G8")
    data = Reference(s, min_col=2, min_row=2, max_row=6)
    cats = Reference(s, min_col=1, min_row=2, max_row=6)
    bar = BarChart()
    bar.title = "Quantities"
    bar.add_data(data)
    bar.set_categories(cats)
    s.add_chart(bar, "I2")
    line = LineChart()
    line.add_data(data)
    line.set_categories(cats)
    s.add_chart(line, "I20")
    f = wb.create_sheet("F")
    for i, code in enumerate(FORMATS, start=1):
        f.cell(i, 1, 45000.75 if i != 6 else 0.256)
        f.cell(i, 1).number_format = code
    f["C1"] = "a long text that wraps in its cell"
    f["C1"].alignment = Alignment(wrap_text=True)
    f["D1"], f["D2"], f["D3"], f["D4"] = '=IF(1,"yes","no")', "=1/0", "=1>0", True
    wb.save(path)


SURFACE = (b'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
           b'<c:chartSpace xmlns:c="http://schemas.openxmlformats.org/drawingml/2006/chart" '
           b'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main"><c:chart><c:plotArea><c:layout/>'
           b'<c:surfaceChart><c:wireframe val="0"/><c:ser><c:idx val="0"/><c:order val="0"/><c:val><c:numRef>'
           b"<c:f>'K'!$A$1:$A$3</c:f></c:numRef></c:val></c:ser><c:axId val=\"1\"/><c:axId val=\"2\"/>"
           b'<c:axId val="3"/></c:surfaceChart><c:catAx><c:axId val="1"/><c:scaling><c:orientation val="minMax"/>'
           b'</c:scaling><c:delete val="0"/><c:axPos val="b"/><c:crossAx val="2"/></c:catAx><c:valAx><c:axId val="2"/>'
           b'<c:scaling><c:orientation val="minMax"/></c:scaling><c:delete val="0"/><c:axPos val="l"/>'
           b'<c:crossAx val="1"/></c:valAx><c:serAx><c:axId val="3"/><c:scaling><c:orientation val="minMax"/>'
           b'</c:scaling><c:delete val="0"/><c:axPos val="b"/><c:crossAx val="2"/></c:serAx></c:plotArea></c:chart>'
           b'</c:chartSpace>')
# An EMF header record and the end-of-file record; no decoder draws it.
EMF = (bytes([1, 0, 0, 0, 108, 0, 0, 0]) + bytes(16) + bytes([0, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 100, 0, 0, 0])
       + b" EMF" + bytes([0, 0, 1, 0]) + bytes([128, 0, 0, 0]) + bytes([2, 0, 0, 0]) + bytes(56)
       + bytes([14, 0, 0, 0, 20, 0, 0, 0]) + bytes(12))


def kept(path):
    wb = openpyxl.Workbook()
    k = wb.active
    k.title = "K"
    for r in range(1, 4):
        k.cell(r, 1, r)
    k.add_image(picture("PNG", (0, 0, 0), (10, 10)), "C1")
    chart = LineChart()
    chart.add_data(Reference(k, min_col=1, min_row=1, max_row=3))
    k.add_chart(chart, "C10")
    plain = io.BytesIO()
    wb.save(plain)
    with zipfile.ZipFile(plain) as src, zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as out:
        for item in src.infolist():
            data = src.read(item.filename)
            name = item.filename
            if name.startswith("xl/charts/chart"):
                data = SURFACE
            elif name.startswith("xl/media/"):
                name, data = name.rsplit(".", 1)[0] + ".emf", EMF
            elif name == "[Content_Types].xml":
                data = data.replace(b'Extension="png" ContentType="image/png"', b'Extension="emf" ContentType="image/x-emf"')
            elif name.startswith("xl/drawings/_rels/"):
                data = data.replace(b".png", b".emf")
            out.writestr(name, data)


if __name__ == "__main__":
    folder = sys.argv[1]
    book(os.path.join(folder, "book.xlsx"))
    kept(os.path.join(folder, "kept.xlsx"))
