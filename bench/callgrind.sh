#!/usr/bin/env bash
# The window thread's instructions per exchange, counted by callgrind: the
# program polls "Сельта" 001 on the simulator at 4800 bit/s, window shown
# (offscreen), log full. Unlike seconds, the count does not swing with what
# else the machine does.
#   bench/callgrind.sh [runs per style, default 2] [exchanges, default 60] [styles, default "Fusion Windows"] [options]
# Options go to window_cost: --baud 19200 polls at that speed, --trends MINUTES
# with the trend window open on an hour of answers (0: its span is everything).
# BUILD=dir uses another build directory (default build/cg, RelWithDebInfo).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${1:-2}
exchanges=${2:-60}
styles=${3:-Fusion Windows}
options=("${@:4}")
build=${BUILD:-$root/build/cg}
ZORVEX_CALLGRIND=1 "$root/scripts/setup.sh"
"$root/scripts/build.sh" "$build" -DZORVEX_BENCH=ON -DZORVEX_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for style in $styles; do
  for run in $(seq "$runs"); do
    file="$out/$style-$run"
    # Only the measured stretch is instrumented and dumped; the simulator, a
    # child, runs at full speed and keeps the line's pace.
    valgrind --tool=callgrind --separate-threads=yes --instr-atstart=no \
      --callgrind-out-file="$file" "$build/bench/window_cost" "$exchanges" -style "$style" "${options[@]}" \
      >"$file.txt" 2>"$file.log" || { cat "$file.log" >&2; exit 1; }
    # The dump of the stretch, thread 1: the window's.
    dump=$(ls "$file".*-01 2>/dev/null | head -n 1)
    [ -n "$dump" ] || { echo "no dump of the window's thread in $file.log" >&2; exit 1; }
    ir=$(awk '/^summary:/ {print $2}' "$dump")
    requests=$(awk '/^requests/ {print $2}' "$file.txt")
    answers=$(awk '/^answers/ {print $2}' "$file.txt")
    timeouts=$(awk '/^timeouts/ {print $2}' "$file.txt")
    shown=$(awk '/^style/ {print $2}' "$file.txt")
    printf '%-8s run %d: %d window-thread instructions per exchange (%d requests, %d answers, %d timeouts)\n' \
      "$shown" "$run" $((ir / requests)) "$requests" "$answers" "$timeouts"
  done
done
