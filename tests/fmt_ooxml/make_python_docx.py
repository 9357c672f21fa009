"""Writes a .docx with python3-docx, an independent writer, for the import interop test.

Usage: make_python_docx.py OUT.docx
"""
import struct
import sys
import zlib

import docx
from docx.shared import Inches, Pt, RGBColor


def tiny_png(width, height):
    """A valid grey PNG of the given size, built without an imaging library."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + b"\x80" * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 0, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def main(out):
    document = docx.Document()
    document.add_heading("The Title", level=0)
    for level in (1, 2, 3):
        document.add_heading("Heading %d" % level, level=level)
    p = document.add_paragraph()
    for text in ("Hello", " ", "world"):
        p.add_run(text)
    p = document.add_paragraph()
    p.add_run("bold").bold = True
    p.add_run("italic").italic = True
    p.add_run("underline").underline = True
    red = p.add_run("red")
    red.font.name = "Arial"
    red.font.size = Pt(14)
    red.font.color.rgb = RGBColor(0xFF, 0x00, 0x00)
    table = document.add_table(rows=2, cols=3)
    for r in range(2):
        for c in range(3):
            table.cell(r, c).text = "r%dc%d" % (r, c)
    png_path = out + ".png"
    with open(png_path, "wb") as f:
        f.write(tiny_png(6, 4))
    document.add_picture(png_path, width=Inches(3), height=Inches(2))
    document.sections[0].header.paragraphs[0].text = "Running head"
    document.core_properties.title = "Interop title"
    document.core_properties.author = "Ada Writer"
    document.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
