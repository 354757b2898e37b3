#!/usr/bin/env python3
"""Prints what fontTools reads from a font file, in thousandths of the em rounded half to even:
"advance CODE VALUE" for every character of U+0020..U+00FF the font maps, then
"kern FIRST SECOND VALUE" for every pair of the first format-0 'kern' subtable between two of
those characters.

usage: font_tables.py FONT_FILE"""
import sys

from fontTools.ttLib import TTFont


def main():
    font = TTFont(sys.argv[1])
    upem = font["head"].unitsPerEm
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    chars = {}
    for code in range(0x20, 0x100):
        glyph = cmap.get(code)
        if glyph is None:
            continue
        chars.setdefault(glyph, []).append(code)
        print(f"advance {code} {round(hmtx[glyph][0] * 1000 / upem)}")
    if "kern" not in font:
        return 0
    table = next(t for t in font["kern"].kernTables if t.format == 0)
    for (left, right), value in sorted(table.kernTable.items()):
        for a in chars.get(left, []):
            for b in chars.get(right, []):
                print(f"kern {a} {b} {round(value * 1000 / upem)}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
