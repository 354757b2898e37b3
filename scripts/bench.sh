#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers) and runs them; arguments go to every
# benchmark program (for example --benchmark_filter=...).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
. "$top/scripts/deps.sh"
tarmin_install_deps
tarmin_ccache_env "$top"
build="${TARMIN_BUILD_DIR:-$top/build/bench}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DTARMIN_TESTS=OFF -DTARMIN_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc)"
export QT_QPA_PLATFORM=offscreen
for b in "$build"/bin/bench_*; do
  [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
