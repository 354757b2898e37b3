#!/bin/sh
# headless.sh WIDGETS_LIBRARY HEADLESS_LIBRARY...
# Fails when one of the headless static libraries mentions a QWidget symbol (defined or used),
# that is, when it was built against Qt Widgets. The first library is one that must mention
# QWidget, so that a broken nm cannot pass the check by finding nothing anywhere.
set -u
widgets="$1"
shift
if ! nm -C "$widgets" 2>/dev/null | grep -q 'QWidget'; then
  echo "headless.sh: no QWidget symbol in $widgets, which uses widgets: nm does not work here" >&2
  exit 2
fi
status=0
for lib in "$@"; do
  found=$(nm -C "$lib" 2>/dev/null | grep 'QWidget' | head -3)
  if [ -n "$found" ]; then
    echo "$(basename "$lib") is headless but uses Qt Widgets:" >&2
    echo "$found" >&2
    status=1
  fi
done
exit $status
