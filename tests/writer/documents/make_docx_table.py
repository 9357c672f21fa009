"""Writes a .docx with python3-docx and python3-lxml (independent of Kestova) holding a 3 x 3 table
of a table style, centred on the page:
a cell over two columns, one over two rows, and one cell with shading, double red borders on its
four sides, a left margin and centred vertical alignment; a bold cell, a cell with an italic run
and a centred cell.

Usage: make_docx_table.py OUT.docx
"""
import sys

import docx
from docx.enum.table import WD_ALIGN_VERTICAL
from docx.oxml import OxmlElement
from docx.oxml.ns import qn


def element(name, **attrs):
    e = OxmlElement(name)
    for k, v in attrs.items():
        e.set(qn("w:" + k), v)
    return e


d = docx.Document()
d.add_paragraph("Before")
t = d.add_table(rows=3, cols=3)
t.style = "Light Grid Accent 1"
t.alignment = 1  # centred on the page
for r in range(3):
    for c in range(3):
        t.cell(r, c).text = "r%dc%d" % (r, c)
t.cell(0, 0).merge(t.cell(0, 1)).text = "wide"
t.cell(1, 2).merge(t.cell(2, 2)).text = "tall"
cell = t.cell(1, 0)
cell.vertical_alignment = WD_ALIGN_VERTICAL.CENTER
pr = cell._tc.get_or_add_tcPr()
borders = element("w:tcBorders")
for side in ("top", "left", "bottom", "right"):
    borders.append(element("w:" + side, val="double", sz="12", space="0", color="FF0000"))
pr.find(qn("w:tcW")).addnext(borders)
borders.addnext(element("w:shd", val="clear", color="auto", fill="FFC000"))
margins = element("w:tcMar")
margins.append(element("w:left", w="288", type="dxa"))
pr.find(qn("w:vAlign")).addprevious(margins)
t.cell(2, 0).paragraphs[0].runs[0].bold = True
t.cell(2, 1).paragraphs[0].add_run(" more").italic = True
t.cell(0, 2).paragraphs[0].alignment = 1
d.add_paragraph("After")
d.save(sys.argv[1])
