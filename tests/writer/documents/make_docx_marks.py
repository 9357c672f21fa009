"""Writes a .docx with python3-docx and python3-lxml (independent of Kestova) holding bookmarks
(over a word, over a whole paragraph, over two paragraphs, Word's empty _GoBack place), a link to
one of them and a page border.

Usage: make_docx_marks.py OUT.docx
"""
import sys

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn

next_id = [0]


def mark(kind, name=None, id_=None):
    e = OxmlElement("w:bookmark" + kind)
    e.set(qn("w:id"), str(id_))
    if name is not None:
        e.set(qn("w:name"), name)
    return e


def bookmark_over(paragraph, first_run, last_run, name):
    i = next_id[0]
    next_id[0] += 1
    first_run._r.addprevious(mark("Start", name, i))
    last_run._r.addnext(mark("End", None, i))
    return i


d = docx.Document()
p0 = d.add_paragraph()
p0.add_run("Alpha ")
word = p0.add_run("beta")
p0.add_run(" gamma")
bookmark_over(p0, word, word, "word")

p1 = d.add_paragraph()
a = p1.add_run("Whole ")
b = p1.add_run("paragraph here.")
bookmark_over(p1, a, b, "whole")

p2 = d.add_paragraph()
back = p2.add_run("Back")
p2.add_run(" here")
back._r.addnext(mark("End", None, 90))
back._r.addnext(mark("Start", "_GoBack", 90))

# A table-of-contents bookmark from the middle of one paragraph to the middle of the next.
p3 = d.add_paragraph()
p3.add_run("Chapter ")
c = p3.add_run("one")
p4 = d.add_paragraph()
e = p4.add_run("ends")
p4.add_run(" here")
c._r.addprevious(mark("Start", "_Toc123", 91))
e._r.addnext(mark("End", None, 91))

# A link inside the document.
p5 = d.add_paragraph()
p5.add_run("See ")
link = OxmlElement("w:hyperlink")
link.set(qn("w:anchor"), "word")
link.set(qn("w:history"), "1")
r = OxmlElement("w:r")
t = OxmlElement("w:t")
t.text = "the word"
r.append(t)
link.append(r)
p5._p.append(link)

# A page border: double at top and bottom, single at the sides, from the page's edge.
sect = d.sections[0]._sectPr
borders = OxmlElement("w:pgBorders")
borders.set(qn("w:offsetFrom"), "page")
for side, val in (("top", "double"), ("left", "single"), ("bottom", "double"), ("right", "single")):
    s = OxmlElement("w:" + side)
    s.set(qn("w:val"), val)
    s.set(qn("w:sz"), "12")
    s.set(qn("w:space"), "24")
    s.set(qn("w:color"), "C00000")
    borders.append(s)
sect.find(qn("w:pgMar")).addnext(borders)
d.save(sys.argv[1])
