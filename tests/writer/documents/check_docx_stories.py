"""Prints the paragraphs of the default header, the default footer, each footnote and each comment
of a .docx, read with python3-docx and python3-lxml (independent of Kestova): one line per story,
its paragraphs joined by " | ", a line break inside a paragraph as "<br>".

Usage: check_docx_stories.py IN.docx
"""
import sys
import zipfile

import docx
from lxml import etree

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
NS = {"w": W}


def paragraph(p):
    out = ""
    for e in p.iter("{%s}t" % W, "{%s}br" % W, "{%s}cr" % W):
        out += e.text or "" if e.tag == "{%s}t" % W else "<br>"
    return out


def story(element):
    return " | ".join(paragraph(p) for p in element.iter("{%s}p" % W))


path = sys.argv[1]
d = docx.Document(path)
section = d.sections[-1]
print("HDR\t" + story(section.header._element))
print("FTR\t" + story(section.footer._element))
with zipfile.ZipFile(path) as z:
    if "word/footnotes.xml" in z.namelist():
        root = etree.fromstring(z.read("word/footnotes.xml"))
        for n in root.findall("w:footnote", NS):
            if n.get("{%s}type" % W) in (None, "normal"):
                print("FN\t" + story(n))
    if "word/comments.xml" in z.namelist():
        for n in etree.fromstring(z.read("word/comments.xml")).findall("w:comment", NS):
            print("CM\t" + story(n))
