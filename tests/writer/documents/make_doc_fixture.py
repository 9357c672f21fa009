#!/usr/bin/python3
"""Writes doc_src.doc, the legacy .doc fixture, from the Word 97 binary format: a WordDocument
stream (header, text of three pieces, one page of character properties and pages of paragraph
properties) and a 1Table stream (style sheet, piece table, bin tables), in a compound file
written by libgsf (python3-gi). Run once; the output is committed beside it:

    /usr/bin/python3 make_doc_fixture.py doc_src.doc

With --variant NAME it writes another copy for the reader's tests instead (VARIANTS; "line-break"
ends the document in "first line", a manual line break and "second line");
with --streams OUT [VARIANT] the two streams alone, as the .doc fuzz target reads them ("S", the
WordDocument stream's size in four bytes, the stream, the table stream).

The content is that of doc_src.html: two headings, a paragraph with bold, italic and underlined
words that ends in "Accents: café, Ñandú, €5." (a 16-bit piece; the pieces around it are 8-bit), a
bullet and a numbered list, a 3x3 table whose last row has one cell over
two columns, a field (code dropped, result kept), a centred line and a paragraph after it.
"""
import struct
import sys

import gi

gi.require_version("Gsf", "1")
from gi.repository import Gsf  # noqa: E402

BOLD, ITALIC, UNDERLINE = [struct.pack("<HB", 0x0835, 1)], [struct.pack("<HB", 0x0836, 1)], [struct.pack("<HB", 0x2A3E, 1)]
IN_TABLE = struct.pack("<HB", 0x2416, 1) + struct.pack("<HI", 0x6649, 1)
CENTRED = struct.pack("<HB", 0x2403, 1)
# A paragraph of list use 1 (bullets) or 2 (numbers), level 0.
BULLET, NUMBER = (struct.pack("<HH", 0x460B, use) + struct.pack("<HB", 0x260A, 0) for use in (1, 2))


def cell_layout(edges, flags=None):
    """sprmTDefTable: the cell count, the edges, a 20-byte record per cell (its first two bytes
    the merge flags: 1 starts cells merged across, 2 goes on from the cell before, 0x60 starts
    cells merged down, 0x20 goes on from the cell above)."""
    cells = len(edges) - 1
    rest = bytes([cells]) + b"".join(struct.pack("<h", e) for e in edges)
    for i in range(cells):
        rest += struct.pack("<HH", flags[i] if flags else 0, edges[i + 1] - edges[i]) + bytes(16)
    return struct.pack("<HH", 0xD608, len(rest) + 1) + rest


def row_end(edges, flags=None):
    return IN_TABLE + struct.pack("<HB", 0x2417, 1) + cell_layout(edges, flags)


def merged_table():
    """The "merged-cells" variant's table: "Spanning two" over two equal cells by merge flags,
    and "Price" merged down over "2.50"."""
    return [
        (0, IN_TABLE, [("Name", [])], "\x07"),
        (0, IN_TABLE, [("Qty", [])], "\x07"),
        (0, IN_TABLE, [("Price", [])], "\x07"),
        (0, row_end(W3, [0, 0, 0x60]), [], "\x07"),
        (0, IN_TABLE, [("Widget", [])], "\x07"),
        (0, IN_TABLE, [("4", [])], "\x07"),
        (0, IN_TABLE, [("2.50", [])], "\x07"),
        (0, row_end(W3, [0, 0, 0x20]), [], "\x07"),
        (0, IN_TABLE, [("Spanning two", [])], "\x07"),
        (0, IN_TABLE, [], "\x07"),
        (0, IN_TABLE, [("9.99", [])], "\x07"),
        (0, row_end(W3, [1, 2, 0]), [], "\x07"),
    ]


