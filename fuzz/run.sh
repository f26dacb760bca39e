#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ (every NAME_fuzz.cpp) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each on its seeds (fuzz/corpus/NAME/, where there are any)
# for SECONDS (default 30). Any crash, hang, leak or sanitizer report fails the run; the input
# that caused it is left in BUILD_DIR/findings/NAME/.
# Usage: fuzz/run.sh [SECONDS_EACH] [BUILD_DIR] [NAME...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:-30}
build=${2:-"$here/build-fuzz"}
shift $(( $# < 2 ? $# : 2 )) || true

. "$here/scripts/lib/packages.sh"
ensure_packages "the fuzz targets" clang libclang-rt-14-dev build-essential cmake pkg-config \
  libsdl2-dev libsdl2-mixer-dev libgles-dev libegl-dev libstb-dev libvorbis-dev fonts-dejavu-core

CC=clang CXX=clang++ cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS=-O1 \
  -DTAVLORIN_FUZZ=ON -DTAVLORIN_SANITIZE=ON -DTAVLORIN_TESTS=OFF -DTAVLORIN_BENCH=OFF >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/fuzz/*_fuzz.cpp; do n=$(basename "$f" .cpp); targets+=("${n%_fuzz}"); done
fi
cmake --build "$build" -j"${JOBS:-$(nproc)}" --target $(printf 'fuzz_%s ' "${targets[@]}")

export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for t in "${targets[@]}"; do
  corpus=$build/corpus/$t findings=$build/findings/$t
  mkdir -p "$corpus" "$findings"
  seeds=()
  [ -d "$here/fuzz/corpus/$t" ] && seeds=("$here/fuzz/corpus/$t")
  echo "fuzz_$t: ${seconds}s"
  # New inputs go to a working corpus in the build folder; the repository's seeds stay as they are.
  if ! "$build/fuzz_$t" "$corpus" "${seeds[@]}" -max_total_time="$seconds" -timeout=10 \
      -rss_limit_mb=2048 -max_len=65536 -artifact_prefix="$findings/" -print_final_stats=1 \
      >"$build/fuzz_$t.log" 2>&1; then
    tail -n 40 "$build/fuzz_$t.log" >&2
    failed+=("$t")
  else
    grep -E '^(Done|stat::number_of_executed_units)' "$build/fuzz_$t.log" || true
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzzing found faults in: ${failed[*]} (inputs in $build/findings/)" >&2
  exit 1
fi
echo "fuzzing: no findings in ${targets[*]}"
