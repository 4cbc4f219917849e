#!/usr/bin/env bash
# Usage: appstream.sh INSTALLED_USR APP_ID VERSION DOCS_DIR
# The software centre's metadata, alone and with the desktop entry and icons it
# points to, a release entry for the version being built, every installed
# program among what it provides, and screenshots that are those in DOCS_DIR.
set -euo pipefail
. "$(dirname "$0")/common.sh"
usr=$1 id=$2 version=$3 docs=$4
need appstreamcli appstream
file=$usr/share/metainfo/$id.metainfo.xml
appstreamcli validate --no-net "$file" || fail "appstreamcli validate failed"
appstreamcli validate-tree --no-net "$(dirname "$usr")" || fail "appstreamcli validate-tree failed"
grep -q "<release version=\"$version\"" "$file" || fail "no release entry for $version in $(basename "$file")"

provided=$(sed -n 's|.*<binary>\(.*\)</binary>.*|\1|p' "$file" | sort)
installed=$(ls "$usr/bin" | sort)
[ "$provided" = "$installed" ] || fail "provides: $(echo $provided), but installed: $(echo $installed)"
images=$(sed -n 's|.*<image>\(.*\)</image>.*|\1|p' "$file")
[ -n "$images" ] || fail "no screenshots"
for image in $images; do
  [ -f "$docs/$(basename "$image")" ] || fail "screenshot $image is not one of $docs"
done
grep -q '<screenshot type="default">' "$file" || fail "no default screenshot"
