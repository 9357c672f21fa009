# Reads a workbook with openpyxl (and its sheet parts with the standard zip and XML readers) and
# prints as JSON what a save must keep of make_formula_book.py's workbook: the defined names with
# their scope, text and hidden flag (through openpyxl and as written), the table parts of each sheet, the print titles, and the
# formula text of every cell as the sheet XML stores it.
#
#   check_formula_book.py BOOK.xlsx
import json
import posixpath
import sys
import xml.etree.ElementTree as ET
import zipfile

import openpyxl

path = sys.argv[1]
book = openpyxl.load_workbook(path)
titles = book.sheetnames

names = []
for d in book.defined_names.definedName:
    scope = titles[d.localSheetId] if d.localSheetId is not None else None
    names.append({"name": d.name, "scope": scope, "text": d.attr_text, "hidden": bool(d.hidden)})
names.sort(key=lambda n: (n["name"].lower(), n["scope"] or ""))

tables = {}
print_titles = {}
for ws in book.worksheets:
    for t in ws.tables.values():
        tables[t.displayName] = {
            "sheet": ws.title,
            "ref": t.ref,
            "header_rows": 1 if t.headerRowCount is None else t.headerRowCount,
            "totals_rows": t.totalsRowCount or 0,
            "columns": [c.name for c in t.tableColumns],
        }
    if ws.print_title_rows:  # 1:1 and $1:$1 alike
        print_titles[ws.title] = ws.print_title_rows.replace("$", "")

ns = {"m": "http://schemas.openxmlformats.org/spreadsheetml/2006/main"}
rel_ns = "{http://schemas.openxmlformats.org/officeDocument/2006/relationships}id"
formulas = {}
table_parts = {}
with zipfile.ZipFile(path) as z:
    workbook = ET.fromstring(z.read("xl/workbook.xml"))
    # Every definedName as written, the format's own too (openpyxl drops some of those).
    raw_names = []
    for d in workbook.iter("{%s}definedName" % ns["m"]):
        local = d.get("localSheetId")
        raw_names.append({"name": d.get("name"), "scope": titles[int(local)] if local is not None else None,
                          "text": d.text, "hidden": d.get("hidden") in ("1", "true")})
    raw_names.sort(key=lambda n: (n["name"].lower(), n["scope"] or ""))
    rels = ET.fromstring(z.read("xl/_rels/workbook.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels}
    for sheet in workbook.find("m:sheets", ns):
        target = targets[sheet.get(rel_ns)]
        part = target.lstrip("/") if target.startswith("/") else posixpath.normpath("xl/" + target)
        root = ET.fromstring(z.read(part))
        cells = {}
        for c in root.iter("{%s}c" % ns["m"]):
            f = c.find("m:f", ns)
            if f is not None and f.text:
                cells[c.get("r")] = f.text
        formulas[sheet.get("name")] = cells
        parts = root.find("m:tableParts", ns)
        table_parts[sheet.get("name")] = 0 if parts is None else len(parts)

print(json.dumps({"names": names, "raw_names": raw_names, "tables": tables, "print_titles": print_titles,
                  "formulas": formulas, "table_parts": table_parts}, ensure_ascii=False))
