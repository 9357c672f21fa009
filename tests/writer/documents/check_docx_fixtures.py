"""Reads a .docx that Kestova-Writer saved from one of the round-trip fixtures with python3-docx
and python3-lxml, independent readers, and prints one line per case: "<case><TAB>ok" or
"<case><TAB>FAIL<TAB>what was found".

Usage: check_docx_fixtures.py a|b SAVED.docx ORIGINAL.docx
"""
import sys
import zipfile

import docx
from docx.enum.section import WD_ORIENT
from docx.oxml.ns import qn
from lxml import etree

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
NS = {"w": W}
results = []


def case(name, ok, found=""):
    results.append("%s\t%s" % (name, "ok" if ok else "FAIL\t" + str(found)))


def part(path, name):
    with zipfile.ZipFile(path) as z:
        return z.read(name) if name in z.namelist() else None


def paragraph(document, text):
    for p in document.paragraphs:
        if p.text == text:
            return p
    return None


def numbering_of(document, p):
    """(numId, ilvl) of a paragraph: its own numPr, else its style's (following basedOn)."""
    num_id, level = None, None
    ppr = p._p.pPr
    if ppr is not None and ppr.numPr is not None:
        if ppr.numPr.numId is not None:
            num_id = ppr.numPr.numId.val
        if ppr.numPr.ilvl is not None:
            level = ppr.numPr.ilvl.val
    style = p.style
    while style is not None and (num_id is None or level is None):
        sppr = style.element.pPr
        if sppr is not None and sppr.numPr is not None:
            if num_id is None and sppr.numPr.numId is not None:
                num_id = sppr.numPr.numId.val
            if level is None and sppr.numPr.ilvl is not None:
                level = sppr.numPr.ilvl.val
        style = style.base_style
    return num_id, level or 0


def level_format(path, num_id, level):
    xml = part(path, "word/numbering.xml")
    if xml is None or num_id is None:
        return None
    root = etree.fromstring(xml)
    num = root.find("w:num[@w:numId='%s']" % num_id, NS)
    if num is None:
        return None
    abstract_id = num.find("w:abstractNumId", NS).get(qn("w:val"))
    abstract = root.find("w:abstractNum[@w:abstractNumId='%s']" % abstract_id, NS)
    lvl = abstract.find("w:lvl[@w:ilvl='%d']" % level, NS) if abstract is not None else None
    return lvl.find("w:numFmt", NS).get(qn("w:val")) if lvl is not None else None


def check_a(saved, original):
    d = docx.Document(saved)
    for text, style in (("Quarterly Report", "Heading 1"), ("Regional Summary", "Heading 2"),
                        ("Numbers tell the story.", "Quote"), ("Page Two Heading", "Heading 1"),
                        ("First bullet", "List Bullet"), ("First step", "List Number")):
        p = paragraph(d, text)
        case("style " + text, p is not None and p.style.name == style, p.style.name if p is not None else "missing")
    body = paragraph(d, "Sales were BIGWORD this year.")
    sizes = [(r.text, r.font.size.pt if r.font.size is not None else None) for r in body.runs] if body else []
    big = [s for t, s in sizes if t == "BIGWORD"]
    others = [s for t, s in sizes if t != "BIGWORD"]
    case("BIGWORD alone at 20 pt", big == [20.0] and all(s != 20.0 for s in others), sizes)
    # Each list paragraph on its level, in a list of its kind, its level drawn as in the original.
    o = docx.Document(original)
    for text, fmt, level in (("First bullet", "bullet", 0), ("Nested bullet", "bullet", 1),
                             ("First step", "decimal", 0), ("Second step", "decimal", 0)):
        p, q = paragraph(d, text), paragraph(o, text)
        num_id, ilvl = numbering_of(d, p) if p is not None else (None, None)
        found = (level_format(saved, num_id, 0), level_format(saved, num_id, ilvl)) if p is not None else None
        o_num, o_level = numbering_of(o, q)
        want = (fmt, level_format(original, o_num, o_level))
        case("numPr and level " + text, found == want and ilvl == level, (num_id, ilvl, found, want))
    sections = d.sections
    case("section 2 landscape", len(sections) == 2 and sections[1].orientation == WD_ORIENT.LANDSCAPE and
         sections[1].page_width > sections[1].page_height,
         [(s.orientation, s.page_width, s.page_height) for s in sections])
    case("header text", "HEADER-TEXT" in "|".join(p.text for p in sections[0].header.paragraphs),
         [p.text for p in sections[0].header.paragraphs])
    case("footer text", "FOOTER-TEXT" in "|".join(p.text for p in sections[0].footer.paragraphs),
         [p.text for p in sections[0].footer.paragraphs])
    # The page break: before the heading of page two, as a page-break-before or a page break run.
    broke, found = False, []
    for p in d.paragraphs:
        ppr = p._p.pPr
        if ppr is not None and ppr.find(qn("w:pageBreakBefore")) is not None:
            found.append(("before", p.text))
            broke = broke or p.text in ("", "Page Two Heading")
        for br in p._p.iter(qn("w:br")):
            if br.get(qn("w:type")) == "page":
                found.append(("br", p.text))
                broke = True
        if p.text == "Page Two Heading":
            break
    case("page break", broke, found)
    table = d.tables[0] if d.tables else None
    if table is not None:
        rows = table._tbl.findall(qn("w:tr"))
        first = rows[0].findall(qn("w:tc"))[0]
        span = first.tcPr.gridSpan.val if first.tcPr is not None and first.tcPr.gridSpan is not None else 1
        case("span 2", span == 2, span)
        merges = []
        for row in rows:
            cells = row.findall(qn("w:tc"))
            last = cells[-1]
            vm = last.tcPr.find(qn("w:vMerge")) if last.tcPr is not None else None
            merges.append(None if vm is None else (vm.get(qn("w:val")) or "continue"))
        case("vMerge", merges == [None, "restart", "continue"], merges)
    else:
        case("span 2", False, "no table")
        case("vMerge", False, "no table")
    case("styles part kept", part(saved, "word/styles.xml") == part(original, "word/styles.xml"),
         len(part(saved, "word/styles.xml") or b""))
    saved_media = [n for n in zipfile.ZipFile(saved).namelist() if n.startswith("word/media/")]
    original_media = [n for n in zipfile.ZipFile(original).namelist() if n.startswith("word/media/")]
    same = len(saved_media) == 1 and len(original_media) == 1 and \
        part(saved, saved_media[0]) == part(original, original_media[0])
    case("picture bytes identical", same, (saved_media, original_media))


