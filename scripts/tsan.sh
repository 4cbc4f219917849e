#!/usr/bin/env bash
# Builds the port's tests with ThreadSanitizer and runs them: the event thread, the
# hand-over and the owner on real pseudo-terminals, with no report.
# "scripts/tsan.sh e2e" also runs the end-to-end tests; there Qt's own threads and event
# queue, which are not built for the checker, bring reports of their own (see the README).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/setup.sh"
dir="$root/build/tsan"
targets=(port_tests)
[ "${1:-}" = e2e ] && targets+=(e2e_tests zorvex-sim)
cmake -S "$root" -B "$dir" -DZORVEX_TSAN=ON -DZORVEX_WERROR="${ZORVEX_WERROR:-OFF}" >/dev/null
cmake --build "$dir" -j "$(nproc)" --target "${targets[@]}"
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 suppressions=$root/scripts/tsan.supp"
export QT_QPA_PLATFORM=offscreen
"$dir/tests/port_tests"
if [ "${1:-}" = e2e ]; then
  "$dir/tests/e2e_tests"
fi
