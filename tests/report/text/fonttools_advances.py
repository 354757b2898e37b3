#!/usr/bin/env python3
"""Advances of a font file's characters at an em height, from the font's own tables.

Usage: fonttools_advances.py FAMILY EM FIRST-LAST [FIRST-LAST ...]
Prints "codepoint advance" per line (hexadecimal code point): the horizontal advance of the
character's glyph (the missing glyph when the font has none) scaled to EM pixels and rounded
half to even, as Python's round does.
"""
import subprocess
import sys

from fontTools.ttLib import TTFont


def main():
    family, em = sys.argv[1], int(sys.argv[2])
    path = subprocess.check_output(["fc-match", "-f", "%{file}", family]).decode()
    font = TTFont(path)
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    units = font["head"].unitsPerEm
    order = font.getGlyphOrder()
    for span in sys.argv[3:]:
        first, last = (int(x, 16) for x in span.split("-"))
        for cp in range(first, last + 1):
            glyph = cmap.get(cp, order[0])
            print("%x %d" % (cp, round(hmtx[glyph][0] * em / units)))


if __name__ == "__main__":
    main()
