#!/usr/bin/env bash
# Installs what is missing, builds and starts the configurator; arguments pass through.
# --simulator (first) starts the simulated control unit with a demonstration installation
# (configuration, logs, a running clock) and lists its port in the connection dialog.
set -euo pipefail
top="$(cd "$(dirname "$0")/.." && pwd)"
. "$top/scripts/deps.sh"

simulator=0
if [ "${1:-}" = "--simulator" ]; then
  simulator=1
  shift
fi

tarmin_install_deps
tarmin_ccache_env "$top"

build="${TARMIN_BUILD_DIR:-$top/build/run}"
cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
  -DTARMIN_TESTS=OFF -DTARMIN_BENCH=OFF >/dev/null
cmake --build "$build" -j "${TARMIN_JOBS:-$(nproc)}"

# The device catalogue lives beside the program.
catalogue="$top/tests/data/catalogue/kestrin_devs.xml"
if [ -f "$catalogue" ]; then
  cp -u "$catalogue" "$build/bin/"
fi

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ "${QT_QPA_PLATFORM:-}" != offscreen ]; then
  args="$*"
  [ "$simulator" = 1 ] && args="--simulator${args:+ $args}"
  echo "No display. Run it under a virtual X server: xvfb-run -a scripts/run.sh${args:+ $args}" >&2
  exit 1
fi

if [ "$simulator" = 0 ]; then
  exec "$build/bin/tarmin" "$@"
fi

# The simulated control unit serves the demonstration installation on a pseudo-terminal; its
# first line of output is the terminal's path.
demo="$top/tests/data/mainwindow"
simout="$(mktemp)"
"$build/bin/tarmin-sim" --usb --config "$demo/demo-config.bin" --logic "$demo/demo-logic.bin" \
  --status "$demo/demo-status.bin" --front-panel "$demo/demo-front-panel.bin" \
  --events "$demo/demo-events.bin" --event-header "$demo/demo-event-header.bin" \
  --event-counters "$demo/demo-event-counters.bin" --faults "$demo/demo-faults.bin" \
  --fault-header "$demo/demo-fault-header.bin" --fault-counters "$demo/demo-fault-counters.bin" \
  --clock "$demo/demo-clock.bin" --running-clock >"$simout" &
simpid=$!
cleanup() {
  kill "$simpid" 2>/dev/null || true
  wait "$simpid" 2>/dev/null || true
  rm -f "$simout"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

port=""
for _ in $(seq 100); do
  port="$(head -n 1 "$simout" 2>/dev/null || true)"
  [ -n "$port" ] && break
  kill -0 "$simpid" 2>/dev/null || { echo "The simulated control unit did not start." >&2; exit 1; }
  sleep 0.1
done
if [ -z "$port" ]; then
  echo "The simulated control unit did not report its port." >&2
  exit 1
fi
echo "Simulated control unit on $port"
export TARMIN_EXTRA_PORTS="$port=Silicon Labs CP210x USB to UART Bridge${TARMIN_EXTRA_PORTS:+;$TARMIN_EXTRA_PORTS}"
"$build/bin/tarmin" "$@"
