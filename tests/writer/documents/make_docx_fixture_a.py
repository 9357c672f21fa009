"""Writes fixture A with python3-docx, an independent writer, for the .docx round-trip test:
Heading 1 and 2, a Quote, a body paragraph with one 20 pt word, List Bullet and List Number
paragraphs (one of them on level 1 through its own numPr), a 3 x 3 Table Grid table with cell 0,0
merged across and cell 1,2 merged down, a picture, a header and a footer, a page break and a
landscape second section. It prints the picture's bytes as hex on its last line.

Usage: make_docx_fixture_a.py OUT.docx
"""
import struct
import sys
import zlib

import docx
from docx.enum.section import WD_ORIENT, WD_SECTION
from docx.oxml import OxmlElement
from docx.oxml.ns import qn
from docx.shared import Inches, Pt


def tiny_png(width, height):
    """A valid PNG of the given size with a colour gradient, built without an imaging library."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"".join(bytes((x * 20 % 256, y * 30 % 256, 120)) for x in range(width))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def set_level(paragraph, level):
    """Gives the paragraph a numPr of its own on `level` of the list its style names."""
    num_id = paragraph.style.element.pPr.numPr.numId.val
    ppr = paragraph._p.get_or_add_pPr()
    num_pr = OxmlElement("w:numPr")
    ilvl = OxmlElement("w:ilvl")
    ilvl.set(qn("w:val"), str(level))
    num = OxmlElement("w:numId")
    num.set(qn("w:val"), str(num_id))
    num_pr.append(ilvl)
    num_pr.append(num)
    ppr.append(num_pr)


def main(out):
    document = docx.Document()
    document.add_heading("Quarterly Report", level=1)
    document.add_heading("Regional Summary", level=2)
    document.add_paragraph("Numbers tell the story.", style="Quote")
    body = document.add_paragraph("Sales were ")
    big = body.add_run("BIGWORD")
    big.font.size = Pt(20)
    body.add_run(" this year.")
    document.add_page_break()
    document.add_heading("Page Two Heading", level=1)
    document.add_paragraph("First bullet", style="List Bullet")
    set_level(document.add_paragraph("Nested bullet", style="List Bullet"), 1)
    document.add_paragraph("First step", style="List Number")
    document.add_paragraph("Second step", style="List Number")
    table = document.add_table(rows=3, cols=3)
    table.style = "Table Grid"
    for r in range(3):
        for c in range(3):
            table.cell(r, c).text = "r%dc%d" % (r, c)
    table.cell(0, 0).merge(table.cell(0, 1))
    table.cell(1, 2).merge(table.cell(2, 2))
    png = tiny_png(12, 8)
    png_path = out + ".png"
    with open(png_path, "wb") as f:
        f.write(png)
    document.add_picture(png_path, width=Inches(1.5))
    section = document.sections[0]
    section.header.paragraphs[0].text = "HEADER-TEXT"
    section.footer.paragraphs[0].text = "FOOTER-TEXT"
    landscape = document.add_section(WD_SECTION.NEW_PAGE)
    landscape.orientation = WD_ORIENT.LANDSCAPE
    landscape.page_width, landscape.page_height = section.page_height, section.page_width
    document.add_paragraph("Landscape page text.")
    document.save(out)
    print(png.hex())


if __name__ == "__main__":
    main(sys.argv[1])
