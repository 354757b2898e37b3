#!/usr/bin/env python3
"""Renders every SVG fixture with tarmin-report and with rsvg-convert, both at the fixture's own
size on white, and compares them with ImageMagick: at most 0.5 % of the pixels may differ by more
than 20 %. Fixtures in the exclusion list (the picture format's own behaviour) are only rendered.

usage: svg_render_oracle.py TARMIN_REPORT FIXTURE_DIR EXCLUSIONS"""
import subprocess
import sys

from rsvg_pairs import compare_fixtures


def pixel_share(name, ours, theirs):
    size = subprocess.run(["/usr/bin/identify", "-format", "%w %h", theirs], capture_output=True,
                          text=True, check=True).stdout.split()
    pixels = int(size[0]) * int(size[1])
    cmp = subprocess.run(["/usr/bin/compare", "-metric", "AE", "-fuzz", "20%", ours, theirs, "null:"],
                         capture_output=True, text=True)
    try:
        differing = float(cmp.stderr.split()[0])
    except (IndexError, ValueError):
        return "compare failed", f"compare failed: {cmp.stderr.strip()}"
    share = differing / pixels
    report = f"{int(differing)} of {pixels} pixels differ ({share:.2%})"
    return report, (f"{share:.2%} of the pixels differ" if share > 0.005 else None)


if __name__ == "__main__":
    sys.exit(compare_fixtures(*sys.argv[1:4], pixel_share))
