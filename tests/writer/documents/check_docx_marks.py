"""Reads a .docx that Kestova-Writer saved with python3-docx and python3-lxml, independent
readers, and prints one line per case: "<case><TAB>ok" or "<case><TAB>FAIL<TAB>what was found".

Usage: check_docx_marks.py file SAVED.docx ORIGINAL.docx   (a file another program wrote)
       check_docx_marks.py own SAVED.docx                  (Writer's own document of the test)
"""
import sys
import zipfile

import docx
from lxml import etree

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
W14 = "http://schemas.microsoft.com/office/word/2010/wordml"
W15 = "http://schemas.microsoft.com/office/word/2012/wordml"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
NS = {"w": W, "w15": W15, "v": "urn:schemas-microsoft-com:vml", "r": R}
results = []


def case(name, ok, found=""):
    results.append("%s\t%s" % (name, "ok" if ok else "FAIL\t" + str(found)))


def part(path, name):
    with zipfile.ZipFile(path) as z:
        return etree.fromstring(z.read(name)) if name in z.namelist() else None


def q(name):
    prefix, local = name.split(":")
    return "{%s}%s" % (NS[prefix], local)


def bookmarks(path):
    """(name, (paragraph, offset), (paragraph, offset)) of every bookmark, offsets in characters."""
    body = part(path, "word/document.xml").find("w:body", NS)
    starts, found, ids = {}, [], []
    for pi, p in enumerate(body.findall("w:p", NS)):
        at = 0
        for e in p.iter():
            if e.tag == q("w:t"):
                at += len(e.text or "")
            elif e.tag in (q("w:tab"), q("w:br")):
                at += 1
            elif e.tag == q("w:bookmarkStart"):
                ids.append(e.get(q("w:id")))
                starts[e.get(q("w:id"))] = (e.get(q("w:name")), (pi, at))
            elif e.tag == q("w:bookmarkEnd") and e.get(q("w:id")) in starts:
                name, start = starts.pop(e.get(q("w:id")))
                found.append((name, start, (pi, at)))
    return sorted(found), ids, starts


def anchors(path):
    body = part(path, "word/document.xml")
    return [(h.get(q("w:anchor")), "".join(h.itertext())) for h in body.iter(q("w:hyperlink")) if h.get(q("w:anchor"))]


def page_borders(path):
    sect = part(path, "word/document.xml").find("w:body/w:sectPr", NS)
    b = sect.find("w:pgBorders", NS) if sect is not None else None
    if b is None:
        return None
    return (dict(b.attrib), [(etree.QName(s).localname, dict(s.attrib)) for s in b])


def opens(path):
    try:
        docx.Document(path)
        return True, ""
    except Exception as e:  # noqa: BLE001 - any failure of the reader is the finding
        return False, e


def check_file(saved, original):
    ok, why = opens(saved)
    case("opens in python-docx", ok, why)
    mine, ids, unclosed = bookmarks(saved)
    theirs, _, _ = bookmarks(original)
    case("bookmark names and ranges", mine == theirs, (mine, theirs))
    case("bookmark ids unique and closed", len(ids) == len(set(ids)) and not unclosed, (ids, unclosed))
    case("internal link anchor", anchors(saved) == anchors(original), (anchors(saved), anchors(original)))
    case("page border", page_borders(saved) == page_borders(original) and page_borders(saved) is not None,
         (page_borders(saved), page_borders(original)))


def check_own(saved):
    ok, why = opens(saved)
    case("opens in python-docx", ok, why)
    mine, ids, unclosed = bookmarks(saved)
    expected = [("intro", (0, 0), (0, 5)), ("span", (0, 6), (1, 3))]
    case("bookmarks", mine == expected and len(ids) == len(set(ids)) and not unclosed, (mine, ids))
    case("link to a bookmark", anchors(saved) == [("intro", "go")], anchors(saved))
    borders = page_borders(saved)
    sides = borders[1] if borders else []
    case("page border", borders is not None and len(sides) == 4 and
         all(a.get(q("w:sz")) == "24" and a.get(q("w:color")) == "336699" and a.get(q("w:val")) == "single"
             for _, a in sides), borders)
    # The watermark: a text shape in the header the last section shows.
    document = part(saved, "word/document.xml")
    ref = document.find("w:body/w:sectPr/w:headerReference", NS)
    rels = part(saved, "word/_rels/document.xml.rels")
    target = None
    if ref is not None:
        for rel in rels:
            if rel.get("Id") == ref.get(q("r:id")):
                target = rel.get("Target")
    header = part(saved, "word/" + target) if target else None
    texts = [t.get("string") for t in header.iter(q("v:textpath")) if t.get("string")] if header is not None else []
    case("watermark", texts == ["DRAFT"], texts)
    # The resolved comment: done on its last paragraph's id, and the part is declared.
    comments = part(saved, "word/comments.xml")
    extended = part(saved, "word/commentsExtended.xml")
    done = {}
    if extended is not None:
        for c in extended.findall("w15:commentEx", NS):
            done[c.get(q("w15:paraId"))] = c.get(q("w15:done"))
    states = []
    for c in comments.findall("w:comment", NS) if comments is not None else []:
        last = c.findall("w:p", NS)[-1]
        states.append(("".join(c.itertext()), done.get(last.get("{%s}paraId" % W14))))
    case("resolved comment", states == [("open one", "0"), ("done one", "1")], states)
    with zipfile.ZipFile(saved) as z:
        types = z.read("[Content_Types].xml").decode()
        rels_text = z.read("word/_rels/document.xml.rels").decode()
    case("commentsExtended declared", "commentsExtended+xml" in types and "commentsExtended.xml" in rels_text)


if sys.argv[1] == "file":
    check_file(sys.argv[2], sys.argv[3])
else:
    check_own(sys.argv[2])
print("\n".join(results))
