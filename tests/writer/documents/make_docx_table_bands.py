"""Writes a .docx with python3-docx (independent of Kestova) of two tables of the table style
"Light Shading Accent 1", five rows by two: the first as python-docx writes it (a first row,
horizontal bands), the second with its look's horizontal bands turned off. Every cell holds "x".

Usage: make_docx_table_bands.py OUT.docx
"""
import sys

import docx
from docx.oxml.ns import qn

d = docx.Document()
for bands in (True, False):
    t = d.add_table(rows=5, cols=2)
    t.style = "Light Shading Accent 1"
    for row in t.rows:
        for cell in row.cells:
            cell.text = "x"
    if not bands:
        look = t._tbl.tblPr.find(qn("w:tblLook"))
        look.set(qn("w:noHBand"), "1")
        look.set(qn("w:val"), "06A0")
    d.add_paragraph("gap")
d.save(sys.argv[1])
