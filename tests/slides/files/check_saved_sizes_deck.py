#!/usr/bin/python3
"""The sizes deck, read with lxml alone.

    check_saved_sizes_deck.py --add-layout-table SOURCE.pptx
        puts a 2 x 2 table with columns of 1 and 2 inches and rows of 0.3 and 0.5 inch on the
        source's named layout (pptxgenjs places no tables on layouts);
    check_saved_sizes_deck.py SAVED.pptx SOURCE.pptx
        compares the saved deck with the source, one line "case: saved ... source ..." for each
        case that differs; nothing when every case holds.
"""
import posixpath
import shutil
import sys
import tempfile
import zipfile

from lxml import etree

from check_saved_deck import NS, Deck, compare_decks

A = NS["a"]
TABLE = """<p:graphicFrame xmlns:p="%s" xmlns:a="%s"><p:nvGraphicFramePr><p:cNvPr id="90" name="Grid"/>
<p:cNvGraphicFramePr/><p:nvPr/></p:nvGraphicFramePr><p:xfrm><a:off x="274320" y="3840480"/>
<a:ext cx="2743200" cy="731520"/></p:xfrm><a:graphic><a:graphicData uri="http://schemas.openxmlformats.org/drawingml/2006/table">
<a:tbl><a:tblGrid><a:gridCol w="914400"/><a:gridCol w="1828800"/></a:tblGrid>
<a:tr h="274320"><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>L1</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc>
<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>L2</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc></a:tr>
<a:tr h="457200"><a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>L3</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc>
<a:tc><a:txBody><a:bodyPr/><a:p><a:r><a:t>L4</a:t></a:r></a:p></a:txBody><a:tcPr/></a:tc></a:tr>
</a:tbl></a:graphicData></a:graphic></p:graphicFrame>""" % (NS["p"], A)


def layout_of(deck, number):
    for target in deck.rels(deck.slides[number - 1]).values():
        if "/slideLayouts/" in target:
            return target.lstrip("/")
    return None


def add_layout_table(path):
    deck = Deck(path)
    layout = layout_of(deck, 4)
    root = deck.xml(layout)
    root.find("p:cSld/p:spTree", NS).append(etree.fromstring(TABLE))
    with tempfile.NamedTemporaryFile(delete=False, suffix=".pptx") as out:
        copy = out.name
    with zipfile.ZipFile(path) as src, zipfile.ZipFile(copy, "w", zipfile.ZIP_DEFLATED) as dst:
        for item in src.infolist():
            data = etree.tostring(root, xml_declaration=True, encoding="UTF-8", standalone=True) \
                if item.filename == layout else src.read(item.filename)
            dst.writestr(item, data)
    shutil.move(copy, path)


def spacing(p, name):
    node = p.find("a:pPr/" + name, NS)
    if node is None or len(node) == 0:
        return None
    value = node[0]
    return (etree.QName(value).localname, value.get("val"))


def paragraphs(deck):
    return [("".join(p.itertext()), spacing(p, "a:spcBef"), spacing(p, "a:spcAft"), spacing(p, "a:lnSpc"))
            for p in deck.slide(1).iterfind(".//p:txBody/a:p", NS)]


def grid(root):
    """Each table's column widths and row heights in EMU, and its text."""
    return [([int(g.get("w")) for g in t.iterfind("a:tblGrid/a:gridCol", NS)],
             [int(r.get("h")) for r in t.iterfind("a:tr", NS)],
             ["".join(tc.itertext()).strip() for tc in t.iterfind("a:tr/a:tc", NS)])
            for t in root.iterfind(".//a:tbl", NS)]


def cell_text_formats(deck):
    """Each cell's alignment, and the size and slant of its first run."""
    out = []
    for tc in deck.slide(2).iterfind(".//a:tbl/a:tr/a:tc", NS):
        p = tc.find("a:txBody/a:p", NS)
        ppr = p.find("a:pPr", NS)
        rpr = p.find("a:r/a:rPr", NS)
        out.append((ppr.get("algn") if ppr is not None else None,
                    rpr.get("sz") if rpr is not None else None,
                    rpr.get("i") in ("1", "true") if rpr is not None else False))
    return out


def chart_parts(deck, part):
    rels = deck.rels(part)
    root = deck.xml(part)
    out = []
    for frame in root.iterfind(".//p:graphicFrame", NS):
        ref = frame.find(".//c:chart", NS)
        if ref is not None:
            out.append(rels[ref.get("{%s}id" % NS["r"])].lstrip("/"))
    return out


def legends(deck, part):
    """Each chart's legend position ("none" without a legend), in the order of the frames."""
    out = []
    for name in chart_parts(deck, part):
        legend = deck.xml(name).find("c:chart/c:legend", NS)
        pos = None if legend is None else legend.find("c:legendPos", NS)
        out.append("none" if legend is None else (pos.get("val") if pos is not None else "r"))
    return out


def groupings(deck, part):
    """Each chart's grouping and bar overlap, in the order of the frames."""
    out = []
    for name in chart_parts(deck, part):
        chart = deck.xml(name)
        node = chart.find("c:chart/c:plotArea/*/c:grouping", NS)
        kind = next((etree.QName(n).localname for n in chart.find("c:chart/c:plotArea", NS)
                     if etree.QName(n).localname.endswith("Chart")), None)
        # A grouping left out is the schema's default for the chart's type.
        default = {"barChart": "clustered", "lineChart": "standard"}.get(kind)
        grouping = default if node is None else node.get("val")
        overlap = chart.find("c:chart/c:plotArea/c:barChart/c:overlap", NS)
        out.append((kind, grouping, None if overlap is None or grouping == "clustered" else overlap.get("val")))
    return out


def layout_look(deck):
    layout = layout_of(deck, 4)
    c_sld = deck.xml(layout).find("p:cSld", NS)
    fill = c_sld.find("p:bg/p:bgPr/a:solidFill/a:srgbClr", NS)
    return (c_sld.get("name"), None if fill is None else fill.get("val"))


def layout_chart(deck):
    """The layout chart's kind and values."""
    out = []
    for name in chart_parts(deck, layout_of(deck, 4)):
        chart = deck.xml(name)
        out.append(([etree.QName(n).localname for n in chart.find("c:chart/c:plotArea", NS) if
                     etree.QName(n).localname.endswith("Chart")],
                    [v.text for v in chart.iterfind(".//c:val//c:v", NS)]))
    return out


def autofits(deck):
    out = []
    for body in deck.slide(5).iterfind(".//p:txBody/a:bodyPr", NS):
        fit = [etree.QName(n).localname for n in body if etree.QName(n).localname.endswith(("Autofit", "AutoFit"))]
        out.append(fit[0] if fit else None)
    return out


def main():
    if sys.argv[1] == "--add-layout-table":
        add_layout_table(sys.argv[2])
        return 0
    return compare_decks(sys.argv[1], sys.argv[2], [
        ("each paragraph's own spacing", paragraphs),
        ("column widths and row heights", lambda d: grid(d.slide(2))),
        ("cell text alignment, size and slant", cell_text_formats),
        ("legend positions", lambda d: legends(d, d.slides[2])),
        ("chart groupings", lambda d: groupings(d, d.slides[2])),
        ("the layout's name and background", layout_look),
        ("the layout's table", lambda d: grid(d.xml(layout_of(d, 4)))),
        ("the layout's chart", layout_chart),
        ("each box's autofit", autofits),
        ("slide 4 holds only its own text", lambda d: len(d.slide(4).findall("p:cSld/p:spTree/*", NS))),
    ])


if __name__ == "__main__":
    sys.exit(main())
