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
# The threaded build beside it (cmake/web.cmake, TAVLORIN_WEB_THREADS): its script, wasm and worker
# go into the page as index-mt.*; it loads the same data file, which it must have made alike.
if [ ! -f "$web/page-threads/CMakeCache.txt" ]; then
  emcmake cmake -S "$here" -B "$web/page-threads" -DCMAKE_BUILD_TYPE=Release -DTAVLORIN_WEB_THREADS=ON \
    -DTAVLORIN_WEB_DEPS="$web/deps/prefix-threads" -DTAVLORIN_WEB_DATA="$data"
fi
cmake --build "$web/page-threads" -j"$jobs"
cmp -s "$web/page-threads/index-mt.data" "$web/page/index.data" ||
  { echo "web build: the threaded build's data file differs from the page's (index-mt.data, index.data)" >&2; exit 1; }
for f in index-mt.js index-mt.wasm index-mt.worker.js; do
  cp "$web/page-threads/$f" "$web/page/$f.tmp" && mv "$web/page/$f.tmp" "$web/page/$f"
done

# Beside the page: its manifest and icons (the asset generator's), and the service worker. The
# build is named by its files' hash: the page asks for them as NAME?v=BUILD (which the server lets
# the browser keep for long) and the service worker's cache carries the name, so that a new build
# is fetched whole once and replaces the old one at the next start.
page=$web/page
"$native/assetgen" --icons "$page"
cp "$here/web/manifest.webmanifest" "$page/manifest.webmanifest"
glyph_files=$(find "$page/fonts" -maxdepth 1 -name 'fallback.*' ! -name '*.gz' 2>/dev/null | sort)
build_id=$(cat "$page"/index.{js,wasm,data} "$page"/index-mt.{js,wasm,worker.js} "$page"/songs/* $glyph_files "$here/web/sw.js" "$here/web/manifest.webmanifest" "$page"/icon-*.png |
           sha256sum | cut -c1-16)
sed "s/^const BUILD = \".*\";/const BUILD = \"$build_id\";/" "$here/web/sw.js" > "$page/sw.js.tmp"
mv "$page/sw.js.tmp" "$page/sw.js"
sed -e "s/<meta name=\"tavlorin-build\" content=\"[^\"]*\">/<meta name=\"tavlorin-build\" content=\"$build_id\">/" \
    -e "s/src=\"index\.js\(?v=[0-9a-f]*\)\?\"/src=\"index.js?v=$build_id\"/" "$page/index.html" > "$page/index.html.tmp"
grep -q "content=\"$build_id\"" "$page/index.html.tmp" && grep -q "index.js?v=$build_id" "$page/index.html.tmp" ||
  { echo "web build: index.html has no build name or script to mark (web/shell.html changed?)" >&2; exit 1; }
mv "$page/index.html.tmp" "$page/index.html"
# Precompressed copies for the server to send to browsers that take gzip (the wasm and the
# script shrink to about a third; the data's sounds and pictures are compressed already).
for f in index.html index.js index.wasm index.data index-mt.js index-mt.wasm index-mt.worker.js sw.js manifest.webmanifest; do
  gzip -9 -n -c "$page/$f" > "$page/$f.gz.tmp" && mv "$page/$f.gz.tmp" "$page/$f.gz"
done
# The description of the atlas of the letters beyond the game's fonts (its picture is compressed
# already); there is none where the asset generator had no FreeType.
if [ -f "$page/fonts/fallback.txt" ]; then
  gzip -9 -n -c "$page/fonts/fallback.txt" > "$page/fonts/fallback.txt.gz.tmp" && mv "$page/fonts/fallback.txt.gz.tmp" "$page/fonts/fallback.txt.gz"
fi

size=$(du -cb "$page"/index.{html,js,wasm,data} | tail -1 | cut -f1)
gz=$(du -cb "$page"/index.{html,js,wasm,data}.gz | tail -1 | cut -f1)
mt_gz=$(du -cb "$page"/index.{html,data}.gz "$page"/index-mt.{js,wasm,worker.js}.gz | tail -1 | cut -f1)
echo "web page: $page/index.html ($(( (size + 524287) / 1048576 )) MB with its data: $size bytes; $gz bytes sent gzip-encoded, $mt_gz with the threaded build; build $build_id)"
