"""Writes a long .docx with python3-docx, an independent writer, for bench_writer_doc_memory:
300 pages of 20 paragraphs (about 3 MB of text), each paragraph a few runs with bold and italic
words, a heading on every page and a page break before each new page.

Usage: make_long_document.py OUT.docx
"""
import sys

import docx
from docx.enum.text import WD_BREAK

WORDS = ("alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi omicron pi rho "
         "sigma tau upsilon phi chi psi omega").split()


def sentence(seed, length):
    return " ".join(WORDS[(seed * 7 + k * 3) % len(WORDS)] for k in range(length))


def main(out):
    document = docx.Document()
    for page in range(300):
        document.add_heading("Section %d" % (page + 1), level=1 + page % 2)
        for n in range(19):
            p = document.add_paragraph()
            seed = page * 19 + n
            p.add_run(sentence(seed, 48) + " ")
            p.add_run(sentence(seed + 1, 3) + " ").bold = True
            p.add_run(sentence(seed + 2, 46) + " ")
            p.add_run(sentence(seed + 3, 2)).italic = True
            p.add_run(". " + sentence(seed + 4, 3) + ".")
        if page + 1 < 300:
            document.paragraphs[-1].runs[-1].add_break(WD_BREAK.PAGE)
    document.save(out)


if __name__ == "__main__":
    main(sys.argv[1])