# The document: pieces of (8-bit?, paragraphs); a paragraph is (style, paragraph properties,
# [(text, character properties)], mark). Style 1 and 2 are heading 1 and heading 2. A paragraph
# without a mark goes on in the next piece (the third one ends in the 16-bit piece).
W3 = [0, 2000, 4000, 6000]
PIECES = [
    (True, [
        (1, b"", [("Heading One", [])], "\r"),
        (2, b"", [("Heading Two", [])], "\r"),
        (0, b"", [("This paragraph has ", []), ("bold", BOLD), (", ", []), ("italic", ITALIC), (" and ", []),
                  ("underlined", UNDERLINE), (" words. ", [])], ""),
    ]),
    (False, [
        (0, b"", [("Accents: caf\u00e9, \u00d1and\u00fa, \u20ac5.", [])], "\r"),
    ]),
    (True, [
        (0, BULLET, [("First bullet", [])], "\r"),
        (0, BULLET, [("Second bullet", [])], "\r"),
        (0, NUMBER, [("First number", [])], "\r"),
        (0, NUMBER, [("Second number", [])], "\r"),
        (0, IN_TABLE, [("Name", [])], "\x07"),
        (0, IN_TABLE, [("Qty", [])], "\x07"),
        (0, IN_TABLE, [("Price", [])], "\x07"),
        (0, row_end(W3), [], "\x07"),
        (0, IN_TABLE, [("Widget", [])], "\x07"),
        (0, IN_TABLE, [("4", [])], "\x07"),
        (0, IN_TABLE, [("2.50", [])], "\x07"),
        (0, row_end(W3), [], "\x07"),
        (0, IN_TABLE, [("Spanning two", [])], "\x07"),
        (0, IN_TABLE, [("9.99", [])], "\x07"),
        (0, row_end([0, 4000, 6000]), [], "\x07"),
        (0, b"", [("See ", []), ("\x13 HYPERLINK \"https://example.com/\" \x14", []), ("the site", UNDERLINE),
                  ("\x15.", [])], "\r"),
        (0, CENTRED, [("Centred line.", [])], "\r"),
        (0, b"", [("Paragraph after the table.", [])], "\r"),
    ]),
]

TEXT_AT = 1024
PAGE = 512


def encode(narrow, text):
    return text.encode("cp1252") if narrow else text.encode("utf-16-le")


def layout(variant=None):
    """The text bytes from TEXT_AT on, the pieces (cp first, cp limit, byte offset, narrow), the
    character runs (fc first, fc limit, grpprl) and paragraph runs (fc first, fc limit, istd, grpprl)."""
    text, pieces, chars, paras = b"", [], [], []
    cp, para_first = 0, None
    for narrow, paragraphs in PIECES:
        if variant == "merged-cells" and len(paragraphs) > 8:
            paragraphs = paragraphs[:4] + merged_table() + paragraphs[15:]
        if variant == "line-break" and len(paragraphs) > 8:
            # The last paragraph holds a manual line break (0x0B), the second line in bold.
            paragraphs = paragraphs[:-1] + [(0, b"", [("first line\x0b", []), ("second line", BOLD)], "\r")]
        if not narrow and len(text) % 2:
            text += b"\0"
        start_cp, start_at = cp, TEXT_AT + len(text)
        for style, pap, runs, mark in paragraphs:
            if para_first is None:
                para_first = TEXT_AT + len(text)
            for body, sprms in runs + ([(mark, [])] if mark else []):
                data = encode(narrow, body)
                chars.append((TEXT_AT + len(text), TEXT_AT + len(text) + len(data), b"".join(sprms)))
                text += data
                cp += len(body)
            if mark:
                paras.append((para_first, TEXT_AT + len(text), style, pap))
                para_first = None
        pieces.append((start_cp, cp, start_at, narrow))
    return text, cp, pieces, chars, paras


def char_page(runs):
    count = len(runs)
    page = bytearray(PAGE)
    for i, (first, _, _) in enumerate(runs):
        struct.pack_into("<I", page, 4 * i, first)
    struct.pack_into("<I", page, 4 * count, runs[-1][1])
    at = PAGE - 1
    for i, (_, _, grpprl) in enumerate(runs):
        if not grpprl:
            continue
        at = (at - 1 - len(grpprl)) & ~1
        page[at] = len(grpprl)
        page[at + 1:at + 1 + len(grpprl)] = grpprl
        page[4 * (count + 1) + i] = at // 2
    assert at > 5 * count + 4
    page[PAGE - 1] = count
    return bytes(page)


