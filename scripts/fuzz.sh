#!/usr/bin/env bash
# Builds every fuzz target with clang and libFuzzer (AddressSanitizer, UndefinedBehaviorSanitizer,
# leak detection) in build/fuzz and runs each for SECONDS (default 60) from its seed corpus,
# two at a time. Prints a table per target and exits non-zero when any target crashed, leaked,
# ran out of memory or time. Named targets alone when given.
#   scripts/fuzz.sh [SECONDS] [TARGET...]
# New inputs and crash reproducers go to build/fuzz/runs/<target>/, never into the repository:
# a reproducer joins tests/data/fuzz/<target>/ (replayed by ctest -L fuzz) once its fault is mended.
# TARMIN_JOBS sets the build's jobs, TARMIN_FUZZ_PARALLEL the targets run at once.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
. "$top/scripts/deps.sh"
tarmin_install_deps
tarmin_ccache_env "$top"

seconds="${1:-60}"
shift || true
chosen=("$@")
jobs="${TARMIN_JOBS:-3}"
parallel="${TARMIN_FUZZ_PARALLEL:-2}"
build="${TARMIN_FUZZ_BUILD_DIR:-$top/build/fuzz}"
runs="$build/runs"

# Inputs larger than every seed rarely reach new code; smaller limits keep executions fast.
min_len=4096
max_len_cap=1048576
# One input may take this long (s) and this much memory (MB) before it counts as a fault.
per_input_timeout=10
rss_limit_mb=2048

CC=clang CXX=clang++ cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DTARMIN_SANITIZE=ON -DTARMIN_FUZZ=ON -DTARMIN_BENCH=OFF >/dev/null

mapfile -t all < "$build/fuzz_targets.txt"
entries=()
names=()
for e in "${all[@]}"; do
  [ -n "$e" ] || continue
  if [ ${#chosen[@]} -gt 0 ] && [[ ! " ${chosen[*]} " == *" ${e%% *} "* ]]; then
    continue
  fi
  entries+=("$e")
  names+=("${e%% *}")
done
if [ ${#names[@]} -eq 0 ]; then
  echo "No such fuzz target: ${chosen[*]}" >&2
  exit 2
fi
cmake --build "$build" -j "$jobs" --target "${names[@]}"

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:strict_string_checks=1"
export LSAN_OPTIONS="suppressions=$top/tests/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

# The largest seed, at least min_len, at most max_len_cap.
max_len_for() {
  local corpus="$1" largest=0
  if [ -d "$corpus" ]; then
    largest=$(find "$corpus" -type f -printf '%s\n' | sort -n | tail -1)
  fi
  largest=${largest:-0}
  [ "$largest" -lt "$min_len" ] && largest=$min_len
  [ "$largest" -gt "$max_len_cap" ] && largest=$max_len_cap
  echo "$largest"
}

run_target() {
  local name="$1" corpus="$2" dir="$runs/$1"
  rm -rf "$dir"
  mkdir -p "$dir/corpus"
  local seeds=()
  [ -d "$corpus" ] && seeds=("$corpus")
  # The first folder takes what the run finds; the seed folder is only read.
  set +e
  "$build/bin/$name" -max_total_time="$seconds" -timeout="$per_input_timeout" -rss_limit_mb="$rss_limit_mb" \
    -max_len="$(max_len_for "$corpus")" -detect_leaks=1 -print_final_stats=1 \
    -artifact_prefix="$dir/" "$dir/corpus" "${seeds[@]}" > "$dir/log" 2>&1
  echo $? > "$dir/rc"
  set -e
}

# What ended a run: ok, or the first fault libFuzzer or a sanitizer reported.
verdict() {
  local log="$1" rc="$2"
  if [ "$rc" = 0 ]; then echo ok; return; fi
  if grep -q 'ERROR: libFuzzer: timeout' "$log"; then echo timeout
  elif grep -q 'ERROR: libFuzzer: out-of-memory' "$log"; then echo out-of-memory
  elif grep -q 'ERROR: LeakSanitizer' "$log"; then echo leak
  elif grep -q 'ERROR: AddressSanitizer' "$log"; then echo "asan:$(grep -m1 -o 'AddressSanitizer: [a-z-]*' "$log" | cut -d' ' -f2)"
  elif grep -q 'runtime error:' "$log"; then echo ubsan
  elif grep -q 'deadly signal' "$log"; then echo crash
  else echo "exit $rc"
  fi
}

running=0
for e in "${entries[@]}"; do
  [ -n "$e" ] || continue
  if [ "$running" -ge "$parallel" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  echo "fuzzing ${e%% *} for ${seconds}s"
  run_target "${e%% *}" "${e#* }" &
  running=$((running + 1))
done
wait

failed=0
printf '\n%-28s %10s %8s %8s %8s  %s\n' target execs/s cov ft new result
for e in "${entries[@]}"; do
  [ -n "$e" ] || continue
  name="${e%% *}"
  dir="$runs/$name"
  log="$dir/log"
  rc=$(cat "$dir/rc")
  result=$(verdict "$log" "$rc")
  execs=$(grep -o 'stat::average_exec_per_sec: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
  last=$(grep -E '^#[0-9]+.*cov: ' "$log" | tail -1 || true)
  cov=$(echo "$last" | grep -o 'cov: [0-9]*' | cut -d' ' -f2 || true)
  ft=$(echo "$last" | grep -o 'ft: [0-9]*' | cut -d' ' -f2 || true)
  new=$(find "$dir/corpus" -type f | wc -l)
  if [ "$result" != ok ]; then
    failed=1
    artifact=$(find "$dir" -maxdepth 1 -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | head -1)
    result="$result ${artifact:-(see $log)}"
  fi
  printf '%-28s %10s %8s %8s %8s  %s\n' "$name" "${execs:--}" "${cov:--}" "${ft:--}" "$new" "$result"
done
exit $failed
