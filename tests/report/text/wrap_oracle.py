#!/usr/bin/env python3
"""Wraps a corpus of paragraphs as the memo layout does (word wrap on, no hyphenation, no
tags, no paragraph gap or spacing), on advances read from the font file, and compares every
line and its flags with what `tarmin-report text` prints.

Usage: wrap_oracle.py TOOL FAMILY SIZE CORPUS WIDTH [WIDTH ...]
Exit status 0 when every paragraph breaks at the same places.
"""
import subprocess
import sys

from fontTools.ttLib import TTFont

LAYOUT_PER_REPORT_PIXEL = 600 / 96


def advances_of(family, em):
    path = subprocess.check_output(["fc-match", "-f", "%{file}", family]).decode()
    font = TTFont(path)
    cmap = font.getBestCmap()
    hmtx = font["hmtx"]
    units = font["head"].unitsPerEm
    missing = font.getGlyphOrder()[0]
    return lambda ch: round(hmtx[cmap.get(ord(ch), missing)][0] * em / units)


def wrap_line(s, width, first_width, advance):
    """One source line: its wrapped lines, first cut against first_width, the rest against width."""
    n = len(s)
    if n <= 1:
        return [s]
    cum, total = [], 0
    for ch in s:
        total += advance(ch)
        cum.append(total)
    if cum[-1] < first_width:
        return [s]
    lines = []
    start, candidate, done, limit = 0, 0, 0, first_width
    for i in range(n):
        if s[i] == " ":
            candidate = i
        if cum[i] - done <= limit:
            continue
        if candidate > start:
            lines.append(s[start:candidate])  # the blank is dropped
            start = candidate + 1
        elif i == start:
            lines.append(s[i])
            start = i + 1
        else:
            lines.append(s[start:i])
            start = i
        candidate = start
        done = cum[start - 1] if start > 0 else 0
        limit = width
    if start < n:
        lines.append(s[start:])
    return lines


def wrap(text, width_px, advance):
    width = round(width_px * LAYOUT_PER_REPORT_PIXEL)
    out = []
    for source in text.split("\n"):
        lines = wrap_line(source or " ", width, width, advance)
        for j, line in enumerate(lines):
            flags = (1 if j == 0 else 0) | (2 if j == len(lines) - 1 else 0)
            out.append("%d\t%s" % (flags, line))
    return out


def main():
    tool, family, size, corpus = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
    widths = [int(w) for w in sys.argv[5:]]
    advance = advances_of(family, round(size * 600 / 72))
    paragraphs = [p for p in open(corpus, encoding="utf-8").read().split("\n") if p]
    failures = 0
    for width in widths:
        for paragraph in paragraphs:
            expected = wrap(paragraph, width, advance)
            run = subprocess.run([tool, "text", "--font", family, "--size", str(size), "--width", str(width), paragraph],
                                 capture_output=True, check=True)
            got = run.stdout.decode("utf-8").rstrip("\n").split("\n")
            if got != expected:
                failures += 1
                print("width %d: %s\n  expected %r\n  got      %r" % (width, paragraph[:40], expected, got))
    print("%d paragraphs x %d widths, %d differ" % (len(paragraphs), len(widths), failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
