#!/usr/bin/python3
"""Writes doc_src.rtf: the content of doc_src.html as a word processor writes RTF, with a font
and colour table, a style sheet, \\listtext labels over a list table, \\trowd tables whose row
definition is repeated after the cells, a cell merge by \\clmgf/\\clmrg, \\'hh escapes in the
1252 code page and \\uN with a one-character fallback.

Usage: make_rtf_fixture.py OUT.rtf
"""
import sys


def esc(text):
    """Text as RTF: ASCII as is, the 1252 upper half as \\'hh, anything else as \\uN?."""
    out = []
    for ch in text:
        cp = ord(ch)
        if ch in '\\{}':
            out.append('\\' + ch)
        elif cp < 0x80:
            out.append(ch)
        else:
            try:
                b = ch.encode('cp1252')
                out.append("\\'%02x" % b[0])
            except UnicodeEncodeError:
                out.append('\\u%d?' % (cp if cp < 0x8000 else cp - 0x10000))
    return ''.join(out)


HEAD = (r"{\rtf1\ansi\ansicpg1252\deff0\deflang1033{\fonttbl{\f0\froman\fcharset0\fprq2 Times New Roman;}"
        r"{\f1\fswiss\fcharset0\fprq2 Arial;}{\f2\fnil\fcharset2\fprq2 Symbol;}}"
        "\r\n"
        r"{\colortbl;\red0\green0\blue0;\red68\green114\blue196;}"
        "\r\n"
        r"{\stylesheet{\ql \li0\ri0\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 "
        r"\rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \fs24\lang1033\langfe1033\cgrid\langnp1033\langfenp1033 \snext0 \sqformat \spriority0 Normal;}"
        "\r\n"
        r"{\s1\ql \li0\ri0\sb240\sa60\keepn\widctlpar\wrapdefault\aspalpha\aspnum\faauto\outlinelevel0\adjustright\rin0\lin0\itap0 "
        r"\rtlch\fcs1 \ab\af1\afs32 \ltrch\fcs0 \b\f1\fs32\kerning32 \sbasedon0 \snext0 \slink15 \sqformat \spriority9 heading 1;}"
        "\r\n"
        r"{\s2\ql \li0\ri0\sb240\sa60\keepn\widctlpar\wrapdefault\aspalpha\aspnum\faauto\outlinelevel1\adjustright\rin0\lin0\itap0 "
        r"\rtlch\fcs1 \ab\ai\af1\afs28 \ltrch\fcs0 \b\i\f1\fs28 \sbasedon0 \snext0 \slink16 \sunhideused \sqformat \spriority9 Heading 2;}"
        "\r\n"
        r"{\*\cs10 \additive \ssemihidden \sunhideused \spriority1 Default Paragraph Font;}"
        "\r\n"
        r"{\*\ts11\tsrowd\trftsWidthB3\trpaddl108\trpaddr108\trpaddfl3\trpaddft3\trpaddfb3\trpaddfr3\tblind0\tblindtype3\tsvertalt\tsbrdrt\tsbrdrl\tsbrdrb\tsbrdrr\tsbrdrdgl\tsbrdrdgr\tsbrdrh\tsbrdrv "
        r"\ql \li0\ri0\sa160\sl259\slmult1\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs22 \ltrch\fcs0 \fs22\lang1033\langfe1033\cgrid\langnp1033\langfenp1033 \snext11 \ssemihidden \sunhideused Normal Table;}"
        "\r\n"
        r"{\s17\ql \fi-360\li720\ri0\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin720\itap0\contextualspace \rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \fs24 \sbasedon0 \snext17 \sqformat \spriority34 List Paragraph;}}"
        "\r\n"
        r"{\*\listtable"
        r"{\list\listtemplateid1\listhybrid{\listlevel\levelnfc23\levelnfcn23\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0"
        r"{\leveltext\leveltemplateid67698689\'01\u-3913 ?;}{\levelnumbers;}\f2\fbias0 \fi-360\li720\lin720 }\listid100}"
        r"{\list\listtemplateid2\listhybrid{\listlevel\levelnfc0\levelnfcn0\leveljc0\leveljcn0\levelfollow0\levelstartat1\levelspace0\levelindent0"
        r"{\leveltext\leveltemplateid67698703\'02\'00.;}{\levelnumbers\'01;}\fbias0 \fi-360\li720\lin720 }\listid200}}"
        "\r\n"
        r"{\*\listoverridetable{\listoverride\listid100\listoverridecount0\ls1}{\listoverride\listid200\listoverridecount0\ls2}}"
        "\r\n"
        r"{\info{\title Document source}{\author Fixture}{\operator Fixture}{\creatim\yr2026\mo1\dy2\hr3\min4}{\version1}}"
        "\r\n"
        r"{\*\generator Fixture writer 1.0;}\paperw12240\paperh15840\margl1440\margr1440\margt1440\margb1440\widowctrl\ftnbj\aenddoc"
        r"\sectd \ltrsect\linex0\endnhere\sectlinegrid360\sectdefaultcl"
        "\r\n")

