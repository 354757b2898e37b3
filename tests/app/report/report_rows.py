#!/usr/bin/env python3
"""Checks a configuration report PDF against the block model it was made from.

usage: report_rows.py MODEL.json REPORT.pdf PAGES

The rows the report must hold are computed here from the model as the report's rules state
them; the rows it does hold are read from the words of `pdftotext -bbox`. A long name wraps to
several lines inside its cell while the numbers of its row stay on one line in the middle, so
the numbers are read row by row (words grouped by their height on the page, then into columns by
the template's column ranges) and the names as one stream of words per column, in reading
order. Prints the differences and exits 1 when there are any.
"""
import html
import json
import re
import subprocess
import sys

MM = 72 / 25.4
UNIT = 0.75                      # report units (96 per inch) to points
LEFT = 20 * MM                   # left margin
FOOTER_TOP = (10 * 3.77953 + (277 * 3.77953 - 92)) * UNIT
SIGNAL_COLUMNS = [0, 359, 514, 559, 623, 672]
BLOCK_COLUMNS = [0, 529, 676]
BASES = {2: 592, 3: 608, 4: 624}


def expected_rows(model):
    records = {}
    for node in model["nodes"]:
        records[node.get("record", node.get("canAddress", 0) - 1)] = node
    signals = []
    for kind in (2, 3, 4):
        key = "outputs" if kind == 4 else "inputs"
        listed = []
        for order in range(200):
            found = None
            for r in range(125):
                node = records.get(r)
                if node is None or node.get("canAddress", 0) == 0:
                    continue
                for s in sorted(node.get(key, []), key=lambda s: s["slot"]):
                    if s.get("kind") == kind and s.get("order") == order:
                        found = (node, s)
                        break
                if found:
                    break
            if found:
                listed.append(found)
        for i, (node, s) in enumerate(listed):
            signals.append([s.get("name", ""), node.get("name", ""), str(s["slot"] + 1),
                            "%04d" % (BASES[kind] + i // 16), "%02d" % (i % 16)])
    blocks = []
    for address in range(1, 128):
        for r in range(127):
            node = records.get(r)
            if node is not None and node.get("canAddress") == address:
                name = node.get("name", "")
                blocks.append(["Блок управления ТЛМ" if name == "Control Unit" else name, str(address)])
                break
    return signals, blocks


def pdf_words(pdf):
    text = subprocess.run(["pdftotext", "-bbox", pdf, "-"], check=True, capture_output=True).stdout.decode()
    pages = []
    for page in re.split(r"<page ", text)[1:]:
        words = []
        for m in re.finditer(r'<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">(.*?)</word>', page):
            x0, y0, x1, _ = (float(v) for v in m.groups()[:4])
            words.append((y0, (x0 + x1) / 2, html.unescape(m.group(5))))
        pages.append(words)
    return pages


def rows_of(words):
    rows = []
    for y, x, w in sorted(words):
        if rows and abs(rows[-1][0] - y) < 3:
            rows[-1][1].append((x, w))
        else:
            rows.append((y, [(x, w)]))
    return [(y, sorted(ws)) for y, ws in rows]


def cells(words, columns):
    out = []
    for left, right in zip(columns, columns[1:]):
        lo, hi = LEFT + left * UNIT, LEFT + right * UNIT
        out.append(" ".join(w for x, w in words if lo <= x < hi))
    return out


def main():
    model_file, pdf, pages_expected = sys.argv[1], sys.argv[2], int(sys.argv[3])
    with open(model_file, encoding="utf-8") as f:
        model = json.load(f)
    problems = []
    info = subprocess.run(["pdfinfo", pdf], check=True, capture_output=True).stdout.decode()
    if "Pages:           %d\n" % pages_expected not in info:
        problems.append("page count: " + re.search(r"Pages:\s+(\d+)", info).group(1))
    if not re.search(r"Page size:\s+595(\.\d+)? x 842(\.\d+)? pts \(A4\)", info):
        problems.append("not A4: " + re.search(r"Page size:.*", info).group(0))

    # Numbers per row; names as word streams per column: [name, unit] for signals, [name] for blocks.
    signals, blocks = [], []
    signal_names, block_names = [[], []], [[]]
    in_table, in_blocks = False, False
    pages = pdf_words(pdf)
    for number, words in enumerate(pages, 1):
        text = " ".join(w for _, _, w in words)
        footer = [w for y, _, w in words if y >= FOOTER_TOP - 1]
        if "Страница" not in footer or str(number) not in footer:
            problems.append("page %d: no footer with its number" % number)
        for needed in ('"Имя сигнала"', '"Бит в рег."', "(нумерация бит начинается с 0)"):
            if needed not in text:
                problems.append("page %d: no legend text %s" % (number, needed))
        if "[qnvUserDataSet" in text:
            problems.append("page %d: an unresolved field" % number)
        for y, row in rows_of([w for w in words if w[0] < FOOTER_TOP - 1]):
            line = " ".join(w for _, w in row)
            if "CAN АДРЕСА БЛОКОВ УСТРОЙСТВА" in line:
                in_blocks, in_table = True, False
                continue
            if not in_table:
                # The table starts below its column titles (the signal titles end with "рег.",
                # the block titles with "блока" in the address column).
                last = row[-1][1]
                in_table = (not in_blocks and last == "рег.") or (in_blocks and last == "блока")
                continue
            if in_blocks:
                c = cells(row, BLOCK_COLUMNS)
                if re.fullmatch(r"\d+", c[1]):
                    blocks.append([c[1]])
                block_names[0] += c[0].split()
            else:
                c = cells(row, SIGNAL_COLUMNS)
                if re.fullmatch(r"\d{4}", c[3]) and re.fullmatch(r"\d{2}", c[4]) and re.fullmatch(r"\d+", c[2]):
                    signals.append(c[2:])
                signal_names[0] += c[0].split()
                signal_names[1] += c[1].split()
    first = " ".join(w for _, _, w in pages[0]) if pages else ""
    for needed in ("РАСПРЕДЕЛЕНИЕ СИГНАЛОВ УСТРОЙСТВА", "В РЕГИСТРАХ MODBUS И CAN АДРЕСА БЛОКОВ", "Имя сигнала",
                   "Имя блока", "Номер подкл.", "Адрес регистра", "Бит в рег.", "CAN адрес блока"):
        if needed not in " ".join(" ".join(w for _, _, w in p) for p in pages):
            problems.append("missing text: " + needed)
    if "В РЕГИСТРАХ MODBUS И CAN АДРЕСА БЛОКОВ" not in first:
        problems.append("no title on page 1")

    want_signals, want_blocks = expected_rows(model)
    for what, got, want in (("signal name", signal_names[0], [r[0] for r in want_signals]),
                            ("signal block", signal_names[1], [r[1] for r in want_signals]),
                            ("block name", block_names[0], [r[0] for r in want_blocks])):
        want_words = " ".join(want).split()
        if got != want_words:
            at = next((i for i, (g, w) in enumerate(zip(got, want_words)) if g != w), min(len(got), len(want_words)))
            problems.append("%s words: %d read, %d expected; first difference at word %d: %s != %s"
                            % (what, len(got), len(want_words), at, got[at:at + 3], want_words[at:at + 3]))
    want_signals = [r[2:] for r in want_signals]
    want_blocks = [r[1:] for r in want_blocks]
    for what, got, want in (("signal", signals, want_signals), ("block", blocks, want_blocks)):
        if got != want:
            problems.append("%s rows: %d read, %d expected" % (what, len(got), len(want)))
            for i, (g, w) in enumerate(zip(got, want)):
                if g != w:
                    problems.append("  first difference at %d: %s != %s" % (i, g, w))
                    break
    for p in problems:
        print(p)
    print("%d signal rows, %d block rows, %d pages" % (len(signals), len(blocks), len(pages)))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
