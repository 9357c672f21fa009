# Writes, with openpyxl, a workbook as other programs write it: function prefixes, defined names of
# both scopes (constants, formulas, a hidden one), sheet-qualified whole columns and rows, spill
# references, error literals, tables (one with a totals row), logical cells, non-ASCII text and
# sheet names, array and shared formulas. Prints the cases as JSON: for each, the cell holding
# the formula and the value worked out by hand that the cell must show.
#
#   make_formula_book.py OUT.xlsx
import json
import re
import shutil
import sys
import zipfile

import openpyxl
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.table import Table, TableColumn, TableStyleInfo

path = sys.argv[1]
book = openpyxl.Workbook()

data = book.active
data.title = "Data"
for row in (("Item", "Qty", "Amount"), ("x", 2, 10), ("y", 3, 20), ("z", 5, 30)):
    data.append(row)
data["E1"] = True
data["E2"] = False
data["E3"] = "TRUE"  # a text, not a logical
# Each row's quantity times its amount, through the table's own row.
for r in (2, 3, 4):
    data["D%d" % r] = "=Table1[[#This Row],[Amount]]*Table1[[#This Row],[Qty]]"
# F2:F4 one shared formula (made shared below), H1 the workbook's rate seen from Data.
for r in (2, 3, 4):
    data["F%d" % r] = "=B%d+C%d" % (r, r)
data["H1"] = "=rate"
table1 = Table(displayName="Table1", ref="A1:C4")
table1.tableStyleInfo = TableStyleInfo(name="TableStyleMedium2", showRowStripes=True)
data.add_table(table1)
data.print_title_rows = "1:1"

mine = book.create_sheet("My Sheet")
mine["A1"] = 7
mine["A2"] = 8

ano = book.create_sheet("Año")
ano["A1"] = 12
ano["A2"] = "école"
ano["A3"] = "Straße"

stock = book.create_sheet("Stock")
for row in (("Part", "Count"), ("a", 1), ("b", 2), ("c", 3)):
    stock.append(row)
stock["A5"] = "Total"
stock["B5"] = "=SUBTOTAL(109,Table2[Count])"
table2 = Table(displayName="Table2", ref="A1:B5", totalsRowCount=1)
table2.tableColumns = [TableColumn(id=1, name="Part", totalsRowLabel="Total"),
                       TableColumn(id=2, name="Count", totalsRowFunction="sum")]
stock.add_table(table2)

spill = book.create_sheet("Spill")
spill["A1"] = "=_xlfn.SEQUENCE(4)"
spill["C1"] = "=_xlfn._xlws.SORT(Data!B2:B4,1,-1)"
spill["E1"] = "=Data!B2:B4*2"  # a multi-cell array formula (E1:E3)
spill.formula_attributes["E1"] = {"t": "array", "ref": "E1:E3"}

calc = book.create_sheet("Calc")

# Names: workbook scope unless a sheet is given.
names = [
    ("tax_rate", "0.2", None, False),
    ("Qtys", "Data!$B$2:$B$4", None, False),
    ("Sales.2024", "21", None, False),
    ("rate", "1", None, False),
    ("rate", "3", "Calc", False),                    # Calc's own rate hides the workbook's
    ("local_base", "Data!$C$2", "Calc", False),
    ("tax_on_qty", "SUM(Data!$B$2:$B$4)*tax_rate", None, False),  # a formula
    ("secret", "7", None, True),                    # hidden
    ("\\base", "100", None, False),
    ("Whole_B", "Data!$B:$B", None, False),
]
sheet_index = {ws.title: i for i, ws in enumerate(book.worksheets)}
for name, text, scope, hidden in names:
    book.defined_names.append(DefinedName(name, attr_text=text,
                                          localSheetId=sheet_index[scope] if scope else None,
                                          hidden=True if hidden else None))
