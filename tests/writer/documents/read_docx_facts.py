"""Reads a .docx with python3-docx, an independent reader, and prints what it found, one fact a
line: "P<tab>style id<tab>text" per paragraph, "R<tab>flags<tab>text" per run (b, i, u, s),
"C<tab>row<tab>col<tab>text" per table cell and "PICTURES<tab>n".

Usage: read_docx_facts.py IN.docx
"""
import sys

import docx


def main(path):
    document = docx.Document(path)
    out = []
    for paragraph in document.paragraphs:
        ppr = paragraph._p.pPr
        style = ppr.pStyle.val if ppr is not None and ppr.pStyle is not None else ""
        out.append("P\t%s\t%s" % (style, paragraph.text))
        for run in paragraph.runs:
            flags = "".join(k for k, v in (("b", run.bold), ("i", run.italic), ("u", run.underline),
                                           ("s", run.font.strike)) if v)
            out.append("R\t%s\t%s" % (flags, run.text))
    for table in document.tables:
        for r, row in enumerate(table.rows):
            for c, cell in enumerate(row.cells):
                out.append("C\t%d\t%d\t%s" % (r, c, cell.text))
    out.append("PICTURES\t%d" % len(document.inline_shapes))
    sys.stdout.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
