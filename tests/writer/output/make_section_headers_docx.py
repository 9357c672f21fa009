# Sections with headers and footers of their own for the export test, written by python3-docx:
# section 1 (two pages of text) has a title page, its first page headed "First page header" and
# the next "Header one" over "Footer one"; section 2 (landscape) has "Header two" over "Footer
# two"; section 3 follows section 2's. (python-docx's sections[0] is the body's last section
# once others are added, so each section is set up when it is the last one.)
# Usage: make_section_headers_docx.py OUT.docx
import sys

import docx
from docx.enum.section import WD_ORIENT, WD_SECTION

d = docx.Document()
one = d.sections[-1]
one.different_first_page_header_footer = True
one.first_page_header.paragraphs[0].text = "First page header"
one.header.paragraphs[0].text = "Header one"
one.footer.paragraphs[0].text = "Footer one"
for n in range(70):
    d.add_paragraph("Section one line %d" % (n + 1))
two = d.add_section(WD_SECTION.NEW_PAGE)
two.different_first_page_header_footer = False
two.orientation = WD_ORIENT.LANDSCAPE
two.page_width, two.page_height = two.page_height, two.page_width
for story, text in ((two.header, "Header two"), (two.footer, "Footer two")):
    story.is_linked_to_previous = False
    story.paragraphs[0].text = text
d.add_paragraph("Section two text")
three = d.add_section(WD_SECTION.NEW_PAGE)
three.orientation = WD_ORIENT.PORTRAIT
three.page_width, three.page_height = three.page_height, three.page_width
for story in (three.header, three.footer):
    story.is_linked_to_previous = True
d.add_paragraph("Section three text")
d.save(sys.argv[1])
