"""Writes a .docx with python3-docx (independent of Kestova) whose body is, in order: a picture
paragraph, a text paragraph, a table, a text paragraph and a picture paragraph; with "tables",
pictures followed by tables: a picture, a table, a text paragraph, a picture, two tables, a
picture and a text paragraph; with "section", a text paragraph, a picture paragraph that ends a
landscape section, and a text paragraph. With "print", prints the body of a .docx in that
vocabulary ("pic", "p", "tbl", "sectPr"; a paragraph that ends a section with "|" after it).

Usage: make_docx_body_order.py OUT.docx [tables|section] | make_docx_body_order.py print IN.docx
"""
import copy
import io
import struct
import sys
import zlib

import docx
from docx.shared import Inches

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def png(width, height, rgb):
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def body(path):
    kinds = []
    for child in docx.Document(path).element.body:
        kind = child.tag.replace(W, "")
        if kind == "p" and child.find(".//" + W + "drawing") is not None:
            kind = "pic"
        if child.find(W + "pPr/" + W + "sectPr") is not None:
            kind += "|"
        kinds.append(kind)
    return " ".join(kinds)


if sys.argv[1] == "print":
    print(body(sys.argv[2]))
elif len(sys.argv) > 2 and sys.argv[2] == "section":
    d = docx.Document()
    d.add_paragraph("cover")
    picture = d.add_picture(io.BytesIO(png(8, 8, (200, 30, 30))), width=Inches(1))
    d.add_paragraph("body")
    # The picture's paragraph ends a landscape section of its own: a copy of the body's sectPr
    # with the page turned, in that paragraph's properties.
    body_sect = d.element.body.find(W + "sectPr")
    sect = copy.deepcopy(body_sect)
    size = sect.find(W + "pgSz")
    width, height = size.get(W + "w"), size.get(W + "h")
    size.set(W + "w", height)
    size.set(W + "h", width)
    size.set(W + "orient", "landscape")
    paragraph = d.paragraphs[1]._p
    paragraph.get_or_add_pPr().append(sect)
    d.save(sys.argv[1])
elif len(sys.argv) > 2 and sys.argv[2] == "tables":
    d = docx.Document()
    # python-docx appends a table after the last block, so each lands where it is added.
    d.add_picture(io.BytesIO(png(8, 8, (200, 30, 30))), width=Inches(1))
    d.add_table(rows=1, cols=1).cell(0, 0).text = "first"
    d.add_paragraph("after the first table")
    d.add_picture(io.BytesIO(png(8, 8, (30, 200, 30))), width=Inches(1))
    d.add_table(rows=1, cols=1).cell(0, 0).text = "second"
    d.add_table(rows=1, cols=1).cell(0, 0).text = "third"
    d.add_picture(io.BytesIO(png(8, 8, (30, 30, 200))), width=Inches(1))
    d.add_paragraph("end")
    d.save(sys.argv[1])
else:
    d = docx.Document()
    d.add_picture(io.BytesIO(png(8, 8, (200, 30, 30))), width=Inches(1))
    d.add_paragraph("after the logo")
    d.add_table(rows=1, cols=1).cell(0, 0).text = "cell"
    d.add_paragraph("end")
    d.add_picture(io.BytesIO(png(8, 8, (30, 30, 200))), width=Inches(1))
    d.save(sys.argv[1])
