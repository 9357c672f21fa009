# A workbook for the PDF export tests, written by python3-openpyxl: "日本語 Ελληνικά" in A1, a
# 20-digit number in the narrow column B with a number and a text beside it, and a formatted
# number too wide for its column. Usage: make_pdf_fixture_xlsx.py OUT.xlsx
import sys

import openpyxl

book = openpyxl.Workbook()
sheet = book.active
sheet["A1"] = "日本語 Ελληνικά"
sheet["A2"] = 1e-10
sheet["B2"] = 12345678901234567890
sheet["C2"] = "=not a formula"
sheet["C2"].data_type = "s"
sheet["B3"] = 1234567.5
sheet["B3"].number_format = "#,##0.00"
sheet["C3"] = "after"
sheet.column_dimensions["A"].width = 24
sheet.column_dimensions["B"].width = 6
sheet.column_dimensions["C"].width = 18
book.save(sys.argv[1])
