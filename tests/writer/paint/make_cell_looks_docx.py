# A table of three cells written by python3-docx, each holding "Ink ink": the first in a red
# C00000 run, the second plain inside double blue 0000C0 borders of its own (tcBorders, 12
# eighths of a point), the third in a bold run.
# Usage: make_cell_looks_docx.py OUT.docx
import sys

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import RGBColor

d = docx.Document()
d.add_paragraph("Before")
t = d.add_table(rows=1, cols=3)
t.cell(0, 0).paragraphs[0].add_run("Ink ink").font.color.rgb = RGBColor(0xC0, 0x00, 0x00)
t.cell(0, 1).text = "Ink ink"
t.cell(0, 2).paragraphs[0].add_run("Ink ink").bold = True
borders = OxmlElement("w:tcBorders")
for side in ("top", "left", "bottom", "right"):
    e = OxmlElement("w:" + side)
    for k, v in (("val", "double"), ("sz", "12"), ("space", "0"), ("color", "0000C0")):
        e.set(qn("w:" + k), v)
    borders.append(e)
t.cell(0, 1)._tc.get_or_add_tcPr().append(borders)
d.add_paragraph("After")
d.save(sys.argv[1])