def para_pages(runs):
    """Paragraph runs packed into as many pages as they need."""
    pages, todo = [], list(runs)
    while todo:
        for count in range(len(todo), 0, -1):
            page = para_page(todo[:count])
            if page:
                break
        pages.append((todo[0][0], todo[count - 1][1], page))
        todo = todo[count:]
    return pages


def para_page(runs):
    count = len(runs)
    page = bytearray(PAGE)
    for i, (first, _, _, _) in enumerate(runs):
        struct.pack_into("<I", page, 4 * i, first)
    struct.pack_into("<I", page, 4 * count, runs[-1][1])
    at = PAGE - 1
    for i, (_, _, istd, grpprl) in enumerate(runs):
        body = struct.pack("<H", istd) + grpprl
        head = bytes([(len(body) + 1) // 2]) if len(body) % 2 else bytes([0, len(body) // 2])
        at = (at - len(head) - len(body)) & ~1
        if at < 4 * (count + 1) + 13 * count:
            return None
        page[at:at + len(head) + len(body)] = head + body
        page[4 * (count + 1) + 13 * i] = at // 2
    page[PAGE - 1] = count
    return bytes(page)


def style(sti, name, base, stk=1):
    name_bytes = struct.pack("<H", len(name)) + name.encode("utf-16-le") + b"\0\0"
    base_part = struct.pack("<HHHHH", sti, stk | (base << 4), 2 | (0 << 4), 0, 0)
    upx = struct.pack("<HH", 2, 0) + struct.pack("<H", 0)
    std = base_part + name_bytes + upx
    return struct.pack("<H", len(std)) + std


def style_sheet():
    styles = [style(0, "Normal", 0x0FFF), style(1, "heading 1", 0), style(2, "heading 2", 0), style(3, "heading 3", 0)]
    info = struct.pack("<HHHHHHHHH", len(styles), 10, 1, 0x5B, 15, 0, 0, 0, 0)
    return struct.pack("<H", len(info)) + info + b"".join(styles)


def lists():
    """Two simple lists (one level each): bullets and "1." numbers; list use n names list n."""
    records, levels = b"", b""
    for lsid, nfc, label, nums in ((0x100, 23, "\uf0b7", 0), (0x200, 0, "\x00.", 1)):
        records += struct.pack("<II", lsid, 0) + struct.pack("<H", 0x0FFF) * 9 + bytes([1, 0])
        lvlf = struct.pack("<IBB", 1, nfc, 0) + bytes([nums] + [0] * 8) + bytes([0]) + struct.pack("<II", 0, 0)
        lvlf += bytes([0, 0, 0, 0])
        levels += lvlf + struct.pack("<H", len(label)) + label.encode("utf-16-le")
    lst = struct.pack("<H", 2) + records + levels
    lfo = struct.pack("<I", 2) + b"".join(struct.pack("<IIIBBBB", lsid, 0, 0, 0, 0, 0, 0) for lsid in (0x100, 0x200))
    lfo += struct.pack("<I", 0xFFFFFFFF) * 2
    return lst, lfo


def bin_table(spans):
    """(fc first, fc limit, page number) per page."""
    data = b"".join(struct.pack("<I", first) for first, _, _ in spans) + struct.pack("<I", spans[-1][1])
    return data + b"".join(struct.pack("<I", pn) for _, _, pn in spans)


# Other copies: each of the first six breaks one thing the reader needs; "merged-cells" gives the
# table's spans by merge flags instead of cell widths, and merges "2.50" into "Price" above it.
VARIANTS = ("no-word-document", "no-table-stream", "clx-past-table", "piece-past-stream", "older-format",
            "encrypted", "merged-cells", "line-break")


def build(variant=None):
    text, cp_count, pieces, chars, paras = layout(variant)
    word = bytearray(TEXT_AT) + text
    word += bytes(-len(word) % PAGE)
    char_pn = len(word) // PAGE
    word += char_page(chars)
    para_spans = []
    for first, limit, page in para_pages(paras):
        para_spans.append((first, limit, len(word) // PAGE))
        word += page

    plc = b"".join(struct.pack("<I", p[0]) for p in pieces) + struct.pack("<I", pieces[-1][1])
    if variant == "piece-past-stream":
        pieces[-1] = pieces[-1][:2] + (0x3FFFFF00, pieces[-1][3])
    for _, _, offset, narrow in pieces:
        plc += struct.pack("<HIH", 0, (offset * 2) | 0x40000000 if narrow else offset, 0)
    clx = b"\x02" + struct.pack("<I", len(plc)) + plc

    table = bytearray()
    places = {}
    lst, lfo = lists()
    for key, blob in (("stsh", style_sheet()), ("chpx", bin_table([(chars[0][0], chars[-1][1], char_pn)])),
                      ("papx", bin_table(para_spans)), ("clx", clx), ("lst", lst), ("lfo", lfo)):
        places[key] = (len(table), len(blob))
        table += blob

    # The header: the fixed part, 14 shorts, 22 longs, 93 offset/size pairs, no newer counts.
    fib = bytearray(struct.pack("<HHHHH", 0xA5EC, 0x0065 if variant == "older-format" else 0x00C1, 0, 0x0409, 0))
    fib += struct.pack("<HH", 0x0300 if variant == "encrypted" else 0x0200, 0x00BF)  # the flags name 1Table
    fib += bytes(32 - len(fib))
    fib += struct.pack("<H", 14) + bytes(28)
    longs = [0] * 22
    longs[0], longs[3] = len(word), cp_count
    fib += struct.pack("<H", 22) + b"".join(struct.pack("<I", v) for v in longs)
    pairs = [(0, 0)] * 93
    pairs[1], pairs[12], pairs[13], pairs[33] = places["stsh"], places["chpx"], places["papx"], places["clx"]
    # The list records' size is that of the records alone; their levels follow them.
    pairs[73], pairs[74] = (places["lst"][0], 2 + 2 * 28), places["lfo"]
    if variant == "clx-past-table":
        pairs[33] = (len(table) + 64, places["clx"][1])
    fib += struct.pack("<H", 93) + b"".join(struct.pack("<II", fc, lcb) for fc, lcb in pairs)
    fib += struct.pack("<H", 0)
    assert len(fib) <= TEXT_AT
    word[0:len(fib)] = fib
    return bytes(word), bytes(table)


def write(path, variant=None):
    word, table = build(variant)
    comp_obj = b"\x01\xfe\x00\x00" + bytes(24) + struct.pack("<I", 23) + b"Microsoft Word Document\0" + \
        struct.pack("<I", 10) + b"MSWordDoc\0" + struct.pack("<I", 16) + b"Word.Document.8\0"
    out = Gsf.OutputStdio.new(path)
    ole = Gsf.OutfileMSOle.new(out)
    for name, data in (("WordDocument", word), ("1Table", table), ("\x01CompObj", comp_obj)):
        if (variant, name) in (("no-word-document", "WordDocument"), ("no-table-stream", "1Table")):
            continue
        child = ole.new_child(name, False)
        child.write(data)
        child.close()
    ole.close()  # closes the file too


if __name__ == "__main__":
    args = sys.argv[1:]
    chosen = None
    if args[:1] == ["--streams"]:
        word, table = build(args[2] if len(args) > 2 else None)
        with open(args[1], "wb") as f:
            f.write(b"S" + struct.pack("<I", len(word)) + word + table)
        sys.exit(0)
    if args[:1] == ["--variant"]:
        chosen, args = args[1], args[2:]
        assert chosen in VARIANTS, chosen
    write(args[0] if args else "doc_src.doc", chosen)
