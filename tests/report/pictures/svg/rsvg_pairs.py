"""Renders every SVG fixture of a folder with tarmin-report and with rsvg-convert, both at the
fixture's own size on white, and lets the caller judge each pair. Fixtures in the exclusion list
(the picture format's own behaviour) are rendered and reported but never fail.

The caller's judge(name, ours_png, rsvg_png) returns (report, failure): failure is None when the pair
agrees, and ignored for an excluded fixture."""
import os
import subprocess
import tempfile


def read_exclusions(path):
    excluded = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#"):
                name, _, reason = line.partition(" ")
                excluded[name] = reason
    return excluded


def compare_fixtures(tool, folder, exclusions_file, judge):
    excluded = read_exclusions(exclusions_file)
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
            report, failure = judge(name, ours, theirs)
            status = "excluded" if name in excluded else ("FAIL" if failure else "ok")
            print(f"{name}: {report} {status}")
            if status == "FAIL":
                failures.append(f"{name}: {failure}")
    for f in failures:
        print(f)
    return 1 if failures else 0
