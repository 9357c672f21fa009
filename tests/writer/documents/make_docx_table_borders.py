"""Writes a .docx with python3-docx and python3-lxml (independent of Kestova) of four tables: one of
the table style "Table Grid", one of "Light Grid Accent 1", one with borders of its own (double,
red, 12 eighths of a point, on every side and inside) and one with neither style nor borders.

Usage: make_docx_table_borders.py OUT.docx
"""
import sys

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn

d = docx.Document()
for style in ("Table Grid", "Light Grid Accent 1", "own", None):
    t = d.add_table(rows=2, cols=2)
    if style == "own":
        borders = OxmlElement("w:tblBorders")
        for side in ("top", "left", "bottom", "right", "insideH", "insideV"):
            e = OxmlElement("w:" + side)
            for k, v in (("val", "double"), ("sz", "12"), ("space", "0"), ("color", "FF0000")):
                e.set(qn("w:" + k), v)
            borders.append(e)
        t._tbl.tblPr.append(borders)
    elif style is not None:
        t.style = style
    t.cell(0, 0).text = "x"
    d.add_paragraph("gap")
d.save(sys.argv[1])
