#!/usr/bin/env bash
# Usage: reproducible.sh BUILD_DIR OUT_DIR SOURCE_DIR SANITIZED
# Makes the package twice from one build, the second time later and after the
# programs were written anew, as a rebuild writes them: the two must be the same
# bytes, and every file in them must carry the time of the last commit.
set -euo pipefail
. "$(dirname "$0")/common.sh"
build=$1 out=$2 source=$3 sanitized=$4
[ "$sanitized" = 1 ] && skip "a sanitizer build is not what is shipped; the plain build makes and checks the package"
need dpkg-shlibdeps dpkg-dev
need git git
rm -rf "$out"
make_deb() { # make_deb DIR
  mkdir -p "$1"
  # The caller's environment must not decide the time.
  env -u SOURCE_DATE_EPOCH cpack --config "$build/CPackConfig.cmake" -B "$1" >"$1/cpack.log" 2>&1 ||
    { cat "$1/cpack.log"; fail "cpack failed"; }
  ls "$1"/zorvex_*.deb
}
first=$(make_deb "$out/1")
sleep 1
touch "$build/zorvex" "$build/zorvex-sim" "$build/zorvex-cli" "$build"/packaging/*.gz
second=$(make_deb "$out/2")
cmp "$first" "$second" || fail "two packages of one build differ: $first $second"

epoch=$(git -C "$source" log -1 --format=%ct 2>/dev/null) || skip "$source is not a git checkout"
# The control part's files and the installed ones alike.
stamps=$( (dpkg-deb --ctrl-tarfile "$first" | TZ=UTC0 tar -tv --full-time
  dpkg-deb --fsys-tarfile "$first" | TZ=UTC0 tar -tv --full-time) | awk '{print $4" "$5}' | sort -u)
want=$(TZ=UTC0 date -d "@$epoch" '+%Y-%m-%d %H:%M:%S')
[ "$stamps" = "$want" ] || fail "the package's files are not all of the last commit's time $want: $stamps"
echo "two packages of one build are the same $(stat -c %s "$first") bytes; every file is of $want UTC"
