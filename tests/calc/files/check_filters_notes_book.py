# Reads a workbook with openpyxl and prints, one "<item>: <value>" line each and sorted: per sheet
# its state (visible, hidden), its hidden rows (1 to 12), its own AutoFilter's range, its notes (cell, text, author) and per
# table its range and filter columns.
# Usage: check_filters_notes_book.py WORKBOOK
import sys

import openpyxl

from check_tabs_filters_book import filter_columns


def items(path):
    wb = openpyxl.load_workbook(path)
    out = {}
    for ws in wb.worksheets:
        out[ws.title + " state"] = ws.sheet_state
        out[ws.title + " hidden rows"] = [r for r in range(1, 13) if ws.row_dimensions[r].hidden]
        out[ws.title + " filter range"] = ws.auto_filter.ref
        notes = []
        for row in ws.iter_rows():
            for cell in row:
                if cell.comment is not None:
                    notes.append((cell.coordinate, cell.comment.text, cell.comment.author))
        out[ws.title + " notes"] = sorted(notes)
        for table in ws.tables.values():
            name = table.displayName
            out["table " + name + " range"] = table.ref
            out["table " + name + " filter"] = None if table.autoFilter is None else table.autoFilter.ref
            out["table " + name + " filter columns"] = [] if table.autoFilter is None else filter_columns(table.autoFilter)
    return out


for name, value in sorted(items(sys.argv[1]).items()):
    print(name + ":", repr(value))
