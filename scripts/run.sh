#!/usr/bin/env bash
# Installs what is missing, builds and starts the configurator; arguments pass through.
# --simulator (first) starts the simulated control unit with a demonstration configuration
# and lists its port in the connection dialog.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
. "$top/scripts/deps.sh"
tarmin_install_deps
tarmin_ccache_env "$top"

build="${TARMIN_BUILD_DIR:-$top/build/run}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DTARMIN_TESTS=OFF -DTARMIN_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)"

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  echo "No display. Run it under a virtual X server: xvfb-run -a scripts/run.sh $*" >&2
  exit 1
fi

exec "$build/bin/tarmin" "$@"
