#!/usr/bin/env bash
# Sets up, builds and starts the game in a window.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
# No display, no window: say so before installing and building for one. An SDL_VIDEODRIVER named
# on purpose, or a --headless run, goes ahead.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${SDL_VIDEODRIVER:-}" ] &&
   [[ " $* " != *" --headless "* ]]; then
  echo "tavlorin: cannot open the window: there is no display (--headless runs without one)" >&2
  exit 1
fi
# Only what the game needs: no test or benchmark packages, no tests built.
"$here/scripts/setup.sh" --game "$here/build"
exec "$here/build/tavlorin" "$@"
