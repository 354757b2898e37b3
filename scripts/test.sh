#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer test build and runs every test.
# Extra arguments go to ctest (for example: scripts/test.sh -L link); scripts/test.sh --o2 instead
# builds the release flags' way (see below).
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
. "$top/scripts/deps.sh"
tarmin_install_deps
tarmin_ccache_env "$top"

jobs="${TARMIN_JOBS:-$(nproc)}"

# --o2: only build the program and its tools as a release would (-O2, no sanitizers, no tests),
# in build/o2: the release's own warnings without the sanitizers' instrumentation.
if [ "${1:-}" = "--o2" ]; then
  build="${TARMIN_O2_BUILD_DIR:-$top/build/o2}"
  cmake -S "$top" -B "$build" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g0 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g0 -DNDEBUG" \
    -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DTARMIN_SANITIZE=OFF -DTARMIN_TESTS=OFF -DTARMIN_BENCH=OFF >/dev/null
  cmake --build "$build" -j "$jobs"
  exit 0
fi

# The sanitizer build optimises at -O1: a quarter less compile time than -O2 for a few per cent
# more test time, and the sanitizers' reports stay as readable (the release's warnings are
# checked by --o2). The tests' own code is not optimised at all (tests/CMakeLists.txt).
build="${TARMIN_BUILD_DIR:-$top/build/test}"
cmake -S "$top" -B "$build" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1" \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DTARMIN_SANITIZE=ON -DTARMIN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$jobs"

# clang refuses some constructs that gcc lets through (a cast that takes const off a pointer
# to make a pointer to a function of it, a lambda's capture left unused), and the fuzz targets
# are built with clang alone: compile them here, unoptimised and without sanitizers, so that a
# fuzz build that no longer compiles fails the tests. scripts/fuzz.sh builds and runs them.
fuzz_check="${TARMIN_FUZZ_CHECK_BUILD_DIR:-$top/build/fuzz-check}"
CC=clang CXX=clang++ cmake -S "$top" -B "$fuzz_check" -G Ninja \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DCMAKE_C_FLAGS_DEBUG="-O0 -g0" \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DTARMIN_SANITIZE=OFF -DTARMIN_FUZZ=ON -DTARMIN_BENCH=OFF >/dev/null
mapfile -t fuzz_targets < <(cut -d' ' -f1 "$fuzz_check/fuzz_targets.txt" | grep .)
cmake --build "$fuzz_check" -j "$jobs" --target "${fuzz_targets[@]}"

# Every CMake generator must build the project, not only Ninja: configure once with the default
# generator (Unix Makefiles) and build one test that starts built programs, so that the order in
# which that generator makes targets is checked. Unoptimised, without sanitizers or precompiled
# headers, it is the device link's few files: well under a minute on two cores.
make_build="${TARMIN_MAKE_BUILD_DIR:-$top/build/make}"
cmake -S "$top" -B "$make_build" -G "Unix Makefiles" \
  -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O0 -g0" -DCMAKE_C_FLAGS_DEBUG="-O0 -g0" \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DTARMIN_SANITIZE=OFF -DTARMIN_PCH=OFF -DTARMIN_BENCH=OFF >/dev/null
cmake --build "$make_build" -j "$jobs" --target test_link_tools -- --no-print-directory >/dev/null
QT_QPA_PLATFORM=offscreen "$make_build/bin/test_link_tools" --gtest_brief=1

export QT_QPA_PLATFORM=offscreen
# The leak checker's record of the thread-local blocks of loaded modules guesses a block's
# bounds from the allocator's header where the block starts on a page, which this C library does
# not write: when the commands module's block lands there the check at exit reads a wild
# address and fails the run. Those blocks are heap blocks the checker follows from the thread's
# own storage all the same.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$top/tests/lsan.supp:print_suppressions=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
cd "$build"
ctest --output-on-failure -j "$jobs" "$@"
