# Pictures in the flow for the page-layout export test, written by python3-docx: "Intro", a 2 x 2
# table followed at once by a one-inch picture (python-docx puts it in a paragraph of its own),
# "Between", then eight pictures 2.5 inches wide, each followed by "After picture N", more than a
# page holds.
# Usage: make_flow_pictures_docx.py OUT.docx PICTURE.png
import sys

import docx
from docx.shared import Inches

d = docx.Document()
d.add_paragraph("Intro")
table = d.add_table(rows=2, cols=2)
table.style = "Table Grid"
for r in range(2):
    for c in range(2):
        table.cell(r, c).text = "cell %d%d" % (r, c)
d.add_picture(sys.argv[2], width=Inches(1))
d.add_paragraph("Between")
for n in range(1, 9):
    d.add_picture(sys.argv[2], width=Inches(2.5))
    d.add_paragraph("After picture %d" % n)
d.save(sys.argv[1])
