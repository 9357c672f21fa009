# Reads a workbook the spreadsheet saved with openpyxl (and its header with the standard zip and
# XML readers) and prints what it found as JSON.
import json
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

path = sys.argv[1]
book = openpyxl.load_workbook(path)
out = {"sheets": book.sheetnames, "active": book.index(book.active)}
s1, s2, s3 = book.worksheets[0], book.worksheets[1], book.worksheets[2]
out["values"] = {ref: s1[ref].value for ref in ("A1", "A2", "B1", "B2", "C1")}
out["bold_red"] = {"bold": bool(s1["B1"].font.b), "color": s1["B1"].font.color.rgb if s1["B1"].font.color else None}
out["bold_column"] = [bool(s1["D%d" % r].font.b) for r in (1, 2)]
out["width_A"] = s1.column_dimensions["A"].width
out["height_1"] = s1.row_dimensions[1].height
out["merges"] = [[str(r) for r in ws.merged_cells.ranges] for ws in book.worksheets]
out["panes"] = [ws.freeze_panes for ws in book.worksheets]
out["orientation"] = [ws.page_setup.orientation for ws in book.worksheets]
headers = []
with zipfile.ZipFile(path) as z:
    ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
    for i in range(1, 4):
        root = ET.fromstring(z.read("xl/worksheets/sheet%d.xml" % i))
        h = root.find("m:headerFooter/m:oddHeader", ns)
        headers.append(h.text if h is not None else None)
out["headers"] = headers
print(json.dumps(out))
