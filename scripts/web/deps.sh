#!/usr/bin/env bash
# Builds Debian's own SDL2 and SDL2_mixer sources as static WebAssembly libraries, once, and
# fetches Debian's libogg and libvorbis sources, which the page's build compiles in (cmake/web.cmake)
# so that the page decodes Ogg with the same libvorbisfile as the desktop.
# emscripten's bundled SDL2 port would be downloaded at link time, which these machines cannot do,
# so the web build links against these instead.
# The same two are built again with threads into DEPS_DIR/prefix-threads, SDL's Web Audio driver
# patched (sdl2-audio-thread.patch beside this script) to mix on SDL's own audio thread into a ring
# the page's AudioWorklet reads: the page's threaded build, for browsers that allow it.
# Usage: scripts/web/deps.sh DEPS_DIR     (installs into DEPS_DIR/prefix; a second run is a no-op)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
deps=$(mkdir -p "${1:?usage: deps.sh DEPS_DIR}" && cd "$1" && pwd)
prefix=$deps/prefix
stamp=$prefix/.tavlorin-deps-v2
threads=$deps/prefix-threads
# The threaded build is made again whenever the patch changes.
threads_stamp=$threads/.tavlorin-threads
threads_want=$(sha256sum "$here/sdl2-audio-thread.patch" | cut -c1-16)
threads_ready() { [ -f "$threads_stamp" ] && [ "$(cat "$threads_stamp")" = "$threads_want" ]; }
vorbis_ready() { [ -f "$deps/src/ogg/src/framing.c" ] && [ -f "$deps/src/vorbis/lib/vorbisfile.c" ]; }
if [ -f "$stamp" ] && vorbis_ready && threads_ready; then
  exit 0
fi
jobs=$(nproc)

