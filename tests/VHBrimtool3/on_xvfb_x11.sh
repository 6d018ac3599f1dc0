#!/bin/sh
# on_xvfb_x11.sh PROGRAM [ARGS...]: runs PROGRAM on an X server of its own (Xvfb,
# 1280x1024, no window manager), which ends with it; exits with its status.
# The server picks a free display and writes its number when ready, so runs
# side by side never race for one.
set -u
work=$(mktemp -d "${TMPDIR:-/tmp}/vh-xvfb.XXXXXX") || exit 1
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null; rm -rf "$work"' EXIT
i=0
while [ ! -s "$work/display" ] && [ $i -lt 100 ] && kill -0 $xvfb 2>/dev/null; do
  sleep 0.1
  i=$((i + 1))
done
if [ ! -s "$work/display" ]; then
  echo "on_xvfb_x11.sh: Xvfb did not start" >&2
  exit 1
fi
DISPLAY=":$(head -n1 "$work/display")"
export DISPLAY
"$@"
status=$?
exit $status
