# A document for the page-look tests, written by python3-docx: a paragraph style of its own
# ("Callout": DejaVu Serif, 20 points, bold, red C01010, 24 points before, centred) on the second
# paragraph; a numbered list of three levels (numbering.xml: indents 720, 1440 and 2160 twips,
# hanging 360) on the next three; a paragraph indented 72 points; a header of five paragraphs (the first centred, the others
# right-aligned) and a footer of four (the first right-aligned, the last three parts between the
# Footer style's centred and right tab stops); then body paragraphs to fill two pages. With "columns", the section has two text columns.
# Usage: make_file_look_docx.py OUT.docx [columns]
import sys

import docx
from docx.enum.style import WD_STYLE_TYPE
from docx.enum.text import WD_ALIGN_PARAGRAPH
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Pt, RGBColor

d = docx.Document()
style = d.styles.add_style("Callout", WD_STYLE_TYPE.PARAGRAPH)
style.font.name = "DejaVu Serif"
style.font.size = Pt(20)
style.font.bold = True
style.font.color.rgb = RGBColor(0xC0, 0x10, 0x10)
style.paragraph_format.space_before = Pt(24)
style.paragraph_format.alignment = WD_ALIGN_PARAGRAPH.CENTER

header = d.sections[0].header
header.paragraphs[0].text = "Centred header"
header.paragraphs[0].alignment = WD_ALIGN_PARAGRAPH.CENTER
for i in range(2, 6):
    header.add_paragraph("Right header %d" % i).alignment = WD_ALIGN_PARAGRAPH.RIGHT
footer = d.sections[0].footer
footer.paragraphs[0].text = "Right footer"
footer.paragraphs[0].alignment = WD_ALIGN_PARAGRAPH.RIGHT
for i in range(2, 4):
    footer.add_paragraph("Footer line %d" % i)
footer.add_paragraph("Tab left\tTab centre\tTab right", style="Footer")

d.add_paragraph("Plain paragraph first.")
d.add_paragraph("Styled with Callout", style="Callout")

# A list of three levels in numbering.xml, number 90 of abstract 90.
numbering = d.part.numbering_part.element
abstract = OxmlElement("w:abstractNum")
abstract.set(qn("w:abstractNumId"), "90")
for level in range(3):
    lvl = OxmlElement("w:lvl")
    lvl.set(qn("w:ilvl"), str(level))
    for tag, value in (("w:start", "1"), ("w:numFmt", "decimal"), ("w:lvlText", "%%%d." % (level + 1))):
        e = OxmlElement(tag)
        e.set(qn("w:val"), value)
        lvl.append(e)
    ppr = OxmlElement("w:pPr")
    ind = OxmlElement("w:ind")
    ind.set(qn("w:left"), str(720 * (level + 1)))
    ind.set(qn("w:hanging"), "360")
    ppr.append(ind)
    lvl.append(ppr)
    abstract.append(lvl)
numbering.insert(0, abstract)
num = OxmlElement("w:num")
num.set(qn("w:numId"), "90")
ref = OxmlElement("w:abstractNumId")
ref.set(qn("w:val"), "90")
num.append(ref)
numbering.append(num)
for level in range(3):
    p = d.add_paragraph("Level %d item" % (level + 1))
    num_pr = p._p.get_or_add_pPr().get_or_add_numPr()
    num_pr.get_or_add_ilvl().val = level
    num_pr.get_or_add_numId().val = 90

d.add_paragraph("Indented one inch").paragraph_format.left_indent = Pt(72)
for i in range(60):
    d.add_paragraph("Body line %d with some words to fill the page." % i)
if len(sys.argv) > 2 and sys.argv[2] == "columns":
    sect = d.sections[0]._sectPr
    cols = sect.find(qn("w:cols"))
    if cols is None:
        cols = OxmlElement("w:cols")
        sect.append(cols)
    cols.set(qn("w:num"), "2")
    cols.set(qn("w:space"), "720")
d.save(sys.argv[1])