NORMAL = r"\pard\plain \ltrpar\ql \li0\ri0\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 \rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \fs24\lang1033 "


def heading(level, text):
    return (r"\pard\plain \ltrpar\s%d\ql \li0\ri0\sb240\sa60\keepn\widctlpar\outlinelevel%d\rin0\lin0\itap0 "
            r"\rtlch\fcs1 \ab\af1 \ltrch\fcs0 \b\f1\fs%d {\rtlch\fcs1 \ab\af1 \ltrch\fcs0 %s}\par" % (level, level - 1, 34 - 2 * level, esc(text))
            + "\r\n")


def list_item(ls, label, text):
    return (r"{\listtext\pard\plain\ltrpar \rtlch\fcs1 \af0 \ltrch\fcs0 %s\tab}"
            r"\pard\plain \ltrpar\s17\ql \fi-360\li720\ri0\widctlpar\ls%d\ilvl0\adjustright\rin0\lin720\itap0\contextualspace "
            r"\rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \fs24 {\rtlch\fcs1 \af0 \ltrch\fcs0 %s}\par" % (label, ls, esc(text)) + "\r\n")


ROW_PROPS = r"\trowd \irow%d\irowband%d\ltrrow\ts11\trgaph108\trleft-108\trbrdrt\brdrs\brdrw10 \trbrdrl\brdrs\brdrw10 \trbrdrb\brdrs\brdrw10 \trbrdrr\brdrs\brdrw10 \trftsWidth1\tblind0\tblindtype3 "
CELL_BORDERS = r"\clvertalt\clbrdrt\brdrs\brdrw10 \clbrdrl\brdrs\brdrw10 \clbrdrb\brdrs\brdrw10 \clbrdrr\brdrs\brdrw10 \cltxlrtb\clftsWidth3\clwWidth3120 "


def row(index, cells, merge_first_two=False):
    defs = ''
    for c, right in enumerate((3012, 6132, 9252)):
        merge = ''
        if merge_first_two:
            merge = r'\clmgf' if c == 0 else r'\clmrg' if c == 1 else ''
        defs += merge + CELL_BORDERS + r'\cellx%d' % right
    props = ROW_PROPS % (index, index) + defs
    out = props + "\r\n"
    body = r"\pard\plain \ltrpar\ql \li0\ri0\widctlpar\intbl\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0 \rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \fs24 "
    for text in cells:
        out += body + (r"{\rtlch\fcs1 \af0 \ltrch\fcs0 %s}" % esc(text) if text else '') + r"\cell " + "\r\n"
    # The row's definition again after its cells, as word processors write it.
    out += (r"\pard\plain \ltrpar\ql \li0\ri0\widctlpar\intbl\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0 "
            r"{\rtlch\fcs1 \af0 \ltrch\fcs0 " + props + r"\row }" + "\r\n")
    return out


def document():
    body = HEAD
    body += heading(1, "Heading One")
    body += heading(2, "Heading Two")
    body += (NORMAL + r"{\rtlch\fcs1 \af0 \ltrch\fcs0 This paragraph has }{\rtlch\fcs1 \ab\af0 \ltrch\fcs0 \b bold}"
             r"{\rtlch\fcs1 \af0 \ltrch\fcs0 , }{\rtlch\fcs1 \ai\af0 \ltrch\fcs0 \i italic}{\rtlch\fcs1 \af0 \ltrch\fcs0  and }"
             r"{\rtlch\fcs1 \af0 \ltrch\fcs0 \ul underlined}{\rtlch\fcs1 \af0 \ltrch\fcs0  words. "
             + esc("Accents: café, Ñandú, ") + r"\u8364?5.}\par" + "\r\n")
    body += list_item(1, r"\f2\'b7", "First bullet")
    body += list_item(1, r"\f2\'b7", "Second bullet")
    body += list_item(2, "1.", "First number")
    body += list_item(2, "2.", "Second number")
    body += row(0, ["Name", "Qty", "Price"])
    body += row(1, ["Widget", "4", "2.50"])
    body += row(2, ["Spanning two", "", "9.99"], merge_first_two=True)
    body += (r"\pard\plain \ltrpar\qc \li0\ri0\widctlpar\wrapdefault\aspalpha\aspnum\faauto\adjustright\rin0\lin0\itap0 "
             r"\rtlch\fcs1 \af0\afs24 \ltrch\fcs0 \fs24 {\rtlch\fcs1 \af0 \ltrch\fcs0 Centred line.}\par" + "\r\n")
    body += NORMAL + r"{\rtlch\fcs1 \af0 \ltrch\fcs0 Paragraph after the table.}\par" + "\r\n"
    body += "}"
    return body


if __name__ == '__main__':
    data = document().encode('ascii')
    with open(sys.argv[1], 'wb') as f:
        f.write(data)
