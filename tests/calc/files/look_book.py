# What a workbook shows and prints beyond its values, through openpyxl (an independent producer
# and reader):
#   look_book.py make PATH   writes sheet L (coloured border sides, every underline kind, justified
#                            text, gridlines
#                            and headings printed, headers and footers with sections and first and
#                            even pages, two highlighting rules with formats of their own, a
#                            protection with a password) and sheet P (a footer only).
#   look_book.py read PATH   prints what of that the file holds, one fact a line.
import sys

import openpyxl
from openpyxl.formatting.rule import CellIsRule
from openpyxl.styles import Alignment, Border, Font, PatternFill, Side


def make(path):
    wb = openpyxl.Workbook()
    s = wb.active
    s.title = "L"
    for r in range(1, 6):
        for c in range(1, 4):
            s.cell(r, c, r * 4 + c)
    s["A1"].border = Border(left=Side("thin", color="FFFF0000"), right=Side("medium", color="FF00B050"),
                            top=Side("dotted", color="FF0070C0"), bottom=Side("dashed"))
    s["A2"].border = Border(bottom=Side("double", color="FF7030A0"))
    for ref, kind in (("B1", "single"), ("B2", "double"), ("B3", "singleAccounting"), ("B4", "doubleAccounting")):
        s[ref].font = Font(underline=kind)
    s.cell(1, 4, "justified text").alignment = Alignment(horizontal="justify")
    s.print_options.gridLines = True
    s.print_options.headings = True
    s.oddHeader.left.text = "Left & Co"
    s.oddHeader.center.text = "Page &[Page] of &N"
    s.oddHeader.right.text = "Right"
    s.oddFooter.center.text = "Odd foot"
    s.evenHeader.center.text = "Even head"
    s.firstFooter.right.text = "First foot"
    s.HeaderFooter.differentOddEven = True
    s.HeaderFooter.differentFirst = True
    s.conditional_formatting.add("C1:C5", CellIsRule(operator="greaterThan", formula=["10"],
                                                     fill=PatternFill(bgColor="FFFF0000", fill_type="solid")))
    s.conditional_formatting.add("A1:A5", CellIsRule(operator="lessThan", formula=["9"],
                                                     font=Font(color="FF0000FF")))
    s.protection.sheet = True
    s.protection.password = "secret"
    s.protection.formatColumns = False
    p = wb.create_sheet("P")
    p["A1"] = 1
    p.oddFooter.center.text = "Only a footer"
    wb.save(path)


def read(path):
    wb = openpyxl.load_workbook(path)
    for s in wb.worksheets:
        for row in s.iter_rows():
            for c in row:
                b = c.border
                for name in ("left", "right", "top", "bottom"):
                    side = getattr(b, name)
                    if side is not None and side.style is not None:
                        color = side.color.rgb if side.color is not None and side.color.type == "rgb" else "auto"
                        print(s.title, c.coordinate, name, side.style, color)
                if c.font is not None and c.font.u is not None:
                    print(s.title, c.coordinate, "underline", c.font.u)
                if c.alignment is not None and c.alignment.horizontal is not None:
                    print(s.title, c.coordinate, "align", c.alignment.horizontal)
        print(s.title, "print", bool(s.print_options.gridLines), bool(s.print_options.headings))
        pr = s.protection
        print(s.title, "protection", bool(pr.sheet), pr.password, bool(pr.formatColumns), bool(pr.formatCells))
        hf = s.HeaderFooter
        print(s.title, "pages", bool(hf.differentOddEven), bool(hf.differentFirst))
        for kind in ("oddHeader", "oddFooter", "evenHeader", "evenFooter", "firstHeader", "firstFooter"):
            part = getattr(s, kind)
            for section in ("left", "center", "right"):
                text = getattr(part, section).text
                if text:
                    print(s.title, kind, section, text)
        for rng, rules in s.conditional_formatting._cf_rules.items():
            for r in rules:
                fill = r.dxf.fill.bgColor.rgb if r.dxf is not None and r.dxf.fill is not None else None
                font = r.dxf.font.color.rgb if r.dxf is not None and r.dxf.font is not None and r.dxf.font.color is not None else None
                print(s.title, "cf", rng.sqref, r.type, r.operator, r.formula, fill, font)


{"make": make, "read": read}[sys.argv[1]](sys.argv[2])
