#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers), runs every benchmark program and prints one
# table of the rows that pair our case with its peer (bench/table.py): Row | ours | peer | ratio |
# goal, with the machine's load. Arguments go to every benchmark program (for example
# --benchmark_filter=PdfCells50k); each case is repeated TARMIN_BENCH_REPETITIONS times (5) in
# random order and the medians are compared. A row that times its two sides in turn itself (both
# sides whole processes: the script rows, the tools' start and picture decoding, the report PDF)
# gives the median of its pairs' ratios.
# TARMIN_BENCH_ONLY="report_print link" runs only those programs; TARMIN_BENCH_CPUS=2-7 pins them.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
. "$top/scripts/deps.sh"
# valgrind counts the instructions of the rows that compare whole processes.
tarmin_install_deps valgrind
tarmin_ccache_env "$top"
build="${TARMIN_BUILD_DIR:-$top/build/bench}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DTARMIN_TESTS=OFF -DTARMIN_BENCH=ON >/dev/null
cmake --build "$build" -j "${TARMIN_JOBS:-$(nproc)}"
export QT_QPA_PLATFORM=offscreen
pin=()
[ -n "${TARMIN_BENCH_CPUS:-}" ] && pin=(taskset -c "$TARMIN_BENCH_CPUS")
only=()
[ -n "${TARMIN_BENCH_ONLY:-}" ] && read -r -a only <<<"$TARMIN_BENCH_ONLY"
repetitions="${TARMIN_BENCH_REPETITIONS:-5}"
exec "${pin[@]}" python3 "$top/bench/table.py" --bin "$build/bin" ${only[@]+--only "${only[@]}"} -- \
  --benchmark_repetitions="$repetitions" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true "$@"
