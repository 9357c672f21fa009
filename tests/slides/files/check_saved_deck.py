#!/usr/bin/python3
"""Reads a deck our program saved, with lxml alone, against the interchange deck it came from.

    check_saved_deck.py SAVED.pptx SOURCE.pptx PICTURE.jpg

Each case of the table below is one thing the saved deck must hold; a failed case prints one
line "case: what was found". Nothing is printed when every case holds.
"""
import posixpath
import sys
import zipfile

from lxml import etree

NS = {
    "p": "http://schemas.openxmlformats.org/presentationml/2006/main",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "c": "http://schemas.openxmlformats.org/drawingml/2006/chart",
    "rel": "http://schemas.openxmlformats.org/package/2006/relationships",
    "p14": "http://schemas.microsoft.com/office/powerpoint/2010/main",
}


class Deck:
    def __init__(self, path):
        self.zip = zipfile.ZipFile(path)
        self.names = set(self.zip.namelist())
        presentation = self.xml("ppt/presentation.xml")
        rels = self.rels("ppt/presentation.xml")
        self.slides = []
        for sld in presentation.findall("p:sldIdLst/p:sldId", NS):
            self.slides.append(rels[sld.get("{%s}id" % NS["r"])])

    def xml(self, name):
        return etree.fromstring(self.zip.read(name))

    def rels(self, part):
        folder, file = posixpath.split(part)
        name = posixpath.join(folder, "_rels", file + ".rels")
        out = {}
        if name not in self.names:
            return out
        for rel in self.xml(name).findall("rel:Relationship", NS):
            target = rel.get("Target")
            if rel.get("TargetMode") != "External":
                target = posixpath.normpath(posixpath.join(folder, target))
            out[rel.get("Id")] = target
        return out

    def slide(self, number):
        return self.xml(self.slides[number - 1])

    def tree_kinds(self, number):
        """The shape tree's elements in order: their kind and their text (or their picture bytes' size)."""
        out = []
        tree = self.slide(number).find("p:cSld/p:spTree", NS)
        rels = self.rels(self.slides[number - 1])
        for child in tree:
            tag = etree.QName(child).localname
            if tag in ("nvGrpSpPr", "grpSpPr"):
                continue
            text = "".join("".join(child.itertext()).split())  # the text without the layout's blanks
            if tag == "pic":
                blip = child.find(".//a:blip", NS)
                text = str(len(self.zip.read(rels[blip.get("{%s}embed" % NS["r"])])))
            if tag == "graphicFrame":
                text = "chart" if child.find(".//c:chart", NS) is not None else text
            out.append((tag, text))
        return out


def compare_decks(saved_path, source_path, checks):
    """Reads each (name, read) of `checks` from both decks and prints "name: saved ... source ..."
    for each that differs; returns the exit status, 1 when any does."""
    saved, source = Deck(saved_path), Deck(source_path)
    failures = 0
    for name, read in checks:
        got, want = read(saved), read(source)
        if got != want:
            print("%s: saved %r source %r" % (name, got, want))
            failures += 1
    return 1 if failures else 0


def attr_values(root, path, name):
    return [e.get(name) for e in root.iterfind(path, NS)]


