"""Reads a .docx with python3-docx, an independent reader, and prints what it found, one fact a
line, for the export interop test.

Usage: read_python_docx.py IN.docx
Lines: "P<tab>style id<tab>text", "R<tab>flags<tab>text" for each run (plain and inside
hyperlinks, in order), "C<tab>row<tab>col<tab>text", "PICTURES<tab>n", "HEADER<tab>paragraphs
joined by |" and "FOOTER<tab>..." when the part exists, "TITLE<tab>text".
"""
import sys

import docx
from docx.oxml.ns import qn


def main(path):
    document = docx.Document(path)
    out = []
    for paragraph in document.paragraphs:
        style = paragraph._p.pPr.pStyle.val if paragraph._p.pPr is not None and paragraph._p.pPr.pStyle is not None else ""
        # python3-docx 0.8.11 skips runs inside w:hyperlink; read them from the XML.
        runs = paragraph._p.xpath("./w:r | ./w:hyperlink/w:r")
        text = "".join("".join(t.text or "" for t in r.iter(qn("w:t"))) for r in runs)
        out.append("P\t%s\t%s" % (style, text))
        for r in runs:
            run = docx.text.run.Run(r, paragraph)
            flags = "".join(k for k, v in (("b", run.bold), ("i", run.italic), ("u", run.underline),
                                           ("s", run.font.strike)) if v)
            out.append("R\t%s\t%s" % (flags, run.text))
    for table in document.tables:
        for r, row in enumerate(table.rows):
            for c, cell in enumerate(row.cells):
                out.append("C\t%d\t%d\t%s" % (r, c, cell.text))
    out.append("PICTURES\t%d" % len(document.inline_shapes))
    section = document.sections[-1]
    for kind, part in (("HEADER", section.header), ("FOOTER", section.footer)):
        if not part.is_linked_to_previous:
            out.append("%s\t%s" % (kind, "|".join(p.text for p in part.paragraphs)))
    out.append("TITLE\t%s" % document.core_properties.title)
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
