#!/usr/bin/env bash
# Plays one whole song in a window with the built-in player and records the game's sound output
# through SDL's disk audio driver (raw 16-bit stereo at 44100 Hz), under Xvfb when there is no
# display, with the run's trace beside it (OUT.trace); then measures the recording for dropouts
# with tavlorin_audio_gaps.
# Usage: tools/audio_gaps/record_song.sh BUILD_DIR OUT.raw [ROOM] [SONG_SOUND]
#   BUILD_DIR  a build folder holding tavlorin (and tavlorin_audio_gaps, unless MEASURE_WITH is set)
#   ROOM       the song's room (default room_indonesia_pusaka, MUSIC 1)
#   SONG_SOUND its sound's name in the data folder (default indonesia_pusaka)
# MEASURE_WITH=PATH measures with another build's tavlorin_audio_gaps (to measure an older build).
set -euo pipefail
build=${1:?build folder}
out=${2:?output file}
room=${3:-room_indonesia_pusaka}
sound=${4:-indonesia_pusaka}
here=$(cd "$(dirname "$0")" && pwd)
measure=${MEASURE_WITH:-$build/tavlorin_audio_gaps}
song="$build/data/sounds/$sound.ogg"
[ -f "$song" ] || { echo "record_song.sh: no $song" >&2; exit 2; }

# The song's length in frames at 30 a second, after the 320 frames of the loading screen, and 3 s
# more so that it plays out to its end (it plays on into the results screen).
seconds=$("$measure" --length "$song")
frames=$(awk -v s="$seconds" 'BEGIN { printf "%d", 320 + (s + 3) * 30 }')

storage=$(mktemp -d)
trap 'rm -rf "$storage"' EXIT
trace="${out%.raw}.trace"
run=("$build/tavlorin" --autoplay --room "$room" --storage "$storage" --frames "$frames" --trace "$trace")
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out"
if [ -n "${DISPLAY:-}" ]; then "${run[@]}"; else xvfb-run -a -s "-screen 0 720x1080x24" "${run[@]}"; fi
"$measure" "$out" --song "$song" --trace "$trace" --sounds "$build/data/sounds"
