#!/usr/bin/env python3
"""Runs every benchmark program and prints one table of the rows that pair our case with a peer.

A row is a pair of cases <Row>/ours and <Row>/peer of one program (Google Benchmark may append
/iterations:N, /real_time, /process_time and the like). Each program's own console output is shown as it runs; the table
follows at the end: Row | ours | peer | ratio | goal, and the peaks where both cases count peak_MiB.
With repetitions the medians are taken, else the median of the single runs.
A row may instead be one case <Row>/pair that timed both sides in turn itself: its counters ours_s and peer_s are the
sides' seconds and ratio the median of its pairs' ratios, which the table shows as they are; cpu_ratio, the median of
the pairs' ratios of processor time (user and system), is shown beside it: on a loaded machine it moves less.
A case's counter "goal" is the ratio the row must stay within; the table prints it and whether the row meets it.
"peak_goal" is a bound on the ratio of the peaks and
"peak_goal_MiB" one on our side's peak itself; a pair row gives its sides' peaks as ours_peak_MiB and peer_peak_MiB.
A pair row may also count each side's instructions (ours_instructions, peer_instructions: one run of each under
valgrind, which a loaded machine does not move); the table shows their ratio beside the time's, held to the same goal
where the row has "instructions_goal".

usage: table.py --bin DIR [--only NAME ...] [-- benchmark arguments]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

# Parts of a case's name that Google Benchmark appends from the case's settings.
SETTINGS = ("real_time", "process_time", "manual_time")
SETTING_PREFIXES = ("iterations:", "repeats:", "threads:", "min_time:", "min_warmup_time:")
SIDES = ("ours", "peer")
PAIR = "pair"
PAIR_COUNTERS = ("ours_s", "peer_s", "ratio", "cpu_ratio", "goal", "peak_goal", "peak_goal_MiB", "ours_peak_MiB",
                 "peer_peak_MiB", "ours_instructions", "peer_instructions", "instructions_goal")
# Lines the programs print that say nothing about the figures: Debian's benchmark library warns
# that it was built for debugging (it times our code, not its own), and the offscreen platform
# that it cannot pass a window's size hints on.
NOISE = ("***WARNING*** Library was built as DEBUG", "This plugin does not support propagateSizeHints()")
SECONDS_PER_UNIT = {"ns": 1e-9, "us": 1e-6, "ms": 1e-3, "s": 1.0}


def base_name(run_name):
    parts = run_name.split("/")
    return "/".join(p for p in parts if p not in SETTINGS and not p.startswith(SETTING_PREFIXES))


def row_and_side(run_name):
    """("PdfCells50k", "ours") for "PdfCells50k/ours/real_time"; None for an unpaired case."""
    row, _, side = base_name(run_name).rpartition("/")
    return (row, side) if row and (side in SIDES or side == PAIR) else None


def pair_sides(figure):
    """The sides of a <Row>/pair case, {"ours": (s, peak), "peer": (s, peak)}, and its ratio."""
    counters = figure[2]
    return {side: (counters[side + "_s"], counters.get(side + "_peak_MiB")) for side in SIDES}, counters["ratio"]


def figures(entries):
    """{(row, side): (seconds, peak MiB or None, counters)} from one program's JSON entries."""
    medians, runs = {}, {}
    for e in entries:
        key = row_and_side(e.get("run_name", e.get("name", "")))
        if key is None or e.get("error_occurred"):
            continue
        seconds = e["real_time"] * SECONDS_PER_UNIT.get(e.get("time_unit", "ns"), 1e-9)
        counters = {k: e[k] for k in PAIR_COUNTERS if k in e}
        figure = (seconds, e.get("peak_MiB"), counters)
        if e.get("run_type") == "aggregate":
            if e.get("aggregate_name") == "median":
                medians[key] = figure
        else:
            runs.setdefault(key, []).append(figure)
    out = dict(medians)
    for key, values in runs.items():
        if key in out:
            continue
        peaks = [p for _, p, _ in values if p is not None]
        counters = {k: statistics.median(c[k] for _, _, c in values) for k in values[0][2]}
        out[key] = (statistics.median(s for s, _, _ in values), statistics.median(peaks) if peaks else None, counters)
    return out


def run_program(path, args, folder):
    out = os.path.join(folder, os.path.basename(path) + ".json")
    print(f"== {os.path.basename(path)}", flush=True)
    program = subprocess.Popen([path, f"--benchmark_out={out}", "--benchmark_out_format=json", *args], stdout=subprocess.PIPE,
                               stderr=subprocess.STDOUT, text=True, errors="replace")
    for line in program.stdout:
        if not line.startswith(NOISE):
            print(line, end="", flush=True)
    status = program.wait()
    if status != 0:
        print(f"{os.path.basename(path)} failed with status {status}", file=sys.stderr)
    try:
        with open(out, encoding="utf-8") as f:
            return json.load(f).get("benchmarks", []), status
    except (OSError, ValueError):
        return [], status or 1


