#!/bin/sh
# What both programs' --help says, as a sysop reads it on an 80-column terminal: no line wider
# than 80 columns; actrep-view's names each of its options and exit statuses.
# Usage: help_texts.sh ACTREP_BINARY ACTREP_VIEW_BINARY SOURCE_DIR
set -u
actrep=$1
view=$2
source_dir=$3
. "$source_dir/tests/lib.sh"
make_scratch help-texts

for program in "$actrep" "$view"; do
  case_name="${program##*/} --help"
  "$program" --help >"$scratch/out" 2>&1 || fail "exit status $?"
  wide=$(awk 'length($0) > 80 { printf "  %d columns: %s\n", length($0), $0 }' "$scratch/out")
  [ -z "$wide" ] || fail "lines wider than 80 columns:
$wide"
done

case_name="actrep-view --help"
for option in --plain "--bbs NAME" "--sysop NAME" "-h, --help" "-V, --version"; do
  grep -q -e "^  $option  " "$scratch/out" || fail "no line of its own for $option"
done
tr '\n' ' ' <"$scratch/out" | grep -q "Exit status: 0 when .*, 1 when .*, 2 for " ||
  fail "the exit statuses 0, 1 and 2 are not given: $(cat "$scratch/out")"
finish
