#!/usr/bin/env bash
# Spectrograms of the five songs, to look at what the generator made: one PNG per song.
# Usage: tools/assetgen/song_pictures.sh [DATA_DIR] [OUT_DIR]   (needs sox: apt-get install sox)
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
data=${1:-"$here/build/data"}
out=${2:-"$here/build/spectrograms"}
command -v sox >/dev/null || { echo "song_pictures.sh needs sox (Debian package sox)" >&2; exit 1; }
mkdir -p "$out"
for song in indonesia_pusaka seperti_bintang diujung_jalan mervon_mimpi_indah ini_cinta; do
  # the song as heard: its own sound and its charted part, mixed at their own levels
  sox -m -v 1 "$data/sounds/$song.ogg" -v 1 "$data/sounds/${song}_charted.ogg" -n remix 1,2 spectrogram -x 1200 -y 400 -z 90 -t "$song" -o "$out/$song.png"
  echo "$out/$song.png"
done
