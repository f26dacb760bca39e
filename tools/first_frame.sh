#!/usr/bin/env bash
# How long a window takes to show its first frame when the storage's songs folder holds a link to
# `/` (a whole file system to search): the game is run for one frame under Xvfb with software GL
# and timed from its start to its exit, so each figure is an upper bound on the first frame.
# Cold: no songs cache yet; warm: a cache kept from a search that ended.
# Usage: tools/first_frame.sh BINARY [RUNS]
set -euo pipefail
bin=$(realpath "${1:?usage: first_frame.sh BINARY [RUNS]}")
runs=${2:-3}
work=$(mktemp -d)
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
Xvfb -displayfd 3 -screen 0 1024x1024x24 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "first_frame: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -1 "$work/display")"
mkdir -p "$work/storage/songs"
ln -s / "$work/storage/songs/root"
one_frame() {
    local start end
    start=$(date +%s.%N)
    "$bin" --storage "$work/storage" --frames 1 >"$work/log" 2>&1 || { cat "$work/log" >&2; exit 1; }
    end=$(date +%s.%N)
    echo "$1: $(echo "$end - $start" | bc) s"
}
for r in $(seq "$runs"); do
    rm -f "$work/storage/songs_cache.txt" "$work/storage/songs_log.txt"
    one_frame "cold, run $r"
done
# A cache from a whole search (a headless run searches before its first frame and stores it).
"$bin" --headless --storage "$work/storage" --frames 1 >/dev/null 2>&1
for r in $(seq "$runs"); do one_frame "warm, run $r"; done
