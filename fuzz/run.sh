#!/usr/bin/env bash
# Builds each libFuzzer target with clang (AddressSanitizer and UndefinedBehaviorSanitizer on) and
# runs it for a short time: fuzz/run.sh [SECONDS_EACH] [BUILD_DIR]. A crash fails the run and
# leaves its input in BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib/packages.sh
ensure_packages "the fuzz targets" clang libclang-rt-14-dev
seconds="${1:-20}"
out="${2:-build-fuzz}"
mkdir -p "$out"
cxx="${CXX_FUZZ:-clang++}"
flags=(-std=c++20 -O1 -g -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined -Isrc)
readers=(src/game/library/tempo_map.cpp src/game/library/midi_reader.cpp src/game/library/chart_reader.cpp
         src/game/library/song_ini.cpp src/game/library/placement.cpp)
for target in library_midi library_chart library_song_ini; do
  "$cxx" "${flags[@]}" "fuzz/${target}_fuzz.cpp" "${readers[@]}" -o "$out/${target}_fuzz"
  mkdir -p "$out/${target}_corpus"
  echo "fuzz: ${target} for ${seconds} s"
  (cd "$out" && "./${target}_fuzz" -max_total_time="$seconds" -max_len=65536 -print_final_stats=0 \
     "${target}_corpus" 2>&1 | tail -n 1)
done
