"""Reads a saved .docx with python3-docx and python3-lxml, independent readers, and prints one
line per body paragraph: its text as python3-docx reads it, then, after a tab, each note reference
in it in document order as KIND:TEXT (FN a footnote, EN an endnote, TEXT the note's text, or
"(missing)"), the references parted by "|".

Usage: note_references.py FILE.docx
"""
import sys
import zipfile

import docx
from lxml import etree

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def q(local):
    return "{%s}%s" % (W, local)


def notes_of(package, name, tag):
    if name not in package.namelist():
        return {}
    root = etree.fromstring(package.read(name))
    return {n.get(q("id")): "".join(t.text or "" for t in n.iter(q("t"))).strip() for n in root.iter(q(tag))}


def main(path):
    package = zipfile.ZipFile(path)
    notes = {"footnoteReference": ("FN", notes_of(package, "word/footnotes.xml", "footnote")),
             "endnoteReference": ("EN", notes_of(package, "word/endnotes.xml", "endnote"))}
    for paragraph in docx.Document(path).paragraphs:
        refs = []
        for e in paragraph._p.iter():
            local = etree.QName(e).localname
            if local in notes:
                kind, texts = notes[local]
                refs.append("%s:%s" % (kind, texts.get(e.get(q("id")), "(missing)")))
        print("%s\t%s" % (paragraph.text, "|".join(refs)))


if __name__ == "__main__":
    main(sys.argv[1])
