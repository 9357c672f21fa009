# A document for the footnote export test: python3-docx writes 60 one-line paragraphs ("Body
# paragraph N ..."), then footnotes are added by hand as ECMA-376 lays them out (python-docx has
# no footnotes): word/footnotes.xml with the separator notes and one note per reference, its
# content type and relationship, and a superscript w:footnoteReference at the end of each named
# paragraph (1-based). Without paragraphs the document has no notes.
# Usage: make_footnotes_docx.py OUT.docx [PARAGRAPH ...]
import io
import sys
import zipfile

import docx

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
NOTE_TEXTS = ["The first note.", "The second note.", "The third note."]

d = docx.Document()
for i in range(60):
    d.add_paragraph("Body paragraph %d with enough words to fill a line of the page, more or less." % (i + 1))
plain = io.BytesIO()
d.save(plain)
paragraphs = [int(a) for a in sys.argv[2:]]
src = zipfile.ZipFile(io.BytesIO(plain.getvalue()))
out = zipfile.ZipFile(sys.argv[1], "w", zipfile.ZIP_DEFLATED)
for item in src.infolist():
    data = src.read(item.filename)
    if paragraphs and item.filename == "[Content_Types].xml":
        data = data.replace(b"</Types>", b'<Override PartName="/word/footnotes.xml" ContentType="application/'
                            b'vnd.openxmlformats-officedocument.wordprocessingml.footnotes+xml"/></Types>')
    elif paragraphs and item.filename == "word/_rels/document.xml.rels":
        data = data.replace(b"</Relationships>", b'<Relationship Id="rIdNotes" Type="http://schemas.openxmlformats.org/'
                            b'officeDocument/2006/relationships/footnotes" Target="footnotes.xml"/></Relationships>')
    elif paragraphs and item.filename == "word/document.xml":
        for n, para in enumerate(paragraphs, start=1):
            at = data.index(b"Body paragraph %d with" % para)
            end = data.index(b"</w:p>", at)
            ref = b'<w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteReference w:id="%d"/></w:r>' % n
            data = data[:end] + ref + data[end:]
    out.writestr(item, data)
if paragraphs:
    notes = ['<w:footnote w:type="separator" w:id="-1"><w:p><w:r><w:separator/></w:r></w:p></w:footnote>',
             '<w:footnote w:type="continuationSeparator" w:id="0"><w:p><w:r><w:continuationSeparator/></w:r></w:p>'
             '</w:footnote>']
    for n in range(1, len(paragraphs) + 1):
        notes.append('<w:footnote w:id="%d"><w:p><w:r><w:rPr><w:vertAlign w:val="superscript"/></w:rPr><w:footnoteRef/>'
                     '</w:r><w:r><w:t xml:space="preserve"> %s</w:t></w:r></w:p></w:footnote>' % (n, NOTE_TEXTS[n - 1]))
    out.writestr("word/footnotes.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:footnotes xmlns:w="%s">%s'
                 '</w:footnotes>' % (W, "".join(notes)))
out.close()
