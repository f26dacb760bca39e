#!/usr/bin/env bash
# The CPU a song costs in a window under software GL: MUSIC 3 on autoplay under Xvfb, the game
# pinned to two cores, its CPU time read from /proc over the song's first SECONDS (after the
# loading screen), as a share of one core. Frame intervals come from --frame-times when the
# binary has it (tools/frame_spread.py).
# Usage: tools/windowed_cpu.sh BINARY [SECONDS] [CORES] [game options...]   (CORES default 0,1)
# ROOM=menu (or any room) measures that room instead, over the same seconds from the same start.
set -euo pipefail
bin=$1
seconds=${2:-60}
cores=${3:-0,1}
room=${ROOM:-room_halvik}
shift $(( $# < 3 ? $# : 3 ))
out=$(mktemp -d)
export LIBGL_ALWAYS_SOFTWARE=1 SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy}
frame_times=()
if "$bin" --help 2>&1 | grep -q -- --frame-times; then frame_times=(--frame-times "$out/frames.txt"); fi
# The song starts 320 frames (about 11 s at 30 fps) after the room; two more seconds to settle.
lead=13
frames=$(( 30 * (lead + seconds) + 90 ))
xvfb-run -a -s "-screen 0 1024x1024x24" taskset -c "$cores" "$bin" --room "$room" --autoplay \
  --frames "$frames" --storage "$out" "${frame_times[@]}" "$@" >"$out/log" 2>&1 &
runner=$!
pid=""
for _ in $(seq 50); do
  # This run's own game, by its own storage folder: two runs of one binary side by side must not
  # both read the newer one.
  pid=$(pgrep -n -f -- "^$bin --room $room --autoplay --frames $frames --storage $out( |\$)" || true)
  [ -n "$pid" ] && break
  sleep 0.1
done
[ -n "$pid" ] || { echo "the game did not start"; cat "$out/log"; exit 1; }
# The X server's share too: showing a frame costs it the copy of the frame into its screen.
xpid=$(pgrep -P "$runner" -x Xvfb || true)
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
hz=$(getconf CLK_TCK)
sleep "$lead"
load0=$(cut -d' ' -f1 /proc/loadavg)
t0=$(ticks "$pid"); x0=$( [ -n "$xpid" ] && ticks "$xpid" || echo 0); w0=$(date +%s.%N)
sleep "$seconds"
t1=$(ticks "$pid"); x1=$( [ -n "$xpid" ] && ticks "$xpid" || echo 0); w1=$(date +%s.%N)
load1=$(cut -d' ' -f1 /proc/loadavg)
# The run ends by itself a few seconds later (--frames), writing its frame times.
for _ in $(seq 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill "$pid" 2>/dev/null || true
wait "$runner" 2>/dev/null || true
awk -v a="$t0" -v b="$t1" -v x0="$x0" -v x1="$x1" -v hz="$hz" -v w0="$w0" -v w1="$w1" \
  'BEGIN { w = w1 - w0; printf "CPU %.1f %% of one core over %.1f s of the song; with the X server %.1f %%\n", 100 * (b - a) / hz / w, w, 100 * (b - a + x1 - x0) / hz / w }'
echo "load average (1 min) $load0 at the start, $load1 at the end; $(nproc --all) cores"
if [ -s "$out/frames.txt" ]; then
  here=$(cd "$(dirname "$0")" && pwd)
  python3 "$here/frame_spread.py" "$out/frames.txt" --skip "$lead"
  # The CPU a drawn frame costs, over the frames drawn in the measured seconds (the frame times
  # count from the game's start, a moment before the script's).
  awk -v a="$t0" -v b="$t1" -v hz="$hz" -v from="$lead" -v to="$(( lead + seconds ))" \
    '$1 >= from * 1000 && $1 < to * 1000 { n++ } END { if (n) printf "CPU %.2f ms a frame drawn (%d frames)\n", 1000 * (b - a) / hz / n, n }' \
    "$out/frames.txt"
fi
rm -rf "$out"
