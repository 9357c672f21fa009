"""Reads a .docx with python3-docx (independent of Kestova) and prints what its styles and runs
give: per body paragraph its style name with the style's size and colour, then per run its text,
bold flag, colour and size as the run and its character style give them; then the header's runs.

Usage: check_docx_styled_runs.py IN.docx
"""
import sys

import docx


def colour(font):
    return str(font.color.rgb) if font.color is not None and font.color.type is not None else "-"


def points(length):
    return "-" if length is None else "%g" % length.pt


def run_fact(r):
    style = r.style.font if r.style is not None else None
    bold = r.bold if r.bold is not None else (style.bold if style is not None else None)
    c = colour(r.font)
    if c == "-" and style is not None:
        c = colour(style)
    size = r.font.size if r.font.size is not None else (style.size if style is not None else None)
    return "%s/%s/%s/%s" % (r.text, "b" if bold else "-", c, points(size))


d = docx.Document(sys.argv[1])
for p in d.paragraphs:
    s = p.style
    print("%s %s %s | %s" % (s.name, points(s.font.size), colour(s.font), " ".join(run_fact(r) for r in p.runs)))
print("HDR | " + " ".join(run_fact(r) for r in d.sections[0].header.paragraphs[0].runs))
