# What a workbook holds beside its cells' values and plain formats, through openpyxl (an
# independent producer and reader):
#   keep_book.py make PATH   writes sheet K: a bold filled column, a row with a number format and a
#                            fill, cells with pattern fills of several kinds, theme colours with
#                            tints, alignments beyond left/centre/right, fit to pages, a zoom and
#                            hidden gridlines; and sheet Z: fit to one page across, zoom only.
#   keep_book.py read PATH   prints what of that the file holds, one fact a line.
#   keep_book.py wide PATH   writes a workbook whose column spans name millions of columns.
import re
import sys

import openpyxl
from openpyxl.styles import Alignment, Border, Color, Font, PatternFill, Side
from openpyxl.worksheet.properties import PageSetupProperties


def make(path):
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = "K"
    for r in range(1, 4):
        for c in range(1, 3):
            s.cell(r, c, r * 10 + c)
    s.column_dimensions["D"].font = Font(bold=True)
    s.column_dimensions["D"].fill = PatternFill("solid", fgColor="FFFFFF00")
    s.column_dimensions["D"].width = 14
    s.row_dimensions[6].number_format = "0.000"
    s.row_dimensions[6].fill = PatternFill("solid", fgColor="FFC6EFCE")
    s["A6"] = 1.5
    patterns = ("gray125", "darkGray", "lightGrid", "darkTrellis", "lightUp", "darkHorizontal")
    for i, kind in enumerate(patterns):
        cell = s.cell(10 + i, 1, kind)
        cell.fill = PatternFill(kind, fgColor="FF1F4E79", bgColor="FFFFE699")
    s["B10"].fill = PatternFill("mediumGray", fgColor=Color(theme=4, tint=0.3999755851924192),
                                bgColor=Color(theme=0, tint=-0.499984740745262))
    s["B11"].font = Font(color=Color(theme=5, tint=-0.249977111117893))
    s["B12"].fill = PatternFill("solid", fgColor=Color(theme=9, tint=0.5999938962981048))
    s["B13"].border = Border(left=Side("thin", color=Color(theme=4, tint=0.3999755851924192)),
                             bottom=Side("medium", color=Color(theme=1)), top=Side("dashed", color="FFFF0000"))
    aligns = (Alignment(shrink_to_fit=True), Alignment(indent=3, horizontal="left"),
              Alignment(horizontal="distributed"), Alignment(horizontal="centerContinuous"),
              Alignment(horizontal="fill"), Alignment(vertical="justify"), Alignment(vertical="distributed"),
              Alignment(text_rotation=255), Alignment(text_rotation=135), Alignment(horizontal="justify", wrap_text=True),
              Alignment(horizontal="right", indent=40))
    for i, a in enumerate(aligns):
        cell = s.cell(20 + i, 3, "text %d" % i)
        cell.alignment = a
    s.sheet_properties.pageSetUpPr = PageSetupProperties(fitToPage=True)
    s.page_setup.fitToWidth = 2
    s.page_setup.fitToHeight = 0
    s.sheet_view.zoomScale = 85
    s.sheet_view.showGridLines = False
    z = wb.create_sheet("Z")
    z["A1"] = 1
    z.sheet_properties.pageSetUpPr = PageSetupProperties(fitToPage=True)
    z.page_setup.fitToHeight = 0
    z.sheet_view.zoomScale = 150
    wb.save(path)


def wide(path):
    # Sheet W: one fill over every column; then sheets whose spans give 1.2 million columns
    # formats of their own.
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = "W"
    s["A1"] = 1
    d = s.column_dimensions["A"]
    d.min, d.max = 1, 16384
    d.fill = PatternFill("solid", fgColor="FFDDEBF7")
    for i in range(100):
        ws = wb.create_sheet("S%d" % i)
        for k in range(60):
            c = ws.column_dimensions[openpyxl.utils.get_column_letter(k * 200 + 1)]
            c.min, c.max = k * 200 + 1, k * 200 + 200
            c.font = Font(italic=True)
    wb.save(path)


def color_text(c):
    if c is None:
        return "none"
    if c.type == "theme":
        return "theme%d/%r" % (c.theme, c.tint)
    if c.type == "rgb":
        return c.rgb
    return c.type


def read(path):
    wb = openpyxl.load_workbook(path)
    # The theme the theme colours name.
    accents = re.findall(rb"<a:(accent\d)>\s*<a:srgbClr val=\"(\w+)\"", wb.loaded_theme or b"")
    print("theme", b" ".join(name + b"=" + value for name, value in accents).decode())
    for s in wb.worksheets:
        for key, dim in sorted(s.column_dimensions.items()):
            if dim.style_id:
                print(s.title, "col", key, dim.min, dim.max, "bold", bool(dim.font.b),
                      "fill", dim.fill.fill_type, color_text(dim.fill.fgColor), "format", dim.number_format)
        for key, dim in sorted(s.row_dimensions.items()):
            if dim.s:
                print(s.title, "row", key, "format", dim.number_format, "fill", dim.fill.fill_type,
                      color_text(dim.fill.fgColor), "bold", bool(dim.font.b))
        for row in s.iter_rows():
            for c in row:
                f = c.fill
                if f is not None and f.fill_type is not None:
                    print(s.title, c.coordinate, "fill", f.fill_type, color_text(f.fgColor),
                          color_text(f.bgColor) if f.fill_type != "solid" else "")
                # openpyxl's default font names theme colour 1 (dark text), which is no colour.
                fc = c.font.color if c.font is not None else None
                if fc is not None and fc.type == "theme" and (fc.theme != 1 or fc.tint):
                    print(s.title, c.coordinate, "font", color_text(c.font.color))
                for name in ("left", "right", "top", "bottom"):
                    side = getattr(c.border, name)
                    if side is not None and side.style is not None:
                        print(s.title, c.coordinate, "border", name, side.style, color_text(side.color))
                a = c.alignment
                if a is not None and (a.horizontal or a.vertical or a.shrink_to_fit or a.indent or a.text_rotation or a.wrap_text):
                    print(s.title, c.coordinate, "align", a.horizontal, a.vertical, bool(a.shrink_to_fit),
                          bool(a.wrap_text), int(a.indent), a.text_rotation)
                if c.number_format != "General":
                    print(s.title, c.coordinate, "number", c.number_format)
        pr = s.sheet_properties.pageSetUpPr
        print(s.title, "fit", bool(pr is not None and pr.fitToPage), s.page_setup.fitToWidth, s.page_setup.fitToHeight)
        print(s.title, "view", s.sheet_view.zoomScale, s.sheet_view.showGridLines)


{"make": make, "read": read, "wide": wide}[sys.argv[1]](sys.argv[2])
