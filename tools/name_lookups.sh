#!/usr/bin/env bash
# Counts the look-ups by name string left in the game's code: every World, Renderer and Audio call
# that finds a room, kind, sprite, background, font or sound by its name is marked deprecated under
# TAVLORIN_COUNT_NAME_LOOKUPS (runtime/handles.hpp), src/game is compiled with -fsyntax-only, and
# the distinct call sites the compiler points at are counted by kind of name.
# Usage: tools/name_lookups.sh [--list] [SOURCE_DIR]   (--list also prints every call site)
set -euo pipefail
list=0
if [[ ${1:-} == --list ]]; then list=1; shift; fi
root=$(cd "${1:-$(dirname "$0")/..}" && pwd)
[[ -d "$root/src/game" ]] || { echo "name_lookups: no src/game under $root" >&2; exit 1; }
cxx=${CXX:-c++}
jobs=${JOBS:-4}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cd "$root"
# shellcheck disable=SC2046
find src/game -name '*.cpp' -print0 | sort -z |
    xargs -0 -P "$jobs" -I{} sh -c '
        out="$1/$(echo "$2" | tr / _).log"
        "$3" -std=gnu++20 -fsyntax-only -DTAVLORIN_COUNT_NAME_LOOKUPS -Wdeprecated-declarations \
            -Isrc -I/usr/include/stb -I/usr/include/SDL2 "$2" 2> "$out" ||
            { echo "name_lookups: $2 does not compile:" >&2; cat "$out" >&2; exit 255; }' \
        _ "$work" {} "$cxx"

# gcc: "src/game/x.cpp:12:34: warning: '...' is deprecated: name look-up: room [-Wdeprecated-...]"
cat "$work"/*.log |
    sed -n 's#^\(src/game/[^:]*:[0-9]*:[0-9]*\): warning: .* is deprecated: name look-up: \([a-z]*\).*#\2 \1#p' |
    sort -u > "$work/sites"

total=0
for kind in rooms kinds sprites backgrounds fonts sounds; do
    n=$(grep -c "^${kind%s} " "$work/sites" || true)
    printf '%-12s %d\n' "$kind" "$n"
    total=$((total + n))
done
printf '%-12s %d\n' total "$total"
if [[ $list == 1 ]]; then
    echo
    sort -k2 "$work/sites"
fi