def time_text(seconds):
    if seconds >= 1:
        return f"{seconds:.3f} s"
    if seconds >= 1e-3:
        return f"{seconds * 1e3:.2f} ms"
    return f"{seconds * 1e6:.1f} us"


def goal_text(ratio, goal):
    if goal is None:
        return ""
    return f"<= {goal:.2f}x " + ("met" if ratio is not None and ratio <= goal else "NOT MET")


def instructions_text(sides):
    ours, peer = counter(sides, "ours_instructions"), counter(sides, "peer_instructions")
    if not ours or not peer:
        return ""
    ratio = ours / peer
    goal = counter(sides, "instructions_goal")
    return f"{ours / 1e6:.1f} M / {peer / 1e6:.1f} M = {ratio:.2f}x" + (" " + goal_text(ratio, goal) if goal else "")


def counter(sides, name):
    """The first of the row's cases that has the counter, or None."""
    values = [f[2][name] for f in sides.values() if name in f[2]]
    return values[0] if values else None


def table(rows):
    lines = []
    header = ("Row", "ours", "peer", "ratio", "goal", "cpu ratio", "instructions ours / peer", "ours peak MiB", "peer peak MiB",
              "peak ratio")
    for (program, row), sides in rows:
        ours, peer = sides.get("ours"), sides.get("peer")
        ratio = ours[0] / peer[0] if ours and peer and peer[0] > 0 else None
        if PAIR in sides and "ratio" in sides[PAIR][2]:
            paired, ratio = pair_sides(sides[PAIR])
            ours, peer = paired["ours"], paired["peer"]
        cells = [row, time_text(ours[0]) if ours else "-", time_text(peer[0]) if peer else "-"]
        cells.append(f"{ratio:.2f}x" if ratio is not None else "-")
        cells.append(goal_text(ratio, counter(sides, "goal")))
        cpu = sides[PAIR][2].get("cpu_ratio") if PAIR in sides else None
        cells.append(f"{cpu:.2f}x" if cpu else "")
        cells.append(instructions_text(sides))
        op = ours[1] if ours else None
        pp = peer[1] if peer else None
        peak_goal_mib = counter(sides, "peak_goal_MiB")
        peak_met = ("met" if op is not None and op <= peak_goal_mib else "NOT MET") if peak_goal_mib else ""
        cells.append((f"{op:.1f}" if op is not None else "") + (f" <= {peak_goal_mib:g} {peak_met}" if peak_goal_mib else ""))
        cells.append(f"{pp:.1f}" if pp is not None else "")
        peak_ratio = op / pp if op is not None and pp else None
        peak_goal = counter(sides, "peak_goal")
        cells.append((f"{peak_ratio:.2f}x" if peak_ratio is not None else "") + (" " + goal_text(peak_ratio, peak_goal) if peak_goal else ""))
        lines.append(cells)
    widths = [max(len(c) for c in column) for column in zip(header, *lines)]
    text = [" | ".join(h.ljust(w) for h, w in zip(header, widths))]
    text.append("-|-".join("-" * w for w in widths))
    text += [" | ".join(c.ljust(w) for c, w in zip(cells, widths)) for cells in lines]
    return "\n".join(text)


def processor():
    """The processor's model name as the kernel reports it; '?' where it cannot be read."""
    try:
        with open("/proc/cpuinfo", encoding="utf-8", errors="replace") as f:
            for line in f:
                if line.startswith("model name"):
                    return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "?"


def load_average():
    """The machine's load over the last minute, as the kernel reports it; '?' where it cannot be read."""
    try:
        with open("/proc/loadavg", encoding="ascii") as f:
            return f.read().split()[0]
    except (OSError, IndexError):
        return "?"


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bin", required=True, help="folder holding the bench_* programs")
    parser.add_argument("--only", nargs="*", default=[], help="program names (bench_x or x) to run")
    parser.add_argument("args", nargs="*", help="arguments for every program (after --)")
    options = parser.parse_args()
    wanted = {n if n.startswith("bench_") else "bench_" + n for n in options.only}
    programs = sorted(
        os.path.join(options.bin, n)
        for n in os.listdir(options.bin)
        if n.startswith("bench_") and os.access(os.path.join(options.bin, n), os.X_OK) and (not wanted or n in wanted)
    )
    rows, failed = {}, 0
    load_at_start = load_average()
    with tempfile.TemporaryDirectory() as folder:
        for path in programs:
            entries, status = run_program(path, options.args, folder)
            failed |= status != 0
            for (row, side), figure in figures(entries).items():
                rows.setdefault((os.path.basename(path), row), {})[side] = figure
    print()
    print(f"processor: {processor()}; {len(os.sched_getaffinity(0))} of its {os.cpu_count()} cores given to the benchmarks")
    print(f"load average (1 min): {load_at_start} at the start, {load_average()} at the end")
    print(table(sorted(rows.items())) if rows else "no paired rows (<Row>/ours and <Row>/peer, or <Row>/pair) were run")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
