# Writes, with openpyxl, the workbook of the column-edit check: on Sheet1, E1 5, F1 6, whole-column
# and table readers, the table Pairs (E3:F5), a rule over E1:F1, a whole-number validation on F1 and
# a list validation whose items are E4:E5; on Sheet2, references into
# Sheet1, a list validation of Sheet1's F4:F5 and the name pair.
#
#   make_column_edit_book.py OUT.xlsx
import sys

import openpyxl
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import PatternFill
from openpyxl.workbook.defined_name import DefinedName
from openpyxl.worksheet.datavalidation import DataValidation
from openpyxl.worksheet.table import Table

book = openpyxl.Workbook()
one = book.active
one.title = "Sheet1"
one["E1"], one["F1"] = 5, 6
one["B1"] = "=SUM(E:F)"
one["C1"] = "=SUM(Pairs[Six])"
one["E3"], one["F3"] = "Five", "Six"
one["E4"], one["F4"] = 1, 2
one["E5"], one["F5"] = 3, 4
one.add_table(Table(displayName="Pairs", ref="E3:F5"))
one.conditional_formatting.add("E1:F1", CellIsRule(operator="greaterThan", formula=["5.5"],
                                                   fill=PatternFill("solid", start_color="FFFF00")))
whole = DataValidation(type="whole", operator="between", formula1="0", formula2="10")
whole.add("F1")
items = DataValidation(type="list", formula1="$E$4:$E$5")
items.add("G1")
one.add_data_validation(whole)
one.add_data_validation(items)

two = book.create_sheet("Sheet2")
two["A1"] = "=Sheet1!E1"
two["A2"] = "=SUM(Sheet1!E1:F1)"
two["A3"] = "=SUM(pair)"
two["A4"] = "=SUM(Pairs[Five])"
two["A5"] = "=SUM(Sheet1!E:E)"
elsewhere = DataValidation(type="list", formula1="Sheet1!$F$4:$F$5")
elsewhere.add("B1")
two.add_data_validation(elsewhere)
book.defined_names.append(DefinedName("pair", attr_text="Sheet1!$E$1:$F$1"))
book.save(sys.argv[1])
