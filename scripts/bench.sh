#!/usr/bin/env bash
# Builds and runs the benchmarks: seconds per measurement (default 5), runs per case (default 3).
# "scripts/bench.sh faults [seconds per case] [runs] [case] [window|cli]" runs the poor-line
# benchmark instead (default a minute per case, 3 runs, every case, both faces);
# "scripts/bench.sh trends" what the trend window keeps after a day.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
"$root/scripts/build.sh" "$root/build/bench" -DZORVEX_BENCH=ON -DZORVEX_TESTS=OFF -DCMAKE_BUILD_TYPE=Release
if [ "${1:-}" = faults ]; then
  exec "$root/build/bench/bench/fault_bench" "${2:-60}" "${3:-3}" "${4:-}" "${5:-}"
fi
if [ "${1:-}" = trends ]; then
  exec "$root/build/bench/bench/trend_bench"
fi
"$root/build/bench/bench/exchange_bench" "${1:-5}" "${2:-3}" "${3:-}"
"$root/build/bench/bench/unplug_bench" "${1:-5}"
