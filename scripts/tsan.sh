#!/usr/bin/env bash
# Builds the port's and the end-to-end tests with ThreadSanitizer and runs them:
# the two threads of the port, the window and the simulator, with no report.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
dir="$root/build/tsan"
cmake -S "$root" -B "$dir" -DZORVEX_TSAN=ON -DZORVEX_WERROR="${ZORVEX_WERROR:-OFF}" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target port_tests e2e_tests zorvex-sim
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen
"$dir/tests/port_tests"
"$dir/tests/e2e_tests"
