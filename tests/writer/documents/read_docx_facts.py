"""Reads a .docx with python3-docx and python3-lxml, independent readers, and prints what it
found, one fact a line (a line break inside a text as "\\n"):
  P<tab>style id<tab>text        per paragraph, then R<tab>flags<tab>text per run (b, i, u, s)
  S<tab>style name<tab>text      the paragraph's style as the reader names it
  L<tab>text<tab>level<tab>format<tab>label   a numbered paragraph (numPr of its own or its style's)
  SEC<tab>n<tab>width<tab>height<tab>orientation<tab>left<tab>right<tab>top<tab>bottom (twips)
  FN|EN<tab>paragraph text<tab>note text      per footnote or endnote reference
  CM<tab>author<tab>text<tab>references       per comment
  C<tab>row<tab>col<tab>text     per table cell
  TC<tab>row<tab>index<tab>span<tab>vMerge<tab>fill   per w:tc as written
  GRID<tab>w,w,...  and  BORDERS<tab>top,left,bottom,right,insideH,insideV   per table
  PICTURES<tab>n
  HDR|FTR<tab>n<tab>text         per section, its header's or footer's paragraphs joined by " | "

Usage: read_docx_facts.py IN.docx
"""
import sys
import zipfile

import docx
from docx.oxml.ns import qn
from lxml import etree

NS = {"w": "http://schemas.openxmlformats.org/wordprocessingml/2006/main"}


def val(node, name="w:val"):
    return node.get(qn(name)) if node is not None else None


def numbering(document, p):
    """(numId, ilvl) from the paragraph's numPr, else its styles'."""
    num_id, level = None, None
    elements = [p._p.pPr]
    style = p.style
    while style is not None:
        elements.append(style.element.pPr)
        style = style.base_style
    for ppr in elements:
        num_pr = ppr.find(qn("w:numPr")) if ppr is not None else None
        if num_pr is None:
            continue
        num_id = num_id or val(num_pr.find(qn("w:numId")))
        level = level or val(num_pr.find(qn("w:ilvl")))
    return num_id, int(level or 0)


def level_of(root, num_id, level):
    num = root.find("w:num[@w:numId='%s']" % num_id, NS) if root is not None else None
    if num is None:
        return None, None
    abstract = root.find("w:abstractNum[@w:abstractNumId='%s']" % val(num.find("w:abstractNumId", NS)), NS)
    lvl = abstract.find("w:lvl[@w:ilvl='%d']" % level, NS) if abstract is not None else None
    if lvl is None:
        return None, None
    return val(lvl.find("w:numFmt", NS)), val(lvl.find("w:lvlText", NS))


def text_of(node):
    return "".join(t.text or "" for t in node.iter(qn("w:t")))


def main(path):
    document = docx.Document(path)
    package = zipfile.ZipFile(path)
    names = package.namelist()
    part = lambda name: etree.fromstring(package.read(name)) if name in names else None
    num_root = part("word/numbering.xml")
    out = []
    for paragraph in document.paragraphs:
        ppr = paragraph._p.pPr
        style = ppr.pStyle.val if ppr is not None and ppr.pStyle is not None else ""
        out.append("P\t%s\t%s" % (style, paragraph.text))
        out.append("S\t%s\t%s" % (paragraph.style.name, paragraph.text))
        num_id, level = numbering(document, paragraph)
        if num_id is not None and num_id != "0":
            fmt, label = level_of(num_root, num_id, level)
            out.append("L\t%s\t%d\t%s\t%s" % (paragraph.text, level, fmt, label))
        for run in paragraph.runs:
            flags = "".join(k for k, v in (("b", run.bold), ("i", run.italic), ("u", run.underline),
                                           ("s", run.font.strike)) if v)
            out.append("R\t%s\t%s" % (flags, run.text))
    for n, s in enumerate(document.sections):
        twips = lambda length: str(round(length.twips)) if length is not None else "-"
        out.append("SEC\t%d\t%s\t%s\t%s\t%s\t%s\t%s\t%s" % (
            n, twips(s.page_width), twips(s.page_height), "landscape" if s.orientation == 1 else "portrait",
            twips(s.left_margin), twips(s.right_margin), twips(s.top_margin), twips(s.bottom_margin)))
        for kind, part_of in (("HDR", s.header), ("FTR", s.footer)):
            if not part_of.is_linked_to_previous:
                out.append("%s\t%d\t%s" % (kind, n, " | ".join(q.text for q in part_of.paragraphs)))
    body = part("word/document.xml")
    for kind, tag, name in (("FN", "footnote", "footnotes"), ("EN", "endnote", "endnotes")):
        notes = part("word/%s.xml" % name)
        for p in body.iter(qn("w:p")):
            for ref in p.iter(qn("w:%sReference" % tag)):
                note = notes.find("w:%s[@w:id='%s']" % (tag, val(ref, "w:id")), NS) if notes is not None else None
                out.append("%s\t%s\t%s" % (kind, text_of(p), text_of(note) if note is not None else "(missing)"))
    comments = part("word/comments.xml")
    for c in comments.findall("w:comment", NS) if comments is not None else []:
        refs = [r for r in body.iter(qn("w:commentReference")) if val(r, "w:id") == val(c, "w:id")]
        out.append("CM\t%s\t%s\t%d" % (val(c, "w:author"), text_of(c), len(refs)))
    for table in document.tables:
        for r, row in enumerate(table.rows):
            for c, cell in enumerate(row.cells):
                out.append("C\t%d\t%d\t%s" % (r, c, cell.text))
        tbl = table._tbl
        out.append("GRID\t" + ",".join(val(g, "w:w") or "" for g in tbl.iter(qn("w:gridCol"))))
        borders = tbl.find(qn("w:tblPr")).find(qn("w:tblBorders")) if tbl.find(qn("w:tblPr")) is not None else None
        sides = ("top", "left", "bottom", "right", "insideH", "insideV")
        out.append("BORDERS\t" + ",".join(str(val(borders.find(qn("w:" + s)))) if borders is not None else "None"
                                          for s in sides))
        for r, tr in enumerate(tbl.findall(qn("w:tr"))):
            for i, tc in enumerate(tr.findall(qn("w:tc"))):
                pr = tc.find(qn("w:tcPr"))
                get = lambda name: pr.find(qn(name)) if pr is not None else None
                vmerge = get("w:vMerge")
                out.append("TC\t%d\t%d\t%s\t%s\t%s" % (
                    r, i, val(get("w:gridSpan")) or "1",
                    "-" if vmerge is None else (val(vmerge) or "continue"), val(get("w:shd"), "w:fill") or "-"))
    out.append("PICTURES\t%d" % len(document.inline_shapes))
    sys.stdout.write("\n".join(line.replace("\n", "\\n") for line in out) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
