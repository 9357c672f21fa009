# Writes the table-filter and notes workbook with openpyxl (an independent producer):
#   book.xlsx  sheet Sales: a table "Sales" A1:C8 whose filter keeps the regions East and West
#              (column A) and the amounts of 100 or more (column B); rows 3, 5 and 7, which the
#              filter hides, hidden (openpyxl writes a table's filter without its columns: they
#              are put into the table part afterwards). Sheet Notes: notes by "me" (A1) and by "Ana
#              María" (C3). Sheet Plain: a list A1:B7 of regions and amounts, nothing
#              hidden, with criteria in D1:D2 (Amount >200) for an Advanced Filter. Sheet Secret:
#              hidden, one number that Plain's C1 doubles.
#   hostile.xlsx  book.xlsx with a table filter whose range is no range and a notes part without
#              its authors list, whose notes name their authors by an index past the list and by
#              a negative one.
# Usage: make_filters_notes_book.py OUT_FOLDER
import os
import shutil
import sys
import zipfile

import openpyxl
from openpyxl.comments import Comment
from openpyxl.worksheet.table import Table, TableStyleInfo

SALES = [("East", 150, "a"), ("North", 300, "b"), ("West", 120, "c"), ("East", 20, "d"), ("West", 900, "e"),
         ("South", 400, "f"), ("East", 100, "g")]


def book(path):
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = "Sales"
    s.append(["Region", "Amount", "Code"])
    for row in SALES:
        s.append(list(row))
    table = Table(displayName="Sales", ref="A1:C8")
    table.tableStyleInfo = TableStyleInfo(name="TableStyleMedium2", showRowStripes=True)
    s.add_table(table)
    for r in (3, 5, 7):
        s.row_dimensions[r].hidden = True

    n = wb.create_sheet("Notes")
    n["A1"] = "first"
    n["A1"].comment = Comment("a note by me", "me")
    n["C3"] = "second"
    n["C3"].comment = Comment("línea 1\nlínea 2", "Ana María")

    p = wb.create_sheet("Plain")
    p.append(["Region", "Amount"])
    for region, amount, _ in SALES[:6]:
        p.append([region, amount])
    p["D1"] = "Amount"
    p["D2"] = ">200"
    p["C1"] = "=Secret!A1*2"
    h = wb.create_sheet("Secret")
    h["A1"] = 21
    h.sheet_state = "hidden"
    wb.save(path)
    with_table_filter(path)


TABLE_FILTER = (b'<autoFilter ref="A1:C8"><filterColumn colId="0"><filters><filter val="East"/><filter val="West"/>'
                b'</filters></filterColumn><filterColumn colId="1"><customFilters><customFilter '
                b'operator="greaterThanOrEqual" val="100"/></customFilters></filterColumn></autoFilter>')


def rewrite(source, target, change):
    with zipfile.ZipFile(source) as src, zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as out:
        for info in src.infolist():
            out.writestr(info, change(info.filename, src.read(info.filename)))


def replaced(data, old, new):
    assert old in data, old
    return data.replace(old, new)


def with_table_filter(path):
    shutil.move(path, path + ".tmp")
    rewrite(path + ".tmp", path, lambda name, data: replaced(data, b'<autoFilter ref="A1:C8"/>', TABLE_FILTER)
            if name == "xl/tables/table1.xml" else data)
    os.remove(path + ".tmp")


def hostile(source, target):
    def change(name, data):
        if name == "xl/tables/table1.xml":
            return replaced(data, b'<autoFilter ref="A1:C8">', b'<autoFilter ref="nonsense">')
        if name.startswith("xl/comments"):
            data = replaced(data, b"<authors><author>me</author><author>Ana Mar\xc3\xada</author></authors>", b"")
            data = replaced(data, b'authorId="0"', b'authorId="7"')
            return replaced(data, b'authorId="1"', b'authorId="-1"')
        return data
    rewrite(source, target, change)


if __name__ == "__main__":
    book(os.path.join(sys.argv[1], "book.xlsx"))
    hostile(os.path.join(sys.argv[1], "book.xlsx"), os.path.join(sys.argv[1], "hostile.xlsx"))
