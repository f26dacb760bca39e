#!/usr/bin/env bash
# Practises one section of a song in a window with the built-in player and records the game's sound
# through SDL's disk audio driver (raw 16-bit stereo at 44100 Hz), under Xvfb when there is no
# display, with the run's trace beside it (OUT.trace); then measures the recording against the
# chart with tavlorin_practice_check: the section's length, its notes' pitch and their onsets.
# With HEARD=charted only the charted stem is heard: the run reads a copy of the data in which the
# rest of the music is a silent WAV of its length, so that the notes' pitch is measured on the
# instrument they were charted from, not on the whole mix.
# Usage: [HEARD=all|charted] tools/practice_check/record_practice.sh BUILD_DIR OUT.raw [SECTION] [SPEED] [FRAMES] [ROOM SOUND CHART]
#   defaults: section 3 of MUSIC 3 (room_halvik, diujung_jalan, rock.ini) at 75 % for 1800 frames (two whole rounds)
set -euo pipefail
build=${1:?build folder}
out=${2:?output file}
section=${3:-3}
speed=${4:-75}
frames=${5:-1800}
room=${6:-room_halvik}
sound=${7:-diujung_jalan}
chart=${8:-rock.ini}
heard=${HEARD:-all}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
data=$build/data
stems=("$data/sounds/$sound.ogg" "$data/sounds/${sound}_charted.ogg")
case $heard in
  all) ;;
  charted)
    # Every file a link to the build's, but the rest of the song silent (a WAV the game reads
    # where no .ogg of that name is).
    cp -rs "$(cd "$data" && pwd)" "$work/data"
    rm "$work/data/sounds/$sound.ogg"
    "$build/tavlorin_practice_check" --silence "$data/sounds/$sound.ogg" "$work/data/sounds/$sound.wav"
    data=$work/data
    stems=("$data/sounds/${sound}_charted.ogg")
    ;;
  *) echo "HEARD is all or charted, not '$heard'" >&2; exit 2 ;;
esac
mkdir -p "$work/storage"
trace="${out%.raw}.trace"
# A fixed sound buffer: the device is never opened anew (which would start the recording over).
run=("$build/tavlorin" --autoplay --room "$room" --practice "$section" --speed "$speed" --storage "$work/storage"
     --data "$data" --audio-buffer 1024 --frames "$frames" --trace "$trace" --no-smooth)
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out"
if [ -n "${DISPLAY:-}" ]; then "${run[@]}"; else xvfb-run -a -s "-screen 0 720x1080x24" "${run[@]}"; fi
"$build/tavlorin_practice_check" "$out" "$trace" "$data/$chart" "$section" "$speed" "${stems[@]}"
