# A document for the PDF export tests, written by python3-docx: "日本語 Ελληνικά", a 3x3 table,
# a PNG and a JPEG picture, a header, a footer with a PAGE field, a page break and a landscape
# section on a page of its own; or, given "landscape-first", a landscape first section followed
# by a portrait one.
# Usage: make_pdf_fixture_docx.py OUT.docx PNG JPEG [landscape-first]
import sys

import docx
from docx.enum.section import WD_ORIENT, WD_SECTION
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Inches

out, png, jpeg = sys.argv[1:4]
landscape_first = len(sys.argv) > 4 and sys.argv[4] == "landscape-first"


def turn(section, orientation):
    wide = section.page_width > section.page_height
    if wide != (orientation == WD_ORIENT.LANDSCAPE):
        section.page_width, section.page_height = section.page_height, section.page_width
    section.orientation = orientation


d = docx.Document()
section = d.sections[0]
if landscape_first:
    turn(section, WD_ORIENT.LANDSCAPE)
section.header.paragraphs[0].text = "Fixture header"
footer = section.footer.paragraphs[0]
footer.add_run("Fixture footer page ")
field = OxmlElement("w:fldSimple")
field.set(qn("w:instr"), "PAGE")
run = OxmlElement("w:r")
text = OxmlElement("w:t")
text.text = "1"
run.append(text)
field.append(run)
footer._p.append(field)

d.add_paragraph("日本語 Ελληνικά")
table = d.add_table(rows=3, cols=3)
for r in range(3):
    for c in range(3):
        table.cell(r, c).text = "cell%d%d" % (r + 1, c + 1)
d.add_paragraph("Before the pictures")
d.add_picture(png, width=Inches(1.5))
d.add_picture(jpeg, width=Inches(1.5))
d.add_paragraph("Before the break")
d.add_page_break()
d.add_paragraph("After the break")
second = d.add_section(WD_SECTION.NEW_PAGE)
turn(second, WD_ORIENT.PORTRAIT if landscape_first else WD_ORIENT.LANDSCAPE)
d.add_paragraph("The second section")
d.save(out)
