#!/usr/bin/env bash
# Sets up the machine, builds the game and starts it. Extra arguments go to the game.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo
if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && [[ " $* " != *" --headless "* ]]; then
  echo "No display found: starting the game in a virtual X server (xvfb-run)."
  echo "On a desktop, run it from a graphical session to see the window,"
  echo "or pass --headless --frames N --screenshot shot.png to render without one."
  exec xvfb-run -a -s "-screen 0 720x1280x24" "$root/build/tindarels" "$@"
fi
exec "$root/build/tindarels" "$@"