# A name of the format's own that nothing here uses: kept as it is.
book.defined_names.append(DefinedName("_xlnm._FilterDatabase", attr_text="Data!$A$1:$C$4",
                                      localSheetId=sheet_index["Data"], hidden=True))

cases = [
    ("prefixes", '_xlfn.CONCAT("a","b")', "ab"),
    ("prefixes", '_xlfn.XLOOKUP("y",Data!A2:A4,Data!C2:C4)', "20"),
    ("prefixes", "_xlfn.STDEV.S(1,2,3)", "1"),
    ("prefixes", "_xlfn.FOOBAR(1)", "#NAME?"),
    ("prefixes", "FOOBAR(1)", "#NAME?"),
    ("prefixes", '_xlfn.TEXTJOIN("-",TRUE,"a","","b")', "a-b"),
    ("prefixes", '_xlfn.IFS(FALSE,1,TRUE,"second")', "second"),
    ("prefixes", "_xlfn.NORM.DIST(0,0,1,TRUE)", "0.5"),
    ("prefixes", "_xlfn.FORECAST.LINEAR(4,{2,4,6},{1,2,3})", "8"),
    ("prefixes", "_xlfn.LET(_xlpm.x,2,_xlpm.x*3)", "6"),
    ("prefixes", "_xlfn.LAMBDA(_xlpm.a,_xlpm.a+1)(2)", "3"),
    ("prefixes", "INDEX(_xlfn._xlws.SORT({3;1;2}),1)", "1"),
    ("prefixes", "SUM(_xlfn.UNIQUE({1;1;2}))", "3"),
    ("prefixes", "_xlfn.AGGREGATE(14,6,Data!B2:B4)", "#VALUE!"),
    ("names", "tax_rate*100", "20"),
    ("names", "SUM(Qtys)", "10"),
    ("names", "Sales.2024*2", "42"),
    ("names", "rate", "3"),
    ("names", "Data!H1", "1"),
    ("names", "local_base*2", "20"),
    ("names", "tax_on_qty", "2"),
    ("names", "secret+1", "8"),
    ("names", "\\base/4", "25"),
    ("names", "SUM(Whole_B)", "10"),
    ("names", "_xlfn.XLOOKUP(5,Qtys,Data!A2:A4)", "z"),
    ("names", "INDEX(Qtys,2)", "3"),
    ("columns and rows", "SUM(Data!B:B)", "10"),
    ("columns and rows", "SUM(Data!$B:$C)", "70"),
    ("columns and rows", "SUM('My Sheet'!A:A)", "15"),
    ("columns and rows", "SUM('My Sheet'!1:2)", "15"),
    ("columns and rows", "SUM('My Sheet'!$1:$2)", "15"),
    ("columns and rows", "SUM(Data!2:3)", "150"),  # B, C, D and F of two rows
    ("columns and rows", "Año!A1", "12"),
    ("columns and rows", "Año!A1+'Año'!A1", "24"),
    ("spills", "SUM(_xlfn.ANCHORARRAY(Spill!A1))", "10"),
    ("spills", "ROWS(_xlfn.ANCHORARRAY(Spill!A1))", "4"),
    ("spills", "INDEX(_xlfn.ANCHORARRAY(Spill!C1),1)", "5"),
    ("spills", "SUM(Spill!A1#)", "10"),
    ("error literals", "ISNA(#N/A)", "TRUE"),
    ("error literals", "SUM({1,#N/A})", "#N/A"),
    ("error literals", 'IFERROR(#DIV/0!,"x")', "x"),
    ("error literals", "ERROR.TYPE(#REF!)", "4"),
    ("error literals", "ISERR(#NULL!)", "TRUE"),
    ("error literals", "INDEX({1,#DIV/0!},2)", "#DIV/0!"),
    ("error literals", "IFERROR(1/0,#N/A)", "#N/A"),
    ("tables", "SUM(Table1[Amount])", "60"),
    ("tables", "SUM(Table1[[#Data],[Qty]])", "10"),
    ("tables", "COUNTA(Table1[#Headers])", "3"),
    ("tables", "COUNTA(Table1[#All])", "12"),
    ("tables", "SUM(Table2[Count])", "6"),
    ("tables", "Table2[[#Totals],[Count]]", "6"),
    ("tables", "COUNTA(Table2[#Data])", "6"),
    ("tables", "COUNTA(Table2[#All])", "10"),
    ("tables", "COUNTA(Table2[#Totals])", "2"),
    ("tables", "SUM(Data!D2:D4)", "230"),
    ("tables", "Data!D4", "150"),
    ("tables", "ROWS(Table2[#All])", "5"),
    ("logical values", "ISLOGICAL(Data!E1)", "TRUE"),
    ("logical values", "COUNTIF(Data!E1:E2,TRUE)", "1"),
    ("logical values", "Data!E1", "TRUE"),
    ("logical values", "AND(Data!E1,NOT(Data!E2))", "TRUE"),
    ("logical values", "ISTEXT(Data!E3)", "TRUE"),
    ("logical values", "Data!E2+1", "1"),
    ("unicode", 'UPPER("café")', "CAFÉ"),
    ("unicode", 'PROPER("élan vital")', "Élan Vital"),
    ("unicode", '"É"="é"', "TRUE"),
    ("unicode", 'LOWER("ΣΑΣ")', "σασ"),
    ("unicode", 'COUNTIF(Año!A1:A3,"ÉCOLE")', "1"),
    ("unicode", 'MATCH("STRASSE",Año!A1:A3,0)', "#N/A"),
    ("unicode", 'MATCH("straße",Año!A1:A3,0)', "3"),
    ("unicode", 'SEARCH("É","café")', "4"),
    ("array and shared formulas", "SUM(Spill!E1:E3)", "20"),
    ("array and shared formulas", "Spill!E3", "10"),
    ("array and shared formulas", "SUM(Data!F2:F4)", "70"),
    ("array and shared formulas", "Data!F4", "35"),
]
out = []
for i, (category, formula, shown) in enumerate(cases):
    row = i + 1
    calc["A%d" % row] = category
    calc["B%d" % row] = "=" + formula
    out.append({"category": category, "cell": "B%d" % row, "formula": formula, "shown": shown})
