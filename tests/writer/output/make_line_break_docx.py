# A document for the line-break export test, written by python3-docx: one paragraph "first line",
# a line break (add_break, a w:br without a type) and "second line", then a plain paragraph; the
# header "Left<tab>Right" (python-docx writes the tab as w:tab).
# Usage: make_line_break_docx.py OUT.docx
import sys

import docx

d = docx.Document()
d.sections[0].header.paragraphs[0].text = "Left\tRight"
p = d.add_paragraph()
run = p.add_run("first line")
run.add_break()
p.add_run("second line")
d.add_paragraph("after the paragraph")
d.save(sys.argv[1])
