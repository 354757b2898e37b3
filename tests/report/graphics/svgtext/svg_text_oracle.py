#!/usr/bin/env python3
"""Renders every text fixture with tarmin-report and with rsvg-convert, both at the fixture's own
size on white, and compares the boxes of their ink (ImageMagick's trim box): every edge within
2 pixels. Fixtures in the exclusion list (the picture format's own text behaviour) are only
rendered and reported.

usage: svg_text_oracle.py TARMIN_REPORT FIXTURE_DIR EXCLUSIONS"""
import os
import subprocess
import sys
import tempfile

TOLERANCE = 2


def ink_box(png):
    # "WxH+X+Y" of the smallest box holding every pixel that differs from the corners.
    text = subprocess.run(["/usr/bin/convert", png, "-format", "%@", "info:"], capture_output=True,
                          text=True, check=True).stdout.strip()
    size, _, rest = text.partition("+")
    w, h = (int(v) for v in size.split("x"))
    x, y = (int(v) for v in rest.split("+"))
    return x, y, x + w, y + h


def main():
    tool, folder, exclusions_file = sys.argv[1:4]
    excluded = {}
    with open(exclusions_file, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, _, reason = line.partition(" ")
                excluded[name] = reason
    os.environ["QT_QPA_PLATFORM"] = "offscreen"
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name in sorted(os.listdir(folder)):
            if not name.endswith(".svg"):
                continue
            source = os.path.join(folder, name)
            ours = os.path.join(tmp, name + ".ours.png")
            theirs = os.path.join(tmp, name + ".rsvg.png")
            run = subprocess.run([tool, "svg", "render", source, "--png", ours, "--background", "white"],
                                 capture_output=True, text=True)
            if run.returncode != 0:
                failures.append(f"{name}: tarmin-report failed: {run.stderr.strip()}")
                continue
            subprocess.run(["/usr/bin/rsvg-convert", "-b", "white", source, "-o", theirs], check=True)
            a, b = ink_box(ours), ink_box(theirs)
            worst = max(abs(p - q) for p, q in zip(a, b))
            status = "excluded" if name in excluded else ("ok" if worst <= TOLERANCE else "FAIL")
            print(f"{name}: ours {a} rsvg {b}, edges differ by up to {worst} px {status}")
            if status == "FAIL":
                failures.append(f"{name}: ink boxes differ by {worst} px")
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
