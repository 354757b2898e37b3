#!/usr/bin/env python3
"""Renders every SVG fixture with tarmin-report and with rsvg-convert, both at the fixture's own
size on white, and compares them with ImageMagick: at most 0.5 % of the pixels may differ by more
than 20 %. Fixtures in the exclusion list (the picture format's own behaviour) are only rendered.

usage: svg_render_oracle.py TARMIN_REPORT FIXTURE_DIR EXCLUSIONS"""
import os
import subprocess
import sys
import tempfile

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
            size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", theirs], capture_output=True,
                                  text=True, check=True).stdout.split()
            pixels = int(size[0]) * int(size[1])
            cmp = subprocess.run(["/usr/bin/compare", "-metric", "AE", "-fuzz", "20%", ours, theirs, "null:"],
                                 capture_output=True, text=True)
            try:
                differing = float(cmp.stderr.split()[0])
            except (IndexError, ValueError):
                failures.append(f"{name}: compare failed: {cmp.stderr.strip()}")
                continue
            share = differing / pixels
            status = "excluded" if name in excluded else ("ok" if share <= 0.005 else "FAIL")
            print(f"{name}: {int(differing)} of {pixels} pixels differ ({share:.2%}) {status}")
            if status == "FAIL":
                failures.append(f"{name}: {share:.2%} of the pixels differ")
    for f in failures:
        print(f)
    return 1 if failures else 0

if __name__ == "__main__":
    sys.exit(main())
