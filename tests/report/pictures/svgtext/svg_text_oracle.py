#!/usr/bin/env python3
"""Renders every text fixture with tarmin-report and with rsvg-convert, both at the fixture's own
size on white, and compares the boxes of their ink (ImageMagick's trim box): every edge within
2 pixels. Fixtures in the exclusion list (the picture format's own text behaviour) are only
rendered and reported.

usage: svg_text_oracle.py TARMIN_REPORT FIXTURE_DIR EXCLUSIONS"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "svg"))
from rsvg_pairs import compare_fixtures  # noqa: E402

TOLERANCE = 2


def ink_box(png):
    # "WxH+X+Y" of the smallest box holding every pixel that differs from the corners.
    text = subprocess.run(["/usr/bin/convert", png, "-format", "%@", "info:"], capture_output=True,
                          text=True, check=True).stdout.strip()
    size, _, rest = text.partition("+")
    w, h = (int(v) for v in size.split("x"))
    x, y = (int(v) for v in rest.split("+"))
    return x, y, x + w, y + h


def ink_boxes(name, ours, theirs):
    a, b = ink_box(ours), ink_box(theirs)
    worst = max(abs(p - q) for p, q in zip(a, b))
    report = f"ours {a} rsvg {b}, edges differ by up to {worst} px"
    return report, (f"ink boxes differ by {worst} px" if worst > TOLERANCE else None)


if __name__ == "__main__":
    sys.exit(compare_fixtures(*sys.argv[1:4], ink_boxes))
