"""Reads a .docx with python3-docx and python3-lxml, independent readers, and prints the number
each list paragraph shows, one line each: text<tab>level<tab>number (a bullet's number is "-").
Each w:num counts on its own, per level, from its lvlOverride's startOverride, else its abstract
level's w:start (0 when absent); an item restarts the levels below it; a paragraph takes its
numPr from itself, else from its style chain.
Usage: list_numbers.py IN.docx
"""
import os
import sys
import zipfile

import docx
from lxml import etree

# The numPr lookup (own, else the style chain's) is the facts reader's.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "documents"))
from read_docx_facts import NS, numbering, val  # noqa: E402


def main(path):
    document = docx.Document(path)
    root = etree.fromstring(zipfile.ZipFile(path).read("word/numbering.xml"))
    counters = {}
    for paragraph in document.paragraphs:
        num_id, level = numbering(document, paragraph)
        if num_id is None or num_id == "0":
            continue
        num = root.find("w:num[@w:numId='%s']" % num_id, NS)
        abstract = root.find("w:abstractNum[@w:abstractNumId='%s']" % val(num.find("w:abstractNumId", NS)), NS)
        lvl = abstract.find("w:lvl[@w:ilvl='%d']" % level, NS)
        override = num.find("w:lvlOverride[@w:ilvl='%d']/w:startOverride" % level, NS)
        start = int(val(override) if override is not None else val(lvl.find("w:start", NS)) or 0)
        levels = counters.setdefault(num_id, {})
        levels[level] = levels[level] + 1 if level in levels else start
        for deeper in [k for k in levels if k > level]:
            del levels[deeper]
        bullet = val(lvl.find("w:numFmt", NS)) == "bullet"
        print("%s\t%d\t%s" % (paragraph.text, level, "-" if bullet else levels[level]))


main(sys.argv[1])
