#!/usr/bin/env bash
# Builds the web page of the game: SDL2 and SDL2_mixer for the web (once, cached in WEB_DIR/deps),
# the game's data with the native build's asset generator, then the page in WEB_DIR/page.
# Usage: scripts/web/build.sh [WEB_DIR] [NATIVE_BUILD_DIR]
#   WEB_DIR defaults to build/web, NATIVE_BUILD_DIR to build (configured here when it is not yet).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
web=$(mkdir -p "${1:-$here/build/web}" && cd "${1:-$here/build/web}" && pwd)
native=${2:-$here/build}
jobs=$(nproc)

# Debian's emscripten runs its JavaScript tools on node with the node modules Debian ships.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}

"$here/scripts/web/deps.sh" "$web/deps"

# The data comes from the native asset generator, the same files the desktop game reads. A native
# build folder made here is configured as scripts/setup.sh makes it (tests and all), so that a later
# scripts/test.sh on it finds it as it expects; only its data is built now.
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$native" -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$native" --target data -j"$jobs"
data=$(cd "$native/data" && pwd)

if [ ! -f "$web/page/CMakeCache.txt" ]; then
  emcmake cmake -S "$here" -B "$web/page" -DCMAKE_BUILD_TYPE=Release \
    -DTAVLORIN_WEB_DEPS="$web/deps/prefix" -DTAVLORIN_WEB_DATA="$data"
fi
cmake --build "$web/page" -j"$jobs"

size=$(du -cb "$web/page"/index.{html,js,wasm,data} | tail -1 | cut -f1)
echo "web page: $web/page/index.html ($(( (size + 524287) / 1048576 )) MB with its data: $size bytes)"
