# Reads a workbook with openpyxl and prints as JSON what the column-edit check compares: each
# formula with its cached value (by "Sheet!A1"), the defined names, the tables' ranges, the ranges
# and formulas of the conditional formats and each validation's cells and formulas.
#
#   check_column_edit_book.py BOOK.xlsx
import json
import sys

import openpyxl

path = sys.argv[1]
formulas = openpyxl.load_workbook(path)
values = openpyxl.load_workbook(path, data_only=True)
out = {"cells": {}, "names": {}, "tables": {}, "cf": {}, "validations": {}}
for ws in formulas.worksheets:
    for row in ws.iter_rows():
        for c in row:
            if isinstance(c.value, str) and c.value.startswith("="):
                out["cells"]["%s!%s" % (ws.title, c.coordinate)] = [c.value, values[ws.title][c.coordinate].value]
    for t in ws.tables.values():
        out["tables"][t.displayName] = "%s!%s" % (ws.title, t.ref)
    out["cf"][ws.title] = sorted([str(cf.sqref)] + [f for r in cf.rules for f in r.formula]
                                 for cf in ws.conditional_formatting)
    out["validations"][ws.title] = sorted(
        [str(v.sqref), v.type, v.formula1, v.formula2] for v in ws.data_validations.dataValidation)
for d in formulas.defined_names.values() if hasattr(formulas.defined_names, "values") else formulas.defined_names.definedName:
    out["names"][d.name] = d.attr_text
print(json.dumps(out, sort_keys=True))
