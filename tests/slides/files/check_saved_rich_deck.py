#!/usr/bin/python3
"""Reads a deck our program saved, with lxml alone, against the rich pptxgenjs deck it came from.

    check_saved_rich_deck.py SAVED.pptx SOURCE.pptx

Each case is one thing the saved deck must hold as the source held it; a failed case prints one
line "case: saved ... source ...". Nothing is printed when every case holds.
"""
import posixpath
import sys

from lxml import etree

from check_saved_deck import NS, compare_decks

R_ID = "{%s}id" % NS["r"]


def click(deck, number, node):
    """The target of the a:hlinkClick under node, or None."""
    link = node.find("a:hlinkClick", NS) if node is not None else None
    if link is None:
        return None
    return deck.rels(deck.slides[number - 1]).get(link.get(R_ID))


def run_links(deck):
    return [(r.findtext("a:t", namespaces=NS), click(deck, 1, r.find("a:rPr", NS)))
            for r in deck.slide(1).iterfind(".//p:txBody//a:r", NS)]


def element_links(deck, tag):
    return [click(deck, 1, e.find("*/p:cNvPr", NS)) for e in deck.slide(1).iterfind("p:cSld/p:spTree/" + tag, NS)
            if e.find("*/p:cNvPr/a:hlinkClick", NS) is not None]


def picture_turns(deck):
    return [tuple(x.get(a) for a in ("rot", "flipH", "flipV"))
            for x in deck.slide(2).iterfind("p:cSld/p:spTree/p:pic/p:spPr/a:xfrm", NS)]


def side(ln):
    if ln is None or ln.find("a:noFill", NS) is not None:
        return None
    color = ln.find("a:solidFill/a:srgbClr", NS)
    return (ln.get("w") or None, None if color is None else color.get("val"))


def cells(deck):
    out = []
    for tr in deck.slide(3).iterfind(".//a:tbl/a:tr", NS):
        for tc in tr.iterfind("a:tc", NS):
            pr = tc.find("a:tcPr", NS)
            fill = pr.find("a:solidFill/a:srgbClr", NS)
            out.append({
                "text": "".join(tc.find("a:txBody", NS).itertext()) if tc.find("a:txBody", NS) is not None else "",
                "merge": tuple(tc.get(a) in ("1", "true") if a.endswith("Merge") else int(tc.get(a) or 1)
                               for a in ("gridSpan", "rowSpan", "hMerge", "vMerge")),
                "anchor": pr.get("anchor") or "t",
                "margins": tuple(int(pr.get(a) or d) for a, d in
                                 (("marL", 91440), ("marR", 91440), ("marT", 45720), ("marB", 45720))),
                "fill": None if fill is None else fill.get("val"),
                "sides": tuple(side(pr.find(s, NS)) for s in ("a:lnL", "a:lnR", "a:lnT", "a:lnB")),
            })
    return out


def spacing(p, name):
    node = p.find("a:pPr/" + name, NS)
    if node is None:
        return None
    value = node.find("*")
    return (etree.QName(value).localname, value.get("val"))


def paragraphs(deck):
    return [("".join(p.itertext()), spacing(p, "a:spcBef"), spacing(p, "a:spcAft"), spacing(p, "a:lnSpc"))
            for p in deck.slide(4).iterfind(".//p:txBody/a:p", NS)]


def insets(deck):
    return [tuple(int(b.get(a) or d) for a, d in (("lIns", 91440), ("tIns", 45720), ("rIns", 91440), ("bIns", 45720)))
            for b in deck.slide(4).iterfind(".//p:txBody/a:bodyPr", NS)]


def sections(deck):
    """Each section of the presentation: its name and the number of its slides."""
    root = deck.xml("ppt/presentation.xml")
    return [(s.get("name"), len(s.findall(".//p14:sldId", NS))) for s in root.iterfind(".//p14:section", NS)]


def run_marks(deck):
    out = []
    for r in deck.slide(5).iterfind(".//p:txBody//a:r", NS):
        pr = r.find("a:rPr", NS)
        mark = pr.find("a:highlight/a:srgbClr", NS) if pr is not None else None
        out.append((r.findtext("a:t", namespaces=NS), None if pr is None else pr.get("u"),
                    None if mark is None else mark.get("val")))
    return out


def first_rel(deck, part, kind):
    folder, file = posixpath.split(part)
    name = posixpath.join(folder, "_rels", file + ".rels")
    if name not in deck.names:
        return None
    for rel in deck.xml(name).findall("rel:Relationship", NS):
        if rel.get("Type").endswith("/" + kind):
            return posixpath.normpath(posixpath.join(folder, rel.get("Target")))
    return None


def art(deck, number):
    """What a slide's layout and master draw under it: each non-placeholder element's kind, fill and text."""
    out = []
    layout = first_rel(deck, deck.slides[number - 1], "slideLayout")
    parts = [first_rel(deck, layout, "slideMaster"), layout] if layout else []
    for part in parts:
        if part is None:
            continue
        for child in deck.xml(part).find("p:cSld/p:spTree", NS):
            tag = etree.QName(child).localname
            if tag in ("nvGrpSpPr", "grpSpPr") or child.find("*/p:nvPr/p:ph", NS) is not None:
                continue
            fill = child.find("p:spPr/a:solidFill/a:srgbClr", NS)
            out.append((tag, None if fill is None else fill.get("val"), "".join(child.itertext()).strip()))
    return sorted(out, key=repr)


def main():
    return compare_decks(sys.argv[1], sys.argv[2], [
        ("the runs keep their own links", run_links),
        ("the picture keeps its link", lambda d: element_links(d, "p:pic")),
        ("the shape keeps its link", lambda d: element_links(d, "p:sp")),
        ("pictures keep their turns and flips", picture_turns),
        ("table cells keep merges, anchors, margins, fills and sides",
         lambda d: [(c["text"], c["merge"], c["anchor"], c["margins"], c["fill"]) for c in cells(d)]),
        ("the merged cell's four sides", lambda d: cells(d)[0]["sides"]),
        ("paragraph spacing", paragraphs),
        ("text box insets", insets),
        ("double underlines and highlights", run_marks),
        ("sections", sections),
        ("slide 1's layout art", lambda d: art(d, 1)),
        ("slide 2 stands on a plain layout", lambda d: art(d, 2)),
    ])


if __name__ == "__main__":
    sys.exit(main())
