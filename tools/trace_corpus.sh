#!/usr/bin/env bash
# Plays a fixed set of headless runs (every room, every song to its results, pause, strict mode,
# an imported song, recording) and keeps each run's trace, dumps included, in OUT.
# Two builds' corpora compared with `diff -r` show whether a change moved any frame of any run.
# Usage: tools/trace_corpus.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "${1:?usage: trace_corpus.sh BUILD_DIR OUT_DIR}" && pwd)
out=${2:?usage: trace_corpus.sh BUILD_DIR OUT_DIR}
bin="$build/tavlorin"
[[ -x "$bin" ]] || { echo "trace_corpus: no game binary at $bin" >&2; exit 1; }
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
: > "$work/empty.txt"
trap 'rm -rf "$work"' EXIT

# One run: NAME, then the game's own options. A fresh storage each time unless STORAGE is set.
run() {
    local name=$1; shift
    local storage=${STORAGE:-$work/storage-$name}
    mkdir -p "$storage"
    local rc=0
    "$bin" --headless --seed 7 --storage "$storage" --trace "$out/$name.jsonl" "$@" \
        > "$out/$name.stdout" 2> "$out/$name.stderr" || rc=$?
    echo "exit $rc" >> "$out/$name.stderr"
}
script() { printf '%s\n' "$@" > "$work/$1.txt"; }

dumps_song=10,299,320,321,600,1200,2400,3600,4800

# The menu, the song list, the settings; walking between them with taps and the back key.
printf '%s\n' "100 tap 320 560" "200 tap 320 560" "300 down Backspace" "301 up Backspace" \
    "400 tap 320 680" "450 tap 82 158" "470 tap 101 345" "500 down Backspace" "501 up Backspace" \
    > "$work/menus.txt"
run menus --frames 700 --input "$work/menus.txt" --dump 0,5,6,150,250,420,460,480,699

# Each of the five songs played by the built-in player to the results and back to the list.
rooms=(room_indonesia_pusaka room_seperti_bintang room_halvik room_mervon room_ini_cinta)
printf '%s\n' "7000 down Backspace" "7001 up Backspace" > "$work/back.txt"
for room in "${rooms[@]}"; do
    run "auto-$room" --room "$room" --autoplay --frames 7200 --input "$work/back.txt" --dump "$dumps_song,7199"
done

# A song played by hand, badly: presses on a steady beat, pause, resume, restart, home.
{
    for ((f = 330; f < 2400; f += 9)); do
        lanes=(A S D F G); k=${lanes[$(( (f / 9) % 5 ))]}
        echo "$f down $k"; echo "$((f + 4)) up $k"
    done
    echo "900 down Backspace"; echo "901 up Backspace"
    echo "960 down C"; echo "961 up C"
    echo "1500 down Backspace"; echo "1501 up Backspace"
    echo "1560 down X"; echo "1561 up X"
    echo "2500 down Backspace"; echo "2501 up Backspace"
    echo "2560 down Z"; echo "2561 up Z"
} | sort -n -s -k1,1 > "$work/hand.txt"
run hand-jalan --room room_halvik --input "$work/hand.txt" --frames 2800 --dump 905,965,1505,1565,2505,2799
run hand-cinta --room room_ini_cinta --input "$work/hand.txt" --frames 2800 --dump 905,1565,2799 --measured-fps 35

# Touches on the lanes and a system pause.
printf '%s\n' "400 touch-down 1 125 800" "420 touch-up 1 125 800" "430 touch-down 2 320 800" \
    "431 touch-down 3 418 800" "500 touch-up 2 320 800" "500 touch-up 3 418 800" \
    "600 system-pause" "650 system-resume" "700 tap 320 560" > "$work/touch.txt"
run touch-pusaka --room room_indonesia_pusaka --input "$work/touch.txt" --frames 900 --dump 410,480,620,899 --os android

# Strict mode and smooth motion off, the miss effect on, from the settings files.
mkdir -p "$work/strict"
printf '[save1]\nstrict=true\nsmooth=false\n' > "$work/strict/play.ini"
printf '[save1]\nglobal.suara=true\n' > "$work/strict/setting.ini"
STORAGE="$work/strict" run strict-bintang --room room_seperti_bintang --autoplay --frames 7200 --input "$work/back.txt" --dump "$dumps_song,7199"

# An imported song folder, played by the built-in player.
song="$work/songs/Corpus Song"
mkdir -p "$song"
printf '[song]\nname = Corpus Song\nartist = The Corpus\n' > "$song/song.ini"
{
    printf '[Song]\n{\n  Resolution = 192\n}\n[SyncTrack]\n{\n  0 = B 120000\n}\n[ExpertSingle]\n{\n'
    for ((i = 0; i < 120; ++i)); do echo "  $((768 + i * 96)) = N $((i % 5)) $(( i % 7 == 0 ? 192 : 0 ))"; done
    printf '}\n[MediumSingle]\n{\n'
    for ((i = 0; i < 60; ++i)); do echo "  $((768 + i * 192)) = N $((i % 3)) 0"; done
    printf '}\n'
} > "$song/notes.chart"
run import-expert --song "$song" --autoplay --frames 2500 --dump 10,320,1000,2499
run import-medium --song "$song" --difficulty medium --autoplay --frames 2500 --dump 10,1000,2499
run import-list --songs "$work/songs" --frames 300 --input "$work/empty.txt" --dump 299 --room list_lagu
sed -i "s|$work|WORK|g" "$out"/*.stdout "$out"/*.stderr "$out"/*.jsonl

# Recording a chart by playing along.
printf '%s\n' "400 down A" "410 up A" "420 down S" "460 up S" "500 down Backspace" "501 up Backspace" > "$work/rec.txt"
run record-jalan --record "MUSIC 3" --input "$work/rec.txt" --frames 800 --dump 405,700,799
sed -i "s|$work|WORK|g" "$out"/*.stdout "$out"/*.stderr "$out"/*.jsonl
echo "trace_corpus: $(ls "$out"/*.jsonl | wc -l) runs in $out"
