"""Prints, per table of a .docx read with python3-docx and python3-lxml (independent of Kestova),
its style id ("-" for none) and its own w:tblBorders sides as side=val/sz/color ("-" for none).

Usage: check_docx_table_borders.py IN.docx
"""
import sys

import docx

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"

for t in docx.Document(sys.argv[1]).tables:
    pr = t._tbl.tblPr
    style = pr.find(W + "tblStyle")
    borders = pr.find(W + "tblBorders")
    sides = "-" if borders is None else " ".join(
        "%s=%s/%s/%s" % (e.tag.replace(W, ""), e.get(W + "val"), e.get(W + "sz"), e.get(W + "color")) for e in borders)
    print("%s %s" % (style.get(W + "val") if style is not None else "-", sides))