# --- Debian's sources, through a private apt configuration (the machine's is left as it is) ---
# The mirror is the one this machine's apt already uses for bookworm.
mirror() {
  local f uri
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    uri=$(awk '$1 == "deb" { for (i = 2; i <= NF; i++) if ($i !~ /^\[/ && $i !~ /\]$/) { u = $i; s = $(i + 1); break }
                              if (s == "bookworm" && u !~ /security/) { print u; exit } }' "$f")
    [ -n "$uri" ] && { echo "$uri"; return; }
  done
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    uri=$(awk 'BEGIN { RS = ""; FS = "\n" }
               { u = ""; s = ""
                 for (i = 1; i <= NF; i++) {
                   if ($i ~ /^URIs:/) { split($i, a, /[ \t]+/); u = a[2] }
                   if ($i ~ /^Suites:/ && $i ~ /[ \t]bookworm([ \t]|$)/) s = "bookworm"
                 }
                 if (s != "" && u !~ /security/) { print u; exit } }' "$f")
    [ -n "$uri" ] && { echo "$uri"; return; }
  done
}
src=$deps/src
# Debian's source packages, unpacked into $src/NAME (NAME: the package name without "lib").
fetch_sources() {
  local uri apt keyring pkg dsc dest
  uri=$(mirror)
  if [ -z "$uri" ]; then
    echo "web deps: no bookworm mirror found in /etc/apt/sources.list{,.d}" >&2
    exit 1
  fi
  apt=$deps/apt
  rm -rf "$apt" "$src/dl"
  mkdir -p "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/parts" "$src/dl"
  keyring=/usr/share/keyrings/debian-archive-keyring.gpg
  echo "deb-src [signed-by=$keyring] $uri bookworm main" > "$apt/sources.list"
  aptopts=(-o Dir::Etc::SourceList="$apt/sources.list" -o Dir::Etc::SourceParts="$apt/parts"
           -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
           -o APT::Sandbox::User=root)
  apt-get "${aptopts[@]}" -q update
  (cd "$src/dl" && apt-get "${aptopts[@]}" -q source --download-only "$@")
  for pkg in "$@"; do
    dsc=$(ls "$src/dl/${pkg}_"*.dsc | head -1)
    dest=$src/${pkg#lib}
    rm -rf "$dest"
    if command -v dpkg-source >/dev/null; then
      (cd "$src/dl" && dpkg-source --no-check -x "$dsc" "$dest")
    else
      mkdir -p "$dest"
      tar -xf "$(ls "$src/dl/${pkg}_"*.orig.tar.* | grep -v '\.asc$' | head -1)" -C "$dest" --strip-components=1
    fi
  done
}
if [ ! -d "$src/sdl2" ] || [ ! -d "$src/sdl2-mixer" ]; then
  rm -rf "$src"
  fetch_sources libsdl2 libsdl2-mixer
fi
# Without them the page still builds, decoding Ogg with stb_vorbis (cmake/web.cmake says so).
vorbis_ready || (fetch_sources libogg libvorbis) ||
  echo "web deps: libogg and libvorbis sources could not be fetched; the page will decode Ogg with stb_vorbis" >&2

# --- static emscripten builds ---
# Debian's emscripten runs its JavaScript optimiser on this node, with the node modules Debian ships.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
sdl2_stamp=$prefix/.tavlorin-sdl2-v1
if [ ! -f "$sdl2_stamp" ]; then
  rm -rf "$deps/build-sdl2"
  emcmake cmake -S "$src/sdl2" -B "$deps/build-sdl2" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF -DSDL_TESTS=OFF
  cmake --build "$deps/build-sdl2" -j"$jobs"
  cmake --install "$deps/build-sdl2"
  touch "$sdl2_stamp"
fi

# SDL2_mixer compiles its own (SDL-adapted) copy of stb_vorbis with public names, and the game's
# runtime links the stock one: the mixer's copy gets names of its own.
if [ ! -f "$stamp" ]; then
rename=$deps/mixer-stb-vorbis-names.h
grep -oh 'stb_vorbis_[A-Za-z0-9_]*[[:space:]]*(' "$src/sdl2-mixer/src/codecs/stb_vorbis/stb_vorbis.h" |
  sed 's/[[:space:]]*($//' | sort -u | awk '{ print "#define " $1 " Mix_" $1 }' > "$rename"
rm -rf "$deps/build-sdl2-mixer"

# emscripten ships its own SDL2 package file, which points at the port: SDL2_DIR names ours.
sdl2_dir=$(dirname "$(find "$prefix" -name SDL2Config.cmake | head -1)")
emcmake cmake -S "$src/sdl2-mixer" -B "$deps/build-sdl2-mixer" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_C_FLAGS="-include $rename" -DCMAKE_INSTALL_PREFIX="$prefix" -DSDL2_DIR="$sdl2_dir" -DCMAKE_FIND_ROOT_PATH="$prefix" \
  -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF \
  -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VORBIS=STB \
  -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
  -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF
cmake --build "$deps/build-sdl2-mixer" -j"$jobs"
cmake --install "$deps/build-sdl2-mixer"
touch "$stamp"
fi

# --- the same with threads: SDL's Web Audio driver patched to mix off the page's main thread ---
if ! threads_ready; then
  rm -rf "$src/sdl2-threads" "$deps/build-sdl2-threads" "$deps/build-sdl2-mixer-threads" "$threads"
  cp -a "$src/sdl2" "$src/sdl2-threads"
  patch -d "$src/sdl2-threads" -p1 --no-backup-if-mismatch < "$here/sdl2-audio-thread.patch"
  emcmake cmake -S "$src/sdl2-threads" -B "$deps/build-sdl2-threads" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS=-pthread -DCMAKE_INSTALL_PREFIX="$threads" -DSDL_SHARED=OFF -DSDL_STATIC=ON \
    -DSDL_TEST=OFF -DSDL_TESTS=OFF -DSDL_THREADS=ON -DSDL_PTHREADS=ON
  cmake --build "$deps/build-sdl2-threads" -j"$jobs"
  cmake --install "$deps/build-sdl2-threads"
  sdl2_dir=$(dirname "$(find "$threads" -name SDL2Config.cmake | head -1)")
  emcmake cmake -S "$src/sdl2-mixer" -B "$deps/build-sdl2-mixer-threads" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_FLAGS="-pthread -include $deps/mixer-stb-vorbis-names.h" -DCMAKE_INSTALL_PREFIX="$threads" \
    -DSDL2_DIR="$sdl2_dir" -DCMAKE_FIND_ROOT_PATH="$threads" \
    -DBUILD_SHARED_LIBS=OFF -DSDL2MIXER_SAMPLES=OFF -DSDL2MIXER_DEPS_SHARED=OFF -DSDL2MIXER_VENDORED=OFF \
    -DSDL2MIXER_WAVE=ON -DSDL2MIXER_VORBIS=STB \
    -DSDL2MIXER_CMD=OFF -DSDL2MIXER_FLAC=OFF -DSDL2MIXER_MOD=OFF -DSDL2MIXER_MIDI=OFF \
    -DSDL2MIXER_MP3=OFF -DSDL2MIXER_OPUS=OFF
  cmake --build "$deps/build-sdl2-mixer-threads" -j"$jobs"
  cmake --install "$deps/build-sdl2-mixer-threads"
  echo "$threads_want" > "$threads_stamp"
fi
