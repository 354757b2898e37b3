#!/bin/sh
# tidy.sh CLANG_TIDY BUILD_DIR SOURCE_ROOT FILE...
# Runs clang-tidy with the project's .clang-tidy on the given files, with the compile commands of
# the build that compiles them (tidy_db.py: the unity batches that hold them, checked whole, and
# the files outside any batch alone, without the gcc-made precompiled header and the warning
# options only gcc knows). Any finding fails.
set -eu
tidy="$1"
build="$2"
root="$3"
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 "$(dirname "$0")/tidy_db.py" "$build" "$work" "$@"
cd "$root"
# A batch is our build's own file that includes its members as a header would be: the check for
# an included source file would name each of those includes.
xargs -r -P 3 -n 1 "$tidy" -p "$work" --quiet --checks=-bugprone-suspicious-include < "$work/batches" 2> "$work/stderr" > "$work/out" || status=$?
xargs -r -P 3 -n 4 "$tidy" -p "$work" --quiet < "$work/singles" 2>> "$work/stderr" >> "$work/out" || status=$?
if [ "${status:-0}" -ne 0 ] || grep -q 'warning:\|error:' "$work/out"; then
  cat "$work/out"
  grep -v 'warnings generated\|warnings and .* error.* generated\|Suppressed\|Use -header-filter\|Use -system-headers' "$work/stderr" >&2 || true
  exit 1
fi
