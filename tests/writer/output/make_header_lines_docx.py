# A document for the header-lines export test, written by python3-docx: a header of two
# paragraphs, the second holding a line break ("Header one"; "Header two", add_break, "Header
# three"), a footer of one paragraph holding a line break ("Footer one", add_break, "Footer two")
# and one body paragraph.
# Usage: make_header_lines_docx.py OUT.docx
import sys

import docx

d = docx.Document()
header = d.sections[0].header
header.paragraphs[0].text = "Header one"
second = header.add_paragraph().add_run("Header two")
second.add_break()
second.add_text("Header three")
footer = d.sections[0].footer.paragraphs[0]
run = footer.add_run("Footer one")
run.add_break()
footer.add_run("Footer two")
d.add_paragraph("Body text")
d.save(sys.argv[1])
