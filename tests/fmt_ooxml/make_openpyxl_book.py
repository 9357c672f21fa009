#!/usr/bin/env python3
"""Writes the interop workbook with openpyxl, an independent writer used only to make this fixture.

Usage: make_openpyxl_book.py OUT.xlsx. The records the reader must deliver are listed in
xlsx_interop_test.cpp.
"""
import datetime
import sys

from openpyxl import Workbook
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side

wb = Workbook()
ws = wb.active
ws.title = "My Sheet"
ws["A1"] = 1.5
ws["A2"] = 2
ws["A3"] = "=SUM(A1:A2)"
ws["B1"] = "  edge spaces  "
ws["C1"] = True
ws["D1"] = datetime.datetime(2024, 1, 15)
ws["D1"].number_format = "d-mmm-yy"
styled = ws["E1"]
styled.value = "styled"
styled.font = Font(name="Arial", size=14, bold=True, color="FFFF0000")
styled.fill = PatternFill(fill_type="solid", fgColor="FF00FF00")
styled.border = Border(left=Side(style="thin"), right=Side(style="thin"),
                       top=Side(style="medium"), bottom=Side(style="medium"))
styled.alignment = Alignment(horizontal="center", vertical="center", wrap_text=True,
                             indent=2, text_rotation=135)
ws.merge_cells("B2:C3")
ws.column_dimensions["B"].width = 20
ws.row_dimensions[5].height = 30
ws.page_setup.orientation = "landscape"
ws.page_setup.scale = 50
ws.page_margins.left = 0.5
ws.page_margins.right = 0.6
ws.page_margins.top = 0.7
ws.page_margins.bottom = 0.8
ws.page_margins.header = 0.2
ws.page_margins.footer = 0.25
ws.print_area = "A1:D20"

second = wb.create_sheet("Second")
second["A1"] = "two"
wb.save(sys.argv[1])
