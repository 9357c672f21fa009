# Lists for the numbering tests, written by python3-docx with the numbering parts as ECMA-376
# lays them out and Word writes them: "A" items on the List Number style's list; "B" a second
# w:num of the same abstract list with a startOverride of 1, straight after the A items, as a
# restarted list; a plain paragraph, then A4 on the first list again; "C" a w:num with a
# startOverride of 5; "D" a w:num of the same abstract list without an override; "N" items of a
# two-level list of its own ("%1." decimal, "%2)" lowerLetter), the second level under each item
# of the first.
# Usage: make_lists_docx.py OUT.docx
import sys

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn

d = docx.Document()
numbering = d.part.numbering_part.element
base = d.styles["List Number"].element.pPr.find(qn("w:numPr")).find(qn("w:numId")).get(qn("w:val"))
base_abstract = [n for n in numbering.findall(qn("w:num")) if n.get(qn("w:numId")) == base][0] \
    .find(qn("w:abstractNumId")).get(qn("w:val"))


def element(tag, **attrs):
    e = OxmlElement(tag)
    for k, v in attrs.items():
        e.set(qn("w:" + k), str(v))
    return e


def add_num(abstract, start=None):
    num_id = max(int(n.get(qn("w:numId"))) for n in numbering.findall(qn("w:num"))) + 1
    num = element("w:num", numId=num_id)
    num.append(element("w:abstractNumId", val=abstract))
    if start is not None:
        override = element("w:lvlOverride", ilvl=0)
        override.append(element("w:startOverride", val=start))
        num.append(override)
    numbering.append(num)
    return num_id


def add_abstract():
    abstract_id = max(int(a.get(qn("w:abstractNumId"))) for a in numbering.findall(qn("w:abstractNum"))) + 1
    abstract = element("w:abstractNum", abstractNumId=abstract_id)
    for level, (fmt, text) in enumerate((("decimal", "%1."), ("lowerLetter", "%2)"))):
        lvl = element("w:lvl", ilvl=level)
        for child in (element("w:start", val=1), element("w:numFmt", val=fmt), element("w:lvlText", val=text)):
            lvl.append(child)
        abstract.append(lvl)
    # abstractNum elements come before every num
    numbering.insert(numbering.index(numbering.findall(qn("w:num"))[0]), abstract)
    return abstract_id


def item(text, num_id=None, level=0):
    p = d.add_paragraph(text, style="List Number")
    if num_id is not None:
        num_pr = element("w:numPr")
        num_pr.append(element("w:ilvl", val=level))
        num_pr.append(element("w:numId", val=num_id))
        p._p.get_or_add_pPr().append(num_pr)


for t in ("A1", "A2", "A3"):
    item(t)
restarted = add_num(base_abstract, 1)
for t in ("B1", "B2"):
    item(t, restarted)
d.add_paragraph("plain")
item("A4")
five = add_num(base_abstract, 5)
for t in ("C1", "C2"):
    item(t, five)
other = add_num(base_abstract)
for t in ("D1", "D2"):
    item(t, other)
nested = add_num(add_abstract())
for t, level in (("N1", 0), ("Na", 1), ("Nb", 1), ("N2", 0), ("Nc", 1)):
    item(t, nested, level)
d.save(sys.argv[1])
