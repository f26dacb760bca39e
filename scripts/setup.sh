#!/usr/bin/env bash
# Installs what building, running and testing Tavlorin needs on Debian 12, then builds.
# With --game, only what building and running the game needs, and only the game is built (no
# tests, benchmarks or tools): what scripts/play.sh asks for.
# Usage: scripts/setup.sh [--game] [build-dir] [extra cmake args...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
game_only=false
if [ "${1:-}" = "--game" ]; then
  game_only=true
  shift
fi
build=${1:-"$here/build"}
shift || true

# The game: its compiler and build, the libraries it runs on (Opus and MP3 stems are decoded by
# libopusfile and libmpg123), and what its asset generator makes the data from (the fonts, the Ogg
# encoder, the synthesizer and its instruments).
game_packages=(build-essential cmake pkg-config
               libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
               libstb-dev zlib1g-dev libvorbis-dev libopusfile-dev libmpg123-dev fonts-dejavu-core
               libfreetype-dev libfontconfig-dev libfluidsynth-dev libsoundtouch-dev musescore-general-soundfont-small)
# The tests, benchmarks and tools besides: GoogleTest, Google Benchmark, the MP3 encoder the audio
# tests make their files with, a virtual display for the windowed tests, Python for the page's
# server and the measurement tools.
test_packages=(git python3 googletest libgtest-dev libbenchmark-dev libmp3lame-dev xvfb xauth)

. "$here/scripts/lib/packages.sh"
if $game_only; then
  ensure_packages "Tavlorin" "${game_packages[@]}"
  # Options given each time: a build folder that was set up for the tests before is set up anew.
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLORIN_TESTS=OFF -DTAVLORIN_BENCH=OFF "$@"
  cmake --build "$build" --target tavlorin -j"$(nproc)"
else
  ensure_packages "Tavlorin" "${game_packages[@]}" "${test_packages[@]}"
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVLORIN_TESTS=ON -DTAVLORIN_BENCH=ON "$@"
  cmake --build "$build" -j"$(nproc)"
fi