def check_b(saved, original):
    d = docx.Document(saved)
    s = d.sections[0]
    case("A4", round(s.page_width.twips) == 11906 and round(s.page_height.twips) == 16838,
         (s.page_width.twips, s.page_height.twips))
    body = etree.fromstring(part(saved, "word/document.xml"))
    notes = part(saved, "word/footnotes.xml")
    ok, found = False, []
    for p in body.iter(qn("w:p")):
        for ref in p.iter(qn("w:footnoteReference")):
            text = "".join(t.text or "" for t in p.iter(qn("w:t")))
            note_id = ref.get(qn("w:id"))
            note = etree.fromstring(notes).find("w:footnote[@w:id='%s']" % note_id, NS) if notes else None
            note_text = "".join(t.text or "" for t in note.iter(qn("w:t"))) if note is not None else None
            found.append((text, note_id, note_text))
            ok = ok or ("Sales rose" in text and note_text is not None and
                        "Source: internal sales figures." in note_text)
    case("footnote text under its reference", ok, found)
    comments = part(saved, "word/comments.xml")
    ok, found = False, []
    if comments:
        for c in etree.fromstring(comments).findall("w:comment", NS):
            text = "".join(t.text or "" for t in c.iter(qn("w:t")))
            refs = [r for r in body.iter(qn("w:commentReference")) if r.get(qn("w:id")) == c.get(qn("w:id"))]
            found.append((c.get(qn("w:author")), text, len(refs)))
            ok = ok or (c.get(qn("w:author")) == "Ada Reviewer" and "Check this figure" in text and refs)
    case("comment with its author", ok, found)
    header = s.header
    ok, found = False, []
    for p in header.paragraphs:
        instr = "".join(t.text or "" for t in p._p.iter(qn("w:instrText")))
        simple = "".join(f.get(qn("w:instr")) or "" for f in p._p.iter(qn("w:fldSimple")))
        found.append((p.text, instr, simple))
        ok = ok or (p.text.startswith("Page ") and "PAGE" in instr + simple)
    case("PAGE field inside the header paragraph", ok, found)
    table = d.tables[0] if d.tables else None
    ok, found = False, "no table"
    if table is not None:
        cells = table._tbl.findall(qn("w:tr"))[1].findall(qn("w:tc"))
        texts = ["".join(t.text or "" for t in c.iter(qn("w:t"))) for c in cells]
        span = cells[0].tcPr.gridSpan.val if cells[0].tcPr is not None and cells[0].tcPr.gridSpan is not None else 1
        found = (texts, span)
        ok = texts == ["A2-B2 merged", "C2"] and span == 2
    case("2-column span", ok, found)


def main(which, saved, original):
    (check_a if which == "a" else check_b)(saved, original)
    sys.stdout.write("\n".join(results) + "\n")


if __name__ == "__main__":
    main(*sys.argv[1:4])
