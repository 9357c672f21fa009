# A document whose looks come from its styles, written by python3-docx: Normal redefined as
# purple 800080 DejaVu Serif, Title as 30 points red C00000, Heading 1 as 20 points blue 0000FF
# Arial; a body paragraph with runs in the
# built-in character style Strong and in a character style of its own ("Loud": bold, green 008000,
# 16 points), one of those with bold turned off directly; a header of a bold run and a red FF0000
# run, a footer of an italic blue 0000C0 run.
# Usage: make_styled_runs_docx.py OUT.docx
import sys

import docx
from docx.enum.style import WD_STYLE_TYPE
from docx.shared import Pt, RGBColor

d = docx.Document()
normal = d.styles["Normal"]
normal.font.color.rgb = RGBColor(0x80, 0x00, 0x80)
normal.font.name = "DejaVu Serif"
heading = d.styles["Heading 1"]
heading.font.size = Pt(20)
heading.font.color.rgb = RGBColor(0x00, 0x00, 0xFF)
heading.font.name = "Arial"
title = d.styles["Title"]
title.font.size = Pt(30)
title.font.color.rgb = RGBColor(0xC0, 0x00, 0x00)
loud = d.styles.add_style("Loud", WD_STYLE_TYPE.CHARACTER)
loud.font.bold = True
loud.font.color.rgb = RGBColor(0x00, 0x80, 0x00)
loud.font.size = Pt(16)

d.add_paragraph("Big title", style="Title")
d.add_heading("Blue heading", level=1)
p = d.add_paragraph("Plain ")
p.add_run("strong", style="Strong")
p.add_run(" and ")
p.add_run("loud", style="Loud")
p.add_run(" quiet", style="Loud").bold = False

section = d.sections[0]
head = section.header.paragraphs[0]
head.add_run("Bold head").bold = True
head.add_run(" and ")
head.add_run("red").font.color.rgb = RGBColor(0xFF, 0x00, 0x00)
foot = section.footer.paragraphs[0].add_run("Italic foot")
foot.italic = True
foot.font.color.rgb = RGBColor(0x00, 0x00, 0xC0)
d.save(sys.argv[1])
