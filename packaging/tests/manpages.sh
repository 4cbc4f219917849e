#!/usr/bin/env bash
# Usage: manpages.sh INSTALLED_USR
# The manual pages format without warnings, each names the other two, the
# pages of the simulator and the command line name every option their --help
# lists, and every window text that zorvex(1) quotes is one the program has.
set -euo pipefail
. "$(dirname "$0")/common.sh"
usr=$1
need man man-db
for page in zorvex zorvex-sim zorvex-cli; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 \
    man --warnings -E UTF-8 -l -Tutf8 -Z "$usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
  [ -z "$warnings" ] || { echo "$warnings"; fail "$page(1) formats with warnings"; }
done
for page in zorvex zorvex-sim zorvex-cli; do
  also=$(zcat "$usr/share/man/man1/$page.1.gz" | sed -n '/^\.SH SEE ALSO/,/^\.SH/p' | sed 's/\\-/-/g')
  for other in zorvex zorvex-sim zorvex-cli; do
    [ "$other" = "$page" ] || grep -q "^\.BR $other (1)" <<<"$also" || fail "$page(1) does not name $other(1) in SEE ALSO"
  done
done

# The texts come as the program holds them: UTF-8 or Qt's UTF-16. A quote that
# ends in "…" stands for a message that goes on.
mapfile -t quoted < <(zcat "$usr/share/man/man1/zorvex.1.gz" | grep -o '\\(lq[^\\]*\\(rq' |
  sed 's/^\\(lq//; s/\\(rq$//; s/ *…$//' | sort -u)
[ ${#quoted[@]} -gt 0 ] || fail "zorvex(1) quotes no text of the window"
unknown=$(perl -e '
  open(my $f, "<:raw", shift) or die "$!\n";
  local $/;
  my $program = <$f>;
  for my $text (@ARGV) {
    my $wide = $text;
    utf8::decode($wide);
    $wide = join "", map { pack "v", ord } split //, $wide;
    print "$text\n" if index($program, $text) < 0 && index($program, $wide) < 0;
  }' "$usr/bin/zorvex" "${quoted[@]}") || fail "cannot read $usr/bin/zorvex"
[ -z "$unknown" ] || fail "zorvex(1) quotes texts the program does not have: $unknown"

described=""
for program in zorvex-sim zorvex-cli; do
  source=$(zcat "$usr/share/man/man1/$program.1.gz" | sed 's/\\-/-/g')
  options=$(LANG=C "$usr/bin/$program" --help | grep -oE -- '(^|[ ,])--?[a-z][a-z-]*' | tr -d ' ,' | sort -u)
  [ -n "$options" ] || fail "$program --help lists no options"
  missing=""
  for option in $options; do
    grep -qE -- "(^|[^a-z-])$option([^a-z-]|$)" <<<"$source" || missing+=" $option"
  done
  [ -z "$missing" ] || fail "$program(1) does not describe:$missing"
  described+=" $program(1):$(echo " $options" | tr '\n' ' ')"
done
echo "the manual pages format cleanly, name each other and describe every option:$described;" \
  "zorvex(1) quotes ${#quoted[@]} texts of the program"