def main():
    saved, source = Deck(sys.argv[1]), Deck(sys.argv[2])
    jpeg = open(sys.argv[3], "rb").read()
    failures = []

    def case(name, ok, found):
        if not ok:
            failures.append("%s: %s" % (name, found))

    s2 = saved.slide(2)
    paragraphs = s2.findall(".//a:p", NS)
    levels = [(p.find("a:pPr", NS).get("lvl") if p.find("a:pPr", NS) is not None else None,
               p.find("a:pPr/a:buChar", NS) is not None, p.find("a:pPr/a:buAutoNum", NS) is not None)
              for p in paragraphs]
    case("buChar at level 1", any(lvl == "1" and char for lvl, char, _ in levels), levels)
    case("buChar at level 0", any(lvl in (None, "0") and char for lvl, char, _ in levels), levels)
    case("buAutoNum", any(num for _, _, num in levels), levels)
    red_bold = [r for r in s2.iterfind(".//a:r", NS)
                if r.findtext("a:t", namespaces=NS) == "red bold" and r.find("a:rPr", NS).get("b") == "1"
                and r.find("a:rPr/a:solidFill/a:srgbClr", NS) is not None
                and r.find("a:rPr/a:solidFill/a:srgbClr", NS).get("val") == "FF0000"]
    plain = [r for r in s2.iterfind(".//a:r", NS) if r.findtext("a:t", namespaces=NS) == "Plain then "]
    case("the red bold run", len(red_bold) == 1, [etree.tostring(r) for r in s2.iterfind(".//a:r", NS)][:6])
    case("the run before it stays plain", len(plain) == 1 and plain[0].find("a:rPr", NS).get("b") != "1",
         [etree.tostring(r) for r in plain])

    s3 = saved.slide(3)
    presets = attr_values(s3, ".//a:prstGeom", "prst")
    case("roundRect", "roundRect" in presets, presets)
    case("ellipse", "ellipse" in presets, presets)
    dashes = attr_values(s3, ".//a:ln/a:prstDash", "val")
    case("dash", "dash" in dashes, dashes)
    widths = attr_values(s3, ".//a:ln", "w")
    case("2 pt and 4 pt outlines", "25400" in widths and "50800" in widths, widths)
    filled_text = [sp for sp in s3.iterfind(".//p:sp", NS)
                   if "Inside a shape" in "".join(sp.itertext())
                   and sp.find("p:spPr/a:solidFill/a:srgbClr", NS) is not None
                   and sp.find("p:spPr/a:solidFill/a:srgbClr", NS).get("val") == "1F4E79"
                   and sp.find("p:txBody/a:bodyPr", NS).get("anchor") == "ctr"]
    case("text in a filled, centred shape", len(filled_text) == 1, presets)

    s7 = saved.slide(7)
    rotations = attr_values(s7, ".//a:xfrm", "rot")
    case("rot 1800000", "1800000" in rotations, rotations)
    background = s7.find("p:cSld/p:bg/p:bgPr/a:solidFill/a:srgbClr", NS)
    case("p:bg FFF2CC", background is not None and background.get("val") == "FFF2CC",
         None if background is None else background.get("val"))
    case("Unicode text", "Ñandú, café, Ελληνικά, 日本語" in "".join(s7.itertext()), "".join(s7.itertext()))

    s5 = saved.slide(5)
    first_row = s5.find(".//a:tbl/a:tr", NS)
    fills = attr_values(first_row, "a:tc/a:tcPr/a:solidFill/a:srgbClr", "val") if first_row is not None else []
    texts = attr_values(first_row, "a:tc//a:rPr/a:solidFill/a:srgbClr", "val") if first_row is not None else []
    case("header cell fills", fills == ["1F4E79", "1F4E79"], fills)
    case("header text colours", texts == ["FFFFFF", "FFFFFF"], texts)

    s6 = saved.slide(6)
    chart_ref = s6.find(".//c:chart", NS)
    values = []
    if chart_ref is not None:
        part = saved.rels(saved.slides[5])[chart_ref.get("{%s}id" % NS["r"])]
        chart = saved.xml(part)
        values = [float(v.text) for v in chart.iterfind(".//c:ser/c:val//c:pt/c:v", NS)]
        title = "".join(chart.find("c:chart/c:title", NS).itertext()) if chart.find("c:chart/c:title", NS) is not None else ""
        case("chart title", title == "Quarterly sales", title)
        bar = chart.find(".//c:barChart/c:barDir", NS)
        case("a column chart", bar is not None and bar.get("val") == "col", etree.tostring(chart)[:200])
    case("a chart part with the values", values == [4, 7, 5, 8], values)

    blip = saved.slide(4).find("p:cSld/p:bg/p:bgPr/a:blipFill/a:blip", NS)
    background = saved.zip.read(saved.rels(saved.slides[3])[blip.get("{%s}embed" % NS["r"])]) if blip is not None else b""
    case("slide 4's picture background, byte-identical", background == jpeg, len(background))

    s8 = saved.slide(8)
    grey = s8.find("p:cSld/p:bg/p:bgPr/a:solidFill/a:srgbClr", NS)
    case("slide 8 keeps its layout's background", grey is not None and grey.get("val") == "E7E6E6",
         None if grey is None else grey.get("val"))
    case("slide 8 hidden", s8.get("show") in ("0", "false"), s8.get("show"))
    case("slides 1 to 7 shown", all(saved.slide(n).get("show") in (None, "1", "true") for n in range(1, 8)),
         [saved.slide(n).get("show") for n in range(1, 8)])
    aligns = [(p.find("a:pPr", NS).get("algn") if p.find("a:pPr", NS) is not None else None) or "l"
              for p in s8.iterfind(".//p:txBody/a:p", NS) if "".join(p.itertext())]
    case("paragraphs keep their own alignment", aligns == ["l", "ctr", "r"], aligns)
    shapes = [sp for sp in s8.iterfind(".//p:sp", NS) if sp.find("p:spPr/a:prstGeom", NS) is not None
              and sp.find("p:spPr/a:prstGeom", NS).get("prst") in ("rect", "triangle") and not "".join(sp.itertext())]
    alpha = [a.get("val") for a in s8.iterfind(".//p:spPr/a:solidFill/a:srgbClr/a:alpha", NS)]
    case("a half-transparent fill, its alpha as the file gave it", alpha == ["50000"], alpha)
    triangle = [sp for sp in shapes if sp.find("p:spPr/a:prstGeom", NS).get("prst") == "triangle"]
    drawn_outline = [sp for sp in triangle if sp.find("p:spPr/a:ln/a:solidFill", NS) is not None]
    case("no outline the file did not give", len(triangle) == 1 and not drawn_outline,
         [etree.tostring(sp) for sp in triangle])

    ends = [(ln.find("a:headEnd", NS).get("type") if ln.find("a:headEnd", NS) is not None else None,
             ln.find("a:tailEnd", NS).get("type") if ln.find("a:tailEnd", NS) is not None else None)
            for ln in s8.iterfind(".//p:spPr/a:ln", NS)]
    case("the line's two ends", ("triangle", "stealth") in ends, ends)

    media = [n for n in saved.names if n.startswith("ppt/media/")]
    case("JPEG media byte-identical", any(saved.zip.read(n) == jpeg for n in media), media)

    for number in range(1, len(source.slides) + 1):
        want = source.tree_kinds(number)
        got = saved.tree_kinds(number)
        case("slide %d tree in source order" % number, [k for k, _ in got] == [k for k, _ in want] and
             [t for _, t in got] == [t for _, t in want], (got, want))

    for line in failures:
        print(line)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
