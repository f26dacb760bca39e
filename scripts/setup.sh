#!/usr/bin/env bash
# Installs what building, running and testing Tavlorin needs on Debian 12, then builds.
# Usage: scripts/setup.sh [build-dir] [extra cmake args...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-"$here/build"}
shift || true

packages=(build-essential cmake pkg-config git
          libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libegl-mesa0 libgl1-mesa-dri
          libstb-dev libvorbis-dev fonts-dejavu-core libfreetype-dev libfontconfig-dev libfluidsynth-dev musescore-general-soundfont-small python3
          googletest libgtest-dev libbenchmark-dev
          xvfb xauth)

. "$here/scripts/lib/packages.sh"
ensure_packages "Tavlorin" "${packages[@]}"

cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$build" -j"$(nproc)"