# An array formula of one cell in the case table.
row = len(cases) + 1
calc["A%d" % row] = "array and shared formulas"
calc["B%d" % row] = "=SUM(Data!B2:B4*Data!C2:C4)"
calc.formula_attributes["B%d" % row] = {"t": "array", "ref": "B%d" % row}
out.append({"category": "array and shared formulas", "cell": "B%d" % row,
            "formula": "SUM(Data!B2:B4*Data!C2:C4)", "shown": "230"})
data.formula_attributes["F2"] = {"t": "shared", "ref": "F2:F4", "si": "0"}
data.formula_attributes["F3"] = {"t": "shared", "si": "0"}
data.formula_attributes["F4"] = {"t": "shared", "si": "0"}
book.save(path)

# openpyxl writes each shared formula's text; the format keeps it on the first cell only.
tmp = path + ".tmp"
with zipfile.ZipFile(path) as src, zipfile.ZipFile(tmp, "w", zipfile.ZIP_DEFLATED) as dst:
    for item in src.infolist():
        bytes_ = src.read(item.filename)
        if item.filename == "xl/worksheets/sheet1.xml":
            text = bytes_.decode("utf-8")
            text = re.sub(r'<f t="shared" si="0">[^<]*</f>', '<f t="shared" si="0"/>', text)
            bytes_ = text.encode("utf-8")
        dst.writestr(item, bytes_)
shutil.move(tmp, path)

print(json.dumps({"cases": out,
                  "sheets": [ws.title for ws in book.worksheets]}, ensure_ascii=False))
