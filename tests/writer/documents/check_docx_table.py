"""Prints the cells of the first table of a .docx, read with python3-docx and python3-lxml
(independent of Kestova): "TBL" and the table's properties but its width, borders and layout,
then one line per w:tc, "row.index" then its w:tcPr children in their order,
each with its attributes (borders and margins with their sides), then "|" and the cell's
paragraphs split by "/": a paragraph's alignment as "<jc>", a run's bold and italic as "{b}" "{i}"
after its text.

Usage: check_docx_table.py IN.docx
"""
import sys

import docx

W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"


def short(name):
    return name.replace(W, "")


def described(e):
    attrs = ",".join("%s=%s" % (short(k), v) for k, v in sorted(e.attrib.items()))
    inner = " ".join(described(c) for c in e)
    return short(e.tag) + ("(" + attrs + ")" if attrs else "") + ("[" + inner + "]" if inner else "")


def paragraph(p):
    jc = p.find(W + "pPr/" + W + "jc")
    out = "<%s>" % jc.get(W + "val") if jc is not None else ""
    for r in p.iter(W + "r"):
        out += "".join(t.text or "" for t in r.iter(W + "t"))
        for flag in ("b", "i"):
            if r.find(W + "rPr/" + W + flag) is not None:
                out += "{%s}" % flag
    return out


table = docx.Document(sys.argv[1]).tables[0]
pr = table._tbl.tblPr
kept = [c for c in pr if short(c.tag) not in ("tblW", "tblBorders", "tblLayout")] if pr is not None else []
print("TBL " + " ".join(described(c) for c in kept))
for r, tr in enumerate(table._tbl.tr_lst):
    for i, tc in enumerate(tr.tc_lst):
        pr = tc.tcPr
        props = " ".join(described(c) for c in pr) if pr is not None else ""
        text = "/".join(paragraph(p) for p in tc.iter(W + "p"))
        print("%d.%d %s | %s" % (r, i, props, text))
