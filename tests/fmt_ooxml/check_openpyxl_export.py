#!/usr/bin/env python3
"""Reads the interop workbook written by our exporter with openpyxl, an independent reader used
only inside the tests, and checks what it finds against what xlsx_export_fixture.hpp wrote.

Usage: check_openpyxl_export.py BOOK.xlsx. Prints one line per difference; exit status 1 when
there is any.
"""
import sys
import warnings

from openpyxl import load_workbook

warnings.simplefilter("ignore")
path = sys.argv[1]
problems = []


def expect(what, got, want):
    if got != want:
        problems.append(f"{what}: got {got!r}, want {want!r}")


wb = load_workbook(path)
cached = load_workbook(path, data_only=True)
expect("sheet names", wb.sheetnames, ["O'Neil", "Second"])
ws, wc = wb["O'Neil"], cached["O'Neil"]

expect("A1", ws["A1"].value, 1)
expect("A2", ws["A2"].value, 2)
expect("A3 formula", ws["A3"].value, "=SUM(A1:A2)")
expect("A3 cached", wc["A3"].value, 3)
expect("B1", ws["B1"].value, "hello")
expect("B2", ws["B2"].value, "hello")
expect("C1", ws["C1"].value, "a & <b>")
expect("D1 formula", ws["D1"].value, "=UPPER(B1)")
expect("D1 cached text", wc["D1"].value, "HELLO")
expect("Second A1", wb["Second"]["A1"].value, "two")

styled = ws["E1"]
expect("E1", styled.value, "styled")
expect("font name", styled.font.name, "Arial")
expect("font size", styled.font.sz, 14)
expect("bold", styled.font.b, True)
expect("italic", bool(styled.font.i), False)
expect("font colour", styled.font.color.rgb, "FFFF0000")
expect("fill type", styled.fill.fill_type, "solid")
expect("fill colour", styled.fill.fgColor.rgb, "FF00FF00")
expect("bottom border", styled.border.bottom.style, "medium")
expect("left border", styled.border.left.style, None)
expect("horizontal", styled.alignment.horizontal, "left")
expect("wrap", styled.alignment.wrap_text, True)
expect("indent", styled.alignment.indent, 2)
expect("rotation", styled.alignment.text_rotation, 135)
expect("plain font", ws["A1"].font.name, "Calibri")
expect("plain size", ws["A1"].font.sz, 11)
expect("F7 italic", ws["F7"].font.i, True)

formats = [ws.cell(row=r, column=6).number_format for r in range(1, 7)]
expect("number formats", formats, ["0.00", '"$"#,##0.00', "0.00%", "#,##0.00", "mm-dd-yy", "d-mmm"])
expect("F1 value", ws["F1"].value, 45306.25)

expect("merges", [str(r) for r in ws.merged_cells.ranges], ["B2:C3"])
expect("width B", ws.column_dimensions["B"].width, 20)
expect("height 5", ws.row_dimensions[5].height, 30)
expect("freeze", ws.freeze_panes, "A2")
expect("header", ws.oddHeader.center.text, "Report")
expect("orientation", ws.page_setup.orientation, "landscape")
expect("scale", ws.page_setup.scale, 80)
m = ws.page_margins
expect("margins", [m.left, m.right, m.top, m.bottom, m.header, m.footer], [0.5, 0.6, 0.7, 0.8, 0.2, 0.25])
# openpyxl 3.0 hands back the ranges of the sheet's own defined name, later versions the whole text.
area = ws.print_area
if isinstance(area, list):
    expect("print area", area, ["$A$1:$D$20"])
else:
    expect("print area", area, "'O''Neil'!$A$1:$D$20")
expect("second print area", wb["Second"].print_area, None)

for p in problems:
    print(p)
sys.exit(1 if problems else 0)
