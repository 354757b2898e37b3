#!/bin/sh
# tidy.sh CLANG_TIDY BUILD_DIR SOURCE_ROOT FILE...
# Runs clang-tidy with the project's .clang-tidy on the given files, using the build's compile
# commands without the precompiled header (the build's header was made by gcc, which clang
# cannot read) and without the warning options only gcc knows. Any finding fails.
set -eu
tidy="$1"
build="$2"
root="$3"
shift 3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sed -e 's# -include [^ ]*cmake_pch\.hxx##g' -e 's# -Winvalid-pch##g' \
  -e 's# -Wno-subobject-linkage##g' -e 's# -Wunused-const-variable=1##g' "$build/compile_commands.json" > "$work/compile_commands.json"
cd "$root"
printf '%s\n' "$@" | xargs -P 3 -n 4 "$tidy" -p "$work" --quiet 2> "$work/stderr" > "$work/out" || status=$?
if [ "${status:-0}" -ne 0 ] || grep -q 'warning:\|error:' "$work/out"; then
  cat "$work/out"
  grep -v 'warnings generated\|warnings and .* error.* generated\|Suppressed\|Use -header-filter\|Use -system-headers' "$work/stderr" >&2 || true
  exit 1
fi
