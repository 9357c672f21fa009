"""Writes a .docx with python3-docx and python3-lxml (independent of Kestova) whose header, footer,
footnote and comment hold two paragraphs, one of them with a line break; the footnote's text
follows its mark after a space, as word processors write it.

Usage: make_docx_stories.py OUT.docx
"""
import sys
import zipfile

import docx
from docx.oxml import OxmlElement
from docx.oxml.ns import qn

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"


def two_paragraphs(story, first, second, third):
    p = story.paragraphs[0]
    p.add_run(first)
    p.add_run().add_break()
    p.add_run(second)
    story.add_paragraph(third)


d = docx.Document()
section = d.sections[0]
two_paragraphs(section.header, "Head one", "head two", "Head para")
two_paragraphs(section.footer, "Foot one", "foot two", "Foot para")
body = d.add_paragraph("Noted")
ref = OxmlElement("w:r")
mark = OxmlElement("w:footnoteReference")
mark.set(qn("w:id"), "1")
ref.append(mark)
body._p.append(ref)
after = d.add_paragraph("After")
comment_ref = OxmlElement("w:r")
comment_mark = OxmlElement("w:commentReference")
comment_mark.set(qn("w:id"), "0")
comment_ref.append(comment_mark)
after._p.append(comment_ref)
d.save(sys.argv[1])

notes = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:footnotes xmlns:w="%s">'
         '<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>'
         '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p>'
         '</w:footnote><w:footnote w:id="1"><w:p><w:r><w:footnoteRef/></w:r><w:r><w:t xml:space="preserve"> </w:t>'
         '</w:r><w:r><w:t>Note one</w:t><w:br/><w:t>note two</w:t></w:r></w:p><w:p><w:r><w:t>Note para</w:t></w:r>'
         '</w:p></w:footnote></w:footnotes>') % W
comments = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?><w:comments xmlns:w="%s">'
            '<w:comment w:id="0" w:author="Ann"><w:p><w:r><w:annotationRef/></w:r><w:r><w:t>Remark one</w:t>'
            '<w:br/><w:t>remark two</w:t></w:r></w:p><w:p><w:r><w:t>Remark para</w:t></w:r></w:p></w:comment>'
            '</w:comments>') % W
with zipfile.ZipFile(sys.argv[1]) as z:
    entries = {n: z.read(n) for n in z.namelist()}
entries["word/footnotes.xml"] = notes.encode()
entries["word/comments.xml"] = comments.encode()
rels = entries["word/_rels/document.xml.rels"].decode()
entries["word/_rels/document.xml.rels"] = rels.replace(
    "</Relationships>", '<Relationship Id="rIdNotes" Type="http://schemas.openxmlformats.org/officeDocument/2006/'
    'relationships/footnotes" Target="footnotes.xml"/><Relationship Id="rIdComments" Type="http://schemas.'
    'openxmlformats.org/officeDocument/2006/relationships/comments" Target="comments.xml"/></Relationships>').encode()
types = entries["[Content_Types].xml"].decode()
entries["[Content_Types].xml"] = types.replace(
    "</Types>", '<Override PartName="/word/footnotes.xml" ContentType="application/vnd.openxmlformats-'
    'officedocument.wordprocessingml.footnotes+xml"/><Override PartName="/word/comments.xml" ContentType='
    '"application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml"/></Types>').encode()
with zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED) as z:
    for name, data in entries.items():
        z.writestr(name, data)
